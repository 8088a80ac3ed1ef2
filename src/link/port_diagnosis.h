#pragma once
// What the system can tell about a port that did not open, beyond the errno, so that the
// operator learns what to do: the group that owns a device the user may not open (and the
// command that adds the user to it), the programs or the printer queue holding a busy port,
// the command that binds an rfcomm name nothing is bound to, the ids of USB printers that are
// attached but are not ones this program talks to. link/failure_cause.h words them; the main
// window and mst both ask diagnosePort() after a failed open.
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "link/device_tree.h"
#include "link/printer_link.h"

namespace mst {

struct DeviceHolder {
    int pid = 0;
    std::string name; // from /proc/PID/comm, made safe to show
    bool operator==(const DeviceHolder&) const = default;
};

struct PortDiagnosis {
    // The device node looked at ("/dev/ttyUSB0", "/dev/usb/lp0"); empty when there is none.
    std::string device;

    // PermissionDenied: the group that owns the node (its name, or its number when the
    // system has no name for it; never the root group, which is no group to join) and the
    // user this program runs as, for the command that adds the user to the group.
    std::string group;
    std::string user;
    // The node's permission bits when they give its group no read and write access: joining
    // the group is then not enough.
    std::optional<unsigned> modeWithoutGroupAccess;

    // InUse: the processes that have the node open, by pid, and a printer queue printing to it.
    std::vector<DeviceHolder> holders;
    std::string queue;

    // DeviceMissing: N of /dev/rfcommN when no Bluetooth device is bound to that name.
    std::optional<int> unboundRfcomm;
    // DeviceMissing on USB: "vvvv:pppp" of each USB printer attached whose id is not accepted.
    std::vector<std::string> otherUsbPrinters;
};

// The name of the printer queue that prints to a device, or empty. The window passes its port
// conflict check, mst the scheduler's listing; either may be empty (no lookup).
using QueueOnDevice = std::function<std::string(std::string_view devicePath)>;

// Looks up what goes with `cause` on a port of `kind`: for a serial port `devicePath` is its
// tty; for USB the node of the first accepted printer under `roots` is looked at (and, when
// none is attached, the ids of the printers that are). Reads the device's owner, /proc and
// sysfs; never waits on a device.
PortDiagnosis diagnosePort(FailureCause cause, PortKind kind, std::string_view devicePath, const DeviceRoots& roots,
                           const QueueOnDevice& queueOnDevice);

// The processes under `procRoot` that have `devicePath` (or the node it names through
// symbolic links) open, by pid, at most `limit`. The fd links of other users' processes
// cannot be read without privileges; those processes are not found.
std::vector<DeviceHolder> processesHolding(const std::string& devicePath, const std::string& procRoot,
                                           std::size_t limit = 4);

} // namespace mst
