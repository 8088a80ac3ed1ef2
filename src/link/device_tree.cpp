#include "link/device_tree.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <system_error>
#include <tuple>

#include "core/bounded_file.h"
#include "core/trace.h"
#include "link/sysfs_text.h"

namespace mst {
namespace fs = std::filesystem;

namespace {

struct UsbId {
    const char* vendor;
    const char* product;
};
constexpr UsbId kAcceptedIds[] = {{"12ee", "9485"}, {"0525", "a702"}};

// How far up from a tty or printer interface the USB device may be: an interface sits one
// level below its device, a usb-serial port two, the tty folder itself a few more.
constexpr int kMaxUpwardSteps = 8;
// Entries looked at in one class folder: more than any machine has, fewer than a hostile
// tree could offer.
constexpr int kMaxClassEntries = 4096;

// The text of a small attribute file, or nothing. A file that exists but is no small regular
// file (a FIFO, /dev/zero, a huge file under a moved root) is traced and passed over.
std::optional<std::string> readAttributeFile(const fs::path& p)
{
    const BoundedFile file = readBoundedFile(p.string(), kMaxSysfsFileBytes);
    if (file.result != FileRead::Ok) {
        if (file.result != FileRead::CannotOpen)
            trace::line("devices: " + p.string() + " " + boundedFileProblem(file, kMaxSysfsFileBytes));
        return std::nullopt;
    }
    return file.text;
}

std::optional<std::string> readAttribute(const fs::path& p)
{
    const auto text = readAttributeFile(p);
    return text ? attributeValue(*text) : std::nullopt;
}

// True when `p` lies inside `root` (both canonical), so that a walk upwards stays in sysfs.
bool isInside(const fs::path& p, const fs::path& root)
{
    auto r = root.begin();
    auto q = p.begin();
    for (; r != root.end(); ++r, ++q)
        if (q == p.end() || *q != *r) return false;
    return true;
}

// The USB device at or above `start`: the first folder holding idVendor and idProduct.
std::optional<UsbDeviceIds> usbDeviceAbove(const fs::path& start, const fs::path& sysRoot)
{
    std::error_code ec;
    fs::path p = fs::canonical(start, ec);
    if (ec) return std::nullopt;
    for (int step = 0; step <= kMaxUpwardSteps && isInside(p, sysRoot) && p != sysRoot; ++step) {
        if (fs::exists(p / "idVendor", ec) && fs::exists(p / "idProduct", ec)) {
            const auto vendorText = readAttributeFile(p / "idVendor");
            const auto productText = readAttributeFile(p / "idProduct");
            const auto vendor = vendorText ? usbIdValue(*vendorText) : std::nullopt;
            const auto product = productText ? usbIdValue(*productText) : std::nullopt;
            if (!vendor || !product) return std::nullopt;
            return UsbDeviceIds{*vendor, *product, readAttribute(p / "product")};
        }
        p = p.parent_path();
    }
    return std::nullopt;
}

// The driver of a tty's port: the driver link of the device or of the nearest parent that
// has one. The serial core's own bus (serial-base: "port", "ctrl") is passed over for the
// UART's driver above it.
std::optional<std::string> driverOf(const fs::path& ttyFolder, const fs::path& sysRoot)
{
    std::error_code ec;
    fs::path p = fs::canonical(ttyFolder / "device", ec);
    if (ec) return std::nullopt;
    for (int step = 0; step <= kMaxUpwardSteps && isInside(p, sysRoot) && p != sysRoot; ++step) {
        const fs::path driver = fs::canonical(p / "driver", ec);
        if (!ec) {
            const std::string bus = driver.parent_path().parent_path().filename().string();
            if (bus != "serial-base") return driver.filename().string();
        }
        p = p.parent_path();
    }
    return std::nullopt;
}

struct SerialFamily {
    const char* prefix;
    // ttyS names exist for every possible UART; only those with one behind them count.
    bool needsUart;
    // rfcomm ttys are virtual: no device folder, the driver is the name's.
    const char* fixedDriver;
};
constexpr SerialFamily kSerialFamilies[] = {
    {"ttyS", true, nullptr},
    {"ttyUSB", false, nullptr},
    {"ttyACM", false, nullptr},
    {"rfcomm", false, "rfcomm"},
};

std::vector<SerialDevice> listSysfsSerialDevices(const DeviceRoots& roots);

} // namespace

DeviceRoots DeviceRoots::fromEnvironment()
{
    DeviceRoots r;
    if (const char* dir = std::getenv("MST_USB_ROOT"); dir && *dir) {
        r.sys = std::string(dir) + "/sys";
        r.dev = std::string(dir) + "/dev";
    }
    return r;
}

std::string realDevicePath(const std::string& path)
{
    std::error_code ec;
    const fs::path real = fs::canonical(path, ec);
    return ec ? path : real.string();
}

bool isAcceptedUsbId(std::string_view vendor, std::string_view product)
{
    return std::any_of(std::begin(kAcceptedIds), std::end(kAcceptedIds),
                       [&](const UsbId& a) { return vendor == a.vendor && product == a.product; });
}

std::vector<SerialDevice> listSerialDevices(const DeviceRoots& roots, const PortMap& map)
{
    std::vector<SerialDevice> devices = listSysfsSerialDevices(roots);
    // The same node may be named by a link (/dev/serial/by-id/..., a pseudo-terminal's link):
    // names are compared by their real paths.
    // The port lists' COM1 ... COM9, and any other COM name that is mapped.
    std::vector<int> numbers = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    for (const auto& entry : map.paths)
        if (entry.first > 9) numbers.push_back(entry.first);
    for (int n : numbers) {
        const std::string path = comDevicePath(n, map);
        const std::string real = realDevicePath(path);
        const auto same = std::find_if(devices.begin(), devices.end(),
                                       [&](const SerialDevice& d) { return realDevicePath(d.path) == real; });
        if (same != devices.end()) {
            if (!same->com) same->com = "COM" + std::to_string(n);
            continue;
        }
        std::error_code ec;
        if (!map.paths.count(n) || !fs::exists(path, ec)) continue;
        SerialDevice d;
        d.name = fs::path(path).filename().string();
        d.path = path;
        d.com = "COM" + std::to_string(n);
        devices.push_back(std::move(d));
    }
    return devices;
}

namespace {

std::vector<SerialDevice> listSysfsSerialDevices(const DeviceRoots& roots)
{
    std::error_code ec;
    const fs::path sysRoot = fs::canonical(roots.sys, ec);
    if (ec) return {};
    const fs::path classDir = sysRoot / "class" / "tty";
    // (family, number, name)
    std::vector<std::tuple<std::size_t, int, std::string>> found;
    int seen = 0;
    for (fs::directory_iterator it(classDir, ec), end; !ec && it != end && seen < kMaxClassEntries;
         it.increment(ec), ++seen) {
        const std::string name = it->path().filename().string();
        for (std::size_t f = 0; f < std::size(kSerialFamilies); ++f) {
            if (const auto n = deviceIndex(name, kSerialFamilies[f].prefix)) {
                found.emplace_back(f, *n, name);
                break;
            }
        }
    }
    std::sort(found.begin(), found.end());

    std::vector<SerialDevice> devices;
    for (const auto& [family, number, name] : found) {
        const SerialFamily& kind = kSerialFamilies[family];
        const fs::path folder = classDir / name;
        if (kind.needsUart) {
            const auto type = readAttribute(folder / "type");
            if (!fs::exists(folder / "device", ec) || !type || *type == "0") continue;
        }
        SerialDevice d;
        d.name = name;
        d.path = roots.dev + "/" + name;
        d.driver = kind.fixedDriver ? std::optional<std::string>(kind.fixedDriver) : driverOf(folder, sysRoot);
        if (fs::exists(folder / "device", ec)) d.usb = usbDeviceAbove(folder / "device", sysRoot);
        devices.push_back(std::move(d));
    }
    return devices;
}

} // namespace

std::vector<UsbPrinter> listUsbPrinters(const DeviceRoots& roots)
{
    std::error_code ec;
    const fs::path sysRoot = fs::canonical(roots.sys, ec);
    if (ec) return {};
    const fs::path classDir = sysRoot / "class" / "usbmisc";
    std::vector<std::pair<int, std::string>> entries;
    int seen = 0;
    for (fs::directory_iterator it(classDir, ec), end; !ec && it != end && seen < kMaxClassEntries;
         it.increment(ec), ++seen) {
        const std::string name = it->path().filename().string();
        if (const auto n = deviceIndex(name, "lp")) entries.emplace_back(*n, name);
    }
    std::sort(entries.begin(), entries.end());

    std::vector<UsbPrinter> printers;
    for (const auto& [index, name] : entries) {
        const auto ids = usbDeviceAbove(classDir / name, sysRoot);
        if (!ids) continue;
        UsbPrinter p;
        p.index = index;
        p.path = roots.dev + "/usb/" + name;
        p.vendor = ids->vendor;
        p.product = ids->product;
        p.accepted = isAcceptedUsbId(p.vendor, p.product);
        printers.push_back(std::move(p));
    }
    return printers;
}

} // namespace mst
