#pragma once
// All waiting goes through a Clock so that tests run on virtual time and programs wait
// without using the CPU.
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>

struct pollfd;

namespace mst {

class Clock {
public:
    virtual ~Clock() = default;
    // Milliseconds from an arbitrary start; never goes back.
    virtual uint64_t nowMs() = 0;
    virtual void sleepMs(uint32_t ms) = 0;
    // Waits at most `timeoutMs` for a descriptor, as poll(2) on one entry does (1 ready, 0
    // time-out, -1 error with errno; `p.revents` filled). A descriptor is real, so this is a
    // real wait whatever the clock; the system clock keeps its pump running meanwhile.
    virtual int pollFd(pollfd& p, int timeoutMs);
    // Sleeps at most `ms`, ending early once `fd` has input to read, so that a reply is read
    // when it arrives rather than at the next tick of a polling loop. Here: a sleep of `ms`
    // unless the descriptor is readable already (virtual time never waits for a real
    // descriptor); the system clock waits for the descriptor. A descriptor that is hung up or
    // in error without input never becomes readable: the whole time is slept.
    virtual void sleepUntilReadable(int fd, uint32_t ms);
};

// Real time. A process may install a pump (the GUI does) that is called at least every
// `pumpIntervalMs` during a sleep and during a wait for a descriptor, so windows keep
// repainting while an operation waits.
class SystemClock final : public Clock {
public:
    uint64_t nowMs() override;
    void sleepMs(uint32_t ms) override;
    int pollFd(pollfd& p, int timeoutMs) override;
    void sleepUntilReadable(int fd, uint32_t ms) override;

    static SystemClock& instance();
    static void setPump(std::function<void()> pump, uint32_t pumpIntervalMs = 20);

private:
    static std::function<void()>& pump();
    static uint32_t s_pumpIntervalMs;
};

// Virtual time for tests: a sleep advances the time at once. Observers can hang off the
// clock to let a simulated peer act at the virtual instant it was due (a firmware model
// that answers 30 ms after a command, for instance). Thread safe, so the USB reconnect
// worker can share it with the caller.
class ManualClock final : public Clock {
public:
    explicit ManualClock(uint64_t startMs = 1'000'000) : m_now(startMs) {}
    uint64_t nowMs() override { return m_now.load(); }
    void sleepMs(uint32_t ms) override;
    void advance(uint64_t ms);
    // Total virtual time slept through sleepMs, for asserting pauses.
    uint64_t sleptMs() const { return m_slept.load(); }
    // Called after every advance with the new time.
    void setOnAdvance(std::function<void(uint64_t nowMs)> fn);

private:
    std::atomic<uint64_t> m_now;
    std::atomic<uint64_t> m_slept{0};
    std::mutex m_mutex;
    std::function<void(uint64_t)> m_onAdvance;
};

} // namespace mst
