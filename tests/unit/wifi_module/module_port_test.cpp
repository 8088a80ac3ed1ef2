// The module's link opened from a port text: which transport each text opens (with the
// serial line settings and the printer's challenge), what is refused, that a failed open
// leaves the link closed, and that the link reached is the printer's pass-through to its
// module (the in-process firmware with its module behind it).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "module_test_helpers.h"
#include "sim/firmware_link.h"
#include "sim/printer_firmware.h"
#include "support/environment.h"
#include "support/fake_usb_tree.h"
#include "module/module_channel.h"
#include "module/module_port.h"

namespace mst::wifi {
namespace {

// Test settings plus a five-byte challenge mask. Rig hands this one value both to the firmware and
// to the links, so the two sides agree on the mask and an ordinary open succeeds.
ProtocolSettings settingsWithMask()
{
    ProtocolSettings s = test::testSettings();
    s.challengeMask = {0x11, 0x22, 0x33, 0x44, 0x55};
    return s;
}

// The printer's serial and USB ports with the in-process firmware behind them; the serial
// opens record the line settings they were given.
class FirmwarePorts final : public PortLinks {
public:
    // All three links share one firmware, clock and mask and differ only in the port kind, so a
    // test can compare transports without changing what stands behind them.
    FirmwarePorts(sim::PrinterFirmware& firmware, Clock& clock, const ChallengeMask& mask)
        : serial(firmware, PortKind::Serial, clock, mask), usb(firmware, PortKind::Usb, clock, mask),
          tcp(firmware, PortKind::Tcp, clock, mask)
    {
    }
    // The settings are recorded before the link is opened, so an open that fails is recorded too.
    SerialOpen openSerial(const SerialLineSettings& s) override
    {
        serialOpens.push_back(s);
        return serial.openSerial();
    }
    UsbOpen openUsb() override
    {
        ++usbOpens;
        return usb.openUsb();
    }
    // Host and port number are dropped, because the far side is the in-process firmware whatever
    // the address. Only the count shows that an open was tried.
    TcpOpen openTcp(const std::string&, uint16_t) override
    {
        ++tcpOpens;
        return tcp.openTcp();
    }
    // Any kind other than Usb and Tcp, None included, yields the serial link.
    PrinterLink& link(PortKind kind) override { return kind == PortKind::Usb ? usb : kind == PortKind::Tcp ? tcp : serial; }

    sim::FirmwareLink serial, usb, tcp;
    std::vector<SerialLineSettings> serialOpens;
    int usbOpens = 0;
    int tcpOpens = 0;
};

struct Rig {
    // The options are taken by value and moved into the firmware, so a test can fill in its own
    // set and keep using it.
    explicit Rig(sim::FirmwareOptions options = {})
        : settings(settingsWithMask()), firmware(settings, std::move(options)),
          ports(firmware, clock, settings.challengeMask)
    {
    }
    // The declaration order matters, since members are built from top to bottom: the firmware is
    // built from settings, and ports takes the firmware, the clock and the mask in settings.
    // Moving ports up would hand it objects that do not exist yet.
    ManualClock clock;
    ProtocolSettings settings;
    sim::PrinterFirmware firmware;
    FirmwarePorts ports;
};

// Line settings with no device: openModulePort has to fill that in from the port text and pass the
// other five values through unchanged.
SerialLineSettings line()
{
    SerialLineSettings s;
    s.baud = 57600;
    s.parity = Parity::Even;
    s.dataBits = DataBits::Seven;
    s.stopBits = StopBits::Two;
    s.flow = FlowControl::XonXoff;
    return s;
}

TEST(OpenModulePort, EachPortTextOpensItsTransport)
{
    PortMap map;
    // Only number 3 is mapped. COM3 therefore opens the mapped path, while COM2 has no entry and
    // falls back to the number less one, /dev/ttyS1.
    map.paths[3] = "/dev/rfcomm0";
    struct Case {
        const char* text;
        ModuleOpen result;
        PortKind kind;
        const char* serialDevice; // nullptr: no serial open
        int usbOpens;
    } cases[] = {
        {"COM3", ModuleOpen::Ok, PortKind::Serial, "/dev/rfcomm0", 0},
        {"COM2", ModuleOpen::Ok, PortKind::Serial, "/dev/ttyS1", 0},
        {"/dev/pts/7", ModuleOpen::Ok, PortKind::Serial, "/dev/pts/7", 0},
        {"USB", ModuleOpen::Ok, PortKind::Usb, nullptr, 1},
        {"tcp:127.0.0.1", ModuleOpen::NotReachable, PortKind::Tcp, nullptr, 0},
        {"LPT1", ModuleOpen::Ok, PortKind::None, nullptr, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // A new rig for each text, so that the open counts and the recorded settings start out
        // empty.
        Rig rig;
        const ModulePortOpen opened = openModulePort(rig.ports, c.text, map, line());
        EXPECT_EQ(opened.result, c.result);
        EXPECT_EQ(opened.kind, c.kind);
        // Checks both directions: a detail text comes with every refusal, and none comes with Ok.
        // LPT1 counts as Ok although its kind is None and nothing is opened.
        EXPECT_EQ(opened.detail.empty(), c.result == ModuleOpen::Ok) << opened.detail;
        EXPECT_EQ(rig.ports.usbOpens, c.usbOpens);
        // Holds for the tcp text as well: it is refused as NotReachable before openTcp is ever
        // called, yet its kind is still reported as Tcp.
        EXPECT_EQ(rig.ports.tcpOpens, 0);
        if (c.serialDevice) {
            // An assertion that ends the test, because the next line indexes the first element.
            ASSERT_EQ(rig.ports.serialOpens.size(), 1u);
            const SerialLineSettings& s = rig.ports.serialOpens[0];
            EXPECT_EQ(s.device, c.serialDevice);
            EXPECT_EQ(s.baud, 57600);
            EXPECT_EQ(s.parity, Parity::Even);
            EXPECT_EQ(s.dataBits, DataBits::Seven);
            EXPECT_EQ(s.stopBits, StopBits::Two);
            EXPECT_EQ(s.flow, FlowControl::XonXoff);
            EXPECT_TRUE(rig.ports.serial.isOpen());
        } else {
            EXPECT_TRUE(rig.ports.serialOpens.empty());
        }
    }
}

TEST(OpenModulePort, AFailedOpenIsClosedAgainAndSaysWhy)
{
    {
        SCOPED_TRACE("no printer on the serial port");
        Rig rig;
        rig.ports.serial.setPresent(false);
        const ModulePortOpen opened = openModulePort(rig.ports, "COM1", {}, line());
        EXPECT_EQ(opened.result, ModuleOpen::OpenFailed);
        // The kind is reported even when the open fails, so a caller can still tell which
        // transport was tried.
        EXPECT_EQ(opened.kind, PortKind::Serial);
        EXPECT_FALSE(opened.detail.empty());
        EXPECT_FALSE(rig.ports.serial.isOpen());
    }
    {
        SCOPED_TRACE("a printer that does not answer the challenge");
        sim::FirmwareOptions mute;
        // Here the port is present and only the answer to the challenge is lacking, so the failure
        // comes at a later step than in the block above.
        mute.mute = true;
        Rig rig(mute);
        const ModulePortOpen opened = openModulePort(rig.ports, "COM1", {}, line());
        EXPECT_EQ(opened.result, ModuleOpen::OpenFailed);
        EXPECT_FALSE(opened.detail.empty());
        EXPECT_FALSE(rig.ports.serial.isOpen());
        // A link that was never opened would also report isOpen() as false. The close count shows
        // that the link was really closed, and more than one close is accepted.
        EXPECT_GE(rig.ports.serial.closes(), 1);
    }
    {
        SCOPED_TRACE("no USB printer");
        Rig rig;
        rig.ports.usb.setPresent(false);
        const ModulePortOpen opened = openModulePort(rig.ports, "USB", {}, line());
        EXPECT_EQ(opened.result, ModuleOpen::OpenFailed);
        EXPECT_EQ(opened.kind, PortKind::Usb);
        EXPECT_FALSE(rig.ports.usb.isOpen());
    }
}

TEST(OpenModulePort, TheSystemLinksSayWhichDeviceIsMissing)
{
    mst::test::FakeUsbTree emptyTree; // no printer in it
    // Points the USB search at the empty tree, so that the result does not depend on what is
    // plugged into the machine running the test. It is set before the links are built.
    const mst::test::ScopedEnv usbRoot("MST_USB_ROOT", emptyTree.root().string());
    ManualClock clock;
    SystemPortLinks links(clock, settingsWithMask().challengeMask);
    const ModulePortOpen serial = openModulePort(links, "/nonexistent/mst-tty", {}, line());
    EXPECT_EQ(serial.result, ModuleOpen::OpenFailed);
    EXPECT_NE(serial.detail.find("/nonexistent/mst-tty"), std::string::npos) << serial.detail;
    EXPECT_FALSE(links.link(PortKind::Serial).isOpen());
    const ModulePortOpen usb = openModulePort(links, "USB", {}, line());
    EXPECT_EQ(usb.result, ModuleOpen::OpenFailed);
    EXPECT_FALSE(usb.detail.empty());
    EXPECT_FALSE(links.link(PortKind::Usb).isOpen());
}

TEST(OpenModulePort, TheLinkReachesTheModuleBehindThePrinter)
{
    // Each row gives the port text, the simulated module behind the printer and the kind the
    // channel must identify. The names differ for the second row: an Element module is identified
    // as Sollae.
    for (const auto& [text, kind, identified] :
         {std::tuple{"COM1", sim::WifiModuleKind::Quatech, ModuleKind::Quatech},
          std::tuple{"USB", sim::WifiModuleKind::Element, ModuleKind::Sollae}}) {
        SCOPED_TRACE(text);
        sim::FirmwareOptions o;
        o.wifiModule.kind = kind;
        Rig rig(o);
        const ModulePortOpen opened = openModulePort(rig.ports, text, {}, line());
        ASSERT_EQ(opened.result, ModuleOpen::Ok) << opened.detail;
        // The channel runs on the link of the kind that openModulePort reported, and its guard
        // words come from the same settings as the firmware's.
        ModuleChannel channel(rig.ports.link(opened.kind), rig.clock, ModuleGuards::from(rig.settings));
        EXPECT_EQ(channel.enterPassThrough().kind, identified);
        // Pass-through is asked of the simulated module, not of the channel, so this shows that
        // the command arrived at the far side.
        EXPECT_TRUE(rig.firmware.wifiModule().passThrough());
        channel.leavePassThrough();
        EXPECT_FALSE(rig.firmware.wifiModule().passThrough());
        channel.close();
        EXPECT_FALSE(rig.ports.link(opened.kind).isOpen());
        // The firmware must have recorded no complaint over the whole exchange, from the open to
        // the close.
        EXPECT_TRUE(rig.firmware.takeProblems().empty());
    }
}

} // namespace
} // namespace mst::wifi
