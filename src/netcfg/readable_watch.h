#pragma once
// How socket notifications reach their handler on the owner's thread: whoever runs the event
// loop watches a descriptor and calls back when it is readable. The window's Host does it in
// the GUI's event loop; PolledWatch does it for `mst` and tests, on the Clock.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>

#include "core/clock.h"

namespace mst::netcfg {

class ReadableWatch {
public:
    virtual ~ReadableWatch() = default;
    // Calls `onReadable` each time `fd` has data to read, until unwatchReadable(fd). The
    // descriptor stays the caller's; watching it again replaces the callback.
    virtual void watchReadable(int fd, std::function<void()> onReadable) = 0;
    virtual void unwatchReadable(int fd) = 0;
};

class PolledWatch final : public ReadableWatch {
public:
    void watchReadable(int fd, std::function<void()> onReadable) override;
    void unwatchReadable(int fd) override;
    bool watching(int fd) const { return m_watches.count(fd) != 0; }

    // Calls back the watched descriptors that are readable now, again while any is (at most
    // `maxCalls` calls). Returns the number of calls.
    std::size_t pumpReady(std::size_t maxCalls = 100000);
    // Pumps until the clock reaches `deadlineMs` or `done()` holds, waiting through the clock.
    void runUntil(Clock& clock, uint64_t deadlineMs, const std::function<bool()>& done = {});
    // Pumps until the clock reaches `deadline()`, asked again after every batch of callbacks
    // (what they did may move it). However readable the descriptors stay, the deadline is
    // looked at after at most kPumpBatch callbacks.
    void runUntil(Clock& clock, const std::function<uint64_t()>& deadline);

    static constexpr std::size_t kPumpBatch = 1024;

private:
    std::map<int, std::function<void()>> m_watches;
};

} // namespace mst::netcfg
