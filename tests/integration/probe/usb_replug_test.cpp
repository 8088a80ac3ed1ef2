// The USB link against the simulator's fake USB printer being unplugged and plugged in
// again in the middle of a long write, and never coming back.
#include <gtest/gtest.h>

#include <signal.h>
#include <stdlib.h>

#include <chrono>
#include <future>
#include <optional>
#include <thread>

#include "core/clock.h"
#include "core/protocol_settings.h"
#include "link/usb_link.h"
#include "sim_fixture.h"
#include "support/fake_usb_tree.h"
#include "support/pty_peer.h"
#include "support/environment.h"

namespace mst::test {
namespace {

using namespace std::chrono_literals;

Bytes payload(std::size_t size)
{
    // Letters only: no byte sequence the firmware would take for a command.
    Bytes b(size);
    for (std::size_t i = 0; i < size; ++i) b[i] = static_cast<uint8_t>('A' + (i * 7 + i / 26) % 26);
    return b;
}

class UsbReplug : public testing::Test {
protected:
    void SetUp() override
    {
        mask = protocolSettings().challengeMask;
        // The printer takes its data slowly, as one busy printing does, so that the write
        // is still going when the test pulls the plug.
        ASSERT_TRUE(sim.start(Via::Usb, {"--read-pause", "10"}));
        usbRoot.emplace("MST_USB_ROOT", sim.usbRoot());
    }

    // Waits (bounded) until the printer has received at least `bytes` on USB.
    bool waitForReceived(std::size_t bytes)
    {
        for (int i = 0; i < 1000; ++i) {
            if (sim.receivedHex("usb").size() / 2 >= bytes) return true;
            std::this_thread::sleep_for(10ms);
        }
        return false;
    }

    ChallengeMask mask{};
    SimPrinter sim;
    std::optional<ScopedEnv> usbRoot; // put back when the test ends
};

TEST_F(UsbReplug, WriteResumesAfterReplugAndEveryByteArrives)
{
    UsbLink link(SystemClock::instance(), mask);
    ASSERT_EQ(link.open(), UsbOpen::Ok) << link.lastError();
    ASSERT_EQ(link.verify(), Verify::Ok);
    const std::size_t challengeBytes = sim.receivedHex("usb").size() / 2;

    const Bytes data = payload(256 * 1024);
    sim.expectProblems({"unknown bytes"}); // print data, no command: the printer says so
    auto writing = std::async(std::launch::async, [&] { return link.write(data); });
    ASSERT_TRUE(waitForReceived(challengeBytes + 32 * 1024));
    sim.process().signal(SIGUSR1);
    ASSERT_TRUE(sim.process().waitForLine("usb: unplugged", 10000));
    // The link notices on its next piece and starts looking for the printer again.
    for (int i = 0; i < 500 && link.isOpen(); ++i) std::this_thread::sleep_for(10ms);
    EXPECT_FALSE(link.isOpen());
    ASSERT_NE(writing.wait_for(0ms), std::future_status::ready) << "the write ended while unplugged";
    sim.process().signal(SIGUSR2);
    ASSERT_TRUE(sim.process().waitForLine("usb: plugged", 10000));

    ASSERT_EQ(writing.wait_for(60s), std::future_status::ready) << "the write never finished";
    // Finished: every byte went out, some of them after the reconnect, and the write says so.
    EXPECT_EQ(writing.get(), LinkWrite::SentAfterReconnect);
    EXPECT_TRUE(link.isOpen());
    ASSERT_TRUE(waitForReceived(challengeBytes + data.size()))
        << "the printer received " << sim.receivedHex("usb").size() / 2 - challengeBytes << " of " << data.size()
        << " bytes";
    // Every byte arrived once and in order: none lost in the unplug, none sent twice.
    const std::string hex = sim.receivedHex("usb");
    EXPECT_EQ(hex.size() / 2, challengeBytes + data.size());
    EXPECT_TRUE(hex.substr(challengeBytes * 2) == toHex(data)) << "the received stream differs from what was written";
    link.close();
}

TEST_F(UsbReplug, PrinterThatNeverReturnsEndsTheWrite)
{
    UsbLink link(SystemClock::instance(), mask);
    ASSERT_EQ(link.open(), UsbOpen::Ok) << link.lastError();
    sim.process().signal(SIGUSR1);
    ASSERT_TRUE(sim.process().waitForLine("usb: unplugged", 10000));
    const auto started = std::chrono::steady_clock::now();
    auto writing = std::async(std::launch::async, [&] { return link.write(payload(64 * 1024)); });
    const auto bound = std::chrono::milliseconds(UsbLink::kReconnectLimitMs) + 15s;
    ASSERT_EQ(writing.wait_for(bound), std::future_status::ready) << "the write waits for ever";
    EXPECT_EQ(writing.get(), LinkWrite::Failed);
    EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(UsbLink::kReconnectLimitMs) - 1s);
    EXPECT_FALSE(link.isOpen());
    EXPECT_FALSE(link.lastError().empty());
}

TEST(UsbGone, MstSaysThePrinterWasUnpluggedAndNotBackWithin30Seconds)
{
    // The test plays the printer on a pseudo-terminal behind a fake USB tree: it takes the
    // challenge, then the printer is unplugged for good. mst's next write finds it gone and
    // looks for it for 30 s; then the failure is the unplug, not a printer that did not answer.
    FakeUsbTree tree;
    PtyPeer pty;
    ASSERT_TRUE(pty.ok());
    tree.addPrinter(0, "12ee", "9485", pty.slaveName());
    ChildProcess mst;
    ASSERT_TRUE(mst.start(mstPath(), {"--json", "--port", "USB", "probe"},
                          {{"MST_USB_ROOT", tree.root().string()}, {"LC_ALL", "C"}, {"LANG", "C"}}));
    ASSERT_EQ(pty.drain(10000).size(), 10u) << "no challenge frame";
    tree.unplug(0);
    pty.hangUp();
    const RunResult r = mst.finish(90000);
    ASSERT_FALSE(r.timedOut);
    EXPECT_EQ(r.exitCode, 3) << r.out << r.err;
    const auto j = nlohmann::json::parse(r.out, nullptr, false);
    ASSERT_TRUE(j.is_object()) << r.out;
    EXPECT_EQ(j["code"], 3);
    EXPECT_EQ(j["error"], "The USB printer was unplugged (or switched off) and did not come back within 30 seconds. "
                          "Check the cable and that the printer is switched on.");
    EXPECT_EQ(j["detail"], "the USB printer did not come back within 30 seconds");
}

} // namespace
} // namespace mst::test
