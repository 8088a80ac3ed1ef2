/*
 * Parses numbers, IPv4 addresses and host:port pairs, giving nothing unless the whole text fits.
 * The parsers build on one another: host:port uses the address parser for the host and
 * parseUnsigned() for the port, and the address parser uses parseUnsigned() for each octet. None
 * of them trims, so a caller that accepts surrounding blanks calls trim() first.
 */
#include "core/parse.h"

namespace mst {
namespace {

int digitValue(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    // Above either base, so the single test d >= base refuses both foreign characters and, in
    // decimal, the letters a to f.
    return 99;
}

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

} // namespace

std::string_view trim(std::string_view text)
{
    while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
    return text;
}

std::optional<uint64_t> parseUnsigned(std::string_view text, uint64_t max, int base)
{
    if (base == 0) {
        // A bare "0x" is too short to match, is read as decimal and fails at the 'x'.
        if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
            text.remove_prefix(2);
            base = 16;
        } else {
            base = 10;
        }
    }
    if (text.empty() || (base != 10 && base != 16)) return std::nullopt;
    uint64_t value = 0;
    for (char c : text) {
        const int d = digitValue(c);
        if (d >= base) return std::nullopt;
        const auto digit = static_cast<uint64_t>(d);
        const auto b = static_cast<uint64_t>(base);
        // Tested before multiplying, so the sum cannot wrap. With max 255, "256" reaches value 25
        // and digit 6: (255 - 6) / 10 is 24, and 25 is more, so it is refused.
        if (value > (max - digit) / b) return std::nullopt; // value * base + digit > max
        value = value * b + digit;
    }
    return value;
}

std::optional<Ipv4Octets> parseIpv4Octets(std::string_view text)
{
    Ipv4Octets octets{};
    for (std::size_t part = 0; part < octets.size(); ++part) {
        const std::size_t dot = text.find('.');
        const bool last = part + 1 == octets.size();
        // The first three parts need a dot after them and the fourth must have none, which refuses
        // both "1.2.3" and "1.2.3.4.5".
        if (last != (dot == std::string_view::npos)) return std::nullopt;
        const std::string_view digits = text.substr(0, dot);
        if (digits.size() > 3 || (digits.size() > 1 && digits.front() == '0')) return std::nullopt;
        const auto value = parseUnsigned(digits, 255);
        if (!value) return std::nullopt;
        octets[part] = static_cast<uint8_t>(*value);
        text = last ? std::string_view() : text.substr(dot + 1);
    }
    return octets;
}

std::optional<uint32_t> parseIpv4Number(std::string_view text)
{
    const auto o = parseIpv4Octets(text);
    if (!o) return std::nullopt;
    return static_cast<uint32_t>((*o)[0]) << 24 | static_cast<uint32_t>((*o)[1]) << 16 |
           static_cast<uint32_t>((*o)[2]) << 8 | (*o)[3];
}

bool isContiguousNetmask(uint32_t mask)
{
    const uint32_t hostBits = ~mask;
    return (hostBits & (hostBits + 1)) == 0; // the host bits are 0...01...1
}

std::optional<HostPort> parseHostPort(std::string_view text, const HostPortRules& rules)
{
    const std::size_t colon = text.find(':');
    HostPort r;
    if (colon == std::string_view::npos) {
        if (!rules.defaultPort) return std::nullopt;
        r.port = *rules.defaultPort;
    } else {
        const auto port = parseUnsigned(text.substr(colon + 1), 65535);
        if (!port || (*port == 0 && !rules.portZero)) return std::nullopt;
        r.port = static_cast<uint16_t>(*port);
    }
    const auto host = parseIpv4Number(text.substr(0, colon));
    if (!host) return std::nullopt;
    r.host = *host;
    return r;
}

} // namespace mst
