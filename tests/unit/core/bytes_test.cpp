/*
 * Checks hex conversion both ways, including optional separators, lower-case input, blanks between
 * whole bytes and refusal of malformed text.
 */
#include <gtest/gtest.h>

#include "core/bytes.h"

using namespace mst;

TEST(Hex, RoundTripAndRejects)
{
    EXPECT_EQ(toHex(Bytes{0x1C, 0x45, 0x0a}), "1C450A");
    EXPECT_EQ(toHex(Bytes{0x1C, 0xff}, " "), "1C FF");
    EXPECT_EQ(fromHex("1c45 0A"), (Bytes{0x1C, 0x45, 0x0A}));
    EXPECT_EQ(fromHex(""), Bytes{});
    for (const char* bad : {"1", "1C4", "1 C", "zz", "1C-45"}) EXPECT_FALSE(fromHex(bad)) << bad;
}
