#pragma once
// The printer queues of the local CUPS scheduler, and the port conflict check: a serial port
// that an installed queue prints to is held by the spooler, so the program must not open it.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mst {

struct PrinterQueue {
    std::string name;
    std::string deviceUri;
    bool operator==(const PrinterQueue&) const = default;
};

struct QueueList {
    enum class Status {
        Ok,          // the scheduler answered; `queues` holds its local queues (maybe none)
        NoScheduler, // nothing listens: there are no installed printers, which is no failure
        Failed,      // a scheduler is there but its answer is unusable (error, garbage, silence)
    };
    Status status = Status::Ok;
    std::vector<PrinterQueue> queues; // in the scheduler's order
    std::string error;                // for Failed: what went wrong, for the trace
};

// Asks the scheduler for its local queues with their device URIs. `server` as libcups reads
// CUPS_SERVER ("/path/to/socket", "host" or "host:port"); empty means libcups' default
// (CUPS_SERVER, client.conf, the local socket). Every wait is bounded by `timeoutMs`.
QueueList listPrinterQueues(const std::string& server = {}, int timeoutMs = 5000);

// True when `deviceUri` prints to exactly the device `devicePath`: a serial: or file: URI
// whose path (without the "?option" part) is that path, character for character. A URI
// listing several devices, or naming another device, does not match.
bool deviceUriNamesDevice(std::string_view deviceUri, std::string_view devicePath);

// The first queue, in the given order, that prints to `devicePath`. Besides the exact name,
// a queue whose device path is another name for the same device node (a symbolic link such
// as /dev/serial/by-id/...) counts too.
std::optional<PrinterQueue> firstQueueOnDevice(const std::vector<PrinterQueue>& queues, std::string_view devicePath);

struct PortConflict {
    enum class Status { None, Conflict, EnumFailed };
    Status status = Status::None;
    std::string printerName; // on conflict: the queue's name
    std::string portName;    // on conflict: the queue's device URI
};

// The check before "Open Port" on a serial device. A failed listing gives EnumFailed (the
// window then says so and opens the port all the same); no scheduler gives None.
PortConflict findPortConflict(std::string_view devicePath, const std::string& server = {}, int timeoutMs = 5000);

} // namespace mst
