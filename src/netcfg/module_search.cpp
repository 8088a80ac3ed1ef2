#include "netcfg/module_search.h"

#include <algorithm>
#include <array>

#include "core/trace.h"
#include "netcfg/udp_sock.h"

namespace mst::netcfg {

UdpOpen openModuleSocket(UdpSocket& socket, const NetSettings& settings)
{
    UdpSocketOptions o;
    o.local = {settings.bindAddress, settings.moduleBindPort.value_or(settings.modulePort)};
    o.interfaceName = settings.allInterfaces() ? std::string() : settings.interfaceName;
    o.queuedDatagrams = kModuleQueuedReplies;
    return socket.open(o);
}

void sortByMac(std::vector<FoundModule>& modules)
{
    std::stable_sort(modules.begin(), modules.end(),
                     [](const FoundModule& a, const FoundModule& b) { return a.config.mac < b.config.mac; });
}

ModuleSearchResult runModuleSearch(UdpSocket& socket, Clock& clock, const Ipv4Endpoint& to,
                                   const ProtocolSettings& protocol, StoredStreamList& stored, CUdpSock* printers)
{
    ModuleSearchResult r;
    ConfigExchange ex;
    ex.command = ConfigCommand::Search;
    ex.stored = &stored;
    stored.clear();

    const Bytes request = buildSearchRequest();
    socket.sendTo(request, to); // only the second send's failure counts
    // The gap between the two requests: printer replies already arriving are held meanwhile,
    // so that a burst of them does not overflow the socket's buffer while nothing reads it.
    const uint64_t gapEnd = clock.nowMs() + kRequestRepeatGapMs;
    if (printers && printers->isOpen()) {
        const int printerFd = printers->fd();
        while (waitReadable(clock, std::span<const int>(&printerFd, 1), gapEnd) >= 0) printers->holdWaiting(clock.nowMs());
    } else {
        clock.sleepMs(kRequestRepeatGapMs);
    }
    if (const int error = socket.sendTo(request, to); error != 0) {
        r.status = ModuleSearchStatus::SendFailed;
        r.error = error;
        trace::line("module search: the request could not be sent (errno " + std::to_string(error) + ")");
        return r;
    }

    // Every wait ends with the window, whatever is readable then: a reply that arrives late
    // in it does not stretch the search by another whole wait, and a flood on either port
    // cannot hold it open.
    const uint64_t end = clock.nowMs() + kModuleSearchWindowMs;
    std::array<uint8_t, kMaxDatagram> buf{};
    std::vector<int> fds{socket.fd()};
    if (printers && printers->isOpen()) fds.push_back(printers->fd());
    for (std::size_t wakeups = 0; wakeups < kMaxWindowWakeups; ++wakeups) {
        const int ready = waitReadable(clock, fds, end);
        if (ready < 0) break;
        if (ready == 1) {
            // Read, held or dropped: the printer socket does not stay readable.
            printers->holdWaiting(clock.nowMs());
            continue;
        }
        const auto got = socket.receive(buf);
        if (got.status == UdpReceive::Error) break;
        if (got.status == UdpReceive::Nothing) continue;
        ++r.datagrams;
        // A datagram longer than the protocol allows is not read in part.
        if (got.truncated) continue;
        switch (AcceptReply(ex, got.sender, ByteView(buf.data(), got.length), protocol, got.senderPort)) {
        case AcceptResult::Accepted: ++r.accepted; break;
        case AcceptResult::Duplicate: ++r.duplicates; break;
        case AcceptResult::Overflow: ++r.dropped; break;
        case AcceptResult::Dropped: break;
        }
    }
    if (printers) printers->holdWaiting(clock.nowMs());
    r.modules = std::move(ex.modules);
    if (r.modules.size() > 1) sortByMac(r.modules);
    return r;
}

ModuleSearchResult searchModules(const NetSettings& settings, Clock& clock, const ProtocolSettings& protocol,
                                 StoredStreamList& stored, CUdpSock* printers)
{
    ModuleSearchResult r;
    const auto to = moduleDestination(settings);
    if (!to) {
        r.status = ModuleSearchStatus::NoDestination;
        return r;
    }
    UdpSocket socket;
    if (openModuleSocket(socket, settings) != UdpOpen::Ok) {
        r.status = ModuleSearchStatus::OpenFailed;
        r.error = socket.lastErrno();
        trace::line("module search: no socket on port " + std::to_string(settings.modulePort) + " (errno " +
                    std::to_string(r.error) + ")");
        return r;
    }
    return runModuleSearch(socket, clock, *to, protocol, stored, printers);
}

} // namespace mst::netcfg
