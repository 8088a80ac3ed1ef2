#pragma once
// The simulator's network devices on UDP: any number of printers of the broadcast protocol
// behind one socket and any number of network modules behind another. Each datagram that
// arrives is offered to every device, and each device's reply goes back to the datagram's
// sender from that socket. Sockets are bound where they are told (loopback unless told
// otherwise). mst-sim pumps them from its event loop; tests pump them in-process.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/bytes.h"
#include "core/unique_fd.h"
#include "netcfg/net_settings.h"
#include "sim/network_module.h"
#include "sim/network_printer.h"

namespace mst::sim {

class PeerSocket {
public:
    using Answer = std::function<std::vector<Bytes>(ByteView datagram, uint32_t sender)>;

    // Binds `at` (port 0 picks a free one), shared with other sockets of the port.
    bool open(const netcfg::Ipv4Endpoint& at, std::string& error);
    bool isOpen() const { return m_fd.valid(); }
    int fd() const { return m_fd.get(); }
    netcfg::Ipv4Endpoint local() const;
    // Answers every waiting datagram (at most `maxDatagrams`); returns the datagrams taken.
    std::size_t pump(const Answer& answer, std::size_t maxDatagrams = 1024);
    std::size_t repliesSent() const { return m_sent; }

private:
    UniqueFd m_fd;
    std::size_t m_sent = 0;
};

// Printers answer in the order they were added.
class SimulatedPrinters {
public:
    std::vector<NetworkPrinter> printers;
    PeerSocket socket;
    std::size_t pump();
    // The problems noted since the last call (a request that departs from the protocol is
    // noted by the first printer that reads it).
    std::vector<std::string> newProblems();

private:
    std::vector<std::size_t> m_reported;
};

// A search is answered by every module in a scrambled order (not by MAC), as replies cross a
// real network; a write only by its target.
class SimulatedModules {
public:
    std::vector<NetworkModule> modules;
    PeerSocket socket;
    std::size_t pump();
};

} // namespace mst::sim
