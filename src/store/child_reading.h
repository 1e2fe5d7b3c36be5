#pragma once

// Reading a file from somebody else in a process of its own: whatever the file
// makes the reading library do (loop, eat memory, crash), it ends that process,
// never the program. The process sends what it read through a local socket as
// frames (a kind, a length, the payload); the program checks each frame before it
// uses it, and may ask the process for more through the same socket.

#include <QByteArray>
#include <QString>

#include <sys/types.h>

#include <cstdint>
#include <functional>

namespace quorv
{

// What a reading process may spend: seconds of work (and of silence), and memory
// beyond what the program already holds.
struct ChildLimits {
    int seconds = 30;
    qint64 memoryBytes = qint64(512) << 20;
};

// Writes frames into the socket. Numbers are 32-bit little-endian; a text is its
// length in UTF-16 units, then them.
class FrameWriter
{
public:
    explicit FrameWriter(int fd) : m_fd(fd) {}

    FrameWriter &number(qint32 value);
    FrameWriter &text(const QString &value);
    // Sends the frame, with any queued before it; false when the other end has gone.
    bool send(quint32 kind);
    // Queues the frame, sent with the next ones once enough are waiting: a long
    // list goes in large writes. False when the other end has gone.
    bool queue(quint32 kind);
    bool flush();

private:
    void close(quint32 kind);
    bool writeAll(const char *data, size_t size);

    int m_fd;
    QByteArray m_payload;
    QByteArray m_queued;
};

// In the reading process: waits for the program's next frame (a request), of kinds
// 1 to `lastKind` and at most `longestPayload` bytes. False when the program has
// gone or sent anything else.
bool readRequest(int fd, quint32 lastKind, qint64 longestPayload, quint32 &kind,
                 QByteArray &payload);

// Reads payload numbers and texts, each checked against what is left.
class PayloadReader
{
public:
    explicit PayloadReader(const QByteArray &payload) : m_data(payload) {}

    bool number(qint32 &value);
    // A text of at most `longest` UTF-16 units.
    bool text(QString &value, qint32 longest = INT32_MAX);
    bool atEnd() const { return m_at == m_data.size(); }

private:
    const QByteArray &m_data;
    qsizetype m_at = 0;
};

// The reading process as the program sees it: its id and the pipe's reading end.
// Destroying it stops the process.
class ChildReading
{
public:
    enum class End { None, Time, Stopped, Garbled };

    ChildReading() = default;
    ~ChildReading();
    ChildReading(const ChildReading &) = delete;
    ChildReading &operator=(const ChildReading &) = delete;

    // Starts a process that runs read(fd) with the limits, fd being its end of the
    // socket, and then ends. Frames of kinds 1 to `lastKind`, of at most
    // `longestPayload` bytes, are taken; anything else is nonsense. False when
    // the system would not start it.
    bool start(const ChildLimits &limits, quint32 lastKind, qint64 longestPayload,
               const std::function<void(int fd)> &read);
    // Sends the process a request, a frame of the kind with a text; false when the
    // process has gone (it is then stopped).
    bool ask(quint32 kind, const QString &text);

    // The next frame; false when the process ended, fell silent or sent nonsense
    // (end() says which), after which it is stopped.
    bool next(quint32 &kind, QByteArray &payload);
    // The program found a frame it cannot use: the process is stopped.
    void garbled();
    // The program needs no more: the process is stopped and collected.
    void stop() { finish(true); }

    End end() const { return m_end; }
    // The process's wait status, once it has been collected.
    int status() const { return m_status; }
    // Whether the process ran out of its seconds.
    bool overTime() const;
    // The most memory the process has held at once so far, in bytes, and what the
    // program held when it was started.
    qint64 peakMemory() const;
    qint64 memoryAtStart() const { return m_memoryAtStart; }

private:
    bool readAll(char *data, size_t size);
    // Fills the buffer with what the process has sent, waiting for it within the
    // time limit.
    bool fill();
    // Stops the process (at once, or once it has ended by itself) and collects it.
    void finish(bool kill);

    int m_fd = -1;
    pid_t m_pid = -1;
    // Read from the socket in large pieces, handed out frame by frame.
    QByteArray m_buffer;
    qsizetype m_at = 0;
    int m_seconds = 30;
    quint32 m_lastKind = 0;
    qint64 m_longestPayload = 0;
    End m_end = End::None;
    int m_status = 0;
    qint64 m_peakMemory = 0;
    qint64 m_memoryAtStart = 0;
};

// The memory the program holds now (resident), in bytes; -1 when unknown.
qint64 residentMemory();

} // namespace quorv
