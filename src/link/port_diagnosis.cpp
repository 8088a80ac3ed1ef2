#include "link/port_diagnosis.h"

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "core/bounded_file.h"
#include "link/sysfs_text.h"

namespace mst {
namespace fs = std::filesystem;

namespace {

// Bounds of the /proc walk: more than a desktop runs, few enough to end at once on any tree.
constexpr int kMaxProcesses = 65536;
constexpr int kMaxDescriptorsLooked = 1 << 20;

// A pid folder's name: decimal digits only.
std::optional<int> pidOf(std::string_view name)
{
    if (name.empty() || name.size() > 9) return std::nullopt;
    int n = 0;
    for (char c : name) {
        if (c < '0' || c > '9') return std::nullopt;
        n = n * 10 + (c - '0');
    }
    return n > 0 ? std::optional<int>(n) : std::nullopt;
}

std::string groupName(gid_t gid)
{
    group entry{};
    group* found = nullptr;
    std::vector<char> buffer(16384);
    if (::getgrgid_r(gid, &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->gr_name)
        return found->gr_name;
    return std::to_string(gid);
}

// The user this program runs as; "$USER" (for the shell to fill in) when the system has no
// name for it.
std::string userName()
{
    passwd entry{};
    passwd* found = nullptr;
    std::vector<char> buffer(16384);
    if (::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_name)
        return found->pw_name;
    return "$USER";
}

void addOwner(PortDiagnosis& d)
{
    struct stat st {};
    // A node of the root group is not one to join: the general advice (a udev rule) stays.
    if (::stat(d.device.c_str(), &st) != 0 || st.st_gid == 0) return;
    d.group = groupName(st.st_gid);
    d.user = userName();
    const unsigned mode = st.st_mode & 07777;
    if ((mode & (S_IRGRP | S_IWGRP)) != (S_IRGRP | S_IWGRP)) d.modeWithoutGroupAccess = mode;
}

void addUsers(PortDiagnosis& d, const DeviceRoots& roots, const QueueOnDevice& queueOnDevice)
{
    d.holders = processesHolding(d.device, roots.proc);
    if (queueOnDevice) d.queue = queueOnDevice(d.device);
}

} // namespace

std::vector<DeviceHolder> processesHolding(const std::string& devicePath, const std::string& procRoot,
                                           std::size_t limit)
{
    // The fd links of /proc read as the node's real path; a link is read, never followed, so
    // that a descriptor on a hung file system cannot hold the search.
    std::error_code ec;
    const fs::path real = fs::canonical(devicePath, ec);
    const std::string target = ec ? devicePath : real.string();

    std::vector<DeviceHolder> holders;
    int processes = 0;
    int looked = 0;
    for (fs::directory_iterator it(procRoot, ec), end; !ec && it != end && processes < kMaxProcesses;
         it.increment(ec)) {
        const auto pid = pidOf(it->path().filename().string());
        if (!pid) continue;
        ++processes;
        std::error_code fdError;
        for (fs::directory_iterator fd(it->path() / "fd", fdError), fdEnd;
             !fdError && fd != fdEnd && looked < kMaxDescriptorsLooked; fd.increment(fdError)) {
            ++looked;
            std::error_code linkError;
            const fs::path link = fs::read_symlink(fd->path(), linkError);
            if (linkError || (link.string() != target && link.string() != devicePath)) continue;
            const BoundedFile comm = readBoundedFile((it->path() / "comm").string(), kMaxSysfsFileBytes);
            const auto name = comm.result == FileRead::Ok ? processName(comm.text) : std::nullopt;
            holders.push_back({*pid, name.value_or("?")});
            break;
        }
    }
    std::sort(holders.begin(), holders.end(), [](const DeviceHolder& a, const DeviceHolder& b) { return a.pid < b.pid; });
    if (holders.size() > limit) holders.resize(limit);
    return holders;
}

PortDiagnosis diagnosePort(FailureCause cause, PortKind kind, std::string_view devicePath, const DeviceRoots& roots,
                           const QueueOnDevice& queueOnDevice)
{
    PortDiagnosis d;
    if (kind == PortKind::Serial) {
        d.device = std::string(devicePath);
    } else if (kind == PortKind::Usb) {
        const std::vector<UsbPrinter> printers = listUsbPrinters(roots);
        const auto ours = std::find_if(printers.begin(), printers.end(), [](const UsbPrinter& p) { return p.accepted; });
        if (ours != printers.end()) {
            d.device = ours->path;
        } else if (cause == FailureCause::DeviceMissing) {
            for (const UsbPrinter& p : printers) d.otherUsbPrinters.push_back(p.vendor + ":" + p.product);
        }
    }
    if (d.device.empty()) return d;

    switch (cause) {
    case FailureCause::PermissionDenied: addOwner(d); break;
    case FailureCause::InUse: addUsers(d, roots, queueOnDevice); break;
    case FailureCause::DeviceMissing:
        if (kind == PortKind::Serial) {
            const std::string name = fs::path(d.device).filename().string();
            std::error_code ec;
            if (const auto n = deviceIndex(name, "rfcomm"); n && !fs::exists(fs::path(roots.sys) / "class/tty" / name, ec))
                d.unboundRfcomm = n;
        }
        break;
    default: break;
    }
    return d;
}

} // namespace mst
