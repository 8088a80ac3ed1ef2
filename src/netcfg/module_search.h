#pragma once
// The module search exchange of the configuration protocol: the 32-byte search request sent
// twice to the broadcast address, then every reply taken within a 2-second window through
// AcceptReply (the first reply of each MAC wins, 256 modules at most), the result sorted by
// MAC. The socket is handed in (tests bind loopback); searchModules() opens the program's.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/clock.h"
#include "core/protocol_settings.h"
#include "netcfg/config_exchange.h"
#include "netcfg/net_settings.h"
#include "netcfg/udp_socket.h"

namespace mst::netcfg {

class CUdpSock;

inline constexpr uint32_t kModuleSearchWindowMs = 2000;
// The request goes out twice, this far apart.
inline constexpr uint32_t kRequestRepeatGapMs = 10;
// Replies the module socket's buffer holds: every module answers both requests.
inline constexpr std::size_t kModuleQueuedReplies = 2 * kMaxModules + 64;
// The window also ends after this many wake-ups, far more than datagrams can arrive in it.
inline constexpr std::size_t kMaxWindowWakeups = std::size_t{1} << 22;

enum class ModuleSearchStatus {
    Done,           // the window ran out; `modules` holds what answered (maybe none)
    OpenFailed,     // the module socket could not be opened (`error`); no modules
    SendFailed,     // the second request could not be sent (`error`); no modules
    NoDestination,  // the broadcast address setting is not an IPv4 address; nothing sent
};

struct ModuleSearchResult {
    ModuleSearchStatus status = ModuleSearchStatus::Done;
    int error = 0;                   // errno of OpenFailed / SendFailed
    std::vector<FoundModule> modules; // sorted by MAC
    std::size_t datagrams = 0;        // received within the window
    std::size_t accepted = 0;         // of those, new modules
    std::size_t duplicates = 0;       // a module answering again (the first reply won)
    std::size_t dropped = 0;          // modules that answered past the table's kMaxModules
};

// The program's module socket: all local addresses (or the interface of the settings) on the
// module port, broadcast on, its buffer sized for every reply of 256 modules.
UdpOpen openModuleSocket(UdpSocket& socket, const NetSettings& settings);

// Runs the exchange on `socket`. The stored element streams are emptied first and refilled
// from the replies. `printers`, when given, has its waiting datagrams held meanwhile, so a
// printer reply that arrives during the window is neither handled before the modules are
// listed nor lost to a full receive buffer.
ModuleSearchResult runModuleSearch(UdpSocket& socket, Clock& clock, const Ipv4Endpoint& to,
                                   const ProtocolSettings& protocol, StoredStreamList& stored,
                                   CUdpSock* printers = nullptr);

// Opens the program's module socket and runs the exchange to the settings' destination.
ModuleSearchResult searchModules(const NetSettings& settings, Clock& clock, const ProtocolSettings& protocol,
                                 StoredStreamList& stored, CUdpSock* printers = nullptr);

// Ascending by the six MAC bytes as unsigned numbers, first byte first.
void sortByMac(std::vector<FoundModule>& modules);

} // namespace mst::netcfg
