// The network search over real UDP sockets on 127.0.0.1 against the simulated printers and
// modules, on virtual time: the device list's order, duplicates, late replies, the counters.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "loopback_network.h"
#include "netcfg/broadcast_frame.h"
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
