/*
 * Checks how an element is framed for payloads of zero to three bytes: pad size, total length and
 * the whole frame against literal hex. Each frame is appended to an empty buffer, so the
 * comparison covers head, data, pad and CRC.
 */
#include <gtest/gtest.h>

#include "wifi/config_element.h"

using namespace mst;
using namespace mst::netcfg;

TEST(ConfigElement, PadRuleAndHandComputedFrames)
{
    // CRCs computed by hand (bitwise CRC-16/AUG-CCITT in a separate script).
    struct Case {
        uint8_t type, index;
        const char* data;
        std::size_t pad, length;
        const char* frame;
    };
    // The pad runs 2, 1, 0, 3 as the data grows from 0 to 3 bytes.
    const Case cases[] = {
        {7, 3, "", 2, 8, "070308000000" "6E92"},
        {6, 0, "41", 1, 8, "060008004100" "E107"},
        {2, 0, "1000", 0, 8, "020008001000" "CE3C"},
        {5, 1, "AABBCC", 3, 12, "05010C00AABBCC000000" "60E5"},
    };
    for (const auto& c : cases) {
        Bytes data = *fromHex(c.data);
        EXPECT_EQ(elementPad(data.size()), c.pad);
        EXPECT_EQ(elementLength(data.size()), c.length);
        Bytes s;
        appendElement(s, c.type, c.index, data);
        EXPECT_EQ(toHex(s), c.frame);
    }
}
