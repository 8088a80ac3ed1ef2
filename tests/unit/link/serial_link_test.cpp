#include <gtest/gtest.h>

#include <termios.h>

#include <chrono>
#include <numeric>
#include <thread>

#include "link/serial_link.h"
#include "support/pty_peer.h"

using namespace mst;
using mst::test::PtyPeer;

namespace {

const ChallengeMask kMask = {0x11, 0x22, 0x33, 0x44, 0x55};

// A printer behind a pseudo-terminal that answers the challenge while the link sleeps on
// the manual clock (the link sleeps 100 ms after sending the frame).
class SerialLinkTest : public ::testing::Test {
protected:
    enum class Answer { Right, Wrong, None };

    void SetUp() override
    {
        ASSERT_TRUE(pty.ok());
        settings.device = pty.slaveName();
        clock.setOnAdvance([this](uint64_t) { act(); });
    }
    void TearDown() override { clock.setOnAdvance({}); }

    void act()
    {
        const Bytes in = pty.drain(20);
        received.insert(received.end(), in.begin(), in.end());
        // A complete challenge frame: 1C 5E 3F c1..c5 00.
        for (std::size_t i = 0; i + 9 <= received.size(); ++i) {
            if (received[i] != 0x1C || received[i + 1] != 0x5E || received[i + 2] != 0x3F || received[i + 8] != 0)
                continue;
            Bytes reply;
            for (std::size_t k = 0; k < 5; ++k)
                reply.push_back(static_cast<uint8_t>(received[i + 3 + k] ^ kMask[k] ^ (answer == Answer::Wrong ? 0xFF : 0)));
            received.erase(received.begin(), received.begin() + static_cast<std::ptrdiff_t>(i + 9));
            if (answer != Answer::None) pty.send(reply);
            return;
        }
    }

    SerialOpen openLink()
    {
        const SerialOpen r = link.open(settings);
        received.clear();
        return r;
    }

    PtyPeer pty;
    ManualClock clock;
    SerialLink link{clock, kMask};
    SerialLineSettings settings;
    Answer answer = Answer::Right;
    Bytes received;
};

} // namespace

TEST_F(SerialLinkTest, OpenWakesThePrinterAndPassesTheChallenge)
{
    // Driven by hand here to see the exact bytes of the open.
    Bytes seen;
    clock.setOnAdvance([&](uint64_t) {
        const Bytes in = pty.drain(20);
        seen.insert(seen.end(), in.begin(), in.end());
        if (seen.size() == 11) {
            Bytes reply;
            for (std::size_t k = 0; k < 5; ++k) reply.push_back(static_cast<uint8_t>(seen[5 + k] ^ kMask[k]));
            pty.send(reply);
        }
    });
    ASSERT_EQ(link.open(settings), SerialOpen::Ok) << link.lastError();
    EXPECT_TRUE(link.isOpen());
    ASSERT_EQ(seen.size(), 11u);
    // The wake-up, then the 9-byte frame.
    EXPECT_EQ(seen[0], 0);
    EXPECT_EQ(seen[1], 0);
    EXPECT_EQ((Bytes{seen[2], seen[3], seen[4], seen[10]}), (Bytes{0x1C, 0x5E, 0x3F, 0x00}));
    // 350 ms wake-up pause, 100 ms before the first read of the answer.
    EXPECT_EQ(clock.sleptMs(), 450u);
}

TEST_F(SerialLinkTest, AnAnswerThatComesInTwoReadsIsGathered)
{
    // A slow line: the first two answer bytes are there at the first read, the other three
    // come 10 ms later. A tty read gives what has come, so the exchange reads on.
    Bytes seen;
    Bytes rest;
    clock.setOnAdvance([&](uint64_t) {
        const Bytes in = pty.drain(20);
        seen.insert(seen.end(), in.begin(), in.end());
        if (!rest.empty()) {
            pty.send(rest);
            rest.clear();
        } else if (seen.size() == 11) {
            Bytes reply;
            for (std::size_t k = 0; k < 5; ++k) reply.push_back(static_cast<uint8_t>(seen[5 + k] ^ kMask[k]));
            pty.send(Bytes(reply.begin(), reply.begin() + 2));
            rest.assign(reply.begin() + 2, reply.end());
            seen.push_back(0); // answered once
        }
    });
    EXPECT_EQ(link.open(settings), SerialOpen::Ok) << link.lastError();
}

TEST_F(SerialLinkTest, AReadGivesWhatHasComeWithoutWaitingForMore)
{
    ASSERT_EQ(openLink(), SerialOpen::Ok);
    clock.setOnAdvance({});
    uint8_t buf[64];
    pty.send(bytesOf("A"));
    // The rest of the reply is on its way; the read does not wait for it (the collection
    // above the link does, with its gap counted from this byte).
    std::thread later([this] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        pty.send(bytesOf("B"));
    });
    EXPECT_EQ(link.read(buf), 1);
    later.join();
    ASSERT_EQ(link.read(buf), 1);
    EXPECT_EQ(buf[0], 'B');
}

TEST_F(SerialLinkTest, ChallengeFailuresLeaveTheLinkOpen)
{
    for (Answer a : {Answer::Wrong, Answer::None}) {
        answer = a;
        EXPECT_EQ(openLink(), SerialOpen::ChallengeFailed);
        EXPECT_TRUE(link.isOpen()) << "the caller closes";
        EXPECT_NE(link.lastError().find("challenge"), std::string::npos);
        EXPECT_EQ(link.lastCause(), a == Answer::Wrong ? FailureCause::WrongAnswer : FailureCause::NoAnswer);
        link.close();
        EXPECT_FALSE(link.isOpen());
    }
}

TEST_F(SerialLinkTest, WakeUpOnlyAfterMoreThanSixtySeconds)
{
    ASSERT_EQ(openLink(), SerialOpen::Ok);
    struct Step {
        uint64_t gapMs;
        bool wakes;
    } steps[] = {{0, false}, {60000, false}, {60001, true}, {1000, false}};
    const Bytes data = {'A', 'B', 'C'};
    for (const auto& s : steps) {
        clock.setOnAdvance({});
        clock.advance(s.gapMs);
        const uint64_t slept = clock.sleptMs();
        ASSERT_EQ(link.write(data), LinkWrite::Sent);
        const Bytes expected = s.wakes ? Bytes{0, 0, 'A', 'B', 'C'} : data;
        EXPECT_EQ(pty.drain(), expected) << "gap " << s.gapMs;
        EXPECT_EQ(clock.sleptMs() - slept, s.wakes ? 350u : 0u) << "gap " << s.gapMs;
    }
}

TEST_F(SerialLinkTest, WritesGoOutInPiecesOf64)
{
    ASSERT_EQ(openLink(), SerialOpen::Ok);
    clock.setOnAdvance({});
    Bytes data(130);
    std::iota(data.begin(), data.end(), uint8_t{0});
    ASSERT_EQ(link.write(data), LinkWrite::Sent);
    EXPECT_EQ(link.lastPieces(), (std::vector<uint32_t>{64, 64, 2}));
    EXPECT_EQ(pty.drain(), data);
}

TEST_F(SerialLinkTest, PieceNotAcceptedWithinASecondFailsTheWrite)
{
    ASSERT_EQ(openLink(), SerialOpen::Ok);
    clock.setOnAdvance({});
    // Nobody reads the far side, so the tty's queues fill up and a piece stalls.
    const Bytes data(512 * 1024, 'x');
    EXPECT_EQ(link.write(data), LinkWrite::Failed);
    EXPECT_LT(link.lastPieces().size(), data.size() / 64) << "stopped at the stalled piece";
    EXPECT_NE(link.lastError().find("1000 ms"), std::string::npos) << link.lastError();
    EXPECT_TRUE(link.isOpen()) << "a failed write leaves the link open";
}

TEST_F(SerialLinkTest, WriteDiscardsStaleInputButKeepsLaterReplies)
{
    ASSERT_EQ(openLink(), SerialOpen::Ok);
    clock.setOnAdvance({});
    uint8_t buf[256];
    pty.send(bytesOf("stale"));
    link.write(bytesOf("Q"));
    EXPECT_EQ(link.read(buf), 0);
    pty.send(bytesOf("fresh"));
    ASSERT_EQ(link.read(buf), 5);
    EXPECT_EQ(textOf(ByteView(buf, 5)), "fresh");
    EXPECT_EQ(link.read(buf), 0) << "nothing more waiting";
}

TEST_F(SerialLinkTest, LineSettingsReachTheTty)
{
    // A pseudo-terminal keeps the speed, the stop bits and the input flags but forces 8 data
    // bits without parity, so parity shows here only as parity checking (INPCK).
    struct Case {
        int baud;
        Parity parity;
        DataBits dataBits;
        StopBits stopBits;
        FlowControl flow;
        speed_t speed;
        bool twoStopBits;
        tcflag_t iflagSet, iflagClear;
    } cases[] = {
        {19200, Parity::None, DataBits::Eight, StopBits::One, FlowControl::DtrDsr, B19200, false, 0, INPCK | IXON | IXOFF},
        {9600, Parity::Even, DataBits::Seven, StopBits::Two, FlowControl::XonXoff, B9600, true, INPCK | IXON | IXOFF, 0},
        {115200, Parity::Odd, DataBits::Eight, StopBits::One, FlowControl::DtrDsr, B115200, false, INPCK, IXON | IXOFF},
        {1200, Parity::None, DataBits::Eight, StopBits::Two, FlowControl::XonXoff, B1200, true, IXON | IXOFF, INPCK},
    };
    for (const auto& c : cases) {
        settings.baud = c.baud;
        settings.parity = c.parity;
        settings.dataBits = c.dataBits;
        settings.stopBits = c.stopBits;
        settings.flow = c.flow;
        ASSERT_EQ(openLink(), SerialOpen::Ok) << c.baud;
        termios tio{};
        ASSERT_EQ(::tcgetattr(pty.slaveFd(), &tio), 0);
        EXPECT_EQ(::cfgetospeed(&tio), c.speed) << c.baud;
        EXPECT_EQ((tio.c_cflag & CSTOPB) != 0, c.twoStopBits) << c.baud;
        EXPECT_EQ(tio.c_cflag & CRTSCTS, 0u) << "no hardware flow control";
        EXPECT_EQ(tio.c_iflag & c.iflagSet, c.iflagSet) << c.baud;
        EXPECT_EQ(tio.c_iflag & c.iflagClear, 0u) << c.baud;
        if (c.flow == FlowControl::XonXoff) {
            EXPECT_EQ(tio.c_cc[VSTART], 0x11);
            EXPECT_EQ(tio.c_cc[VSTOP], 0x13);
        }
        link.close();
    }
}

TEST_F(SerialLinkTest, OpenFailures)
{
    // Not a baud rate of the list: refused, and the port stays held until close.
    settings.baud = 300;
    EXPECT_EQ(openLink(), SerialOpen::Failed);
    EXPECT_TRUE(link.isOpen());
    SerialLink other(clock, kMask);
    SerialLineSettings good = settings;
    good.baud = 19200;
    EXPECT_EQ(other.open(good), SerialOpen::Failed) << "a held port cannot be opened twice";
    EXPECT_NE(other.lastError().find("in use"), std::string::npos) << other.lastError();
    EXPECT_EQ(other.lastCause(), FailureCause::InUse);
    EXPECT_FALSE(other.isOpen());
    link.close();
    EXPECT_EQ(other.open(good), SerialOpen::Ok) << other.lastError();
    other.close();

    settings.device = "/nonexistent/ttyS9";
    settings.baud = 19200;
    EXPECT_EQ(openLink(), SerialOpen::Failed);
    EXPECT_FALSE(link.isOpen());
    EXPECT_NE(link.lastError().find("/nonexistent/ttyS9"), std::string::npos);
    EXPECT_EQ(link.lastCause(), FailureCause::DeviceMissing);
}

TEST_F(SerialLinkTest, ClosedLinkSendsAndReadsNothing)
{
    uint8_t buf[16];
    EXPECT_EQ(link.write(bytesOf("x")), LinkWrite::NotOpen);
    EXPECT_EQ(link.read(buf), 0);
    EXPECT_EQ(pty.drain(20), Bytes{});
    link.close(); // closing a closed link does nothing
    EXPECT_FALSE(link.isOpen());
}
