/*
 * Converts between byte vectors, plain text and hexadecimal text. Each function builds a new
 * buffer and keeps no state; the parser of hexadecimal text relies on hexDigit() to classify
 * characters.
 */
#include "core/bytes.h"

namespace mst {

Bytes bytesOf(std::string_view text)
{
    return Bytes(text.begin(), text.end());
}

std::string textOf(ByteView bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

Bytes cat(std::initializer_list<ByteView> parts)
{
    Bytes out;
    for (auto p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

std::string toHex(ByteView bytes, std::string_view separator)
{
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string out;
    // Room for a separator after every byte, one more than is written, so the appends need no
    // reallocation.
    out.reserve(bytes.size() * (2 + separator.size()));
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i && !separator.empty()) out += separator;
        out += kDigits[bytes[i] >> 4];
        out += kDigits[bytes[i] & 0x0F];
    }
    return out;
}

int hexDigit(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::optional<Bytes> fromHex(std::string_view text)
{
    Bytes out;
    // Holds the first digit of a pair, or -1 between pairs. "1C 45" gives 0x1C and 0x45, while "1
    // C" meets the blank with a digit pending and is refused. Empty text gives an empty buffer,
    // not a failure.
    int high = -1;
    for (char c : text) {
        if (c == ' ' || c == '\t') {
            if (high >= 0) return std::nullopt; // a blank inside a byte pair
            continue;
        }
        int v = hexDigit(c);
        if (v < 0) return std::nullopt;
        if (high < 0) {
            high = v;
        } else {
            out.push_back(static_cast<uint8_t>(high << 4 | v));
            high = -1;
        }
    }
    if (high >= 0) return std::nullopt;
    return out;
}

} // namespace mst
