#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "link/challenge.h"
#include "link/serial_link.h"
#include "link/tcp_link.h"
#include "link/usb_link.h"
#include "sim/firmware_link.h"
#include "sim/printer_firmware.h"
#include "support/fake_usb_tree.h"
#include "support/loopback.h"
#include "support/programs.h"
#include "support/pty_peer.h"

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

// ---- The reading schedule of each transport ---------------------------------------------
//
// The same cases run against each real transport (a pseudo-terminal, the fake USB tree, a
// loopback socket) and against the simulator's in-process link that the window tests use,
// with the printer's answer held back for a while after the frame. The expected outcomes are
// worked out by hand from the schedules: when a transport's schedule changes, these go red,
// for the real transport and for the in-process link alike, until both follow.

namespace {

struct ScheduleCase {
    PortKind kind;
    uint32_t answerAfterMs; // virtual time from the frame to the answer
    Verify result;
    uint64_t elapsedMs;     // virtual time from the frame to the end of the exchange
};

const ScheduleCase kScheduleCases[] = {
    // Serial: 100 ms, then up to 11 reads 100 ms apart: the last read is 1100 ms after the frame.
    {PortKind::Serial, 0, Verify::Ok, 100},
    {PortKind::Serial, 1100, Verify::Ok, 1100},
    {PortKind::Serial, 1101, Verify::NoAnswer, 1100},
    // USB: 100 ms, then one read.
    {PortKind::Usb, 0, Verify::Ok, 100},
    {PortKind::Usb, 100, Verify::Ok, 100},
    {PortKind::Usb, 101, Verify::NoAnswer, 100},
    // TCP: 100 ms, up to 21 reads 100 ms apart (the last at 2100 ms), then 200 ms and 100 ms
    // more to collect the rest of an answer.
    {PortKind::Tcp, 0, Verify::Ok, 400},
    {PortKind::Tcp, 2100, Verify::Ok, 2400},
    {PortKind::Tcp, 2101, Verify::NoAnswer, 2100},
};

struct ScheduleOutcome {
    Verify result;
    uint64_t elapsedMs;
};

void PrintTo(const ScheduleCase& c, std::ostream* os)
{
    *os << portKindName(c.kind) << " answering after " << c.answerAfterMs << " ms";
}

// The printer's side of a real transport: answers a challenge frame once `answerAfterMs`
// of virtual time have passed since the exchange began (the frame is its first write).
class DelayedPrinter {
public:
    DelayedPrinter(ManualClock& clock, PortKind kind, const ChallengeMask& mask,
                   std::function<Bytes(int firstMs)> drain, std::function<void(ByteView)> send)
        : m_clock(clock), m_kind(kind), m_mask(mask), m_drain(std::move(drain)), m_send(std::move(send))
    {
        m_clock.setOnAdvance([this](uint64_t now) { act(now); });
    }
    ~DelayedPrinter() { m_clock.setOnAdvance({}); }

    void expectFrame(uint32_t answerAfterMs)
    {
        m_answerAt = m_clock.nowMs() + answerAfterMs;
        m_seen.clear();
        m_answer.reset();
    }

private:
    void act(uint64_t now)
    {
        if (!m_answer) {
            const Bytes in = m_drain(m_seen.empty() ? 200 : 0);
            m_seen.insert(m_seen.end(), in.begin(), in.end());
            m_answer = answerOf(m_seen);
        }
        if (m_answer && !m_answer->empty() && now >= m_answerAt) {
            m_send(*m_answer);
            m_answer = Bytes{}; // sent
        }
    }

    // The answer to the first whole frame in `in`: the five bytes, framed by STX and ETX on
    // TCP as the printer frames it there.
    std::optional<Bytes> answerOf(const Bytes& in) const
    {
        const uint8_t intro = m_kind == PortKind::Serial ? 0x1C : 0x1B;
        for (std::size_t i = 0; i + 8 <= in.size(); ++i) {
            if (in[i] != intro || in[i + 1] != '^' || in[i + 2] != '?') continue;
            Bytes a;
            for (std::size_t k = 0; k < 5; ++k) a.push_back(static_cast<uint8_t>(in[i + 3 + k] ^ m_mask[k]));
            return m_kind == PortKind::Tcp ? cat({Bytes{0x02}, a, Bytes{0x03}}) : a;
        }
        return std::nullopt;
    }

    ManualClock& m_clock;
    PortKind m_kind;
    ChallengeMask m_mask;
    std::function<Bytes(int)> m_drain;
    std::function<void(ByteView)> m_send;
    uint64_t m_answerAt = 0;
    Bytes m_seen;
    std::optional<Bytes> m_answer;
};

// verify() on an open link of the real transport of `c.kind`, the printer answering late.
ScheduleOutcome runRealTransport(const ScheduleCase& c, const ChallengeMask& mask)
{
    ManualClock clock;
    test::PtyPeer pty;
    test::FakeUsbTree tree;
    test::TcpListener listener;
    std::unique_ptr<PrinterLink> link;
    std::unique_ptr<DelayedPrinter> printer;
    auto ptyPrinter = [&] {
        return std::make_unique<DelayedPrinter>(clock, c.kind, mask, [&](int ms) { return pty.drain(ms); },
                                                [&](ByteView b) { pty.send(b); });
    };
    switch (c.kind) {
    case PortKind::Serial: {
        auto serial = std::make_unique<SerialLink>(clock, mask);
        printer = ptyPrinter();
        printer->expectFrame(0);
        SerialLineSettings line;
        line.device = pty.slaveName();
        EXPECT_EQ(serial->open(line), SerialOpen::Ok) << serial->lastError();
        link = std::move(serial);
        break;
    }
    case PortKind::Usb: {
        tree.addPrinter(0, "12ee", "9485", pty.slaveName());
        auto usb = std::make_unique<UsbLink>(clock, mask, tree.roots());
        EXPECT_EQ(usb->open(), UsbOpen::Ok) << usb->lastError();
        printer = ptyPrinter();
        link = std::move(usb);
        break;
    }
    default: {
        auto tcp = std::make_unique<TcpLink>(clock, mask);
        EXPECT_EQ(tcp->open("127.0.0.1", listener.port()), TcpOpen::Ok) << tcp->lastError();
        EXPECT_GE(listener.accept(), 0);
        printer = std::make_unique<DelayedPrinter>(clock, c.kind, mask, [&](int ms) { return listener.receive(ms); },
                                                   [&](ByteView b) { listener.send(b); });
        link = std::move(tcp);
        break;
    }
    }
    printer->expectFrame(c.answerAfterMs);
    const uint64_t start = clock.nowMs();
    const Verify result = link->verify();
    const uint64_t elapsed = clock.nowMs() - start;
    printer.reset();
    return {result, elapsed};
}

// verify() on an open in-process firmware link of `c.kind`, its replies held back.
ScheduleOutcome runFirmwareLink(const ScheduleCase& c, const ProtocolSettings& settings)
{
    ManualClock clock;
    sim::PrinterFirmware firmware(settings);
    sim::FirmwareLink link(firmware, c.kind, clock, settings.challengeMask);
    switch (c.kind) {
    case PortKind::Serial: EXPECT_EQ(link.openSerial(), SerialOpen::Ok); break;
    case PortKind::Usb: EXPECT_EQ(link.openUsb(), UsbOpen::Ok); break;
    default: EXPECT_EQ(link.openTcp(), TcpOpen::Ok); break;
    }
    link.setReplyDelayMs(c.answerAfterMs);
    const uint64_t start = clock.nowMs();
    const Verify result = link.verify();
    return {result, clock.nowMs() - start};
}

} // namespace

class ChallengeScheduleTest : public ::testing::TestWithParam<ScheduleCase> {};

TEST_P(ChallengeScheduleTest, RealTransportAndFirmwareLinkAgree)
{
    const ScheduleCase& c = GetParam();
    const ProtocolSettings settings = test::protocolSettings();
    const ScheduleOutcome real = runRealTransport(c, settings.challengeMask);
    EXPECT_EQ(real.result, c.result) << "real transport";
    EXPECT_EQ(real.elapsedMs, c.elapsedMs) << "real transport";
    const ScheduleOutcome firmware = runFirmwareLink(c, settings);
    EXPECT_EQ(firmware.result, c.result) << "in-process firmware link";
    EXPECT_EQ(firmware.elapsedMs, c.elapsedMs) << "in-process firmware link";
}

INSTANTIATE_TEST_SUITE_P(EveryTransport, ChallengeScheduleTest, ::testing::ValuesIn(kScheduleCases));

