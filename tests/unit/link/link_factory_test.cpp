/*
 * Checks how a port string is turned into a transport and what opening that port does. The first
 * test passes strings to resolvePort and looks at the kind, the description and the error. The
 * second passes resolved ports to openPort over ScriptedLinks, whose scripted open results and
 * verify answers decide the outcome. ScriptedLinks notes each open it receives and the active kind
 * at that moment, which shows the order of the two steps as well as the result.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "link/link_factory.h"
#include "support/scripted_link.h"

using namespace mst;
using mst::test::ScriptedLink;

TEST(LinkFactory, PortStrings)
{
    PortMap map;
    // The map entry wins over the built-in rule: COM3 gives /dev/rfcomm0, while the unmapped COM1
    // gives /dev/ttyS0, one lower than its COM number.
    map.paths[3] = "/dev/rfcomm0";
    struct Case {
        const char* port;
        PortKind kind;        // the transport the string's form names
        const char* describe; // empty: the string names no port
    } cases[] = {
        {"COM1", PortKind::Serial, "/dev/ttyS0"},
        {"COM3", PortKind::Serial, "/dev/rfcomm0"},
        {"/dev/pts/4", PortKind::Serial, "/dev/pts/4"},
        {"USB", PortKind::Usb, "USB"},
        {"tcp:127.0.0.1", PortKind::Tcp, "127.0.0.1:9100"},
        {"tcp:192.168.10.222:9200", PortKind::Tcp, "192.168.10.222:9200"},
        {"tcp:printer.local", PortKind::Tcp, ""},
        {"tcp:127.0.0.1:0", PortKind::Tcp, ""},
        {"tcp:127.0.0.1:65536", PortKind::Tcp, ""},
        {"tcp:127.0.0.1:", PortKind::Tcp, ""},
        {"LPT1", PortKind::None, ""},
        {"", PortKind::None, ""},
    };
    ManualClock clock;
    // Asked only for its link object of each kind; no row opens a port through it.
    SystemPortLinks links(clock, ChallengeMask{});
    for (const auto& c : cases) {
        const PortResolution r = resolvePort(c.port, map);
        EXPECT_EQ(r.kind, c.kind) << c.port;
        // A refusal must carry an error text. The continue keeps these rows away from the
        // dereferences of r.port below.
        if (*c.describe == '\0') {
            EXPECT_FALSE(r.port) << c.port;
            EXPECT_FALSE(r.error.empty()) << c.port;
            continue;
        }
        ASSERT_TRUE(r.port) << c.port << ": " << r.error;
        EXPECT_EQ(r.port->kind, c.kind) << c.port;
        EXPECT_EQ(r.port->describe(), c.describe) << c.port;
        // c.kind is never None here, as both None rows have an empty description and have left the
        // loop body.
        EXPECT_EQ(links.link(c.kind).kind(), c.kind) << c.port;
    }
    // The way back, from address bytes to a port string. The port is written out even when it is
    // 9100, the one a string without a port gets.
    EXPECT_EQ(tcpPortString({192, 168, 10, 222}, 9100), "tcp:192.168.10.222:9100");
}

namespace {

// Three scripted transports that record which open was called, and the active kind then.
class ScriptedLinks final : public PortLinks {
public:
    SerialOpen openSerial(const SerialLineSettings& s) override
    {
        opened.push_back("serial " + s.device);
        // Read inside the open, because after openPort has returned the kind would look the same
        // whichever step came first.
        kindAtOpen = activeKind();
        return serialResult;
    }
    UsbOpen openUsb() override
    {
        opened.push_back("usb");
        kindAtOpen = activeKind();
        return usbResult;
    }
    TcpOpen openTcp(const std::string& address, uint16_t port) override
    {
        opened.push_back("tcp " + address + ":" + std::to_string(port));
        kindAtOpen = activeKind();
        return tcpResult;
    }
    // Every kind other than Usb and Tcp, None included, gives the serial link, so the reference
    // always names one of the three members.
    PrinterLink& link(PortKind kind) override { return kind == PortKind::Usb ? usb : kind == PortKind::Tcp ? tcp : serial; }

    ScriptedLink serial{PortKind::Serial}, usb{PortKind::Usb}, tcp{PortKind::Tcp};
    SerialOpen serialResult = SerialOpen::Ok;
    UsbOpen usbResult = UsbOpen::Ok;
    TcpOpen tcpResult = TcpOpen::Ok;
    std::vector<std::string> opened;
    PortKind kindAtOpen = PortKind::None;
};

} // namespace

TEST(LinkFactory, OpenPortPicksTheTransportAndChecksUsbAndTcpOnceMore)
{
    struct Case {
        const char* what;
        const char* port;
        SerialOpen serial;
        UsbOpen usb;
        TcpOpen tcp;
        // What successive verify calls return. "usb wrong twice" has a third answer, Ok, which a
        // third attempt would turn into success; the row expects ChallengeFailed after 2.
        std::vector<Verify> answers;
        PortOpen result;
        const char* opened;
        int verifies;
    } cases[] = {
        {"serial: the open makes the exchange", "COM2", SerialOpen::Ok, UsbOpen::Ok, TcpOpen::Ok, {}, PortOpen::Ok,
         "serial /dev/ttyS1", 0},
        {"serial challenge failed", "COM2", SerialOpen::ChallengeFailed, UsbOpen::Ok, TcpOpen::Ok, {},
         PortOpen::ChallengeFailed, "serial /dev/ttyS1", 0},
        {"serial device refused", "/dev/rfcomm0", SerialOpen::Failed, UsbOpen::Ok, TcpOpen::Ok, {},
         PortOpen::OpenFailed, "serial /dev/rfcomm0", 0},
        {"usb answered at once", "USB", SerialOpen::Ok, UsbOpen::Ok, TcpOpen::Ok, {Verify::Ok}, PortOpen::Ok, "usb", 1},
        {"usb answered the second time", "USB", SerialOpen::Ok, UsbOpen::Ok, TcpOpen::Ok,
         {Verify::NoAnswer, Verify::Ok}, PortOpen::Ok, "usb", 2},
        {"usb wrong twice", "USB", SerialOpen::Ok, UsbOpen::Ok, TcpOpen::Ok,
         {Verify::WrongAnswer, Verify::WrongAnswer, Verify::Ok}, PortOpen::ChallengeFailed, "usb", 2},
        {"usb not found: no exchange", "USB", SerialOpen::Ok, UsbOpen::NotFound, TcpOpen::Ok, {Verify::Ok},
         PortOpen::OpenFailed, "usb", 0},
        {"tcp answered the second time", "tcp:10.0.0.5:9200", SerialOpen::Ok, UsbOpen::Ok, TcpOpen::Ok,
         {Verify::WrongAnswer, Verify::Ok}, PortOpen::Ok, "tcp 10.0.0.5:9200", 2},
        {"tcp no connection", "tcp:10.0.0.5", SerialOpen::Ok, UsbOpen::Ok, TcpOpen::NoConnection, {},
         PortOpen::OpenFailed, "tcp 10.0.0.5:9100", 0},
        {"tcp no socket", "tcp:10.0.0.5", SerialOpen::Ok, UsbOpen::Ok, TcpOpen::NoSocket, {}, PortOpen::OpenFailed,
         "tcp 10.0.0.5:9100", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ScriptedLinks links;
        links.serialResult = c.serial;
        links.usbResult = c.usb;
        links.tcpResult = c.tcp;
        const PortResolution r = resolvePort(c.port, PortMap{});
        ASSERT_TRUE(r.port);
        // The cast holds because ScriptedLinks::link returns its own ScriptedLink members. It is
        // the same object openPort reaches, so the answers set here are the ones it gets.
        ScriptedLink& link = static_cast<ScriptedLink&>(links.link(r.kind));
        link.verifyResults.assign(c.answers.begin(), c.answers.end());
        // A new set starts as Serial, which would hide a missing step in the serial rows. From
        // None, each row shows that openPort set the kind.
        links.setActiveKind(PortKind::None);
        EXPECT_EQ(openPort(links, r, SerialLineSettings{}), c.result);
        // Exactly one entry, also in the rows with two verifies: the exchange is repeated on the
        // open link, without a second open.
        EXPECT_EQ(links.opened, std::vector<std::string>{c.opened});
        EXPECT_EQ(links.kindAtOpen, r.kind) << "the kind is set before the open";
        EXPECT_EQ(links.activeKind(), r.kind) << "and kept";
        EXPECT_EQ(&links.active(), &links.link(r.kind));
        EXPECT_EQ(link.verifies, c.verifies);
    }
    // A TCP port number out of range opens nothing but sets the kind, as a failed connection.
    ScriptedLinks links;
    EXPECT_EQ(links.activeKind(), PortKind::Serial) << "until an open is tried";
    // The resolution has a kind but no port, so openPort sets Tcp and fails before it calls any of
    // the three opens.
    EXPECT_EQ(openPort(links, resolvePort("tcp:10.0.0.5:0", PortMap{}), SerialLineSettings{}), PortOpen::OpenFailed);
    EXPECT_TRUE(links.opened.empty());
    EXPECT_EQ(links.activeKind(), PortKind::Tcp);

    // Each owner's links hold their own kind: another set (mst's, the Wi-Fi window's) opening
    // a port does not change it.
    ScriptedLinks other;
    EXPECT_EQ(openPort(other, resolvePort("USB", PortMap{}), SerialLineSettings{}), PortOpen::Ok);
    EXPECT_EQ(other.activeKind(), PortKind::Usb);
    EXPECT_EQ(links.activeKind(), PortKind::Tcp);
}
