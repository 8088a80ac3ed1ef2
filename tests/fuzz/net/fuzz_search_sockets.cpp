// Hostile datagrams on both sockets of a network search, as the LAN may send them: the
// search runs as `mst net search` runs it (the module window, the held printer replies, the
// listening until the printers are quiet) on virtual time, over real sockets on 127.0.0.1,
// while the input's datagrams arrive. However many arrive and whatever they hold, the search
// ends within its bounds, its lists stay within their limits, and a printer listed came from
// a framed reply.
//
// Input: byte 0 sets the printer list's limit (low 4 bits + 1) and the quiet time (high 4
// bits x 100 ms); then records of [target and time][repeat][length, 2 bytes LE][bytes]: bit
// 0 of the first byte sends to the module socket (else the printer socket), bits 1-7 the
// time after the requests in 32 ms steps; repeat N sends the datagram N times (N >= 128:
// (N - 127) x 8 times). At most kMaxDatagrams are sent per input: with the list's small limit
// (which is also the limit of the printer replies held during the window) that is a flood.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "core/clock.h"
#include "core/protocol_settings.h"
#include "core/trace.h"
#include "core/unique_fd.h"
#include "netcfg/broadcast_frame.h"
#include "netcfg/network_session.h"
#include "netcfg/readable_watch.h"
#include "platform/shared_status.h"

using namespace mst;
using namespace mst::netcfg;

namespace {

constexpr uint32_t kLoopback = 0x7F000001;
constexpr std::size_t kMaxDatagrams = 600;

sockaddr_in loopbackPort(uint16_t port)
{
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(kLoopback);
    a.sin_port = htons(port);
    return a;
}

// A UDP socket bound on loopback (port 0: a free one) and its port.
UniqueFd boundSocket(uint16_t& port)
{
    UniqueFd fd(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
    sockaddr_in a = loopbackPort(port);
    if (!fd || ::bind(fd.get(), reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) std::abort();
    socklen_t len = sizeof a;
    ::getsockname(fd.get(), reinterpret_cast<sockaddr*>(&a), &len);
    port = ntohs(a.sin_port);
    return fd;
}

struct Datagram {
    bool toModules;
    uint64_t atMs;
    std::size_t repeat;
    Bytes bytes;
};

struct Harness {
    Harness()
    {
        trace::setSink([](std::string_view) {});
        protocol = loadProtocolSettings().settings.value_or(ProtocolSettings{});
        sender = boundSocket(senderPort);
        sink = boundSocket(sinkPort);
        // Free ports for the search's own sockets, which bind them again for every search.
        UniqueFd p = boundSocket(printerPort);
        UniqueFd m = boundSocket(modulePort);
        settings.broadcastAddress = "127.0.0.1";
        settings.printerPort = sinkPort;
        settings.modulePort = sinkPort;
        settings.bindAddress = kLoopback;
        settings.printerBindPort = printerPort;
        settings.moduleBindPort = modulePort;
    }

    void send(const Datagram& d)
    {
        const sockaddr_in to = loopbackPort(d.toModules ? modulePort : printerPort);
        for (std::size_t i = 0; i < d.repeat; ++i)
            ::sendto(sender.get(), d.bytes.data(), d.bytes.size(), MSG_DONTWAIT, reinterpret_cast<const sockaddr*>(&to),
                     sizeof to);
    }

    ProtocolSettings protocol;
    NetSettings settings;
    UniqueFd sender, sink;
    uint16_t senderPort = 0, sinkPort = 0, printerPort = 0, modulePort = 0;
};

void require(bool ok)
{
    if (!ok) std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Harness h;
    if (size == 0) return 0;
    const std::size_t limit = (data[0] & 0x0F) + 1;
    const uint32_t quietMs = (data[0] >> 4) * 100u;
    std::vector<Datagram> datagrams;
    std::size_t total = 0, framedToPrinters = 0;
    for (std::size_t at = 1; at + 4 <= size && total < kMaxDatagrams;) {
        Datagram d;
        d.toModules = (data[at] & 1) != 0;
        d.atMs = static_cast<uint64_t>(data[at] >> 1) * 32;
        const unsigned n = data[at + 1];
        d.repeat = n < 128 ? std::max(1u, n) : (n - 127u) * 8u;
        d.repeat = std::min(d.repeat, kMaxDatagrams - total);
        const std::size_t len = std::min<std::size_t>(data[at + 2] | data[at + 3] << 8, size - at - 4);
        d.bytes.assign(data + at + 4, data + at + 4 + len);
        at += 4 + len;
        total += d.repeat;
        if (!d.toModules && replyFramed(d.bytes)) framedToPrinters += d.repeat;
        datagrams.push_back(std::move(d));
    }

    ManualClock clock;
    auto status = SharedStatus::processPrivate();
    PolledWatch watch;
    NetworkSession session(clock, *status, watch, h.protocol, h.settings);
    session.setPrinterLimit(limit);
    const uint64_t start = clock.nowMs();
    std::size_t next = 0;
    clock.setOnAdvance([&](uint64_t now) {
        // Sent in order of their times, once the search's sockets are there.
        for (; next < datagrams.size() && start + datagrams[next].atMs <= now; ++next) h.send(datagrams[next]);
    });

    const SearchResult r = session.search();
    require(r.failure == BroadcastFailure::None);
    // The module window, whatever arrived in it: its 2 s after the second request, and a wait's slice.
    require(clock.nowMs() - start <= kRequestRepeatGapMs + kModuleSearchWindowMs + 5);
    session.deliverHeld();
    const uint64_t end = listenForPrinters(session, watch, clock, quietMs);
    require(end <= session.windowEndMs() + quietMs + kPrinterListenCapMs + 5);
    clock.setOnAdvance({});

    const DeviceList& list = session.devices();
    require(list.printerCount() <= limit);
    require(list.moduleCount() <= kMaxModules);
    require(list.printerCount() <= framedToPrinters);
    require(list.size() == list.printerCount() + list.moduleCount());
    return 0;
}
