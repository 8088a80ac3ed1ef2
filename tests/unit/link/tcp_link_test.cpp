#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <functional>
#include <numeric>
#include <thread>

#include "link/tcp_link.h"

using namespace mst;

namespace {

const ChallengeMask kMask = {0x11, 0x22, 0x33, 0x44, 0x55};

// A listening socket on 127.0.0.1 that plays the printer.
class Listener {
public:
    explicit Listener(int backlog = 4)
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        socklen_t len = sizeof a;
        ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&a), &len);
        m_port = ntohs(a.sin_port);
        ::listen(m_fd, backlog);
    }
    ~Listener()
    {
        if (m_peer >= 0) ::close(m_peer);
        ::close(m_fd);
    }
    uint16_t port() const { return m_port; }
    int fd() const { return m_fd; }

    int accept()
    {
        pollfd p{m_fd, POLLIN, 0};
        if (::poll(&p, 1, 1000) <= 0) return -1;
        if (m_peer >= 0) ::close(m_peer);
        m_peer = ::accept(m_fd, nullptr, nullptr);
        return m_peer;
    }
    int peer() const { return m_peer; }

    Bytes receive(int firstMs = 200)
    {
        Bytes out;
        int wait = firstMs;
        for (;;) {
            pollfd p{m_peer, POLLIN, 0};
            if (::poll(&p, 1, wait) <= 0) break;
            uint8_t buf[65536];
            const ssize_t n = ::recv(m_peer, buf, sizeof buf, 0);
            if (n <= 0) break;
            out.insert(out.end(), buf, buf + n);
            wait = 20;
        }
        return out;
    }

private:
    int m_fd = -1;
    int m_peer = -1;
    uint16_t m_port = 0;
};

class TcpLinkTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(link.open("127.0.0.1", listener.port()), 0) << link.lastError();
        ASSERT_GE(listener.accept(), 0);
    }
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
        bool ok;
    } cases[] = {
        {"STX answer ETX (7 bytes)", [](const Bytes& a) { return cat({Bytes{0x02}, a, Bytes{0x03}}); }, true},
        {"answer and one byte (6 bytes)", [](const Bytes& a) { return cat({a, Bytes{0x03}}); }, true},
        {"answer and two bytes (7 bytes)", [](const Bytes& a) { return cat({a, Bytes{0x03, 0x03}}); }, false},
        {"wrong answer", [](const Bytes& a) { Bytes w = a; w[2] ^= 0xFF; return cat({Bytes{0x02}, w, Bytes{0x03}}); }, false},
        {"four bytes", [](const Bytes& a) { return Bytes(a.begin(), a.begin() + 4); }, false},
    };
    for (const auto& c : cases) {
        clock.setOnAdvance([&](uint64_t) {
            const Bytes frame = listener.receive(20);
            if (frame.size() != 10) return;
            Bytes answer;
            for (std::size_t k = 0; k < 5; ++k) answer.push_back(static_cast<uint8_t>(frame[3 + k] ^ kMask[k]));
            const Bytes r = c.reply(answer);
            ::send(listener.peer(), r.data(), r.size(), MSG_NOSIGNAL);
        });
        EXPECT_EQ(link.verify(), c.ok ? 0 : 1) << c.what;
    }
}

TEST_F(TcpLinkTest, VerifyCollectsAnAnswerSentInPieces)
{
    int step = 0;
    Bytes answer;
    clock.setOnAdvance([&](uint64_t) {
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
    EXPECT_EQ(link.verify(), 0);
}

TEST_F(TcpLinkTest, VerifyWithoutAnswerGivesUpAfterTwentyOneReads)
{
    const uint64_t before = clock.sleptMs();
    EXPECT_EQ(link.verify(), 1);
    EXPECT_EQ(clock.sleptMs() - before, 100u + 20 * 100u);
    EXPECT_NE(link.lastError().find("did not answer"), std::string::npos);
}

TEST_F(TcpLinkTest, WriteSendsEverythingAndReadNeverWaits)
{
    uint8_t buf[256];
    EXPECT_EQ(link.read(buf), 0) << "nothing has arrived";
    // Larger than any socket buffer: the peer reads while the link writes.
    Bytes data(4 << 20);
    std::iota(data.begin(), data.end(), uint8_t{0});
    Bytes got;
    std::thread reader([&] { got = listener.receive(2000); });
    EXPECT_EQ(link.write(data), 1);
    reader.join();
    EXPECT_EQ(got.size(), data.size());
    EXPECT_TRUE(got == data);

    ::send(listener.peer(), "EC", 2, MSG_NOSIGNAL);
    int n = 0;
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
    EXPECT_EQ(link.write(bytesOf("x")), -1);
    uint8_t buf[4];
    EXPECT_EQ(link.read(buf), 0);
    // Reconnecting right away works.
    EXPECT_EQ(link.open("127.0.0.1", listener.port()), 0);
}

TEST(TcpLinkOpen, StaleSocketFailsOnceThenConnects)
{
    Listener listener;
    ManualClock clock;
    TcpLink link(clock, kMask);
    EXPECT_EQ(link.open("127.0.0.x", listener.port()), -1);
    EXPECT_TRUE(link.holdsSocket()) << "a failed open keeps its socket";
    link.close();
    EXPECT_TRUE(link.holdsSocket()) << "close acts only on an open link";
    EXPECT_EQ(link.open("127.0.0.1", listener.port()), -1) << "releases the stale socket";
    EXPECT_FALSE(link.holdsSocket());
    EXPECT_EQ(link.open("127.0.0.1", listener.port()), 0);
}

TEST(TcpLinkOpen, NoConnectionGivesEightAndHoldsNoSocket)
{
    ManualClock clock;
    TcpLink link(clock, kMask);
    {
        // Refused: the port is bound but nothing listens on it.
        const int bound = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ASSERT_EQ(::bind(bound, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
        socklen_t len = sizeof a;
        ::getsockname(bound, reinterpret_cast<sockaddr*>(&a), &len);
        EXPECT_EQ(link.open("127.0.0.1", ntohs(a.sin_port)), 8);
        EXPECT_FALSE(link.holdsSocket());
        EXPECT_FALSE(link.isOpen());
        ::close(bound);
    }
    // Not answered within 3 seconds: a listener whose queue is full drops the handshake.
    Listener full(0);
    TcpLink first(clock, kMask);
    ASSERT_EQ(first.open("127.0.0.1", full.port()), 0);
    EXPECT_EQ(link.open("127.0.0.1", full.port()), 8);
    EXPECT_FALSE(link.holdsSocket());
    EXPECT_NE(link.lastError().find("3 seconds"), std::string::npos) << link.lastError();
}
