/*
 * Runs a file reader in a forked child process with CPU, memory and core limits, and exchanges
 * length-prefixed frames with it over a Unix socket pair. FrameWriter builds each payload from
 * numbers and texts, puts a head before it and sends it now or batches it. The child reads
 * requests with readRequest, and either side unpacks payloads with PayloadReader. On the program's
 * side, ChildReading starts the child, sends requests with ask and reads replies with next through
 * a 64 KiB buffer that waits under a silence timeout. Any failure ends in finish, which closes the
 * socket, reaps the child and keeps its wait status and peak memory.
 */
#include "store/child_reading.h"

#include <QFile>
#include <QtEndian>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace quorv
{

namespace
{

// A head is the kind and then the payload length, each 4 bytes little-endian: kind 3 with a
// 10-byte payload takes 18 bytes on the wire.
constexpr size_t kFrameHead = 8;
// Frames are written and read in pieces of about this size.
constexpr qsizetype kPiece = 64 * 1024;

// The address space the program uses now, which the reading process inherits.
qint64 addressSpaceInUse()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return -1;
    bool ok = false;
    // The first field of statm is the total size in pages: 100000 pages at a 4096-byte page size
    // gives 409600000 bytes.
    const qint64 pages = statm.readLine().split(' ').value(0).toLongLong(&ok);
    return ok ? pages * sysconf(_SC_PAGESIZE) : -1;
}

} // namespace

qint64 residentMemory()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return -1;
    bool ok = false;
    // The second field of statm counts resident pages, converted to bytes as above.
    const qint64 pages = statm.readLine().split(' ').value(1).toLongLong(&ok);
    return ok ? pages * sysconf(_SC_PAGESIZE) : -1;
}

FrameWriter &FrameWriter::number(qint32 value)
{
    char bytes[4];
    qToLittleEndian(value, bytes);
    m_payload.append(bytes, 4);
    return *this;
}

FrameWriter &FrameWriter::text(const QString &value)
{
    number(qint32(value.size()));
    // The UTF-16 units go out in the machine's own byte order, which the forked child shares:
    // "abc" becomes 4 + 6 = 10 bytes.
    m_payload.append(reinterpret_cast<const char *>(value.utf16()), value.size() * 2);
    return *this;
}

// The head is queued before the payload, and the payload is cleared so the same writer can build
// the next frame.
void FrameWriter::close(quint32 kind)
{
    char head[kFrameHead];
    qToLittleEndian(kind, head);
    qToLittleEndian(quint32(m_payload.size()), head + 4);
    m_queued.append(head, kFrameHead);
    m_queued.append(m_payload);
    m_payload.clear();
}

bool FrameWriter::send(quint32 kind)
{
    close(kind);
    return flush();
}

bool FrameWriter::queue(quint32 kind)
{
    close(kind);
    // Frames build up until at least 64 KiB is waiting. With 1008-byte frames, 65 frames hold
    // 65520 bytes and stay queued, and the 66th frame triggers the write. The caller must end with
    // send or flush.
    return m_queued.size() < kPiece || flush();
}

bool FrameWriter::flush()
{
    const bool sent = writeAll(m_queued.constData(), size_t(m_queued.size()));
    // The queue is dropped even when the write failed, so nothing is sent twice.
    m_queued.clear();
    return sent;
}

bool FrameWriter::writeAll(const char *data, size_t size)
{
    while (size > 0) {
        // Never a SIGPIPE when the other end has gone: a false answer.
        const ssize_t n = ::send(m_fd, data, size, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        // A zero-byte send is treated as the peer being gone, so the loop cannot spin.
        if (n <= 0)
            return false;
        data += n;
        size -= size_t(n);
    }
    return true;
}

bool readRequest(int fd, quint32 lastKind, qint64 longestPayload, quint32 &kind,
                 QByteArray &payload)
{
    auto readAll = [fd](char *data, size_t size) {
        while (size > 0) {
            const ssize_t n = ::read(fd, data, size);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return false;
            data += n;
            size -= size_t(n);
        }
        return true;
    };
    char head[kFrameHead];
    if (!readAll(head, kFrameHead))
        return false;
    kind = qFromLittleEndian<quint32>(head);
    const quint32 size = qFromLittleEndian<quint32>(head + 4);
    // Kind 0 and oversized lengths are refused before anything is allocated for the payload.
    if (kind < 1 || kind > lastKind || qint64(size) > longestPayload)
        return false;
    payload.resize(qsizetype(size));
    return readAll(payload.data(), size);
}

bool PayloadReader::number(qint32 &value)
{
    if (m_data.size() - m_at < 4)
        return false;
    value = qFromLittleEndian<qint32>(m_data.constData() + m_at);
    m_at += 4;
    return true;
}

bool PayloadReader::text(QString &value, qint32 longest)
{
    qint32 units = 0;
    // Comparing the units against half the bytes left avoids multiplying a large count: with 7
    // bytes left, at most 3 units fit.
    if (!number(units) || units < 0 || units > longest || (m_data.size() - m_at) / 2 < units)
        return false;
    value = QString(reinterpret_cast<const QChar *>(m_data.constData() + m_at), units);
    m_at += qsizetype(units) * 2;
    return true;
}

ChildReading::~ChildReading()
{
    finish(true);
}

// All state is reset first, so one object can run several children one after another.
bool ChildReading::start(const ChildLimits &limits, quint32 lastKind, qint64 longestPayload,
                         const std::function<void(int fd)> &read)
{
    m_seconds = limits.seconds;
    m_lastKind = lastKind;
    m_longestPayload = longestPayload;
    m_end = End::None;
    m_status = 0;
    m_peakMemory = 0;
    m_memoryAtStart = residentMemory();
    const QByteArray devNull("/dev/null");
    // This is measured before the fork because the child inherits this address space, and its
    // limit is set above it.
    const qint64 inUse = addressSpaceInUse();
    m_buffer.clear();
    m_at = 0;
    int fds[2];
    // SOCK_CLOEXEC keeps these descriptors out of any program that either process later executes.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0)
        return false;
    const pid_t pid = ::fork();
    if (pid < 0) {
        ::close(fds[0]);
        ::close(fds[1]);
        return false;
    }
    if (pid == 0) {
        ::close(fds[0]);
        // Ends with the program; says nothing on the terminal (a library may write
        // its own lines there); leaves no core behind.
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        ::signal(SIGPIPE, SIG_DFL);
        const int quiet = ::open(devNull.constData(), O_WRONLY);
        if (quiet >= 0)
            ::dup2(quiet, STDERR_FILENO);
        rlimit none{0, 0};
        ::setrlimit(RLIMIT_CORE, &none);
        // The child gets SIGXCPU at the soft limit and is killed at the hard one, a second later:
        // 30 seconds gives 30 and 31.
        rlimit cpu{rlim_t(limits.seconds), rlim_t(limits.seconds) + 1};
        ::setrlimit(RLIMIT_CPU, &cpu);
        if (inUse > 0 && limits.memoryBytes > 0) {
            // With 200 MiB in use and 512 MiB allowed, the child's address space is capped at 712
            // MiB.
            rlimit memory{rlim_t(inUse + limits.memoryBytes), rlim_t(inUse + limits.memoryBytes)};
            ::setrlimit(RLIMIT_AS, &memory);
        }
        read(fds[1]);
        // _exit leaves without running the inherited exit handlers and static destructors.
        _exit(0);
    }
    ::close(fds[1]);
    m_fd = fds[0];
    m_pid = pid;
    return true;
}

bool ChildReading::ask(quint32 kind, const QString &text)
{
    if (m_fd < 0)
        return false;
    // A failed send means the child is gone, so it is killed and reaped at once.
    if (!FrameWriter(m_fd).text(text).send(kind)) {
        m_end = End::Stopped;
        finish(true);
        return false;
    }
    return true;
}

bool ChildReading::next(quint32 &kind, QByteArray &payload)
{
    char head[kFrameHead];
    if (!readAll(head, kFrameHead))
        return false;
    kind = qFromLittleEndian<quint32>(head);
    const quint32 size = qFromLittleEndian<quint32>(head + 4);
    // This is the same head check as readRequest, but here a bad head also kills the child.
    if (kind < 1 || kind > m_lastKind || qint64(size) > m_longestPayload) {
        garbled();
        return false;
    }
    payload.resize(qsizetype(size));
    return readAll(payload.data(), size);
}

void ChildReading::garbled()
{
    m_end = End::Garbled;
    finish(true);
}

qint64 ChildReading::peakMemory() const
{
    // After reaping, the figure comes from rusage. While the child runs, VmHWM is read, and
    // "VmHWM: 2048 kB" gives 2097152.
    if (m_pid <= 0)
        return m_peakMemory;
    // Still running: the system's count of its highest resident memory.
    QFile status(QStringLiteral("/proc/%1/status").arg(m_pid));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    // The scan reads at most 64 lines of 256 bytes each.
    for (int line = 0; line < 64 && !status.atEnd(); ++line) {
        const QByteArray text = status.readLine(256);
        if (text.startsWith("VmHWM:")) {
            bool ok = false;
            const qint64 kb = text.mid(6).trimmed().split(' ').value(0).toLongLong(&ok);
            return ok ? kb * 1024 : 0;
        }
    }
    return 0;
}

bool ChildReading::overTime() const
{
    // A time end is either silence on the socket or the child killed by SIGXCPU from its soft CPU
    // limit.
    return m_end == End::Time || (WIFSIGNALED(m_status) && WTERMSIG(m_status) == SIGXCPU);
}

bool ChildReading::readAll(char *data, size_t size)
{
    while (size > 0) {
        // The socket is read again only once the buffered bytes are used up.
        if (m_at == m_buffer.size() && !fill())
            return false;
        const size_t taken = std::min(size, size_t(m_buffer.size() - m_at));
        std::memcpy(data, m_buffer.constData() + m_at, taken);
        m_at += qsizetype(taken);
        data += taken;
        size -= taken;
    }
    return true;
}

bool ChildReading::fill()
{
    m_buffer.resize(kPiece);
    m_at = 0;
    while (m_fd >= 0) {
        pollfd p{m_fd, POLLIN, 0};
        // The timeout bounds each wait for data, not the whole reading.
        const int ready = ::poll(&p, 1, m_seconds * 1000);
        if (ready < 0 && errno == EINTR)
            continue;
        // A timeout or a poll error ends the reading as Time, and the child is then killed.
        if (ready <= 0) {
            m_end = End::Time;
            break;
        }
        const ssize_t n = ::read(m_fd, m_buffer.data(), size_t(kPiece));
        if (n < 0 && errno == EINTR)
            continue;
        // End of stream means the child closed its end, so it is reaped without a kill.
        if (n <= 0) {
            m_end = End::Stopped;
            m_buffer.clear();
            finish(false);
            return false;
        }
        // Shrinking the buffer to the bytes actually read makes m_at equal its size exactly when
        // it is used up.
        m_buffer.resize(qsizetype(n));
        return true;
    }
    m_buffer.clear();
    finish(true);
    return false;
}

// The fd and pid reset to -1 make a second call do nothing, including the one from the destructor.
void ChildReading::finish(bool kill)
{
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    if (m_pid <= 0)
        return;
    if (kill)
        ::kill(m_pid, SIGKILL);
    int status = 0;
    rusage usage{};
    while (::wait4(m_pid, &status, 0, &usage) < 0 && errno == EINTR) {
    }
    m_status = status;
    // ru_maxrss is counted in kilobytes on Linux, hence the factor of 1024.
    m_peakMemory = qint64(usage.ru_maxrss) * 1024;
    m_pid = -1;
}

} // namespace quorv
