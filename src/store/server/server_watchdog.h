#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace quorv
{

// Gives up on a server that stopped answering without closing the connection (a
// frozen machine or process, over TCP or a Unix socket alike): while an operation
// runs on the connection, a thread of its own watches the clock, and once the limit
// is passed it shuts the connection's socket down. The blocked statement then fails
// as on a lost connection, and the program goes on. Nothing runs while no operation
// does: the thread sleeps until one is armed.
class ServerWatchdog
{
public:
    explicit ServerWatchdog(std::chrono::milliseconds limit);
    ~ServerWatchdog();
    ServerWatchdog(const ServerWatchdog &) = delete;
    ServerWatchdog &operator=(const ServerWatchdog &) = delete;

    // The socket of the connection watched (-1: none).
    void setSocket(int socket);
    std::chrono::milliseconds limit() const { return m_limit; }
    void setLimit(std::chrono::milliseconds limit);
    // Whether the limit was passed since the outermost guard began.
    bool fired() const;

    // Watches while it lives. Guards nest: each one (a transaction, then each of its
    // statements) gives the server the whole limit again from its start; the
    // watching ends with the outermost one.
    class Guard
    {
    public:
        explicit Guard(ServerWatchdog *watchdog);
        ~Guard();
        Guard(const Guard &) = delete;
        Guard &operator=(const Guard &) = delete;

    private:
        ServerWatchdog *m_watchdog;
    };

private:
    void arm();
    void disarm();
    void watch();

    std::chrono::milliseconds m_limit;
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    int m_socket = -1;
    int m_depth = 0;
    bool m_fired = false;
    bool m_quit = false;
    std::chrono::steady_clock::time_point m_deadline;
    std::thread m_thread;
};

} // namespace quorv
