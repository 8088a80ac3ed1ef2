#include "platform/printer_queues.h"

#include <charconv>
#include <memory>
#include <cups/cups.h>
#include <sys/stat.h>

#include "core/trace.h"
#include "platform/cups_library.h"
#include "platform/printer_queues_ipp.h"

namespace mst {

bool deviceUriNamesDevice(std::string_view uri, std::string_view devicePath)
{
    if (devicePath.empty()) return false;
    std::string_view path;
    for (std::string_view scheme : {"serial:", "file:"}) {
        if (uri.substr(0, scheme.size()) == scheme) {
            path = uri.substr(scheme.size());
            break;
        }
    }
    if (path.empty()) return false;
    // file:///dev/x is the same as file:/dev/x; the authority part is empty for devices.
    if (path.substr(0, 3) == "///") path.remove_prefix(2);
    if (const size_t q = path.find('?'); q != std::string_view::npos) path = path.substr(0, q);
    return path == devicePath;
}

namespace {

// A connection to the scheduler, closed by its holder.
struct HttpClose {
    const CupsLibrary* cups;
    void operator()(http_t* http) const { cups->httpClose(http); }
};
using HttpConnection = std::unique_ptr<http_t, HttpClose>;

// An IPP message owned by its holder.
struct IppDelete {
    const CupsLibrary* cups;
    void operator()(ipp_t* message) const { cups->ippDelete(message); }
};
using IppMessage = std::unique_ptr<ipp_t, IppDelete>;

// The device path a queue prints to, or empty when its URI names no device path.
std::string_view uriDevicePath(std::string_view uri)
{
    for (std::string_view scheme : {"serial:", "file:"}) {
        if (uri.substr(0, scheme.size()) == scheme) {
            std::string_view path = uri.substr(scheme.size());
            if (path.substr(0, 3) == "///") path.remove_prefix(2);
            if (const size_t q = path.find('?'); q != std::string_view::npos) path = path.substr(0, q);
            return path;
        }
    }
    return {};
}

bool sameDeviceNode(std::string_view a, std::string_view b)
{
    struct stat sa {};
    struct stat sb {};
    if (stat(std::string(a).c_str(), &sa) != 0 || stat(std::string(b).c_str(), &sb) != 0) return false;
    if (!S_ISCHR(sa.st_mode) || !S_ISCHR(sb.st_mode)) return false;
    return sa.st_rdev == sb.st_rdev;
}

const char* noPassword(const char*, http_t*, const char*, const char*, void*)
{
    return nullptr; // never ask anyone for a password to list queues
}

} // namespace

std::optional<PrinterQueue> firstQueueOnDevice(const std::vector<PrinterQueue>& queues, std::string_view devicePath)
{
    for (const auto& q : queues) {
        if (deviceUriNamesDevice(q.deviceUri, devicePath)) return q;
        const std::string_view path = uriDevicePath(q.deviceUri);
        if (!path.empty() && path.find(',') == std::string_view::npos && sameDeviceNode(path, devicePath)) return q;
    }
    return std::nullopt;
}

QueueList decodeQueueAnswer(ipp_t* answer)
{
    QueueList out;
    if (!answer) {
        out.status = QueueList::Status::Failed;
        out.error = "no answer";
        return out;
    }
    std::string why;
    const CupsLibrary* cups = cupsLibrary(why);
    if (!cups) {
        out.status = QueueList::Status::Failed;
        out.error = why;
        return out;
    }
    // The status code is the answer's two bytes as they came, held as a number: most values
    // a scheduler (or anything else on the socket) may send are none of ipp_status_t's.
    const int status = cups->ippGetStatusCode(answer);
    if (status == IPP_STATUS_ERROR_NOT_FOUND) return out; // no printers installed
    if (status > IPP_STATUS_OK_EVENTS_COMPLETE) {
        out.status = QueueList::Status::Failed;
        out.error = std::string("scheduler status ") + cups->ippErrorString(static_cast<ipp_status_t>(status));
        return out;
    }
    // Attributes come in groups, one per printer, separated by a group change.
    std::string name, uri;
    int type = 0;
    bool inPrinter = false;
    auto flush = [&] {
        if (inPrinter && !name.empty() && (type & CUPS_PRINTER_REMOTE) == 0) out.queues.push_back({name, uri});
        name.clear();
        uri.clear();
        type = 0;
        inPrinter = false;
    };
    for (ipp_attribute_t* a = cups->ippFirstAttribute(answer); a; a = cups->ippNextAttribute(answer)) {
        const char* attrName = cups->ippGetName(a);
        if (!attrName || cups->ippGetGroupTag(a) != IPP_TAG_PRINTER) {
            flush();
            continue;
        }
        inPrinter = true;
        const std::string_view n(attrName);
        const ipp_tag_t tag = cups->ippGetValueTag(a);
        if (n == "printer-name" && (tag == IPP_TAG_NAME || tag == IPP_TAG_NAMELANG) && cups->ippGetCount(a) >= 1) {
            if (const char* s = cups->ippGetString(a, 0, nullptr)) name = s;
        } else if (n == "device-uri" && tag == IPP_TAG_URI && cups->ippGetCount(a) >= 1) {
            if (const char* s = cups->ippGetString(a, 0, nullptr)) uri = s;
        } else if (n == "printer-type" && tag == IPP_TAG_ENUM && cups->ippGetCount(a) >= 1) {
            type = cups->ippGetInteger(a, 0);
        }
    }
    flush();
    return out;
}

QueueList listPrinterQueues(const std::string& server, int timeoutMs)
{
    QueueList out;
    std::string why;
    const CupsLibrary* cups = cupsLibrary(why);
    if (!cups) {
        // Without libcups no queue can be listed; that is a failed listing, which the window
        // and mst report (and then open the port anyway), not "no printers".
        out.status = QueueList::Status::Failed;
        out.error = why;
        trace::line("printer queues: " + out.error);
        return out;
    }
    std::string host = server.empty() ? std::string(cups->cupsServer()) : server;
    int port = cups->ippPort();
    if (!host.empty() && host.front() != '/') {
        // "host:port"; an IPv6 literal comes in brackets.
        const size_t colon = host.rfind(':');
        const size_t bracket = host.rfind(']');
        if (colon != std::string::npos && (bracket == std::string::npos || colon > bracket)) {
            int p = 0;
            auto [ptr, ec] = std::from_chars(host.data() + colon + 1, host.data() + host.size(), p);
            if (ec == std::errc() && ptr == host.data() + host.size() && p > 0 && p < 65536) {
                port = p;
                host.resize(colon);
            }
        }
    }
    cups->cupsSetPasswordCB2(noPassword, nullptr);
    const HttpConnection http(
        cups->httpConnect2(host.c_str(), port, nullptr, AF_UNSPEC, HTTP_ENCRYPTION_IF_REQUESTED, 1, timeoutMs, nullptr),
        HttpClose{cups});
    if (!http) {
        trace::line("printer queues: no scheduler at " + host + " (" + std::to_string(port) + "): no printers");
        out.status = QueueList::Status::NoScheduler;
        return out;
    }
    // A scheduler that accepts but never answers must not hold the window: give up after the
    // time-out (no callback means the request is abandoned when it expires).
    cups->httpSetTimeout(http.get(), timeoutMs / 1000.0, nullptr, nullptr);

    ipp_t* request = cups->ippNewRequest(IPP_OP_CUPS_GET_PRINTERS);
    static const char* const kAttrs[] = {"printer-name", "device-uri", "printer-type"};
    cups->ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", 3, nullptr, kAttrs);
    // cupsDoRequest takes the request and frees it, whatever the outcome.
    const IppMessage answer(cups->cupsDoRequest(http.get(), request, "/"), IppDelete{cups});
    if (!answer) {
        out.status = QueueList::Status::Failed;
        out.error = std::string("no usable answer: ") + cups->cupsLastErrorString();
    } else {
        out = decodeQueueAnswer(answer.get());
    }
    if (out.status == QueueList::Status::Failed) trace::line("printer queues: " + out.error);
    return out;
}

PortConflict findPortConflict(std::string_view devicePath, const std::string& server, int timeoutMs)
{
    PortConflict result;
    const QueueList list = listPrinterQueues(server, timeoutMs);
    if (list.status == QueueList::Status::Failed) {
        result.status = PortConflict::Status::EnumFailed;
        return result;
    }
    if (auto q = firstQueueOnDevice(list.queues, devicePath)) {
        result.status = PortConflict::Status::Conflict;
        result.printerName = q->name;
        result.portName = q->deviceUri;
    }
    return result;
}

} // namespace mst
