/*
 * Drives a TcpLink against a real listener on the loopback address while the link's pauses run on
 * a manual clock. The callback set on that clock runs during those pauses, and there a test plays
 * the printer: it takes the challenge frame from the listener and sends the answer before the link
 * reads. The fixture hands over an open, accepted connection, while the TcpLinkOpen tests build
 * their own links to watch an open fail. Real waiting remains only where the kernel has to deliver
 * bytes, an end of stream or a connect timeout.
 */
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <functional>
#include <numeric>
#include <thread>

#include "link/exchange.h"
#include "link/tcp_link.h"
#include "support/loopback.h"
#include "support/trace_capture.h"

using namespace mst;
using mst::test::RefusingPort;
using Listener = mst::test::TcpListener;

namespace {

// The right answer is the challenge XORed with this mask byte by byte: a first challenge byte of
// 0x20 must come back as 0x31.
const ChallengeMask kMask = {0x11, 0x22, 0x33, 0x44, 0x55};

class TcpLinkTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(link.open("127.0.0.1", listener.port()), TcpOpen::Ok) << link.lastError();
        // The open can finish before this accept because the kernel completes the handshake from
        // the listen queue, so one thread is enough.
        ASSERT_GE(listener.accept(), 0);
    }
    // Callbacks capture locals of the test body by reference, so none may stay behind for a pause
    // that happens after the body has ended.
    void TearDown() override { clock.setOnAdvance({}); }

    Listener listener;
    ManualClock clock;
    TcpLink link{clock, kMask};
};

} // namespace

TEST_F(TcpLinkTest, VerifyComparesTheReplyWindow)
{
    // How the printer frames its answer, and whether the link must accept it.
    struct Case {
        const char* what;
        std::function<Bytes(const Bytes& answer)> reply;
        Verify result;
    } cases[] = {
        {"STX answer ETX (7 bytes)", [](const Bytes& a) { return cat({Bytes{0x02}, a, Bytes{0x03}}); }, Verify::Ok},
        {"answer and one byte (6 bytes)", [](const Bytes& a) { return cat({a, Bytes{0x03}}); }, Verify::Ok},
        {"answer and two bytes (7 bytes)", [](const Bytes& a) { return cat({a, Bytes{0x03, 0x03}}); }, Verify::WrongAnswer},
        {"wrong answer", [](const Bytes& a) { Bytes w = a; w[2] ^= 0xFF; return cat({Bytes{0x02}, w, Bytes{0x03}}); }, Verify::WrongAnswer},
        {"four bytes", [](const Bytes& a) { return Bytes(a.begin(), a.begin() + 4); }, Verify::WrongAnswer},
    };
    // A 7-byte reply is compared from its second byte, a 6-byte one from its first. So a1..a5 03
    // passes, but a1..a5 03 03 is compared as a2 a3 a4 a5 03 and fails. Four bytes count as a
    // wrong answer, not as a missing one.
    for (const auto& c : cases) {
        clock.setOnAdvance([&](uint64_t) {
            const Bytes frame = listener.receive(20);
            // The callback runs at every pause; this check lets it answer only when a whole frame
            // has come, with the challenge in bytes 3 to 7.
            if (frame.size() != 10) return;
            Bytes answer;
            for (std::size_t k = 0; k < 5; ++k) answer.push_back(static_cast<uint8_t>(frame[3 + k] ^ kMask[k]));
            const Bytes r = c.reply(answer);
            listener.send(r);
        });
        EXPECT_EQ(link.verify(), c.result) << c.what;
    }
}

TEST_F(TcpLinkTest, VerifyCollectsAnAnswerSentInPieces)
{
    int step = 0;
    Bytes answer;
    clock.setOnAdvance([&](uint64_t) {
        // Counts the link's pauses, not its reads: step 1 is the pause right after the frame went
        // out, so the frame is collected there.
        ++step;
        if (step == 1) {
            const Bytes frame = listener.receive();
            ASSERT_EQ(frame.size(), 10u);
            EXPECT_EQ((Bytes{frame[0], frame[1], frame[2], frame[8], frame[9]}), (Bytes{0x1B, '^', '?', '\r', '\n'}));
            for (std::size_t k = 0; k < 5; ++k) answer.push_back(static_cast<uint8_t>(frame[3 + k] ^ kMask[k]));
        }
        // Nothing for two polls, then STX and two bytes, the rest during the 200 ms wait.
        if (step == 3) ::send(listener.peer(), cat({Bytes{0x02}, ByteView(answer).first(2)}).data(), 3, MSG_NOSIGNAL);
        if (step == 4) ::send(listener.peer(), cat({ByteView(answer).subspan(2), Bytes{0x03}}).data(), 4, MSG_NOSIGNAL);
    });
    EXPECT_EQ(link.verify(), Verify::Ok);
}

TEST_F(TcpLinkTest, VerifyWithoutAnswerGivesUpAfterTwentyOneReads)
{
    const uint64_t before = clock.sleptMs();
    EXPECT_EQ(link.verify(), Verify::NoAnswer);
    // One pause after sending, then 20 pauses between the 21 reads: 2100 ms of virtual time.
    EXPECT_EQ(clock.sleptMs() - before, 100u + 20 * 100u);
    EXPECT_NE(link.lastError().find("did not answer"), std::string::npos);
    EXPECT_EQ(link.lastCause(), FailureCause::NoAnswer);
}

TEST_F(TcpLinkTest, WriteSendsEverythingAndReadNeverWaits)
{
    uint8_t buf[256];
    EXPECT_EQ(link.read(buf), 0) << "nothing has arrived";
    // Larger than any socket buffer: the peer reads while the link writes.
    Bytes data(4 << 20);
    std::iota(data.begin(), data.end(), uint8_t{0});
    Bytes got;
    // Without a reader on another thread the write would fill the socket buffers and stall. The
    // join must come before got is looked at.
    std::thread reader([&] { got = listener.receive(2000); });
    EXPECT_EQ(link.write(data), LinkWrite::Sent);
    reader.join();
    EXPECT_EQ(got.size(), data.size());
    EXPECT_TRUE(got == data);

    ::send(listener.peer(), "EC", 2, MSG_NOSIGNAL);
    int n = 0;
    // The read does not wait, and loopback delivery may lag behind the send, so it is retried for
    // about 100 ms of real time.
    for (int i = 0; i < 100 && n == 0; ++i) {
        n = link.read(buf);
        if (n == 0) ::poll(nullptr, 0, 1);
    }
    EXPECT_EQ(n, 2);
}

TEST_F(TcpLinkTest, ClosePausesAndReleasesTheSocket)
{
    const uint64_t before = clock.sleptMs();
    link.close();
    EXPECT_EQ(clock.sleptMs() - before, 100u);
    EXPECT_FALSE(link.isOpen());
    EXPECT_FALSE(link.holdsSocket());
    pollfd p{listener.peer(), POLLIN, 0};
    ASSERT_EQ(::poll(&p, 1, 1000), 1);
    char c;
    EXPECT_EQ(::recv(listener.peer(), &c, 1, 0), 0) << "the peer sees the end of the stream";
    link.close();
    EXPECT_EQ(clock.sleptMs() - before, 100u) << "closing a closed link does nothing";
    EXPECT_EQ(link.write(bytesOf("x")), LinkWrite::NotOpen);
    uint8_t buf[4];
    EXPECT_EQ(link.read(buf), 0);
    // Reconnecting right away works.
    EXPECT_EQ(link.open("127.0.0.1", listener.port()), TcpOpen::Ok);
}

TEST_F(TcpLinkTest, APrinterThatHangsUpIsSeenAtTheNextReadAndEndsAWaitAtOnce)
{
    // The printer sends part of a reply and closes the connection.
    listener.send(bytesOf("RX"));
    listener.hangUp();
    uint8_t buf[16];
    pollfd p{listener.fd(), 0, 0};
    ::poll(&p, 1, 50); // the end of the stream reaches this side
    // Bytes that came before the hang-up are still handed out; only the read after them meets the
    // end of the stream and closes the link.
    EXPECT_EQ(link.read(buf), 2);
    EXPECT_EQ(link.read(buf), 0);
    EXPECT_FALSE(link.isOpen());
    EXPECT_FALSE(link.holdsSocket()) << "released at once: the next open starts afresh";
    EXPECT_EQ(link.lastCause(), FailureCause::Closed);
    EXPECT_NE(link.lastError().find("closed the connection"), std::string::npos) << link.lastError();
    EXPECT_EQ(link.write(bytesOf("x")), LinkWrite::NotOpen);

    // A query on it ends at once instead of polling for two seconds.
    const uint64_t before = clock.nowMs();
    const CollectedReply r = exchange(link, clock, Bytes{0x1C, 'E', 'C'}, firstReadSchedule(201, 10, 256),
                                      completeAtFirstData());
    EXPECT_EQ(r.end, CollectEnd::Closed);
    EXPECT_EQ(clock.nowMs(), before);

    link.close();
    EXPECT_EQ(link.open("127.0.0.1", listener.port()), TcpOpen::Ok) << link.lastError();
}

TEST(TcpLinkOpen, StaleSocketFailsOnceThenConnects)
{
    Listener listener;
    ManualClock clock;
    TcpLink link(clock, kMask);
    // The text is no numeric address, so the open fails with its socket already made. That socket
    // costs the next open too: it only releases it and fails, and the one after that connects.
    EXPECT_EQ(link.open("127.0.0.x", listener.port()), TcpOpen::Failed);
    EXPECT_TRUE(link.holdsSocket()) << "a failed open keeps its socket";
    link.close();
    EXPECT_TRUE(link.holdsSocket()) << "close acts only on an open link";
    EXPECT_EQ(link.open("127.0.0.1", listener.port()), TcpOpen::Failed) << "releases the stale socket";
    EXPECT_FALSE(link.holdsSocket());
    EXPECT_EQ(link.open("127.0.0.1", listener.port()), TcpOpen::Ok);
}

TEST(TcpLinkOpen, NoConnectionHoldsNoSocket)
{
    ManualClock clock;
    TcpLink link(clock, kMask);
    {
        // Refused: the port is bound but nothing listens on it.
        const RefusingPort refusing;
        ASSERT_NE(refusing.port(), 0);
        test::TraceCapture trace;
        EXPECT_EQ(link.open("127.0.0.1", refusing.port()), TcpOpen::NoConnection);
        EXPECT_FALSE(link.holdsSocket());
        EXPECT_FALSE(link.isOpen());
        EXPECT_TRUE(trace.saw("FD_ISSET Failed Time"));
        EXPECT_TRUE(trace.saw("errno 111: Connection refused"));
        EXPECT_EQ(link.lastCause(), FailureCause::NotReachable);
    }
    // Not answered within 3 seconds: a listener whose queue is full drops the handshake.
    Listener full(0);
    // This connection is never accepted and so keeps the queue full; it has to stay alive until
    // the second open has timed out.
    TcpLink first(clock, kMask);
    ASSERT_EQ(first.open("127.0.0.1", full.port()), TcpOpen::Ok);
    EXPECT_EQ(link.open("127.0.0.1", full.port()), TcpOpen::NoConnection);
    EXPECT_FALSE(link.holdsSocket());
    EXPECT_NE(link.lastError().find("3 seconds"), std::string::npos) << link.lastError();
    EXPECT_EQ(link.lastCause(), FailureCause::NotReachable);
}
