/*
 * Builds a temporary folder that imitates the parts of sysfs and /dev describing USB printers and
 * serial ports. The add functions create a device folder with its attribute files, then a link
 * from the class folder to it and a node under dev. bindDriver() and linkTty() hold the steps the
 * tty kinds share, and m_usbDevices numbers both USB and UART devices. unplug() and plug() work on
 * a printer added earlier, and the destructor deletes the tree.
 */
#include "support/fake_usb_tree.h"

#include <stdlib.h>

#include <fstream>

namespace mst::test {

namespace fs = std::filesystem;

FakeUsbTree::FakeUsbTree()
{
    // mkdtemp replaces the X characters in place, so the template has to be a writable array.
    char tmpl[] = "/tmp/mst-usb-XXXXXX";
    m_root = ::mkdtemp(tmpl);
    // An unprivileged child (the permission test) must reach the tree.
    fs::permissions(m_root, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                fs::perms::others_read | fs::perms::others_exec);
    fs::create_directories(m_root / "sys/class/usbmisc");
    fs::create_directories(m_root / "sys/class/tty");
    fs::create_directories(m_root / "dev/usb");
}

FakeUsbTree::~FakeUsbTree()
{
    std::error_code ec;
    // The error_code form keeps a failed removal from throwing out of the destructor.
    fs::remove_all(m_root, ec);
}

UsbRoots FakeUsbTree::roots() const { return {(m_root / "sys").string(), (m_root / "dev").string()}; }

void FakeUsbTree::addPrinter(int n, const std::string& vendor, const std::string& product, const std::string& node)
{
    const std::string lp = "lp" + std::to_string(n);
    const fs::path dev = m_root / "sys/devices/fake-usb" / ("1-" + std::to_string(n));
    const fs::path iface = dev / ("1-" + std::to_string(n) + ":1.0") / "usbmisc" / lp;
    fs::create_directories(iface);
    std::ofstream(dev / "idVendor") << vendor << "\n";
    std::ofstream(dev / "idProduct") << product << "\n";
    // The folder has to exist before it is linked, as the link is worked out from the resolved
    // path. For n = 0 the target is ../../devices/fake-usb/1-0/1-0:1.0/usbmisc/lp0.
    fs::create_symlink(fs::relative(iface, m_root / "sys/class/usbmisc"), m_root / "sys/class/usbmisc" / lp);
    plugNode(n, node);
}

void FakeUsbTree::plugNode(int n, const std::string& node)
{
    const fs::path path = m_root / "dev/usb" / ("lp" + std::to_string(n));
    if (node.empty()) {
        std::ofstream(path).put('\0');
    } else {
        fs::create_symlink(node, path);
    }
}

// The driver's name can be read from the last part of the link's target. Folders may exist
// already, but a second driver link for the same device throws.
void FakeUsbTree::bindDriver(const fs::path& device, const std::string& bus, const std::string& driver)
{
    const fs::path folder = m_root / "sys/bus" / bus / "drivers" / driver;
    fs::create_directories(folder);
    fs::create_directories(device);
    fs::create_symlink(fs::relative(folder, device), device / "driver");
}

void FakeUsbTree::linkTty(const std::string& name, const fs::path& folder)
{
    fs::create_directories(folder);
    fs::create_symlink(fs::relative(folder, m_root / "sys/class/tty"), m_root / "sys/class/tty" / name);
    std::ofstream(m_root / "dev" / name).put('\0');
}

void FakeUsbTree::addUsbTty(const std::string& name, const std::string& driver, const std::string& vendor,
                            const std::string& product, const std::string& productText)
{
    const std::string busPort = "2-" + std::to_string(++m_usbDevices);
    const fs::path dev = m_root / "sys/devices/pci0000:00/0000:00:14.0/usb2" / busPort;
    const fs::path iface = dev / (busPort + ":1.0");
    fs::create_directories(iface);
    std::ofstream(dev / "idVendor") << vendor << "\n";
    std::ofstream(dev / "idProduct") << product << "\n";
    if (!productText.empty()) std::ofstream(dev / "product") << productText << "\n";
    // usb-serial drivers make a port device below the interface; cdc_acm binds the interface.
    const bool usbSerial = name.rfind("ttyUSB", 0) == 0;
    // The first device, as ttyUSB0, gets its tty folder at 2-1/2-1:1.0/ttyUSB0/tty/ttyUSB0; as
    // ttyACM0 it is 2-1/2-1:1.0/tty/ttyACM0.
    const fs::path port = usbSerial ? iface / name : iface;
    bindDriver(port, usbSerial ? "usb-serial" : "usb", driver);
    const fs::path folder = port / "tty" / name;
    linkTty(name, folder);
    fs::create_symlink(fs::relative(port, folder), folder / "device");
}

void FakeUsbTree::addUart(const std::string& name, const std::string& type, const std::string& driver)
{
    // The remainder keeps the number to one digit: a count of 7 gives 00:07 and 10 gives 00:00.
    const std::string pnp = "00:0" + std::to_string(++m_usbDevices % 10);
    const fs::path controller = m_root / "sys/devices/pnp0" / pnp;
    const fs::path ctrl = controller / (pnp + ":0");
    const fs::path port = ctrl / (pnp + ":0.0");
    bindDriver(controller, "pnp", driver);
    bindDriver(ctrl, "serial-base", "ctrl");
    bindDriver(port, "serial-base", "port");
    const fs::path folder = port / "tty" / name;
    linkTty(name, folder);
    fs::create_symlink(fs::relative(port, folder), folder / "device");
    std::ofstream(folder / "type") << type << "\n";
}

void FakeUsbTree::addVirtualTty(const std::string& name)
{
    // No "device" link is made in the folder, unlike for the USB and UART ttys.
    linkTty(name, m_root / "sys/devices/virtual/tty" / name);
}

void FakeUsbTree::unplug(int n)
{
    const std::string lp = "lp" + std::to_string(n);
    // Only the class link is moved; the device folder stays. Being relative, the link does not
    // resolve while parked in the root, but does again once plug() moves it back. plug() therefore
    // needs an earlier unplug() of the same n, or its rename throws.
    fs::rename(m_root / "sys/class/usbmisc" / lp, m_root / ("gone-" + lp));
    fs::remove(m_root / "dev/usb" / lp);
}

void FakeUsbTree::plug(int n, const std::string& node)
{
    const std::string lp = "lp" + std::to_string(n);
    fs::rename(m_root / ("gone-" + lp), m_root / "sys/class/usbmisc" / lp);
    plugNode(n, node);
}

} // namespace mst::test
