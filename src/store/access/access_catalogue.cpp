#include "store/access/access_catalogue.h"

#include "store/access/access_reader.h"
#include "store/quoting.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>

#include <cerrno>
#include <csignal>
#include <cstring>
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

// What goes through the pipe: frames of a kind and a length, then the payload.
// Numbers are 32-bit little-endian; a text is its length in UTF-16 units, then them.
enum Kind : quint32 {
    FrameOpened = 1,    // the highest number given
    FrameFailed = 2,    // whether the file is damaged, then the French message
    FrameSpell = 3,     // number, game, name, description
    FrameSpellsEnd = 4, //
    FrameCharacter = 5, // name, game, chosen
    FrameCharactersEnd = 6,
};
constexpr size_t kFrameHead = 8;

class FrameWriter
{
public:
    explicit FrameWriter(int fd) : m_fd(fd) {}

    FrameWriter &number(qint32 value)
    {
        char bytes[4];
        qToLittleEndian(value, bytes);
        m_payload.append(bytes, 4);
        return *this;
    }
    FrameWriter &text(const QString &value)
    {
        number(qint32(value.size()));
        m_payload.append(reinterpret_cast<const char *>(value.utf16()), value.size() * 2);
        return *this;
    }
    // Sends the frame; false when the other end has gone.
    bool send(Kind kind)
    {
        char head[kFrameHead];
        qToLittleEndian(quint32(kind), head);
        qToLittleEndian(quint32(m_payload.size()), head + 4);
        m_payload.prepend(head, kFrameHead);
        const bool sent = writeAll(m_payload.constData(), size_t(m_payload.size()));
        m_payload.clear();
        return sent;
    }

private:
    bool writeAll(const char *data, size_t size)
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

    int m_fd;
    QByteArray m_payload;
};

// The reading process: reads the whole file and sends it, then ends. Never returns.
[[noreturn]] void readInChild(int fd, const QString &path, const QString &shown)
{
    FrameWriter out(fd);
    AccessReader reader;
    auto failed = [&](const Failure &failure) {
        out.number(reader.damaged() ? 1 : 0).text(failure.message).send(FrameFailed);
        _exit(0);
    };
    if (Result<void> opened = reader.open(path, shown); !opened)
        failed(opened.failure());
    if (!out.number(reader.highestNumberGiven().valueOr(0)).send(FrameOpened))
        _exit(0);
    bool gone = false;
    const Result<void> spells = reader.readSpells([&](const SpellRecord &s) {
        gone = !out.number(s.num).text(s.game).text(s.name).text(s.description).send(FrameSpell);
        return !gone;
    });
    if (gone)
        _exit(0);
    if (!spells)
        failed(spells.failure());
    if (!out.send(FrameSpellsEnd))
        _exit(0);
    const Result<void> characters = reader.readCharacters([&](const CharacterRecord &c) {
        gone = !out.text(c.name).text(c.game).text(c.chosen).send(FrameCharacter);
        return !gone;
    });
    if (gone)
        _exit(0);
    if (!characters)
        failed(characters.failure());
    out.send(FrameCharactersEnd);
    _exit(0);
}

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

// Reads payload numbers and texts, each checked against what is left.
class PayloadReader
{
public:
    explicit PayloadReader(const QByteArray &payload) : m_data(payload) {}

    bool number(qint32 &value)
    {
        if (m_data.size() - m_at < 4)
            return false;
        value = qFromLittleEndian<qint32>(m_data.constData() + m_at);
        m_at += 4;
        return true;
    }
    bool text(QString &value)
    {
        qint32 units = 0;
        if (!number(units) || units < 0 || (m_data.size() - m_at) / 2 < units)
            return false;
        value = QString(reinterpret_cast<const QChar *>(m_data.constData() + m_at), units);
        m_at += qsizetype(units) * 2;
        return true;
    }
    bool atEnd() const { return m_at == m_data.size(); }

private:
    const QByteArray &m_data;
    qsizetype m_at = 0;
};

} // namespace

// The reading process as the program sees it: its id and the pipe's reading end.
class AccessCatalogue::Reading
{
public:
    enum class End { None, Time, Stopped, Garbled };

    ~Reading()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        finish(true);
    }

    bool start(const QString &path, const QString &shown, const Limits &limits, qint64 fileSize)
    {
        m_seconds = limits.seconds;
        // No text is longer than the file: a frame holds at most three of them.
        m_maxPayload = 6 * fileSize + 4096;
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
            // Ends with the program; says nothing on the terminal (the library
            // writes its own lines there); leaves no core behind.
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
                rlimit memory{rlim_t(inUse + limits.memoryBytes),
                              rlim_t(inUse + limits.memoryBytes)};
                ::setrlimit(RLIMIT_AS, &memory);
            }
            readInChild(fds[1], path, shown);
        }
        ::close(fds[1]);
        m_fd = fds[0];
        m_pid = pid;
        return true;
    }

    // The next frame; false when the process ended, fell silent or sent nonsense
    // (end() says which), after which it is stopped.
    bool next(quint32 &kind, QByteArray &payload)
    {
        char head[kFrameHead];
        if (!readAll(head, kFrameHead))
            return false;
        kind = qFromLittleEndian<quint32>(head);
        const quint32 size = qFromLittleEndian<quint32>(head + 4);
        if (kind < FrameOpened || kind > FrameCharactersEnd || qint64(size) > m_maxPayload) {
            m_end = End::Garbled;
            finish(true);
            return false;
        }
        payload.resize(qsizetype(size));
        return readAll(payload.data(), size);
    }

    void garbled()
    {
        m_end = End::Garbled;
        finish(true);
    }

    End end() const { return m_end; }
    int status() const { return m_status; }

private:
    bool readAll(char *data, size_t size)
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

    // Stops the process (at once, or once it has ended by itself) and collects it.
    void finish(bool kill)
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
        while (::waitpid(m_pid, &status, 0) < 0 && errno == EINTR) {
        }
        m_status = status;
        m_pid = -1;
    }

    int m_fd = -1;
    pid_t m_pid = -1;
    int m_seconds = 30;
    qint64 m_maxPayload = 0;
    End m_end = End::None;
    int m_status = 0;
};

AccessCatalogue::AccessCatalogue() = default;
AccessCatalogue::~AccessCatalogue() = default;

bool AccessCatalogue::isAccessFile(const QString &path)
{
    return quorv::isAccessFile(path);
}

Failure AccessCatalogue::fail(const QString &message, bool damaged)
{
    m_damaged = damaged;
    m_reading.reset();
    return {message, {}};
}

Failure AccessCatalogue::failDamaged()
{
    QString how = QStringLiteral("sa lecture s'est arrêtée net");
    if (m_reading) {
        const int status = m_reading->status();
        if (m_reading->end() == Reading::End::Time ||
            (WIFSIGNALED(status) && WTERMSIG(status) == SIGXCPU))
            how = QStringLiteral("sa lecture a dépassé le temps permis");
        else if (m_reading->end() == Reading::End::Garbled)
            how = QStringLiteral("sa lecture a donné des données incohérentes");
    }
    return fail(QStringLiteral("Le catalogue %1 est endommagé : %2, et la lecture a été "
                               "abandonnée.")
                    .arg(quotedPath(m_path), how),
                true);
}

Result<void> AccessCatalogue::open(const QString &path)
{
    m_reading.reset();
    m_damaged = false;
    m_spellsDone = false;
    m_highest = 0;
    m_path = QFileInfo(path).absoluteFilePath();
    const QFileInfo info(m_path);
    const QString cannotRead = QStringLiteral("Impossible de lire le catalogue %1 : %2.");
    if (!info.isFile())
        return fail(cannotRead.arg(quotedPath(m_path), QStringLiteral("le fichier n'existe pas")),
                    false);
    if (!isAccessFile(m_path))
        return fail(cannotRead.arg(quotedPath(m_path),
                                   QStringLiteral("ce n'est pas une base Microsoft Access")),
                    false);

    m_reading = std::make_unique<Reading>();
    if (!m_reading->start(m_path, m_path, m_limits, info.size()))
        return fail(cannotRead.arg(quotedPath(m_path),
                                   QStringLiteral("le système refuse de lancer sa lecture")),
                    false);
    quint32 kind = 0;
    QByteArray payload;
    if (!m_reading->next(kind, payload))
        return failDamaged();
    PayloadReader in(payload);
    qint32 value = 0;
    if (kind == FrameFailed) {
        QString message;
        if (!in.number(value) || !in.text(message) || !in.atEnd())
            return failDamaged();
        return fail(message, value != 0);
    }
    if (kind != FrameOpened || !in.number(value) || !in.atEnd())
        return failDamaged();
    m_highest = value;
    return {};
}

Result<void> AccessCatalogue::readAgain()
{
    if (m_path.isEmpty())
        return Failure{QStringLiteral("Impossible de lire le catalogue %1 : il n'est pas ouvert.")
                           .arg(quotedPath(m_path)),
                       {}};
    return open(m_path);
}

Result<void> AccessCatalogue::readSpells(const std::function<bool(const SpellRecord &)> &visit)
{
    // The file is read once per pass: a second pass reads it again.
    if (!m_reading || m_spellsDone)
        if (Result<void> again = readAgain(); !again)
            return again;
    quint32 kind = 0;
    QByteArray payload;
    SpellRecord record;
    for (;;) {
        if (!m_reading->next(kind, payload))
            return failDamaged();
        PayloadReader in(payload);
        if (kind == FrameSpellsEnd && in.atEnd()) {
            m_spellsDone = true;
            return {};
        }
        if (kind == FrameFailed) {
            qint32 damaged = 0;
            QString message;
            if (!in.number(damaged) || !in.text(message))
                return failDamaged();
            return fail(message, damaged != 0);
        }
        if (kind != FrameSpell || !in.number(record.num) || !in.text(record.game) ||
            !in.text(record.name) || !in.text(record.description) || !in.atEnd()) {
            m_reading->garbled();
            return failDamaged();
        }
        if (!visit(record)) {
            // The rest is not wanted: the reading stops.
            m_reading.reset();
            return {};
        }
    }
}

Result<void>
AccessCatalogue::readCharacters(const std::function<bool(const CharacterRecord &)> &visit)
{
    if (!m_reading)
        if (Result<void> again = readAgain(); !again)
            return again;
    // The spells come first in the pipe: passed over when nobody read them.
    if (!m_spellsDone)
        if (Result<void> passed = readSpells([](const SpellRecord &) { return true; }); !passed)
            return passed;
    quint32 kind = 0;
    QByteArray payload;
    CharacterRecord record;
    for (;;) {
        if (!m_reading->next(kind, payload))
            return failDamaged();
        PayloadReader in(payload);
        if (kind == FrameCharactersEnd && in.atEnd()) {
            m_reading.reset();
            return {};
        }
        if (kind == FrameFailed) {
            qint32 damaged = 0;
            QString message;
            if (!in.number(damaged) || !in.text(message))
                return failDamaged();
            return fail(message, damaged != 0);
        }
        if (kind != FrameCharacter || !in.text(record.name) || !in.text(record.game) ||
            !in.text(record.chosen) || !in.atEnd()) {
            m_reading->garbled();
            return failDamaged();
        }
        if (!visit(record)) {
            m_reading.reset();
            return {};
        }
    }
}

} // namespace quorv
