#pragma once
// The devices a printer can be reached through, as the kernel lists them in sysfs: serial
// ttys (ttyS, ttyUSB, ttyACM, rfcomm) with their driver and, behind a USB adapter, the USB
// ids and product text; and USB printer-class interfaces (usblp, /dev/usb/lpN) with their
// ids and whether this program talks to them. The one enumeration behind UsbLink, mst ports
// and the diagnostics of a port that did not open.
//
// Layout read, as the kernel makes it:
//   <sys>/class/tty/NAME          -> the tty's folder; NAME/device -> the port's device, whose
//                                    driver link (or its parent's) names the driver
//   <sys>/class/usbmisc/lpN       -> the printer interface's folder
//   the USB device above either   =  the first parent folder holding idVendor and idProduct
//                                    (and, where the device has one, product)
// The device nodes are <dev>/NAME and <dev>/usb/lpN.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "link/port_names.h"

namespace mst {

// Where the kernel's trees are: /sys, /dev and /proc, or DIR/sys and DIR/dev when
// MST_USB_ROOT=DIR is set (the virtual printer's fake USB printer, tests). /proc is never
// moved by the variable: the processes are this machine's.
struct DeviceRoots {
    std::string sys = "/sys";
    std::string dev = "/dev";
    std::string proc = "/proc";
    static DeviceRoots fromEnvironment();
};

// The two printers this program talks to over USB, as sysfs writes their ids.
inline constexpr const char* kAcceptedUsbIdsText = "12ee:9485 or 0525:a702";
// True for exactly 12ee:9485 and 0525:a702 (lower case, as the kernel writes them).
bool isAcceptedUsbId(std::string_view vendor, std::string_view product);

struct UsbDeviceIds {
    std::string vendor;                 // "0403"
    std::string product;                // "6001"
    std::optional<std::string> name;    // the device's product text, when it has one
};

struct SerialDevice {
    std::string name;                   // "ttyUSB0"
    std::string path;                   // <dev>/ttyUSB0, or the path a COM name is mapped to
    std::optional<std::string> driver;  // "ftdi_sio", "cdc_acm", "serial8250", "rfcomm"
    std::optional<UsbDeviceIds> usb;    // the USB device behind an adapter
    std::optional<std::string> com;     // "COM3": the COM name that reaches it
};

// The device node `path` names, through any symbolic links (/dev/serial/by-id/..., a link
// to a pseudo-terminal): its real path, or `path` itself when it does not exist.
std::string realDevicePath(const std::string& path);

// The serial ttys: ttyS with a UART behind it (sysfs type not 0), ttyUSB, ttyACM and bound
// rfcomm devices, in that order and by number within each; then the devices that COM names
// are mapped to and sysfs does not list (a pseudo-terminal, a node made by hand), when they
// exist. Each gets the lowest COM name whose device (comDevicePath) is the same node.
std::vector<SerialDevice> listSerialDevices(const DeviceRoots& roots, const PortMap& map);

struct UsbPrinter {
    int index = 0;         // N of lpN
    std::string path;      // <dev>/usb/lpN
    std::string vendor;    // "12ee"
    std::string product;   // "9485"
    bool accepted = false; // isAcceptedUsbId
};

// The USB printer-class interfaces by index; an interface whose ids cannot be read (missing,
// not a small regular file, not four hex digits) is left out.
std::vector<UsbPrinter> listUsbPrinters(const DeviceRoots& roots);

} // namespace mst
