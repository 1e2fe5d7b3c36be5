#include "store/child_reading.h"

#include <QFile>
#include <QtEndian>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace quorv
{

namespace
{

constexpr size_t kFrameHead = 8;

// The address space the program uses now, which the reading process inherits.
qint64 addressSpaceInUse()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return -1;
    bool ok = false;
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
    m_payload.append(reinterpret_cast<const char *>(value.utf16()), value.size() * 2);
    return *this;
}

bool FrameWriter::send(quint32 kind)
{
    char head[kFrameHead];
    qToLittleEndian(kind, head);
    qToLittleEndian(quint32(m_payload.size()), head + 4);
    m_payload.prepend(head, kFrameHead);
    const bool sent = writeAll(m_payload.constData(), size_t(m_payload.size()));
    m_payload.clear();
    return sent;
}

bool FrameWriter::writeAll(const char *data, size_t size)
{
    while (size > 0) {
        const ssize_t n = ::write(m_fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= size_t(n);
    }
    return true;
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
    const qint64 inUse = addressSpaceInUse();
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0)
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
        rlimit cpu{rlim_t(limits.seconds), rlim_t(limits.seconds) + 1};
        ::setrlimit(RLIMIT_CPU, &cpu);
        if (inUse > 0 && limits.memoryBytes > 0) {
            rlimit memory{rlim_t(inUse + limits.memoryBytes), rlim_t(inUse + limits.memoryBytes)};
            ::setrlimit(RLIMIT_AS, &memory);
        }
        read(fds[1]);
        _exit(0);
    }
    ::close(fds[1]);
    m_fd = fds[0];
    m_pid = pid;
    return true;
}

bool ChildReading::next(quint32 &kind, QByteArray &payload)
{
    char head[kFrameHead];
    if (!readAll(head, kFrameHead))
        return false;
    kind = qFromLittleEndian<quint32>(head);
    const quint32 size = qFromLittleEndian<quint32>(head + 4);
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

bool ChildReading::overTime() const
{
    return m_end == End::Time || (WIFSIGNALED(m_status) && WTERMSIG(m_status) == SIGXCPU);
}

bool ChildReading::readAll(char *data, size_t size)
{
    while (size > 0 && m_fd >= 0) {
        pollfd p{m_fd, POLLIN, 0};
        const int ready = ::poll(&p, 1, m_seconds * 1000);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0) {
            m_end = End::Time;
            finish(true);
            return false;
        }
        const ssize_t n = ::read(m_fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            m_end = End::Stopped;
            finish(false);
            return false;
        }
        data += n;
        size -= size_t(n);
    }
    return size == 0;
}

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
    m_peakMemory = qint64(usage.ru_maxrss) * 1024;
    m_pid = -1;
}

} // namespace quorv
