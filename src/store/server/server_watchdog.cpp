#include "store/server/server_watchdog.h"

#include <sys/socket.h>

namespace quorv
{

ServerWatchdog::ServerWatchdog(std::chrono::milliseconds limit) : m_limit(limit)
{
    m_thread = std::thread([this] { watch(); });
}

ServerWatchdog::~ServerWatchdog()
{
    {
        std::lock_guard lock(m_mutex);
        m_quit = true;
    }
    m_wake.notify_all();
    m_thread.join();
}

void ServerWatchdog::setSocket(int socket)
{
    std::lock_guard lock(m_mutex);
    m_socket = socket;
}

void ServerWatchdog::setLimit(std::chrono::milliseconds limit)
{
    std::lock_guard lock(m_mutex);
    m_limit = limit;
}

bool ServerWatchdog::fired() const
{
    std::lock_guard lock(m_mutex);
    return m_fired;
}

void ServerWatchdog::arm()
{
    {
        std::lock_guard lock(m_mutex);
        // Every statement is given the whole limit: a long transaction goes on as long
        // as the server answers each of its statements.
        if (m_depth++ == 0)
            m_fired = false;
        m_deadline = std::chrono::steady_clock::now() + m_limit;
    }
    m_wake.notify_all();
}

void ServerWatchdog::disarm()
{
    {
        std::lock_guard lock(m_mutex);
        if (m_depth == 0)
            return;
        // A statement answered within a longer operation: what the program does
        // until its next statement (reading a file, making a name) is counted from
        // that answer, not from the statement's start.
        if (--m_depth > 0)
            m_deadline = std::chrono::steady_clock::now() + m_limit;
    }
    m_wake.notify_all();
}

void ServerWatchdog::watch()
{
    std::unique_lock lock(m_mutex);
    while (!m_quit) {
        if (m_depth == 0 || m_fired) {
            m_wake.wait(lock);
            continue;
        }
        const auto deadline = m_deadline;
        if (m_wake.wait_until(lock, deadline) != std::cv_status::timeout)
            continue;
        if (m_depth > 0 && !m_fired && m_deadline == deadline &&
            std::chrono::steady_clock::now() >= deadline) {
            m_fired = true;
            // The blocked read or write of the program's thread returns at once; the
            // connection is broken and is opened afresh by the next operation.
            if (m_socket >= 0)
                ::shutdown(m_socket, SHUT_RDWR);
        }
    }
}

ServerWatchdog::Guard::Guard(ServerWatchdog *watchdog) : m_watchdog(watchdog)
{
    if (m_watchdog)
        m_watchdog->arm();
}

ServerWatchdog::Guard::~Guard()
{
    if (m_watchdog)
        m_watchdog->disarm();
}

} // namespace quorv
