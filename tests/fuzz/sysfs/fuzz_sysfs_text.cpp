// The text files the kernel's trees give about devices and processes, as a moved root, a
// device's own strings or a process's chosen name may give them: the attribute, USB id,
// process name and device name parsers, and the device listing over a tree whose id, product
// and type files hold the input. Each must stay inside what it read, never hand on a control
// byte, and agree with its stated rule.
#include <stdlib.h>
#include <unistd.h>

#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "link/device_tree.h"
#include "link/sysfs_text.h"

using namespace mst;
namespace fs = std::filesystem;

namespace {

void require(bool ok)
{
    if (!ok) std::abort();
}

bool printable(std::string_view s)
{
    for (char c : s)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return false;
    return true;
}

bool hexDigits(std::string_view s)
{
    for (char c : s)
        if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
    return true;
}

// A tree of one USB printer and one USB serial adapter and one UART, made once per run and
// taken away at its end; the input is written into its attribute files.
struct Tree {
    fs::path root;
    fs::path usbDevice;
    fs::path uartTty;
    Tree()
    {
        char tmpl[] = "/tmp/mst-fuzz-sysfs-XXXXXX";
        root = ::mkdtemp(tmpl);
        const fs::path sys = root / "sys";
        usbDevice = sys / "devices/usb1/1-1";
        fs::create_directories(usbDevice / "1-1:1.0/usbmisc/lp0");
        fs::create_directories(usbDevice / "1-1:1.0/ttyUSB0/tty/ttyUSB0");
        fs::create_directories(sys / "class/usbmisc");
        fs::create_directories(sys / "class/tty");
        fs::create_symlink("../../devices/usb1/1-1/1-1:1.0/usbmisc/lp0", sys / "class/usbmisc/lp0");
        fs::create_symlink("../../devices/usb1/1-1/1-1:1.0/ttyUSB0/tty/ttyUSB0", sys / "class/tty/ttyUSB0");
        fs::create_symlink("../../../ttyUSB0", usbDevice / "1-1:1.0/ttyUSB0/tty/ttyUSB0/device");
        uartTty = sys / "devices/pnp0/00:01/tty/ttyS0";
        fs::create_directories(uartTty);
        fs::create_symlink("../../devices/pnp0/00:01/tty/ttyS0", sys / "class/tty/ttyS0");
        fs::create_symlink("../..", uartTty / "device");
    }
    ~Tree()
    {
        std::error_code ec;
        fs::remove_all(root, ec);
    }
    DeviceRoots roots() const { return {(root / "sys").string(), (root / "dev").string(), (root / "proc").string()}; }
};

void write(const fs::path& p, std::string_view text) { std::ofstream(p, std::ios::binary) << text; }

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    if (const auto value = attributeValue(text)) {
        require(value->size() <= kMaxAttributeValueBytes && value->size() <= size);
        require(printable(*value));
    }
    if (const auto id = usbIdValue(text)) require(id->size() == 4 && hexDigits(*id) && text.substr(0, 4) == *id);
    if (const auto name = processName(text)) require(!name->empty() && name->size() <= 64 && printable(*name));
    if (const auto n = deviceIndex(text, "lp")) require(text == "lp" + std::to_string(*n));

    // The same bytes as the files of a tree: the vendor id, the product text and the UART's type.
    // Writing and listing a tree costs file system calls: one input in sixteen (those whose
    // first byte has its low four bits clear, as "0403") goes through it.
    if (size == 0 || (data[0] & 0x0F) != 0) return 0;
    static const Tree tree;
    write(tree.usbDevice / "idVendor", text);
    write(tree.usbDevice / "idProduct", "9485\n");
    write(tree.usbDevice / "product", text);
    write(tree.uartTty / "type", text);
    for (const UsbPrinter& p : listUsbPrinters(tree.roots())) {
        require(p.vendor.size() == 4 && hexDigits(p.vendor));
        require(p.accepted == (p.vendor == "12ee"));
    }
    for (const SerialDevice& d : listSerialDevices(tree.roots(), {})) {
        if (d.usb && d.usb->name) require(printable(*d.usb->name));
        require(d.name == "ttyUSB0" || d.name == "ttyS0");
    }
    return 0;
}
