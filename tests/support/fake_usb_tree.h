#pragma once
// A sysfs and /dev tree laid out as the kernel lays out usblp interfaces and serial ttys, in a
// temporary folder, for UsbLink (UsbRoots), the device listing (link/device_tree.h) and for
// MST_USB_ROOT.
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
    // A tty of a USB serial adapter: ttyUSBn behind a usb-serial port (bus usb-serial), any
    // other name (ttyACMn) on the USB interface itself (bus usb). `productText` empty: the
    // device has no product string. The node <dev>/NAME is a regular file.
    void addUsbTty(const std::string& name, const std::string& driver, const std::string& vendor,
                   const std::string& product, const std::string& productText);
    // A ttyS of the serial core with its sysfs `type` (0: no UART behind it) on a pnp port
    // whose driver is `driver`, as kernels with the serial-base bus lay it out.
    void addUart(const std::string& name, const std::string& type, const std::string& driver);
    // A virtual tty (a bound rfcomm device): no device folder.
    void addVirtualTty(const std::string& name);
    // Takes the class entry and the node away (unplug) or puts them back (plug).
    void unplug(int n);
    void plug(int n, const std::string& node);

private:
    void plugNode(int n, const std::string& node);
    // <sys>/class/tty/NAME -> `folder`, the driver link of `device` and the node <dev>/NAME.
    void linkTty(const std::string& name, const std::filesystem::path& folder);
    void bindDriver(const std::filesystem::path& device, const std::string& bus, const std::string& driver);
    int m_usbDevices = 0;

    std::filesystem::path m_root;
};

} // namespace mst::test
