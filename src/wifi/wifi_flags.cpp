/*
 * Translates between the packed 32-bit flags word and separate integer fields. One table of bit
 * ranges drives both directions, so unpacking a word and packing it again gives the same word.
 * Bits outside the table ride along in unnamed.
 */
#include "wifi/wifi_flags.h"

namespace mst::wifi {
namespace {

struct BitField {
    int from;
    int count;
    // For {4, 4} this is ((1 << 4) - 1) << 4 = 0xF0. count must stay below 32, as a shift by the
    // full width is undefined.
    constexpr uint32_t mask() const { return ((1u << count) - 1) << from; }
    constexpr int get(uint32_t word) const { return static_cast<int>((word & mask()) >> from); }
    // The shift binds tighter than &, so an oversized value is cut to its field: 17 in kChannel
    // gives 0x110 & 0xF0 = 0x10.
    constexpr uint32_t put(int value) const { return static_cast<uint32_t>(value) << from & mask(); }
};

constexpr BitField kMode{0, 4};
constexpr BitField kChannel{4, 4};
constexpr BitField kWepKind{8, 2};
constexpr BitField kKeyIndex{10, 2};
constexpr BitField kAuthIndex{14, 2};
constexpr BitField kWpaMode{16, 3};
constexpr BitField kWpaCipher{19, 2};
constexpr uint32_t kNamed = kMode.mask() | kChannel.mask() | kWepKind.mask() | kKeyIndex.mask() | kAuthIndex.mask() |
                            kWpaMode.mask() | kWpaCipher.mask();

} // namespace

WifiFlags WifiFlags::unpack(uint32_t word)
{
    WifiFlags f;
    f.mode = kMode.get(word);
    f.channel = kChannel.get(word);
    f.wepKind = kWepKind.get(word);
    f.keyIndex = kKeyIndex.get(word);
    f.authIndex = kAuthIndex.get(word);
    f.wpaMode = kWpaMode.get(word);
    f.wpaCipher = kWpaCipher.get(word);
    f.unnamed = word & ~kNamed;
    return f;
}

uint32_t WifiFlags::pack() const
{
    // unnamed is a public member, so it is masked again to keep stray bits out of the named
    // fields.
    return (unnamed & ~kNamed) | kMode.put(mode) | kChannel.put(channel) | kWepKind.put(wepKind) |
           kKeyIndex.put(keyIndex) | kAuthIndex.put(authIndex) | kWpaMode.put(wpaMode) | kWpaCipher.put(wpaCipher);
}

WifiFlags WifiFlags::fromElementData(ByteView data)
{
    uint32_t word = 0;
    for (std::size_t i = 0; i < 4 && i < data.size(); ++i) word |= static_cast<uint32_t>(data[i]) << (8 * i);
    return unpack(word);
}

std::array<uint8_t, 4> WifiFlags::elementData() const
{
    const uint32_t word = pack();
    return {static_cast<uint8_t>(word), static_cast<uint8_t>(word >> 8), static_cast<uint8_t>(word >> 16),
            static_cast<uint8_t>(word >> 24)};
}

} // namespace mst::wifi
