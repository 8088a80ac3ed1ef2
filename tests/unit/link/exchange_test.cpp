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
    const CollectSchedule s = firstReadSchedule(4, 25, 4);
    for (const auto& c : cases) {
        ScriptedLink link;
        link.replies = c.replies;
        ManualClock clock;
        EXPECT_EQ(query(link, clock, Bytes{0x1C, 'E', 'C'}, s, completeAtFirstData()), c.reply) << c.what;
        EXPECT_EQ(link.reads(), c.reads) << c.what;
        EXPECT_EQ(clock.sleptMs(), 25u * static_cast<unsigned>(c.reads - 1)) << c.what << ": no sleep before the first read";
        EXPECT_EQ(link.readSizes, std::vector<std::size_t>(static_cast<std::size_t>(c.reads), 4)) << c.what;
        EXPECT_EQ(link.writes, std::vector<Bytes>{(Bytes{0x1C, 'E', 'C'})}) << c.what;
    }
}

TEST(Exchange, TextReplyEndsAtItsZeroByteOrWhenTheLineIsQuiet)
{
    // Reads are 10 ms apart; without a zero byte the reply is complete once 50 ms pass
    // without a byte.
    const CollectSchedule text = textReplySchedule(20, 10, 8);
    struct Case {
        const char* what;
        std::map<int, Bytes> replies;
        std::optional<Bytes> reply;
        int reads;
    } cases[] = {
        {"whole in one read, no zero byte", {{2, bytesOf("RX-C3")}}, bytesOf("RX-C3"), 2 + 5},
        {"whole with its zero byte: nothing more is read", {{2, {'R', 'X', 0}}}, (Bytes{'R', 'X', 0}), 2},
        {"in pieces up to the zero byte", {{1, bytesOf("RX")}, {2, bytesOf("-C")}, {4, {'3', 0}}, {5, bytesOf("Z")}},
         (Bytes{'R', 'X', '-', 'C', '3', 0}), 4},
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
        EXPECT_EQ(query(link, clock, Bytes{0x1B, 'v'}, text, completeAtZeroByte()), c.reply) << c.what;
        EXPECT_EQ(link.reads(), c.reads) << c.what;
    }
}

TEST(Exchange, TheQuietGapCountsFromTheLastBytesArrival)
{
    // Pieces arrive 3 ms and 51 ms after the command. The waits between reads end when input
    // arrives, so each piece is read as it comes and the reply ends 50 ms after the last one:
    // not 50 ms after a read that came up to a poll interval late.
    ManualClock clock;
    ScriptedLink link(PortKind::Serial, clock);
    link.reply(bytesOf("QL-"), 3);
    link.reply(bytesOf("320"), 51);
    const uint64_t start = clock.nowMs();
    EXPECT_EQ(query(link, clock, Bytes{0x1B, 'v'}, textReplySchedule(201, 10, 256), completeAtZeroByte()),
              bytesOf("QL-320"));
    EXPECT_EQ(clock.nowMs() - start, 51u + kTextReplyQuietGapMs);
    ASSERT_GE(link.readTimes.size(), 3u);
    EXPECT_EQ(link.readTimes[1], 3u);

    // With its zero byte, the reply is done the moment it arrives.
    ScriptedLink ended(PortKind::Tcp, clock);
    ended.reply(Bytes{'R', 'X', '-', 'C', '3', 0}, 7);
    const uint64_t t = clock.nowMs();
    EXPECT_TRUE(query(ended, clock, Bytes{0x1B, 'v'}, textReplySchedule(201, 10, 256), completeAtZeroByte()));
    EXPECT_EQ(clock.nowMs() - t, 7u);
}

TEST(Collect, LimitsEndTheCollectionAndSayWhich)
{
    struct Case {
        const char* what;
        CollectSchedule schedule;
        std::map<int, Bytes> replies;
        Bytes flood;
        CollectEnd end;
        std::size_t kept;
        int reads;
    };
    CollectSchedule silent;
    silent.silentPolls = 5;
    silent.quietPolls = 3;
    CollectSchedule inAll = silent;
    inAll.silentPolls = 0;
    inAll.quietPolls = 0;
    inAll.emptyPollsInAll = 4;
    CollectSchedule polls = silent;
    polls.maxPolls = 6;
    polls.quietPolls = 0;
    CollectSchedule small = silent;
    small.readSize = 4;
    small.capacity = 6;
    CollectSchedule overrun = small;
    overrun.overrun = 8;
    const Case cases[] = {
        {"nothing", silent, {}, {}, CollectEnd::NoReply, 0, 5},
        {"quiet after data", silent, {{2, bytesOf("ab")}, {4, bytesOf("c")}}, {}, CollectEnd::Quiet, 3, 4 + 3},
        {"empty polls in all, data between them or not", inAll, {{2, bytesOf("a")}, {4, bytesOf("b")}}, {},
         CollectEnd::Quiet, 2, 6},
        {"reads in all", polls, {{1, bytesOf("a")}, {2, bytesOf("b")}, {3, bytesOf("c")}, {4, bytesOf("d")}}, {},
         CollectEnd::PollLimit, 4, 6},
        {"the capacity cuts the reply", small, {}, Bytes(4, 'x'), CollectEnd::Full, 6, 2},
        {"the overrun is read and dropped first", overrun, {}, Bytes(4, 'x'), CollectEnd::Full, 6, 4},
    };
    for (const Case& c : cases) {
        ScriptedLink link;
        link.replies = c.replies;
        link.flood = c.flood;
        ManualClock clock;
        const CollectedReply r = collect(link, clock, c.schedule, {});
        EXPECT_EQ(r.end, c.end) << c.what;
        EXPECT_EQ(r.bytes.size(), c.kept) << c.what;
        EXPECT_EQ(link.reads(), c.reads) << c.what;
    }
}

TEST(Collect, AnEndOnAReadBoundaryIsConfirmedByTheGap)
{
    // A reply whose CR LF falls at the end of a read while its rest is on the way is not cut
    // there; one that then stays quiet is whole after the gap.
    CollectSchedule s;
    s.readSize = 8;
    s.dataWaitMs = 0; // no pause between the pieces of a reply that are already there
    s.silentPolls = 31;
    s.quietPolls = 31;
    s.endGapMs = 50;
    const Bytes reply = bytesOf("701\r\n01\r\n\r\nOK\r\n");
    // Read sizes 5, 9 and 11 end a read right after one of the reply's inner CR LFs.
    for (std::size_t readSize : {std::size_t{5}, std::size_t{9}, std::size_t{11}}) {
        ManualClock clock;
        ScriptedLink link(PortKind::Usb, clock);
        link.reply(reply);
        link.write(bytesOf("r"));
        s.readSize = readSize;
        s.capacity = 256;
        const uint64_t t = clock.nowMs();
        const CollectedReply r = collect(link, clock, s, completeAtEnding(bytesOf("\r\n")));
        EXPECT_EQ(r.end, CollectEnd::Complete) << readSize;
        EXPECT_EQ(r.bytes, reply) << readSize;
        EXPECT_EQ(clock.nowMs() - t, 50u) << readSize;
    }
}

TEST(Collect, APeerThatHangsUpEndsTheCollectionAtOnce)
{
    ManualClock clock;
    ScriptedLink link(PortKind::Tcp, clock);
    link.close();
    const CollectedReply r = collect(link, clock, textReplySchedule(201, 10, 256), completeAtZeroByte());
    EXPECT_EQ(r.end, CollectEnd::Closed);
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
        EXPECT_EQ(mst::query(end->link(), clock, query, firstReadSchedule(201, 10, 256), completeAtFirstData()), Bytes{'3'});
        EXPECT_TRUE(answered);
        clock.setOnAdvance({});
    }
}
