#pragma once
// Framing of one configuration element: type, index, total length L (little-endian, from the
// type byte to the end of the CRC), the data, 0-3 zero pad bytes, and the element's
// CRC-16/AUG-CCITT over everything before it (little-endian). L is always a multiple of 4.
#include <cstddef>
#include <cstdint>
#include <optional>

#include "core/bytes.h"

namespace mst::netcfg {

// Pad bytes after n data bytes: 2, 1, 0, 3 for n mod 4 = 0, 1, 2, 3.
inline std::size_t ElementPad(std::size_t n)
{
    static constexpr std::size_t pad[4] = {2, 1, 0, 3};
    return pad[n % 4];
}
inline std::size_t ElementLength(std::size_t n) { return n + ElementPad(n) + 6; }

void AppendElement(Bytes& stream, uint8_t type, uint8_t index, ByteView data);

// The smallest element (no data) and the largest data area a decoder accepts.
inline constexpr std::size_t MinElementLength = 8;
inline constexpr std::size_t ElementDataArea = 1400;

struct ElementView {
    uint8_t type = 0;
    uint8_t index = 0;
    std::size_t offset = 0; // of the type byte in the stream
    std::size_t length = 0; // L
    ByteView body;          // the L-6 bytes after the 4-byte head (data and pad)
};

// Walks a stream element by element without reading past its end.
class ElementWalker {
public:
    enum class Step { Element, End, Truncated, BadLength, BadCrc };
    explicit ElementWalker(ByteView stream) : m_stream(stream) {}
    // Truncated: fewer bytes remain than the element's L (or than its head).
    // BadLength: L below 8 or data beyond the 1400-byte area. BadCrc: the CRC differs.
    Step next(ElementView& out);

private:
    ByteView m_stream;
    std::size_t m_pos = 0;
};

} // namespace mst::netcfg
