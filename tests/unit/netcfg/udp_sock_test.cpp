// The printer broadcast protocol's frames and CUdpSock over real UDP on 127.0.0.1: what is
// sent, what is recognised, the save confirmation, the traces, the failures.
#include <gtest/gtest.h>

#include <poll.h>

#include <array>
#include <cerrno>
#include <memory>
#include <string>
#include <vector>

#include "netcfg/broadcast_frame.h"
#include "netcfg/udp_sock.h"
#include "platform/shared_status.h"
#include "support/loopback.h"
#include "support/trace_capture.h"

using namespace mst;
using namespace mst::netcfg;

namespace {

constexpr uint32_t kLoopback = 0x7F000001;

// A framed reply of `size` bytes whose record names `mac` (12 characters).
Bytes reply(const std::string& mac, std::size_t size = 1024)
{
    // `size` must be at least 1024, because the trailer is written at the fixed offsets 1021 to
    // 1023 with no check. A larger size leaves the trailer where it is and only adds zeros after
    // it.
    Bytes d(size, 0);
    d[0] = 0x02;
    d[1] = '2';
    d[2] = '1';
    std::copy(mac.begin(), mac.end(), d.begin() + 3);
    d[1021] = 0x0D;
    d[1022] = 0x0A;
    d[1023] = 0x03;
    return d;
}

TEST(BroadcastFrames, RequestsAreTheFirst512BytesOfTheirFrame)
{
    const BroadcastFrame search = buildSearchFrame();
    const ByteView sent = requestDatagram(search);
    ASSERT_EQ(sent.size(), 512u);
    Bytes expected(512, 0);
    // The whole datagram is compared: 0x02, five '1' characters, then 506 zeros. A stray byte
    // anywhere in the padding fails the test.
    expected[0] = 0x02;
    for (int i = 1; i <= 5; ++i) expected[static_cast<std::size_t>(i)] = '1';
    EXPECT_EQ(Bytes(sent.begin(), sent.end()), expected);
    // The trailer is in the frame, not in what is sent.
    EXPECT_EQ(search[1021], 0x0D);
    EXPECT_EQ(search[1023], 0x03);

    // 1013 is what a 1024-byte frame leaves for the record after an 8-byte header and a 3-byte
    // trailer. The repeating alphabet makes a record copied to the wrong offset show up.
    Bytes rec(1013);
    for (std::size_t i = 0; i < rec.size(); ++i) rec[i] = static_cast<uint8_t>('A' + i % 26);
    const BroadcastFrame save = buildSaveFrame(*wifi::WifiSettings::fromBytes(rec));
    Bytes expectedSave{0x02, '0', '0', '0', '0', '0', 0x0D, 0x0A};
    // 8 header bytes and the first 504 record bytes make up the 512 that are sent.
    expectedSave.insert(expectedSave.end(), rec.begin(), rec.begin() + 504);
    const ByteView saveSent = requestDatagram(save);
    EXPECT_EQ(Bytes(saveSent.begin(), saveSent.end()), expectedSave);
    // The frame still carries the whole record: its last byte, 1012, lands at 8 + 1012 = 1020,
    // just before the trailer.
    EXPECT_EQ(save[1020], rec[1012]);
}

TEST(BroadcastFrames, RepliesNeedTheirFraming)
{
    const Bytes ok = reply("001B0A000001");
    EXPECT_TRUE(replyFramed(ok));
    // The framing is looked for at fixed offsets and not at the end of the datagram: these 1500
    // bytes end in zeros, yet pass because 0x03 is at 1023.
    EXPECT_TRUE(replyFramed(reply("001B0A000001", 1500)));
    EXPECT_FALSE(replyFramed(Bytes(ok.begin(), ok.end() - 1))); // 1023 bytes
    Bytes noEtx = ok;
    noEtx[1023] = 0x04;
    EXPECT_FALSE(replyFramed(noEtx));
    Bytes noStx = ok;
    noStx[0] = 0x01;
    EXPECT_FALSE(replyFramed(noStx));
    // The MAC text is the 12 characters at offsets 3 to 14; the list form only puts a colon
    // between the pairs.
    EXPECT_EQ(replyMacText(ok), "001B0A000001");
    EXPECT_EQ(printerListText(*replyRecord(ok)), "00:1B:0A:00:00:01");
}

// The fixture is the socket's owner itself, so what the socket reports ends up in the vectors and
// the counter below, where the tests read it.
class UdpSockOnLoopback : public ::testing::Test, public CUdpSock::Owner {
protected:
    void SetUp() override
    {
        UdpSocketOptions o;
        // Port 0 lets the system pick a free port, so parallel runs do not collide; the tests ask
        // localPort() for the one they got.
        o.local = {kLoopback, 0};
        const auto created = sock.create(o);
        ASSERT_TRUE(created.ok()) << created.message;
        // Port 0 is no usable destination. A test that wants a send to succeed sets a real port
        // first.
        sock.setDestination({kLoopback, 0});
    }

    void onSearchReply(ByteView datagram, const Ipv4Endpoint& sender, std::optional<uint64_t> heldSinceMs) override
    {
        // The bytes are copied because the tests look at them after the callback has returned.
        replies.emplace_back(datagram.begin(), datagram.end());
        senders.push_back(sender.address);
        heldSince.push_back(heldSinceMs);
    }
    void onSearchReplyDropped(std::size_t count) override { dropped += count; }

    // Sends to the socket and lets it handle what arrived.
    void deliver(ByteView d)
    {
        // On failure this assertion leaves only deliver(), not the test that called it, so the
        // test's own checks still run afterwards.
        ASSERT_TRUE(peer.send(d, sock.localPort()));
        // No event loop runs here: the test itself makes the call that a readable socket would
        // cause.
        sock.OnReceive();
    }

    // Must stay above `sock`: members are built in the order of declaration and `sock` is built
    // from *status. Destruction runs the other way, so the status also outlives the socket.
    std::unique_ptr<SharedStatus> status = SharedStatus::processPrivate();
    CUdpSock sock{*this, *status};
    mst::test::LoopbackUdp peer;
    std::vector<Bytes> replies;
    std::vector<uint32_t> senders;
    std::vector<std::optional<uint64_t>> heldSince;
    std::size_t dropped = 0;
};

TEST_F(UdpSockOnLoopback, SendBufferedSendsOne512ByteDatagram)
{
    UdpSocket far;
    UdpSocketOptions o;
    o.local = {kLoopback, 0};
    ASSERT_EQ(far.open(o), UdpOpen::Ok);
    // A second real socket is the receiver, so the size and number of datagrams are seen as a peer
    // sees them.
    sock.setDestination({kLoopback, far.localPort()});
    sock.load(requestDatagram(buildSearchFrame()));
    EXPECT_EQ(sock.sendLength(), 512);
    EXPECT_EQ(sock.SendBuffered().status, BufferedSend::Sent);
    // A complete send puts both the length and the offset back to 0, leaving nothing of the 512
    // bytes pending.
    EXPECT_EQ(sock.sendLength(), 0);
    EXPECT_EQ(sock.sendOffset(), 0);
    std::array<uint8_t, 2048> buf{};
    const auto got = far.receive(buf);
    ASSERT_EQ(got.status, UdpReceive::Datagram);
    EXPECT_EQ(got.sent, 512u);
    // The literal is split because a \x escape takes in all the hex digits that follow it; joined,
    // the ones would become part of the first character.
    EXPECT_EQ(textOf(ByteView(buf).subspan(0, 6)), "\x02" "11111");
    // Nothing more is waiting, so the 512 bytes went out as one datagram and not in pieces.
    EXPECT_EQ(far.receive(buf).status, UdpReceive::Nothing);
}

TEST_F(UdpSockOnLoopback, OwnRequestsLoopedBackChangeNothing)
{
    mst::test::TraceCapture traces;
    const BroadcastFrame search = buildSearchFrame();
    sock.setPurpose(UdpPurpose::Search);
    deliver(requestDatagram(search));
    EXPECT_TRUE(replies.empty());
    EXPECT_TRUE(traces.saw("Receive the Search Command[시작]."));
    EXPECT_TRUE(traces.saw("Receive the Search Command[끄읕]."));

    // 7 is neither the 1 of a confirmed save nor the 0 of a failed one, so finding it again shows
    // that the looped-back request wrote no result at all.
    status->set(SharedStatus::SaveResult, 7);
    sock.setPurpose(UdpPurpose::Save);
    deliver(requestDatagram(buildSaveFrame(wifi::WifiSettings{})));
    EXPECT_EQ(status->saveResult(), 7);
    EXPECT_TRUE(traces.saw("Receive the Save Command[시작]."));
}

TEST_F(UdpSockOnLoopback, SearchRepliesReachTheOwnerWithTheirSender)
{
    mst::test::TraceCapture traces;
    sock.setPurpose(UdpPurpose::Search);
    deliver(reply("001B0A000001"));
    deliver(Bytes(1023, 0x02)); // too short: ignored
    ASSERT_EQ(replies.size(), 1u);
    EXPECT_EQ(replies[0].size(), 1024u);
    EXPECT_EQ(senders[0], kLoopback);
    // The short datagram came from the same address, so this holds whichever of the two set it.
    EXPECT_EQ(sock.remoteAddress(), "127.0.0.1");
    EXPECT_TRUE(traces.saw("검색에 대한 응답 시작입니다."));
    EXPECT_TRUE(traces.saw("검색에 대한 응답 끝입니다."));
}

TEST_F(UdpSockOnLoopback, SaveIsConfirmedByTheExpectedMacByteForByte)
{
    mst::test::TraceCapture traces;
    sock.setPurpose(UdpPurpose::Save);
    sock.setExpectedMac("001B0A00AB01");
    deliver(reply("001B0A00AB01"));
    EXPECT_EQ(status->saveResult(), 1);
    EXPECT_TRUE(traces.saw("Save Complete-!!!!!"));
    // Another printer's reply, or the same MAC in another letter case, is not a confirmation.
    deliver(reply("001B0A00ab01"));
    // No expected sender is set in this test, so the MAC alone decides, and a mismatch overwrites
    // the earlier 1 with 0.
    EXPECT_EQ(status->saveResult(), 0);
    EXPECT_TRUE(traces.saw("Save Failed-?????"));
    // With the purpose set to Save, replies are judged by the socket and not passed on to the
    // owner.
    EXPECT_TRUE(replies.empty());
}

TEST_F(UdpSockOnLoopback, AnEmptyDatagramDoesNotCloseTheSocket)
{
    mst::test::TraceCapture traces;
    // A UDP datagram may be empty. Its read gives 0 bytes, which on a stream socket would mean
    // that the peer has closed.
    deliver(Bytes{});
    EXPECT_TRUE(traces.saw("OnReceive bytes[0]: 0"));
    EXPECT_TRUE(sock.isOpen());
    // No purpose was set here, so this also shows that a new socket treats replies as search
    // replies.
    deliver(reply("001B0A000009"));
    EXPECT_EQ(replies.size(), 1u);
}

TEST_F(UdpSockOnLoopback, HeldDatagramsAreHandledFirstInArrivalOrder)
{
    ASSERT_TRUE(peer.send(reply("001B0A000001"), sock.localPort()));
    ASSERT_TRUE(peer.send(reply("001B0A000002"), sock.localPort()));
    // Moves both datagrams from the system's buffer into the held list without calling the owner.
    sock.holdWaiting();
    EXPECT_EQ(sock.heldCount(), 2u);
    EXPECT_TRUE(replies.empty());
    ASSERT_TRUE(peer.send(reply("001B0A000003"), sock.localPort()));
    // One call hands over the two held replies and then reads the third from the socket; the other
    // order would put 000003 first.
    sock.OnReceive();
    ASSERT_EQ(replies.size(), 3u);
    EXPECT_EQ(textOf(ByteView(replies[0]).subspan(3, 12)), "001B0A000001");
    EXPECT_EQ(textOf(ByteView(replies[2]).subspan(3, 12)), "001B0A000003");
}

TEST_F(UdpSockOnLoopback, HoldingReadsEverythingKeepsRepliesUpToItsLimitAndCountsTheRest)
{
    // Past the limit a reply is still read, so that the socket does not stay readable (a
    // wait on it would return at once for ever), and the owner hears it was dropped. What is
    // no reply is not held at all.
    sock.setPurpose(UdpPurpose::Search);
    sock.setHoldLimit(3);
    for (int i = 0; i < 5; ++i) ASSERT_TRUE(peer.send(reply("001B0A00000" + std::to_string(i)), sock.localPort()));
    // These one-byte datagrams and the looped-back request below count neither as held nor as
    // dropped. Of the 56 datagrams sent, 5 are replies: 3 are held and 2 dropped.
    for (int i = 0; i < 50; ++i) ASSERT_TRUE(peer.send(Bytes{0x41}, sock.localPort()));
    ASSERT_TRUE(peer.send(requestDatagram(buildSearchFrame()), sock.localPort()));
    // One call has to empty the socket for the poll below, so the 56 datagrams must fit in one
    // batch. 1234 is the time the owner gets back with the held replies.
    sock.holdWaiting(1234);
    EXPECT_EQ(sock.heldCount(), 3u);
    EXPECT_EQ(dropped, 2u);
    // A timeout of 0 makes poll() report the present state without waiting.
    pollfd p{sock.fd(), POLLIN, 0};
    EXPECT_EQ(::poll(&p, 1, 0), 0) << "the socket is still readable";
    sock.deliverHeld();
    ASSERT_EQ(replies.size(), 3u);
    EXPECT_EQ(heldSince[0], std::optional<uint64_t>(1234));
}

TEST_F(UdpSockOnLoopback, RepliesTheSystemDroppedForWantOfBufferAreCounted)
{
    // More replies arrive at once than the receive buffer holds: the system drops the rest,
    // and the next datagram read says how many, so that the list can say it was cut short.
    sock.setPurpose(UdpPurpose::Search);
    // Set above the number sent, so that the hold limit drops nothing and `dropped` can only come
    // from the system's count.
    sock.setHoldLimit(100000);
    constexpr std::size_t kSent = 20000;
    for (std::size_t i = 0; i < kSent; ++i) ASSERT_TRUE(peer.send(reply("001B0A000001"), sock.localPort()));
    // A call takes at most one batch, so emptying a full buffer needs many; calls that find
    // nothing do no harm.
    for (int i = 0; i < 100; ++i) sock.holdWaiting();
    // The system's count comes with a datagram queued after the loss, so one more has to arrive
    // once there is room again.
    ASSERT_TRUE(peer.send(reply("001B0A000002"), sock.localPort()));
    sock.holdWaiting();
    EXPECT_GT(dropped, 0u) << "the buffer held all " << kSent;
    // Each reply is accounted for once, the extra one included: if 300 were held, `dropped` would
    // have to be 19701.
    EXPECT_EQ(sock.heldCount() + dropped, kSent + 1);
}

TEST_F(UdpSockOnLoopback, HoldingTakesAtMostOneBatchPerCall)
{
    sock.setPurpose(UdpPurpose::Search);
    // What is no reply still uses up the batch. The first call leaves 10 datagrams, so the socket
    // stays readable, and the second takes them.
    for (std::size_t i = 0; i < CUdpSock::kHoldBatch + 10; ++i) ASSERT_TRUE(peer.send(Bytes{0x41}, sock.localPort()));
    sock.holdWaiting();
    pollfd p{sock.fd(), POLLIN, 0};
    EXPECT_EQ(::poll(&p, 1, 0), 1);
    sock.holdWaiting();
    EXPECT_EQ(::poll(&p, 1, 0), 0);
}

TEST_F(UdpSockOnLoopback, ASaveIsConfirmedOnlyFromWhereThePrinterAnsweredTheSearch)
{
    mst::test::LoopbackUdp printer, stranger;
    sock.setPurpose(UdpPurpose::Save);
    sock.setExpectedMac("001B0A00AB01");
    // The sender is compared by address and port, so `stranger`, on the same host, still counts as
    // someone else.
    sock.setExpectedSender(Ipv4Endpoint{kLoopback, printer.port()});
    mst::test::TraceCapture traces;
    // A forged confirmation from another port of the same host confirms nothing.
    ASSERT_TRUE(stranger.send(reply("001B0A00AB01"), sock.localPort()));
    sock.OnReceive();
    // A reply with the wrong MAC would give 0 as well; the trace below is what shows that this one
    // was ignored for its sender.
    EXPECT_EQ(status->saveResult(), 0);
    EXPECT_TRUE(traces.saw("save reply from 127.0.0.1:" + std::to_string(stranger.port()) +
                           " ignored: the printer answered the search from 127.0.0.1:" + std::to_string(printer.port())));
    ASSERT_TRUE(printer.send(reply("001B0A00AB01"), sock.localPort()));
    sock.OnReceive();
    EXPECT_EQ(status->saveResult(), 1);
    // A flood naming other printers does not turn the confirmation into an error.
    for (int i = 0; i < 40; ++i) {
        ASSERT_TRUE(stranger.send(reply("001B0A00FFFF"), sock.localPort()));
        sock.OnReceive();
    }
    // The sender is checked before a mismatch can count: without an expected sender, a wrong MAC
    // would have put this back to 0.
    EXPECT_EQ(status->saveResult(), 1);
    // One forged confirmation and the 40 replies of the flood.
    EXPECT_EQ(sock.ignoredSenders(), 41u);
}

TEST_F(UdpSockOnLoopback, AFailedSendClosesTheSocketWithItsMessage)
{
    int closedFd = -1;
    sock.setCloseListener([&](int fd) { closedFd = fd; });
    // Kept from before the send, as the failure closes the socket and the listener's number needs
    // something to be compared with.
    const int fd = sock.fd();
    sock.load(requestDatagram(buildSearchFrame()));
    sock.setDestination({kLoopback, 0}); // port 0: Linux refuses the send (EINVAL)
    const SendResult r = sock.SendBuffered();
    EXPECT_EQ(r.status, BufferedSend::Failed);
    // The text is compared exactly, spelling included, so a change to the message has to be made
    // here too.
    EXPECT_EQ(r.message, "Sever Socket failed to send: " + std::to_string(EINVAL));
    EXPECT_FALSE(sock.isOpen());
    EXPECT_EQ(closedFd, fd);
}

TEST(UdpSockCreate, FailuresGiveTheirMessagesWithTheErrno)
{
    // Only onSearchReply has to be overridden; the notice of dropped replies has a default in the
    // base class.
    struct Owner : CUdpSock::Owner {
        void onSearchReply(ByteView, const Ipv4Endpoint&, std::optional<uint64_t>) override {}
    } owner;
    auto status = SharedStatus::processPrivate();
    CUdpSock sock(owner, *status);
    UdpSocketOptions o;
    o.local = {0xC0000201, 0}; // 192.0.2.1: not this machine's
    auto r = sock.create(o);
    EXPECT_EQ(r.status, UdpOpen::Bind);
    EXPECT_EQ(r.message, "Fail to create UDP socket: GetLastError=" + std::to_string(EADDRNOTAVAIL) +
                             "\n Close and restart app.");
    // The address is now a valid one, so the interface name alone makes this fail. The same object
    // is used again, so a failed create() must leave it fit for another try.
    o.local = {kLoopback, 0};
    o.interfaceName = "no-such-if0";
    r = sock.create(o);
    EXPECT_EQ(r.status, UdpOpen::Interface);
    EXPECT_FALSE(sock.isOpen());
}

} // namespace
