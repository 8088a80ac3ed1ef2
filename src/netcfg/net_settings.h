#pragma once
// Where the network search and save send and listen: the broadcast address, the ports of the
// two protocols and the interface to search on. The window shows them as data; `mst net`
// takes them as options.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mst::netcfg {

inline constexpr std::string_view kDefaultBroadcast = "255.255.255.255";
inline constexpr uint16_t kDefaultPrinterPort = 61001; // the printer broadcast protocol
inline constexpr uint16_t kDefaultModulePort = 50005;  // the network modules' configuration protocol
// The interface choice that sends on the route of the broadcast address (the default).
inline constexpr std::string_view kAllInterfaces = "All";

// An IPv4 address and port, host order (10.1.1.7 = 0x0A010107).
struct Ipv4Endpoint {
    uint32_t address = 0;
    uint16_t port = 0;
    bool operator==(const Ipv4Endpoint&) const = default;
};

struct NetSettings {
    std::string broadcastAddress{kDefaultBroadcast}; // where both requests go (dotted text)
    uint16_t printerPort = kDefaultPrinterPort;
    uint16_t modulePort = kDefaultModulePort;
    // Empty or "All": no interface of its own. A name: both sockets are held to that
    // interface (SO_BINDTODEVICE), so requests leave and replies are taken only there.
    std::string interfaceName;

    // Where this program's own sockets are bound: all local addresses on the protocols'
    // ports, since devices answer to those ports. (Tests bind loopback on free ports.)
    uint32_t bindAddress = 0;
    std::optional<uint16_t> printerBindPort; // nothing: printerPort
    std::optional<uint16_t> moduleBindPort;  // nothing: modulePort

    bool allInterfaces() const { return interfaceName.empty() || interfaceName == kAllInterfaces; }
};

// Dotted IPv4 text to a host-order address; nothing for anything else.
std::optional<uint32_t> parseIpv4(std::string_view text);
std::string ipv4Text(uint32_t address);

// The destinations of the two protocols, or nothing when the broadcast address is not an
// IPv4 address.
std::optional<Ipv4Endpoint> printerDestination(const NetSettings& s);
std::optional<Ipv4Endpoint> moduleDestination(const NetSettings& s);

struct NetInterface {
    std::string name;       // "eth0"
    uint32_t address = 0;   // its (first) IPv4 address
    uint32_t broadcast = 0; // its broadcast address, 0 when it has none
    bool loopback = false;
    bool up = false;
};
// The machine's interfaces that have an IPv4 address, in the order the system lists them
// (each name once).
std::vector<NetInterface> ipv4Interfaces();
// What the interface list offers: "All" first, then the names of ipv4Interfaces().
std::vector<std::string> interfaceChoices();

} // namespace mst::netcfg
