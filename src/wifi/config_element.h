#pragma once
// Framing of one configuration element: type, index, total length L (little-endian, from the
// type byte to the end of the CRC), the data, 0-3 zero pad bytes, and the element's
// CRC-16/AUG-CCITT over everything before it (little-endian). L is always a multiple of 4.
#include <cstddef>
#include <cstdint>
#include <optional>

#include "core/bytes.h"

namespace mst::netcfg {

// The element types of the configuration protocol, by what they carry. Types that are not
// listed carry nothing this program keeps.
enum class ElementType : uint8_t {
    Filler = 0,        // empty; ends a stream whose length would be a multiple of 256
    MacBlock = 1,      // the module MAC and six bytes after it
    ProductCode = 2,   // index 0 the product code, 1 the extended product code
    Address = 3,       // index 0 IP, 1 subnet mask, 2 gateway, 3 DNS server (network order)
    Options = 5,       // the option bits
    Password = 6,      // index 0 the module password, 1 a second block
    Names = 7,         // index 0 a text, 1-8 input names, 9-16 output names
    TextBlock = 8,     // index 0 and 1: two 48-byte text blocks
    Wifi = 9,          // index 0 flags, 1 SSID, 2 WEP-40 keys, 3 WEP-104 keys, 4 passphrase, 5 PSK, 6 wifiExtra
    SerialParams = 16, // index: the serial port
    NetSettings = 32,  // index: the serial port
    Block33 = 33,
    Block34 = 34,
    Text = 35,         // index 0, 1 the ports' peer texts, 2 and 3 texts, 128 or 129 the host text
    OutputMacro = 36,  // index: the output
    IoOptions = 37,
    Block38 = 38,
    Block39 = 39,
    Block40 = 40,      // bytes 0-1: the web port
    Reserved48 = 48,   // accepted, nothing kept
    Reserved49 = 49,   // accepted, nothing kept
    IoPort = 64,       // the I/O port value
};

// Pad bytes after n data bytes: 2, 1, 0, 3 for n mod 4 = 0, 1, 2, 3.
inline std::size_t elementPad(std::size_t n)
{
    static constexpr std::size_t kPad[4] = {2, 1, 0, 3};
    return kPad[n % 4];
}
inline std::size_t elementLength(std::size_t n) { return n + elementPad(n) + 6; }

// `type` is any type byte: a stream may carry types this program does not know.
void appendElement(Bytes& stream, uint8_t type, uint8_t index, ByteView data);
inline void appendElement(Bytes& stream, ElementType type, uint8_t index, ByteView data)
{
    appendElement(stream, static_cast<uint8_t>(type), index, data);
}

// The smallest element (no data) and the largest data area a decoder accepts.
inline constexpr std::size_t kMinElementLength = 8;
inline constexpr std::size_t kElementDataArea = 1400;

struct ElementView {
    uint8_t type = 0;       // as received; compare with static_cast<uint8_t>(ElementType::...)
    uint8_t index = 0;
    std::size_t offset = 0; // of the type byte in the stream
    std::size_t length = 0; // L
    ByteView body;          // the L-6 bytes after the 4-byte head (data and pad)

    bool is(ElementType t) const { return type == static_cast<uint8_t>(t); }
};

// Walks a stream element by element without reading past its end.
class ElementWalker {
public:
    enum class Step {
        Element,   // `out` holds the next element
        End,       // the stream ended at an element boundary
        Truncated, // fewer bytes remain than the element's L (or than its head)
        BadLength, // L below 8, or data beyond the 1400-byte area
        BadCrc,    // the element's CRC differs
    };
    explicit ElementWalker(ByteView stream) : m_stream(stream) {}
    Step next(ElementView& out);

private:
    ByteView m_stream;
    std::size_t m_pos = 0;
};

} // namespace mst::netcfg
