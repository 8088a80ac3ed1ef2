// Socket notifications through the scripted host: the network session of a window hears of
// its printer socket from the host's event loop, in order, and stops hearing when the socket
// goes.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "core/clock.h"
#include "netcfg/broadcast_frame.h"
#include "netcfg/network_session.h"
#include "platform/shared_status.h"
#include "support/loopback.h"
#include "support/programs.h"
#include "ui/host_readable_watch.h"
#include "support/scripted_host.h"

using namespace mst;
using namespace mst::netcfg;

namespace {

Bytes printerReply(char last)
{
    Bytes d(kFrameSize, 0);
    d[0] = kFrameStx;
    const std::string head = "21001B0A00000";
    std::copy(head.begin(), head.end(), d.begin() + 1);
    d[14] = static_cast<uint8_t>(last);
    d[1021] = 0x0D;
    d[1022] = 0x0A;
    d[1023] = 0x03;
    return d;
}

struct Listed : NetworkSession::Listener {
    std::vector<std::size_t> positions;
    void onPrinterListed(std::size_t p) override { positions.push_back(p); }
};

TEST(HostSocketNotifications, PrinterRepliesArriveThroughTheHostUntilTheSocketGoes)
{
    ManualClock clock;
    ui::ScriptedHost host(clock);
    ui::HostReadableWatch watch(host);
    auto status = SharedStatus::processPrivate();
    NetSettings settings;
    settings.broadcastAddress = "127.0.0.1";
    settings.bindAddress = 0x7F000001;
    settings.printerBindPort = 0;
    settings.moduleBindPort = 0;
    // The discard port: the search finds no module and no printer by itself.
    settings.printerPort = 9;
    settings.modulePort = 9;
    NetworkSession session(clock, *status, watch, mst::test::protocolSettings(), settings);
    Listed listed;
    session.setListener(&listed);
    ASSERT_EQ(session.search().failure, BroadcastFailure::None);
    session.deliverHeld();
    const int fd = session.printerSocket()->fd();
    ASSERT_TRUE(host.watchingReadable(fd));

    mst::test::LoopbackUdp printer;
    const uint16_t port = session.printerSocket()->localPort();
    ASSERT_TRUE(printer.send(printerReply('1'), port));
    ASSERT_TRUE(printer.send(printerReply('2'), port));
    EXPECT_EQ(host.deliverReadable(), 2u);
    EXPECT_EQ(listed.positions, (std::vector<std::size_t>{0, 1}));
    EXPECT_EQ(session.devices().listText(1), "00:1B:0A:00:00:02");
    EXPECT_EQ(host.deliverReadable(), 0u);

    session.disposeSocket();
    EXPECT_FALSE(host.watchingReadable(fd));
}

} // namespace
