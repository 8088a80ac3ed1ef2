#pragma once
// A sysfs and /dev tree laid out as the kernel lays out usblp interfaces, in a temporary
// folder, for UsbLink (UsbRoots) and for MST_USB_ROOT.
#include <filesystem>
#include <string>

#include "link/usb_link.h"

namespace mst::test {

class FakeUsbTree {
public:
    FakeUsbTree();
    ~FakeUsbTree();
    FakeUsbTree(const FakeUsbTree&) = delete;
    FakeUsbTree& operator=(const FakeUsbTree&) = delete;

    UsbRoots roots() const;
    const std::filesystem::path& root() const { return m_root; }

    // Interface lpN of a USB device with these ids. The device node is a regular file
    // unless `node` names a tty to link to.
    void addPrinter(int n, const std::string& vendor, const std::string& product, const std::string& node = {});
    // Takes the class entry and the node away (unplug) or puts them back (plug).
    void unplug(int n);
    void plug(int n, const std::string& node);

private:
    void plugNode(int n, const std::string& node);

    std::filesystem::path m_root;
};

} // namespace mst::test
