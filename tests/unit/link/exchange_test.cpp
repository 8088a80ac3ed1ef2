#include <gtest/gtest.h>

#include <memory>

#include "link/exchange.h"
#include "link/serial_link.h"
#include "link/tcp_link.h"
#include "link/usb_link.h"
#include "support/fake_usb_tree.h"
#include "support/loopback.h"
#include "support/pty_peer.h"
#include "support/scripted_link.h"

using namespace mst;
using mst::test::ScriptedLink;

TEST(Exchange, FirstReplyTakesTheFirstNonEmptyReadWithinItsPolls)
{
    struct Case {
        const char* what;
        std::map<int, Bytes> replies;
        std::optional<Bytes> reply;
        int reads;
    } cases[] = {
        {"at once", {{1, {7, 8}}}, Bytes{7, 8}, 1},
        {"on the last poll; later bytes stay unread", {{4, {1}}, {5, {2}}}, Bytes{1}, 4},
        {"cut to the read size", {{2, {1, 2, 3, 4, 5, 6}}}, Bytes{1, 2, 3, 4}, 2},
        {"one poll too late", {{5, {1}}}, std::nullopt, 4},
        {"nothing", {}, std::nullopt, 4},
    };
    const PollSchedule s{4, 25, 4};
    for (const auto& c : cases) {
        ScriptedLink link;
        link.replies = c.replies;
        ManualClock clock;
        EXPECT_EQ(query(link, clock, Bytes{0x1C, 'E', 'C'}, s), c.reply) << c.what;
        EXPECT_EQ(link.reads(), c.reads) << c.what;
        EXPECT_EQ(clock.sleptMs(), 25u * static_cast<unsigned>(c.reads - 1)) << c.what << ": no sleep before the first read";
        EXPECT_EQ(link.readSizes, std::vector<std::size_t>(static_cast<std::size_t>(c.reads), 4)) << c.what;
        EXPECT_EQ(link.writes, std::vector<Bytes>{(Bytes{0x1C, 'E', 'C'})}) << c.what;
    }
}

TEST(Exchange, TextReplyIsCollectedUntilTheLineIsQuiet)
{
    // Reads are 10 ms apart; the reply is complete once 50 ms pass without a byte.
    const PollSchedule text{20, 10, 8, 50};
    struct Case {
        const char* what;
        std::map<int, Bytes> replies;
        std::optional<Bytes> reply;
        int reads;
    } cases[] = {
        {"whole in one read", {{2, bytesOf("RX-C3")}}, bytesOf("RX-C3"), 2 + 5},
        {"in pieces, one quiet read between them", {{1, bytesOf("RX")}, {2, bytesOf("-C")}, {4, {'3', 0}}},
         (Bytes{'R', 'X', '-', 'C', '3', 0}), 4 + 5},
        {"a piece after 40 quiet ms still belongs to it", {{1, bytesOf("RX")}, {6, bytesOf("-C3")}}, bytesOf("RX-C3"),
         6 + 5},
        {"a piece after 50 quiet ms does not", {{1, bytesOf("RX")}, {7, bytesOf("-C3")}}, bytesOf("RX"), 1 + 5},
        {"at most the read size", {{1, bytesOf("RX-C3")}, {2, bytesOf("RX-C3")}}, bytesOf("RX-C3RX-"), 2},
        {"nothing", {}, std::nullopt, 20},
    };
    for (const auto& c : cases) {
        ScriptedLink link;
        link.replies = c.replies;
        ManualClock clock;
        EXPECT_EQ(query(link, clock, Bytes{0x1B, 'v'}, text), c.reply) << c.what;
        EXPECT_EQ(link.reads(), c.reads) << c.what;
    }

    // A one-byte reply keeps the first read: what follows is not part of it.
    ScriptedLink link;
    link.replies = {{1, {'3'}}, {2, {'9'}}};
    ManualClock clock;
    EXPECT_EQ(query(link, clock, Bytes{0x1C, 'E', 'C'}, PollSchedule{20, 10, 8}), Bytes{'3'});
    EXPECT_EQ(link.reads(), 1);
}

namespace {

// The printer's side of each real transport, for a reply that is already waiting when the
// command is written and one that answers the command.
class FarEnd {
public:
    virtual ~FarEnd() = default;
    virtual PrinterLink& link() = 0;
    virtual void send(ByteView bytes) = 0;
    virtual Bytes receive() = 0;
};

class TcpEnd final : public FarEnd {
public:
    explicit TcpEnd(Clock& clock) : m_link(clock, {})
    {
        EXPECT_EQ(m_link.open("127.0.0.1", m_listener.port()), TcpOpen::Ok) << m_link.lastError();
        EXPECT_GE(m_listener.accept(), 0);
    }
    PrinterLink& link() override { return m_link; }
    void send(ByteView bytes) override { m_listener.send(bytes); }
    Bytes receive() override { return m_listener.receive(); }

private:
    mst::test::TcpListener m_listener;
    TcpLink m_link;
};

class UsbEnd final : public FarEnd {
public:
    explicit UsbEnd(Clock& clock) : m_link(clock, {}, m_tree.roots())
    {
        m_tree.addPrinter(0, "12ee", "9485", m_peer.slaveName());
        EXPECT_EQ(m_link.open(), UsbOpen::Ok) << m_link.lastError();
    }
    PrinterLink& link() override { return m_link; }
    void send(ByteView bytes) override { m_peer.send(bytes); }
    Bytes receive() override { return m_peer.drain(); }

private:
    mst::test::PtyPeer m_peer;
    mst::test::FakeUsbTree m_tree;
    UsbLink m_link;
};

class SerialEnd final : public FarEnd {
public:
    explicit SerialEnd(Clock& clock) : m_link(clock, {})
    {
        // The open's challenge goes unanswered: the link stays open all the same.
        SerialLineSettings s;
        s.device = m_peer.slaveName();
        EXPECT_EQ(m_link.open(s), SerialOpen::ChallengeFailed);
        m_peer.drain();
    }
    PrinterLink& link() override { return m_link; }
    void send(ByteView bytes) override { m_peer.send(bytes); }
    Bytes receive() override { return m_peer.drain(); }

private:
    mst::test::PtyPeer m_peer;
    SerialLink m_link;
};

} // namespace

TEST(Exchange, InputLeftFromEarlierCommandsIsNotTakenForTheReply)
{
    // A ZPL printer's model reply came late (or was read in part): its bytes wait on the link
    // when the emulation is asked for. They must not be taken for the answer, whose last
    // byte would read as CPCL.
    const Bytes stale{'X', '-', 'C', '3', 0};
    const Bytes query{0x1C, 'E', 'C'};
    for (const char* transport : {"tcp", "usb", "serial"}) {
        SCOPED_TRACE(transport);
        ManualClock clock;
        std::unique_ptr<FarEnd> end;
        if (std::string(transport) == "tcp") end = std::make_unique<TcpEnd>(clock);
        else if (std::string(transport) == "usb") end = std::make_unique<UsbEnd>(clock);
        else end = std::make_unique<SerialEnd>(clock);
        ASSERT_TRUE(end->link().isOpen());
        end->send(stale);
        // The printer answers the command once it has it.
        bool answered = false;
        clock.setOnAdvance([&](uint64_t) {
            if (answered) return;
            const Bytes got = end->receive();
            if (got.size() < query.size() || !std::equal(query.begin(), query.end(), got.end() - 3)) return;
            answered = true;
            end->send(Bytes{'3'});
        });
        EXPECT_EQ(mst::query(end->link(), clock, query, PollSchedule{201, 10, 256}), Bytes{'3'});
        EXPECT_TRUE(answered);
        clock.setOnAdvance({});
    }
}
