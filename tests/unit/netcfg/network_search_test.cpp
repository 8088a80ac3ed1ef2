// The network search over real UDP sockets on 127.0.0.1 against the simulated printers and
// modules, on virtual time: the device list's order, duplicates, late replies, the counters.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "loopback_network.h"
#include "netcfg/broadcast_frame.h"
#include "support/child_process.h"
#include "support/loopback.h"

using namespace mst;
using namespace mst::netcfg;
using namespace mst::netcfg::test;

namespace {

const Mac kMac1{0x00, 0x30, 0xF9, 0x00, 0x00, 0x01};
const Mac kMac2{0x00, 0x30, 0xF9, 0x00, 0x00, 0x02};
const Mac kMacHigh{0xF0, 0x00, 0x00, 0x00, 0x00, 0x00};

struct Recorder : NetworkSession::Listener {
    std::vector<std::size_t> positions;
    void onPrinterListed(std::size_t position) override { positions.push_back(position); }
};

std::vector<std::string> listTexts(const DeviceList& list)
{
    std::vector<std::string> out;
    for (std::size_t p = 0; p < list.size(); ++p) out.push_back(list.listText(p));
    return out;
}

using NetworkSearch = LoopbackNetwork;

TEST_F(NetworkSearch, ModulesFirstInMacOrderThenPrintersInArrivalOrder)
{
    // Added (and answering) out of MAC order.
    addModule(kMacHigh);
    addModule(kMac2);
    addModule(kMac1);
    addPrinter(7);
    addPrinter(3);
    Recorder rec;
    session->setListener(&rec);

    const uint64_t start = clock.nowMs();
    const SearchResult r = session->search();
    ASSERT_EQ(r.failure, BroadcastFailure::None) << r.message;
    expectLoopbackOnly();
    EXPECT_EQ(r.modules.status, ModuleSearchStatus::Done);
    // The window closes 2 seconds after the second request (10 ms after the first).
    EXPECT_GE(clock.nowMs() - start, 2010u);
    EXPECT_LE(clock.nowMs() - start, 2020u);
    EXPECT_EQ(status->searchDone(), 1);

    // The printers answered at once, but their replies wait until the handler is done.
    EXPECT_EQ(listTexts(session->devices()),
              (std::vector<std::string>{"00:30:F9:00:00:01", "00:30:F9:00:00:02", "F0:00:00:00:00:00"}));
    EXPECT_EQ(status->moduleCount(), 3);
    EXPECT_EQ(status->printerCount(), 0);
    session->deliverHeld();
    EXPECT_EQ(listTexts(session->devices()),
              (std::vector<std::string>{"00:30:F9:00:00:01", "00:30:F9:00:00:02", "F0:00:00:00:00:00",
                                        "00:1B:0A:00:00:07", "00:1B:0A:00:00:03"}));
    EXPECT_EQ(rec.positions, (std::vector<std::size_t>{3, 4}));
    EXPECT_EQ(status->printerCount(), 2);
    EXPECT_EQ(session->devices().entry(0), (DeviceListEntry{DeviceKind::Module, 0}));
    EXPECT_EQ(session->devices().entry(4), (DeviceListEntry{DeviceKind::Printer, 1}));
    EXPECT_EQ(session->devices().printer(1).record.ssid(), "SimPrinter-3");
    EXPECT_EQ(session->devices().printer(1).sender, kLoopback);
    EXPECT_EQ(session->devices().module(0).config.replyAddress, kLoopback);
    // Each module answered both requests; its second reply changed nothing.
    EXPECT_EQ(r.modules.accepted, 3u);
    EXPECT_EQ(r.modules.duplicates, 3u);
    EXPECT_EQ(session->stored().size(), 3u);
}

TEST_F(NetworkSearch, DuplicateModuleOnceDuplicatePrinterTwice)
{
    // Two modules with one MAC but different settings: the first reply wins.
    DeviceConfig other = moduleConfig(99);
    addModule(kMac1);
    addModule(kMac1, other);
    addPrinter(5).setRepeat(2);
    const SearchResult r = session->search();
    ASSERT_EQ(r.failure, BroadcastFailure::None);
    session->deliverHeld();
    EXPECT_EQ(listTexts(session->devices()),
              (std::vector<std::string>{"00:30:F9:00:00:01", "00:1B:0A:00:00:05", "00:1B:0A:00:00:05"}));
    EXPECT_EQ(session->devices().entry(2), (DeviceListEntry{DeviceKind::Printer, 1}));
}

TEST_F(NetworkSearch, LatePrinterReplyIsAppendedAfterEverything)
{
    addModule(kMac2);
    addPrinter(1);
    Recorder rec;
    session->setListener(&rec);
    ASSERT_EQ(session->search().failure, BroadcastFailure::None);
    session->deliverHeld();
    ASSERT_EQ(session->devices().size(), 2u);

    // A printer that answers after the handler returned, straight to the search socket.
    Bytes late(kFrameSize, 0);
    late[0] = kFrameStx;
    const auto record = sim::simulatedPrinterRecord(42);
    std::copy(record.bytes().begin(), record.bytes().end(), late.begin() + 1);
    late[1021] = 0x0D;
    late[1022] = 0x0A;
    late[1023] = 0x03;
    mst::test::LoopbackUdp peer;
    ASSERT_TRUE(peer.send(late, session->printerSocket()->localPort()));
    EXPECT_EQ(watch.pumpReady(), 1u);
    EXPECT_EQ(session->devices().listText(2), "00:1B:0A:00:00:2A");
    EXPECT_EQ(rec.positions.back(), 2u);
    EXPECT_EQ(status->printerCount(), 2);
    EXPECT_EQ(status->moduleCount(), 1);
}

TEST_F(NetworkSearch, NothingAnswersAndTheListStaysEmpty)
{
    const SearchResult r = session->search();
    ASSERT_EQ(r.failure, BroadcastFailure::None);
    session->deliverHeld();
    watch.pumpReady();
    EXPECT_EQ(session->devices().size(), 0u);
    EXPECT_EQ(status->searchDone(), 1);
    EXPECT_EQ(status->printerCount() + status->moduleCount(), 0);
}

TEST_F(NetworkSearch, ANewSearchReplacesEverythingFoundBefore)
{
    addModule(kMac1);
    addPrinter(1);
    ASSERT_EQ(session->search().failure, BroadcastFailure::None);
    session->deliverHeld();
    session->devices().printerKeyFormats(1)[0] = wifi::KeyFormat::Ascii;
    const int oldFd = session->printerSocket()->fd();
    ASSERT_TRUE(watch.watching(oldFd));

    modules.modules.clear();
    ASSERT_EQ(session->search().failure, BroadcastFailure::None);
    session->deliverHeld();
    EXPECT_EQ(listTexts(session->devices()), (std::vector<std::string>{"00:1B:0A:00:00:01"}));
    EXPECT_EQ(session->devices().printerKeyFormats(0)[0], wifi::KeyFormat::Hex);
    EXPECT_EQ(status->moduleCount(), 0);
    // One socket at a time, watched while it lives.
    EXPECT_TRUE(watch.watching(session->printerSocket()->fd()));
    session->disposeSocket();
    EXPECT_FALSE(watch.watching(oldFd));
}

TEST_F(NetworkSearch, PrinterRepliesAreNotLostToAFullReceiveBuffer)
{
    // More replies than a default receive buffer holds arrive during the module window.
    for (unsigned i = 1; i <= 300; ++i) addPrinter(i);
    addModule(kMac1);
    ASSERT_EQ(session->search().failure, BroadcastFailure::None);
    // Taken off the socket while the modules were awaited, handled only now.
    EXPECT_EQ(session->printerSocket()->heldCount(), 300u);
    EXPECT_EQ(session->devices().size(), 1u);
    session->deliverHeld();
    watch.pumpReady();
    EXPECT_EQ(session->devices().size(), 301u);
    EXPECT_EQ(session->devices().listText(300), "00:1B:0A:00:01:2C");
}

// A simulated printer's framed reply, for a peer that answers when the test says.
Bytes printerReply(unsigned number)
{
    Bytes d(kFrameSize, 0);
    d[0] = kFrameStx;
    const auto record = sim::simulatedPrinterRecord(number);
    std::copy(record.bytes().begin(), record.bytes().end(), d.begin() + 1);
    d[1021] = 0x0D;
    d[1022] = 0x0A;
    d[1023] = 0x03;
    return d;
}

TEST_F(NetworkSearch, AFloodOnThePrinterPortEndsWithTheWindow)
{
    // 100,000 datagrams reach the printer port during the module window, faster than they are
    // read. The search still ends with its window, and the real devices are listed. (Run in a
    // child, so that a search that never ends fails the test instead of hanging it.)
    addPrinter(1);
    addModule(kMac1);
    const mst::test::RunResult child = mst::test::runInChild(
        [&] {
            mst::test::LoopbackUdp flooder;
            std::size_t sent = 0;
            clock.setOnAdvance([&](uint64_t) {
                if (auto* s = session->printerSocket(); s && s->isOpen())
                    for (int i = 0; i < 2000 && sent < 100000; ++i, ++sent) flooder.send(Bytes{0x41}, s->localPort());
                printers.pump();
                modules.pump();
            });
            const uint64_t start = clock.nowMs();
            const SearchResult r = session->search();
            const uint64_t windowMs = clock.nowMs() - start;
            session->deliverHeld();
            const uint64_t end = listenForPrinters(*session, watch, clock);
            clock.setOnAdvance({});
            return std::to_string(r.failure == BroadcastFailure::None) + " " + std::to_string(windowMs) + " " +
                   std::to_string(end - start) + " " + std::to_string(sent) + " " + listTexts(session->devices()).at(0) +
                   " " + listTexts(session->devices()).back();
        },
        40000);
    ASSERT_EQ(child.exitCode, 0) << "the search did not end: " << child.err;
    // Reading and dropping 100,000 datagrams is work, but bounded: no spinning on a socket
    // that stays readable (generous, for sanitizer builds on a loaded machine).
    EXPECT_LT(child.cpuSeconds, 15.0);
    unsigned ok = 0, sent = 0;
    uint64_t windowMs = 0, totalMs = 0;
    char first[32] = {}, last[32] = {};
    ASSERT_EQ(std::sscanf(child.out.c_str(), "%u %lu %lu %u %31s %31s", &ok, &windowMs, &totalMs, &sent, first, last), 6)
        << child.out;
    EXPECT_EQ(ok, 1u);
    EXPECT_LE(windowMs, 2020u);
    EXPECT_LE(totalMs, 2020u + kPrinterQuietMs);
    EXPECT_EQ(sent, 100000u);
    EXPECT_STREQ(first, "00:30:F9:00:00:01");
    EXPECT_STREQ(last, "00:1B:0A:00:00:01");
}

TEST_F(NetworkSearch, DevicesPastTheListsAreCountedAndSaidOnce)
{
    session->setPrinterLimit(3);
    for (unsigned i = 1; i <= 5; ++i) addPrinter(i);
    for (int i = 0; i < 258; ++i) addModule({0x00, 0x30, 0xF9, 0x00, static_cast<uint8_t>(i >> 8), static_cast<uint8_t>(i)});
    ASSERT_EQ(session->search().failure, BroadcastFailure::None);
    session->deliverHeld();
    watch.pumpReady();
    EXPECT_EQ(session->devices().moduleCount(), kMaxModules);
    EXPECT_EQ(session->devices().printerCount(), 3u);
    // Each module answered both requests: the two past the table are counted once each.
    EXPECT_EQ(session->drops().modules, 2u);
    EXPECT_EQ(session->drops().printers, 2u);
    EXPECT_EQ(searchDropNotice(session->drops(), UiLanguage::English), "4 more devices answered than the list holds.");
    EXPECT_EQ(searchDropNotice(SearchDrops{}, UiLanguage::English), std::nullopt);
    // A new search counts afresh.
    modules.modules.erase(modules.modules.begin() + 1, modules.modules.end());
    printers.printers.erase(printers.printers.begin() + 1, printers.printers.end());
    ASSERT_EQ(session->search().failure, BroadcastFailure::None);
    EXPECT_EQ(session->drops().total(), 0u);
}

TEST_F(NetworkSearch, ListeningEndsWhenThePrintersHaveBeenQuietSinceTheirLastArrival)
{
    addPrinter(1); // answers at once
    mst::test::LoopbackUdp late;
    const uint64_t start = clock.nowMs();
    std::vector<uint64_t> sendAt{start + 1900, start + 3000};
    clock.setOnAdvance([&](uint64_t now) {
        printers.pump();
        modules.pump();
        if (!sendAt.empty() && now >= sendAt.front()) {
            late.send(printerReply(50 + static_cast<unsigned>(sendAt.size())), session->printerSocket()->localPort());
            sendAt.erase(sendAt.begin());
        }
    });
    ASSERT_EQ(session->search().failure, BroadcastFailure::None);
    session->deliverHeld();
    const uint64_t end = listenForPrinters(*session, watch, clock);
    // The reply held at 1.9 s counts from when it arrived, not from when it was handled after
    // the window; the one at 3 s, heard while listening, moves the end 1.5 s past it.
    EXPECT_GE(end - start, 3000u + kPrinterQuietMs);
    EXPECT_LE(end - start, 3000u + kPrinterQuietMs + 10);
    EXPECT_EQ(session->devices().printerCount(), 3u);
    EXPECT_GE(session->lastPrinterReplyMs() - start, 3000u);

    // With every printer answering at once, the search ends with the module window.
    clock.setOnAdvance([&](uint64_t) {
        printers.pump();
        modules.pump();
    });
    const uint64_t again = clock.nowMs();
    ASSERT_EQ(session->search().failure, BroadcastFailure::None);
    session->deliverHeld();
    EXPECT_LE(listenForPrinters(*session, watch, clock) - again, 2020u);
    EXPECT_EQ(session->devices().printerCount(), 1u);
    // A longer wait listens longer, though nothing more answers.
    ASSERT_EQ(session->search().failure, BroadcastFailure::None);
    session->deliverHeld();
    const uint64_t third = session->searchSentMs();
    EXPECT_GE(listenForPrinters(*session, watch, clock, 5000) - third, 5000u);
}

TEST_F(NetworkSearch, SocketFailureIsReportedWithItsMessage)
{
    // 192.0.2.1 (TEST-NET-1) is no address of this machine: the bind fails, nothing is sent.
    session->settings().bindAddress = 0xC0000201;
    const SearchResult r = session->search();
    EXPECT_EQ(r.failure, BroadcastFailure::CreateSocket);
    EXPECT_EQ(r.message, "Fail to create UDP socket: GetLastError=" + std::to_string(EADDRNOTAVAIL) +
                             "\n Close and restart app.");
    EXPECT_EQ(session->printerSocket(), nullptr);
    EXPECT_EQ(printers.socket.repliesSent(), 0u);
}

TEST_F(NetworkSearch, EmptyOrBadRemoteAddressIsRefusedBeforeSending)
{
    addPrinter(1);
    session->settings().broadcastAddress = "";
    SearchResult r = session->search();
    EXPECT_EQ(r.failure, BroadcastFailure::NoRemote);
    EXPECT_EQ(r.message, "Please type the remote address to Send to");
    session->settings().broadcastAddress = "printers.local";
    r = session->search();
    EXPECT_EQ(r.failure, BroadcastFailure::NoRemote);
    EXPECT_EQ(printers.printers[0].searches(), 0u);
}

} // namespace
