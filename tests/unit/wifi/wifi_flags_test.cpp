#include "wifi/wifi_flags.h"

#include <gtest/gtest.h>

namespace mst::wifi {
namespace {

// Words worked out by hand from the bit layout, not from the code.
struct FlagsCase {
    uint32_t word;
    WifiFlags flags;
};

const FlagsCase kCases[] = {
    // infrastructure, channel 6, WPA2-PSK (bit 18): a module's usual word
    {0x00040061u, {1, 6, 0, 0, 0, 4, 0, 0}},
    // adhoc, channel 11, WEP 104-bit, key 3 in use, shared key
    {0x00008EB0u, {0, 11, 2, 3, 2, 0, 0, 0}},
    // every field set; bits 12-13 and 31 are not named and come back as they were
    // byte 0: mode 7 | channel 2 << 4 = 0x27; byte 1: wep 1 | key 1 << 2 | 0x10 | auth 3 << 6 = 0xD5;
    // byte 2: WPA-PSK (bit 17) 0x02 | cipher 3 << 3 = 0x1A; byte 3: 0x80
    {0x801AD527u, {7, 2, 1, 1, 3, 2, 3, 0x80001000u}},
};

TEST(WifiFlags, UnpackAndPackFollowTheBitLayout)
{
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.word);
        EXPECT_EQ(WifiFlags::unpack(c.word), c.flags);
        EXPECT_EQ(c.flags.pack(), c.word);
    }
}

TEST(WifiFlags, ElementDataIsTheWordLittleEndian)
{
    const WifiFlags f = WifiFlags::unpack(0x801AD527u);
    EXPECT_EQ(f.elementData(), (std::array<uint8_t, 4>{0x27, 0xD5, 0x1A, 0x80}));
    // Element 9/0 as an element module sends it: three bytes, the fourth taken as zero.
    const uint8_t three[] = {0x27, 0xD5, 0x1A};
    EXPECT_EQ(WifiFlags::fromElementData(three).pack(), 0x001AD527u);
}

TEST(WifiFlags, FieldsWiderThanTheirBitsDoNotSpillIntoTheirNeighbours)
{
    WifiFlags f;
    f.channel = 0x1F; // five bits into a four-bit field
    f.wepKind = 3;
    EXPECT_EQ(f.pack(), 0x000003F0u);
    EXPECT_EQ(f.wep(), 0); // 3 is not a WEP kind
}

TEST(WifiFlags, WpaModeAndAuthenticationSelection)
{
    for (int selection = 0; selection < 3; ++selection) {
        WifiFlags f;
        f.wpaMode = WifiFlags::wpaModeOf(selection);
        EXPECT_EQ(f.wpaAuthSelection(), selection);
    }
    EXPECT_EQ(WifiFlags::wpaModeOf(1), 2); // WPA-PSK is bit 17
    EXPECT_EQ(WifiFlags::wpaModeOf(2), 4); // WPA2-PSK is bit 18
}

} // namespace
} // namespace mst::wifi
