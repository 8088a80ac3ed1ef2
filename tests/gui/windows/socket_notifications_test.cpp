// The desktop host's socket notifications: delivered from Qt's event loop on the GUI thread,
// never during a sleep that repaints, and stopped by unwatchReadable from inside the callback.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>

#include <array>

#include "core/clock.h"
#include "gui_test_main.h"
#include "qt/qt_host.h"
#include "qt/sleep_pump.h"
#include "support/loopback.h"
#include "netcfg/udp_socket.h"

namespace mst::qt {
namespace {

// Runs Qt's event loop until `done` or `ms` have passed.
template <typename Done>
void spin(Done done, int ms = 2000)
{
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

TEST(QtHostSockets, ReadableDescriptorsAreCalledBackFromTheEventLoopOnly)
{
    testApp();
    installSleepPump();
    QtHost host;
    netcfg::UdpSocket socket;
    netcfg::UdpSocketOptions o;
    o.local = {0x7F000001, 0};
    ASSERT_EQ(socket.open(o), netcfg::UdpOpen::Ok);
    int calls = 0;
    host.watchReadable(socket.fd(), [&] {
        std::array<uint8_t, 64> buf{};
        socket.receive(buf);
        if (++calls == 2) host.unwatchReadable(socket.fd());
    });
    mst::test::LoopbackUdp peer;
    ASSERT_TRUE(peer.send(bytesOf("one"), socket.localPort()));
    // A wait that repaints takes no socket notification: the order of events stays.
    SystemClock::instance().sleepMs(60);
    EXPECT_EQ(calls, 0);
    spin([&] { return calls == 1; });
    EXPECT_EQ(calls, 1);
    ASSERT_TRUE(peer.send(bytesOf("two"), socket.localPort()));
    spin([&] { return calls == 2; });
    EXPECT_EQ(calls, 2);
    // Unwatched by its own callback: a third datagram is not delivered.
    ASSERT_TRUE(peer.send(bytesOf("three"), socket.localPort()));
    spin([] { return false; }, 300);
    EXPECT_EQ(calls, 2);
    SystemClock::setPump({});
}

} // namespace
} // namespace mst::qt
