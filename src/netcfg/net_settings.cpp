/*
 * Turns the network settings into host-order endpoints and lists the machine's IPv4 interfaces.
 * Both destinations parse the same broadcast text and differ only in the port. The interface list
 * is read from the system on each call and not cached, and interfaceChoices puts the "All" entry
 * in front of it.
 */
#include "netcfg/net_settings.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>

#include <algorithm>
#include <memory>

#include "core/parse.h"

namespace mst::netcfg {

std::optional<uint32_t> parseIpv4(std::string_view text) { return parseIpv4Number(text); }

std::string ipv4Text(uint32_t address)
{
    // The shift binds tighter than the mask, so each part is one byte, highest first: 0x0A010107
    // gives 10.1.1.7.
    return std::to_string(address >> 24) + "." + std::to_string(address >> 16 & 0xFF) + "." +
           std::to_string(address >> 8 & 0xFF) + "." + std::to_string(address & 0xFF);
}

std::optional<Ipv4Endpoint> printerDestination(const NetSettings& s)
{
    auto a = parseIpv4(s.broadcastAddress);
    if (!a) return std::nullopt;
    return Ipv4Endpoint{*a, s.printerPort};
}

std::optional<Ipv4Endpoint> moduleDestination(const NetSettings& s)
{
    auto a = parseIpv4(s.broadcastAddress);
    if (!a) return std::nullopt;
    return Ipv4Endpoint{*a, s.modulePort};
}

std::vector<NetInterface> ipv4Interfaces()
{
    std::vector<NetInterface> out;
    ifaddrs* list = nullptr;
    // A failed query gives an empty list, which leaves interfaceChoices with "All" alone.
    if (::getifaddrs(&list) != 0) return out;
    // Frees the system's list on every way out, exceptions included. The entries point into it, so
    // names and addresses are copied out.
    const std::unique_ptr<ifaddrs, void (*)(ifaddrs*)> owner(list, ::freeifaddrs);
    for (const ifaddrs* i = list; i; i = i->ifa_next) {
        // The system lists one entry per address, of any family, and ifa_addr may be null for an
        // interface without one.
        if (!i->ifa_addr || i->ifa_addr->sa_family != AF_INET || !i->ifa_name) continue;
        const std::string name(i->ifa_name);
        // A second IPv4 address on the same interface comes as another entry with the same name;
        // the first one stays.
        if (std::any_of(out.begin(), out.end(), [&](const NetInterface& n) { return n.name == name; })) continue;
        NetInterface n;
        n.name = name;
        n.address = ntohl(reinterpret_cast<const sockaddr_in*>(i->ifa_addr)->sin_addr.s_addr);
        // The broadcast pointer shares its storage with the peer address of point-to-point links,
        // so the flag has to be tested before it is read.
        if ((i->ifa_flags & IFF_BROADCAST) && i->ifa_broadaddr && i->ifa_broadaddr->sa_family == AF_INET)
            n.broadcast = ntohl(reinterpret_cast<const sockaddr_in*>(i->ifa_broadaddr)->sin_addr.s_addr);
        n.loopback = (i->ifa_flags & IFF_LOOPBACK) != 0;
        n.up = (i->ifa_flags & IFF_UP) != 0;
        out.push_back(n);
    }
    return out;
}

std::vector<std::string> interfaceChoices()
{
    std::vector<std::string> out{std::string(kAllInterfaces)};
    for (const auto& n : ipv4Interfaces()) out.push_back(n.name);
    return out;
}

} // namespace mst::netcfg
