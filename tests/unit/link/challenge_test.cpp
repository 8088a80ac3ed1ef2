#include <gtest/gtest.h>

#include "link/challenge.h"

using namespace mst;
using namespace mst::challenge;

namespace {
const ChallengeMask kMask = {0x5A, 0xC3, 0x2E, 0x91, 0x7D};
}

TEST(Challenge, FramesOfEachTransport)
{
    const ChallengeBytes c = {2, 17, 50, 99, 100};
    EXPECT_EQ(frame(PortKind::Serial, c), (Bytes{0x1C, 0x5E, 0x3F, 2, 17, 50, 99, 100, 0x00}));
    const Bytes escFrame = {0x1B, 0x5E, 0x3F, 2, 17, 50, 99, 100, 0x0D, 0x0A};
    EXPECT_EQ(frame(PortKind::Usb, c), escFrame);
    EXPECT_EQ(frame(PortKind::Tcp, c), escFrame);
    // 2^0x5A, 17^0xC3, 50^0x2E, 99^0x91, 100^0x7D worked by hand.
    EXPECT_EQ(expectedAnswer(c, kMask), (ChallengeBytes{0x58, 0xD2, 0x1C, 0xF2, 0x19}));
}

TEST(Challenge, DrawStaysInRangeAndSerialNeverExpectsFlowControl)
{
    // Each mask byte makes one value in 2..100 answer with XOFF (0x13^0x33 = 0x20, and so
    // on) and another with XON.
    const ChallengeMask mask = {0x33, 0x13 ^ 2, 0x13 ^ 100, 0x13 ^ 50, 0x13 ^ 77};
    std::mt19937 rng(7);
    bool usbHitXoff = false;
    bool usbHitXon = false;
    for (int i = 0; i < 5000; ++i) {
        const ChallengeBytes serial = draw(PortKind::Serial, mask, rng);
        const ChallengeBytes usb = draw(PortKind::Usb, mask, rng);
        for (std::size_t k = 0; k < 5; ++k) {
            ASSERT_GE(serial[k], 2);
            ASSERT_LE(serial[k], 100);
            ASSERT_GE(usb[k], 2);
            ASSERT_LE(usb[k], 100);
            ASSERT_NE(serial[k] ^ mask[k], kXoff);
            ASSERT_NE(serial[k] ^ mask[k], kXon);
            usbHitXoff |= (usb[k] ^ mask[k]) == kXoff;
            usbHitXon |= (usb[k] ^ mask[k]) == kXon;
        }
    }
    // The rule belongs to the serial transport only.
    EXPECT_TRUE(usbHitXoff);
    EXPECT_TRUE(usbHitXon);
}

TEST(Challenge, ReplyWindowPerTransport)
{
    const ChallengeBytes a = {0x58, 0xD2, 0x1C, 0xF2, 0x19};
    struct Case {
        const char* what;
        PortKind transport;
        Bytes reply;
        bool matches;
    } cases[] = {
        {"serial exact", PortKind::Serial, {0x58, 0xD2, 0x1C, 0xF2, 0x19}, true},
        {"serial trailing bytes ignored", PortKind::Serial, {0x58, 0xD2, 0x1C, 0xF2, 0x19, 0x00, 0x41}, true},
        {"serial one byte wrong", PortKind::Serial, {0x58, 0xD2, 0x1C, 0xF2, 0x18}, false},
        {"serial short", PortKind::Serial, {0x58, 0xD2, 0x1C, 0xF2}, false},
        {"usb first five", PortKind::Usb, {0x58, 0xD2, 0x1C, 0xF2, 0x19, 0x0D, 0x0A}, true},
        {"usb shifted", PortKind::Usb, {0x02, 0x58, 0xD2, 0x1C, 0xF2, 0x19}, false},
        {"tcp six bytes: compared at the start", PortKind::Tcp, {0x58, 0xD2, 0x1C, 0xF2, 0x19, 0x03}, true},
        {"tcp six bytes framed does not match", PortKind::Tcp, {0x02, 0x58, 0xD2, 0x1C, 0xF2, 0x19}, false},
        {"tcp seven bytes: bytes 2 to 6", PortKind::Tcp, {0x02, 0x58, 0xD2, 0x1C, 0xF2, 0x19, 0x03}, true},
        {"tcp seven bytes answer at start fails", PortKind::Tcp, {0x58, 0xD2, 0x1C, 0xF2, 0x19, 0x03, 0x03}, false},
        {"tcp long reply: five ending one before last", PortKind::Tcp,
         {0x41, 0x42, 0x43, 0x44, 0x58, 0xD2, 0x1C, 0xF2, 0x19, 0x03}, true},
        {"tcp five bytes", PortKind::Tcp, {0x58, 0xD2, 0x1C, 0xF2, 0x19}, true},
        {"tcp four bytes", PortKind::Tcp, {0x58, 0xD2, 0x1C, 0xF2}, false},
        {"empty", PortKind::Tcp, {}, false},
    };
    for (const auto& c : cases) EXPECT_EQ(replyMatches(c.transport, c.reply, a), c.matches) << c.what;
}

TEST(Challenge, ActivePortKindIsProcessWideAndStartsSerial)
{
    EXPECT_EQ(activePortKind(), PortKind::Serial);
    setActivePortKind(PortKind::Tcp);
    EXPECT_EQ(activePortKind(), PortKind::Tcp);
    setActivePortKind(PortKind::Serial);
}
