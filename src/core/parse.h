#pragma once
// Strict parsing of what an operator types or a file holds: a value is accepted only when the
// whole text is that value (no sign, blank, leading "+" or trailing character), and nothing
// throws. Every front end (the link factory, mst, mst-sim's options) parses through these,
// so one text means one thing everywhere.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace mst {

// `text` without the blanks (space, tab, CR, LF) at either end.
std::string_view trim(std::string_view text);

// A whole number of at most `max`: decimal digits only, or, with `base` 16, hexadecimal
// digits only (either case, no "0x"). Base 0 takes decimal, or hexadecimal after "0x"/"0X".
std::optional<uint64_t> parseUnsigned(std::string_view text, uint64_t max, int base = 10);

// Dotted IPv4 as inet_pton takes it: four decimal parts of 1 to 3 digits, each 0..255, no
// leading zero ("010.0.0.1" is refused: other tools read it as octal). First octet first.
using Ipv4Octets = std::array<uint8_t, 4>;
std::optional<Ipv4Octets> parseIpv4Octets(std::string_view text);
// The same as one number, first octet in the high byte.
std::optional<uint32_t> parseIpv4Number(std::string_view text);

// A subnet mask: one bits from the top, then only zero bits (0.0.0.0 and 255.255.255.255
// included).
bool isContiguousNetmask(uint32_t mask);

// "HOST:PORT" with a dotted IPv4 host and a port 1..65535 (0 too with `portZero`: a place to
// listen on, where 0 lets the system choose). Without ":PORT" the text is the host alone when
// `defaultPort` is given, else refused.
struct HostPort {
    uint32_t host = 0; // first octet in the high byte
    uint16_t port = 0;
};
struct HostPortRules {
    std::optional<uint16_t> defaultPort;
    bool portZero = false;
};
std::optional<HostPort> parseHostPort(std::string_view text, const HostPortRules& rules = {});

} // namespace mst
