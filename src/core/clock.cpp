/*
 * Implements waiting in real and in virtual time. The real clock cuts its waits into slices and
 * calls a process-wide pump between them, or blocks in one go when no pump is set. The virtual
 * clock only adds to a counter and then tells its observer the new time. Waiting for a descriptor
 * builds on pollFd() and sleepMs(), so the pump runs there too.
 */
#include "core/clock.h"

#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <thread>

namespace mst {

int Clock::pollFd(pollfd& p, int timeoutMs)
{
    return ::poll(&p, 1, timeoutMs);
}

void Clock::sleepUntilReadable(int fd, uint32_t ms)
{
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 0) > 0 && (p.revents & POLLIN)) return;
    sleepMs(ms);
}

uint32_t SystemClock::s_pumpIntervalMs = 20;

uint64_t SystemClock::nowMs()
{
    using namespace std::chrono;
    return static_cast<uint64_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

std::function<void()>& SystemClock::pump()
{
    static std::function<void()> p;
    return p;
}

void SystemClock::setPump(std::function<void()> p, uint32_t pumpIntervalMs)
{
    pump() = std::move(p);
    // At least 1: an interval of 0 would make sleepMs() spin, and pollFd() would take its zero
    // slice for the end of the wait.
    s_pumpIntervalMs = std::max<uint32_t>(1, pumpIntervalMs);
}

void SystemClock::sleepMs(uint32_t ms)
{
    auto& p = pump();
    if (!p) {
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
        return;
    }
    const uint64_t end = nowMs() + ms;
    // The pump runs before the deadline is checked, so it is called once even for a sleep of 0 ms.
    for (;;) {
        p();
        const uint64_t now = nowMs();
        if (now >= end) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(std::min<uint64_t>(end - now, s_pumpIntervalMs)));
    }
}

int SystemClock::pollFd(pollfd& p, int timeoutMs)
{
    auto& pump = SystemClock::pump();
    if (!pump || timeoutMs == 0) return ::poll(&p, 1, timeoutMs);
    // In slices of the pump's interval, pumping between them. A negative time-out waits for
    // ever, as poll does.
    const uint64_t end = timeoutMs < 0 ? UINT64_MAX : nowMs() + static_cast<uint64_t>(timeoutMs);
    for (;;) {
        pump();
        const uint64_t now = nowMs();
        // With a 50 ms time-out, a 20 ms interval and a quick pump, the slices are about 20, 20
        // and 10, then a last poll of 0 that returns whatever it finds.
        const int slice = now >= end ? 0 : static_cast<int>(std::min<uint64_t>(end - now, s_pumpIntervalMs));
        const int r = ::poll(&p, 1, slice);
        if (r != 0 || slice == 0) {
            if (r < 0 && errno == EINTR && slice != 0) continue;
            return r;
        }
    }
}

void SystemClock::sleepUntilReadable(int fd, uint32_t ms)
{
    const uint64_t end = nowMs() + ms;
    pollfd p{fd, POLLIN, 0};
    for (;;) {
        const uint64_t now = nowMs();
        const int r = pollFd(p, now >= end ? 0 : static_cast<int>(end - now));
        // An event without POLLIN, such as a hang-up, leaves the loop; polling again would return
        // at once and spin until the deadline. The remaining time is slept below.
        if (r > 0 && (p.revents & POLLIN)) return;
        if (r < 0 && errno == EINTR) continue;
        break;
    }
    const uint64_t now = nowMs();
    if (now < end) sleepMs(static_cast<uint32_t>(end - now));
}

SystemClock& SystemClock::instance()
{
    static SystemClock clock;
    return clock;
}

void ManualClock::sleepMs(uint32_t ms)
{
    m_slept += ms;
    advance(ms);
}

void ManualClock::advance(uint64_t ms)
{
    const uint64_t now = (m_now += ms);
    // The observer is copied under the lock and called outside it, so it may itself call
    // setOnAdvance() or advance() without deadlock.
    std::function<void(uint64_t)> fn;
    {
        std::lock_guard lock(m_mutex);
        fn = m_onAdvance;
    }
    if (fn) fn(now);
}

void ManualClock::setOnAdvance(std::function<void(uint64_t)> fn)
{
    std::lock_guard lock(m_mutex);
    m_onAdvance = std::move(fn);
}

} // namespace mst
