/*
 * Dispatches readable descriptors to their callbacks with poll(), on the thread that calls it.
 * pumpReady handles what is ready without waiting, and both runUntil forms alternate such a batch
 * with a wait until the deadline. Callbacks may change the watches, so the descriptor list is
 * rebuilt from the map for every round.
 */
#include "netcfg/readable_watch.h"

#include <poll.h>

#include <algorithm>
#include <vector>

#include "netcfg/udp_socket.h"

namespace mst::netcfg {

void PolledWatch::watchReadable(int fd, std::function<void()> onReadable)
{
    m_watches[fd] = std::move(onReadable);
}

void PolledWatch::unwatchReadable(int fd)
{
    m_watches.erase(fd);
}

std::size_t PolledWatch::pumpReady(std::size_t maxCalls)
{
    std::size_t calls = 0;
    while (calls < maxCalls) {
        std::vector<pollfd> p;
        for (const auto& w : m_watches) p.push_back({w.first, POLLIN, 0});
        if (p.empty() || ::poll(p.data(), p.size(), 0) <= 0) break;
        bool any = false;
        for (const auto& x : p) {
            // POLLERR counts as readable so that a pending socket error also reaches the callback.
            if (!(x.revents & (POLLIN | POLLERR)) || calls >= maxCalls) continue;
            // The callback may unwatch this or another descriptor: look it up again.
            auto it = m_watches.find(x.fd);
            if (it == m_watches.end()) continue;
            // A copy is called because the callback may erase or replace its own entry, which
            // would destroy the function while it runs.
            auto callback = it->second;
            callback();
            ++calls;
            any = true;
        }
        // If poll() reports only events that are not dispatched, another round would spin without
        // progress.
        if (!any) break;
    }
    return calls;
}

void PolledWatch::runUntil(Clock& clock, uint64_t deadlineMs, const std::function<bool()>& done)
{
    for (;;) {
        pumpReady(kPumpBatch);
        // Tested before the deadline, so data handled in the last batch can still satisfy it.
        if (done && done()) return;
        if (clock.nowMs() >= deadlineMs) return;
        std::vector<int> fds;
        for (const auto& w : m_watches) fds.push_back(w.first);
        if (fds.empty()) {
            // Nothing to watch: only the deadline (or `done`) can end the wait.
            clock.sleepMs(static_cast<uint32_t>(std::min<uint64_t>(deadlineMs - clock.nowMs(), 20)));
            continue;
        }
        waitReadable(clock, fds, deadlineMs);
    }
}

void PolledWatch::runUntil(Clock& clock, const std::function<uint64_t()>& deadline)
{
    for (;;) {
        pumpReady(kPumpBatch);
        const uint64_t end = deadline();
        // The clock is read once, so end - now below cannot wrap.
        const uint64_t now = clock.nowMs();
        if (now >= end) return;
        std::vector<int> fds;
        for (const auto& w : m_watches) fds.push_back(w.first);
        if (fds.empty()) {
            clock.sleepMs(static_cast<uint32_t>(std::min<uint64_t>(end - now, 20)));
            continue;
        }
        waitReadable(clock, fds, end);
    }
}

} // namespace mst::netcfg
