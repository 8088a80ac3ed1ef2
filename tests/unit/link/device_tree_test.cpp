// The device listing on a fake sysfs tree laid out as the kernel lays out a USB serial adapter
// (usb-serial and cdc_acm), a UART on the serial-base bus, a bound rfcomm device and USB
// printers; and the small text files read from such trees.
#include <gtest/gtest.h>

#include <pty.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "link/device_tree.h"
#include "link/sysfs_text.h"
#include "support/fake_usb_tree.h"

namespace mst {
namespace {

namespace fs = std::filesystem;
using test::FakeUsbTree;

TEST(SysfsText, AttributesIdsNamesAndIndices)
{
    struct Attribute {
        std::string text;
        std::optional<std::string> value;
    };
    const Attribute attributes[] = {
        {"FT232R USB UART\n", "FT232R USB UART"},
        {"no newline", "no newline"},
        {"first\nsecond\n", "first"},
        {"", ""},
        // A device's own string cannot reach a terminal's control sequences.
        {"evil\x1B]0;title\x07\tx\x7F\n", "evil?]0;title??x?"},
        {std::string("nul\0byte\n", 9), std::nullopt},
        {std::string(kMaxAttributeValueBytes, 'x'), std::string(kMaxAttributeValueBytes, 'x')},
        {std::string(kMaxAttributeValueBytes + 1, 'x'), std::nullopt},
    };
    for (const auto& a : attributes) EXPECT_EQ(attributeValue(a.text), a.value) << a.text;

    const std::pair<std::string_view, std::optional<std::string>> ids[] = {
        {"0403\n", "0403"}, {"12EE\n", "12EE"}, {"a702", "a702"}, {"403\n", std::nullopt},
        {"04031\n", std::nullopt}, {"04g3\n", std::nullopt}, {" 0403\n", std::nullopt}, {"", std::nullopt},
    };
    for (const auto& [text, id] : ids) EXPECT_EQ(usbIdValue(text), id) << text;

    EXPECT_EQ(processName("minicom\n"), "minicom");
    EXPECT_EQ(processName("a\x1B[2Jb\n"), "a?[2Jb");
    EXPECT_EQ(processName("\n"), std::nullopt);
    EXPECT_EQ(processName(std::string(65, 'p')), std::nullopt);

    const std::tuple<std::string_view, std::string_view, std::optional<int>> indices[] = {
        {"ttyUSB12", "ttyUSB", 12}, {"lp0", "lp", 0},          {"lp", "lp", std::nullopt},
        {"lp01", "lp", std::nullopt}, {"lp1a", "lp", std::nullopt}, {"ttyS1234567", "ttyS", std::nullopt},
        {"ttyUSB0", "ttyS", std::nullopt}, {"rfcomm999999", "rfcomm", 999999},
    };
    for (const auto& [name, prefix, n] : indices) EXPECT_EQ(deviceIndex(name, prefix), n) << name;
}

class DeviceTreeTest : public testing::Test {
protected:
    void SetUp() override
    {
        tree.addUsbTty("ttyUSB0", "ftdi_sio", "0403", "6001", "FT232R USB UART");
        tree.addUsbTty("ttyACM0", "cdc_acm", "2341", "0043", "");
        tree.addUart("ttyS0", "4", "serial");
        tree.addUart("ttyS1", "0", "serial"); // no UART behind it
        tree.addVirtualTty("rfcomm0");
        tree.addUsbTty("ttyUSB10", "cp210x", "10c4", "ea60", "CP2102 USB to UART");
        tree.addPrinter(0, "12ee", "9485");
        tree.addPrinter(1, "04b8", "0202");
    }
    std::string dev(const std::string& name) const { return tree.roots().dev + "/" + name; }

    FakeUsbTree tree;
};

TEST_F(DeviceTreeTest, SerialDevicesWithDriverUsbIdsAndComNames)
{
    PortMap map;
    map.paths[3] = dev("ttyUSB0");
    map.paths[4] = dev("rfcomm0");
    map.paths[2] = dev("ttyUSB0"); // two names for one device: the lower one is given
    map.paths[7] = "/nonexistent/tty"; // mapped to nothing: not listed
    const std::vector<SerialDevice> devices = listSerialDevices(tree.roots(), map);

    struct Expected {
        std::string name;
        std::optional<std::string> com;
        std::optional<std::string> driver;
        std::optional<UsbDeviceIds> usb;
    };
    const Expected expected[] = {
        {"ttyS0", std::nullopt, "serial", std::nullopt},
        {"ttyUSB0", "COM2", "ftdi_sio", UsbDeviceIds{"0403", "6001", "FT232R USB UART"}},
        {"ttyUSB10", std::nullopt, "cp210x", UsbDeviceIds{"10c4", "ea60", "CP2102 USB to UART"}},
        {"ttyACM0", std::nullopt, "cdc_acm", UsbDeviceIds{"2341", "0043", std::nullopt}},
        {"rfcomm0", "COM4", "rfcomm", std::nullopt},
    };
    ASSERT_EQ(devices.size(), std::size(expected));
    for (std::size_t i = 0; i < devices.size(); ++i) {
        const SerialDevice& d = devices[i];
        const Expected& e = expected[i];
        SCOPED_TRACE(e.name);
        EXPECT_EQ(d.name, e.name);
        EXPECT_EQ(d.path, dev(e.name));
        EXPECT_EQ(d.com, e.com);
        EXPECT_EQ(d.driver, e.driver);
        ASSERT_EQ(d.usb.has_value(), e.usb.has_value());
        if (e.usb) {
            EXPECT_EQ(d.usb->vendor, e.usb->vendor);
            EXPECT_EQ(d.usb->product, e.usb->product);
            EXPECT_EQ(d.usb->name, e.usb->name);
        }
    }
}

TEST_F(DeviceTreeTest, ComNamesFollowLinksAndMappedDevicesOutsideSysfsAreListed)
{
    // A link to a listed device (as /dev/serial/by-id/... is) names that device; a pseudo-terminal
    // that sysfs does not list is listed under its COM name.
    int master = -1;
    int slave = -1;
    ASSERT_EQ(::openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    const std::string pts = ::ttyname(slave);
    fs::create_symlink(dev("ttyACM0"), tree.root() / "by-id-acm");
    PortMap map;
    map.paths[1] = (tree.root() / "by-id-acm").string();
    map.paths[12] = pts;
    const std::vector<SerialDevice> devices = listSerialDevices(tree.roots(), map);
    ::close(master);
    ::close(slave);

    ASSERT_EQ(devices.size(), 6u);
    EXPECT_EQ(devices[3].name, "ttyACM0");
    EXPECT_EQ(devices[3].com, "COM1");
    EXPECT_EQ(devices[5].path, pts);
    EXPECT_EQ(devices[5].com, "COM12");
    EXPECT_EQ(devices[5].driver, std::nullopt);
    EXPECT_EQ(devices[5].usb.has_value(), false);
}

TEST_F(DeviceTreeTest, UsbPrintersWithIdsAndWhetherTheyAreTaken)
{
    const std::vector<UsbPrinter> printers = listUsbPrinters(tree.roots());
    ASSERT_EQ(printers.size(), 2u);
    EXPECT_EQ(printers[0].path, tree.roots().dev + "/usb/lp0");
    EXPECT_EQ(printers[0].vendor + ":" + printers[0].product, "12ee:9485");
    EXPECT_TRUE(printers[0].accepted);
    EXPECT_EQ(printers[1].path, tree.roots().dev + "/usb/lp1");
    EXPECT_EQ(printers[1].vendor + ":" + printers[1].product, "04b8:0202");
    EXPECT_FALSE(printers[1].accepted);

    // The only two ids taken, exactly as sysfs writes them.
    EXPECT_TRUE(isAcceptedUsbId("0525", "a702"));
    EXPECT_FALSE(isAcceptedUsbId("0525", "A702"));
    EXPECT_FALSE(isAcceptedUsbId("12ee", "a702"));
}

TEST(DeviceTree, NoTreeListsNothing)
{
    const DeviceRoots nowhere{"/nonexistent/sys", "/nonexistent/dev", "/nonexistent/proc"};
    EXPECT_TRUE(listSerialDevices(nowhere, {}).empty());
    EXPECT_TRUE(listUsbPrinters(nowhere).empty());
}

TEST(DeviceTree, ALinkLoopOrATreeThatLeadsOutsideTheRootEndsTheWalk)
{
    // A hostile tree: the tty's device link points at itself, and a printer's class entry
    // points outside the tree (to a folder whose parent holds idVendor); neither is followed.
    FakeUsbTree tree;
    const fs::path sys = tree.root() / "sys";
    fs::create_directories(sys / "devices/loop/tty/ttyUSB5");
    fs::create_symlink("device", sys / "devices/loop/tty/ttyUSB5/device");
    fs::create_symlink("../../devices/loop/tty/ttyUSB5", sys / "class/tty/ttyUSB5");
    const fs::path outside = tree.root() / "outside";
    fs::create_directories(outside / "usbmisc/lp3");
    std::ofstream(outside / "idVendor") << "12ee\n";
    std::ofstream(outside / "idProduct") << "9485\n";
    fs::create_symlink(outside / "usbmisc/lp3", sys / "class/usbmisc/lp3");

    const std::vector<SerialDevice> devices = listSerialDevices(tree.roots(), {});
    ASSERT_EQ(devices.size(), 1u);
    EXPECT_EQ(devices[0].driver, std::nullopt);
    EXPECT_EQ(devices[0].usb.has_value(), false);
    EXPECT_TRUE(listUsbPrinters(tree.roots()).empty());
}

} // namespace
} // namespace mst
