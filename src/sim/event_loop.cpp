/*
 * Waits in poll() for descriptors and timers together and calls their handlers on the thread that
 * called run(). Each pass serves the ready descriptors first, in ascending order, then the due
 * timers in order of id, not of due time. Nothing clears m_stop, so once stop() was called a
 * further run() returns 0 at once.
 */
#include "sim/event_loop.h"

#include <poll.h>

#include <cerrno>
#include <chrono>

namespace mst::sim {

uint64_t monotonicMs()
{
    using namespace std::chrono;
    return static_cast<uint64_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

void EventLoop::watch(int fd, short events, FdHandler handler)
{
    m_fds[fd] = {events, std::move(handler)};
}

void EventLoop::unwatch(int fd)
{
    m_fds.erase(fd);
}

int EventLoop::after(uint32_t delayMs, std::function<void()> fn)
{
    int id = m_nextTimer++;
    m_timers[id] = Timer{monotonicMs() + delayMs, std::move(fn)};
    return id;
}

void EventLoop::cancel(int timerId)
{
    m_timers.erase(timerId);
}

int EventLoop::run()
{
    while (!m_stop) {
        // Minus one lets poll() wait without limit when no timer is set; timers due in 80 and 30
        // ms bring it to 30.
        int timeout = -1;
        const uint64_t now = monotonicMs();
        for (auto& [id, t] : m_timers) {
            int left = t.due <= now ? 0 : static_cast<int>(t.due - now);
            if (timeout < 0 || left < timeout) timeout = left;
        }
        std::vector<pollfd> fds;
        fds.reserve(m_fds.size());
        for (auto& [fd, w] : m_fds) fds.push_back(pollfd{fd, w.first, 0});
        int n = ::poll(fds.data(), fds.size(), timeout);
        // An interrupted poll() leaves each revents at the zero set above, so the pass goes on to
        // the timers alone.
        if (n < 0 && errno != EINTR) return 1;
        for (auto& p : fds) {
            if (!p.revents) continue;
            auto it = m_fds.find(p.fd);
            if (it == m_fds.end()) continue; // unwatched by an earlier handler
            auto handler = it->second.second; // copy: the handler may unwatch itself
            handler(p.revents);
            if (m_stop) return 0;
        }
        const uint64_t after = monotonicMs();
        for (auto it = m_timers.begin(); it != m_timers.end();) {
            if (it->second.due <= after) {
                auto fn = std::move(it->second.fn);
                it = m_timers.erase(it);
                fn();
            } else {
                ++it;
            }
        }
    }
    return 0;
}

} // namespace mst::sim
