#pragma once
// Byte buffers and the hexadecimal text that modules and traces use.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace mst {

using Bytes = std::vector<uint8_t>;
using ByteView = std::span<const uint8_t>;

// Bytes of a text, unchanged (no terminator).
Bytes bytesOf(std::string_view text);
// The text whose characters are these bytes.
std::string textOf(ByteView bytes);
// Concatenation helper for building frames: cat({0x1C}, bytesOf("EC")).
Bytes cat(std::initializer_list<ByteView> parts);

// Upper-case, two digits per byte, no separator unless one is given ("1C 45 43").
std::string toHex(ByteView bytes, std::string_view separator = {});
// Parses hexadecimal text of either case; blanks between byte pairs are allowed.
// Odd digit counts and other characters give nothing.
std::optional<Bytes> fromHex(std::string_view text);
// One hexadecimal digit's value, or -1.
int hexDigit(char c);

// Little- and big-endian fields of wire records, bounds checked by the caller's span.
inline uint16_t readBe16(ByteView b, std::size_t at) { return static_cast<uint16_t>(b[at] << 8 | b[at + 1]); }
inline uint16_t readLe16(ByteView b, std::size_t at) { return static_cast<uint16_t>(b[at] | b[at + 1] << 8); }
inline void writeBe16(std::span<uint8_t> b, std::size_t at, uint16_t v)
{
    b[at] = static_cast<uint8_t>(v >> 8);
    b[at + 1] = static_cast<uint8_t>(v);
}
inline void writeLe16(std::span<uint8_t> b, std::size_t at, uint16_t v)
{
    b[at] = static_cast<uint8_t>(v);
    b[at + 1] = static_cast<uint8_t>(v >> 8);
}

} // namespace mst
