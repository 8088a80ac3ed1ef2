#include "support/fake_usb_tree.h"

#include <stdlib.h>

#include <fstream>

namespace mst::test {

namespace fs = std::filesystem;

FakeUsbTree::FakeUsbTree()
{
    char tmpl[] = "/tmp/mst-usb-XXXXXX";
    m_root = ::mkdtemp(tmpl);
    // An unprivileged child (the permission test) must reach the tree.
    fs::permissions(m_root, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                fs::perms::others_read | fs::perms::others_exec);
    fs::create_directories(m_root / "sys/class/usbmisc");
    fs::create_directories(m_root / "dev/usb");
}

FakeUsbTree::~FakeUsbTree()
{
    std::error_code ec;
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

void FakeUsbTree::unplug(int n)
{
    const std::string lp = "lp" + std::to_string(n);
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
