#pragma once
// The simulator's single-threaded poll() loop: every peer the simulator plays (TCP
// printer, pseudo-terminal, fake USB printer, UDP network printers and modules) is a file
// descriptor with a handler, plus timers for delayed replies. Waiting uses no CPU.
#include <cstdint>
#include <functional>
#include <map>
#include <vector>

namespace mst::sim {

class EventLoop {
public:
    using FdHandler = std::function<void(short revents)>;

    // Calls `handler` whenever poll() reports any of `events` (or an error) on `fd`.
    void watch(int fd, short events, FdHandler handler);
    void unwatch(int fd);
    // Runs `fn` once after `delayMs`. Returns an id for cancel().
    int after(uint32_t delayMs, std::function<void()> fn);
    void cancel(int timerId);
    // Runs until stop() is called (from a handler or a signal handler's self-pipe).
    int run();
    void stop() { m_stop = true; }

private:
    struct Timer {
        uint64_t due;
        std::function<void()> fn;
    };
    std::map<int, std::pair<short, FdHandler>> m_fds;
    std::map<int, Timer> m_timers;
    int m_nextTimer = 1;
    bool m_stop = false;
};

uint64_t monotonicMs();

} // namespace mst::sim
