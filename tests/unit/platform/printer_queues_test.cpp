// The conflict rule without a scheduler: which device URIs name the COM port's device, which
// queue is named first, and how the scheduler's answer is decoded.
#include <gtest/gtest.h>

#include <cups/cups.h>
#include <filesystem>
#include <unistd.h>

#include "platform/printer_queues.h"
#include "platform/printer_queues_ipp.h"
#include "support/temp_dir.h"

namespace mst {
namespace {

TEST(DeviceUri, NamesExactlyTheDevice)
{
    struct Case {
        const char* uri;
        const char* device;
        bool match;
    };
    // A query after '?' is cut off before comparing, and file: works with one slash or three. The
    // ttyS22 and ttyS rows rule out a prefix match in either direction, and an empty device
    // matches nothing.
    const Case cases[] = {
        {"serial:/dev/ttyS2", "/dev/ttyS2", true},
        {"serial:/dev/ttyS2?baud=9600+bits=8", "/dev/ttyS2", true},
        {"file:/dev/ttyS2", "/dev/ttyS2", true},
        {"file:///dev/ttyS2", "/dev/ttyS2", true},
        {"serial:/dev/ttyS2", "/dev/ttyS3", false},
        {"serial:/dev/ttyS22", "/dev/ttyS2", false},
        {"serial:/dev/ttyS", "/dev/ttyS2", false},
        {"serial:/dev/ttyS2,/dev/ttyS3", "/dev/ttyS2", false}, // a list of ports
        {"serial:/dev/TTYS2", "/dev/ttyS2", false},            // case matters
        {"socket://192.168.1.5:9100", "/dev/ttyS2", false},
        {"usb://Vinta/RX?serial=1", "/dev/ttyS2", false},
        {"ipp://localhost/printers/x", "/dev/ttyS2", false},
        {"serial:", "/dev/ttyS2", false},
        {"", "/dev/ttyS2", false},
        {"serial:/dev/ttyS2", "", false},
        {"/dev/ttyS2", "/dev/ttyS2", false}, // no scheme: not a device URI
    };
    for (const auto& c : cases) {
        // Names the row in a failure message; it lasts until the end of this pass of the loop.
        SCOPED_TRACE(std::string(c.uri) + " vs " + c.device);
        EXPECT_EQ(deviceUriNamesDevice(c.uri, c.device), c.match);
    }
}

TEST(DeviceUri, FirstQueueInOrderIsNamedAndLinksCount)
{
    const std::vector<PrinterQueue> queues = {
        {"Net", "socket://127.0.0.1:9100"},
        {"Both", "serial:/dev/ttyS2,/dev/ttyS3"},
        {"Label", "serial:/dev/ttyS2?baud=19200"},
        {"Receipt", "serial:/dev/ttyS2"},
    };
    // Net is a network queue and Both holds a list of ports, so neither names the device. Label
    // and Receipt both do, and the earlier one wins although its URI carries a query.
    auto q = firstQueueOnDevice(queues, "/dev/ttyS2");
    ASSERT_TRUE(q);
    EXPECT_EQ(q->name, "Label");
    // ttyS3 occurs only inside the port list of Both, which does not count as naming it.
    EXPECT_FALSE(firstQueueOnDevice(queues, "/dev/ttyS3"));
    EXPECT_FALSE(firstQueueOnDevice({}, "/dev/ttyS2"));

    // A symbolic link to the device the port resolves to names the same device.
    const test::TempDir dir;
    const std::string link = dir.path() + "/printer-link";
    // /dev/null serves as the target because it exists on any Linux machine, so the link can be
    // resolved without a serial port.
    std::filesystem::create_symlink("/dev/null", link);
    // The first queue names another device that really exists, so a match must come from where the
    // link leads and not from mere existence.
    auto viaLink = firstQueueOnDevice({{"Other", "serial:/dev/zero"}, {"Null", "serial:" + link}}, "/dev/null");
    ASSERT_TRUE(viaLink);
    EXPECT_EQ(viaLink->name, "Null");
}

// Builds the answer a scheduler would send.
ipp_t* answer(ipp_status_t status, const std::vector<std::tuple<const char*, const char*, int>>& printers)
{
    // The caller owns the answer and has to free it with ippDelete().
    ipp_t* a = ippNew();
    ippSetStatusCode(a, status);
    ippAddString(a, IPP_TAG_OPERATION, IPP_TAG_CHARSET, "attributes-charset", nullptr, "utf-8");
    bool first = true;
    for (const auto& [name, uri, type] : printers) {
        // The separator ends one printer's attributes and starts the next; without it the
        // attributes of two printers would run together in one group. None goes before the first.
        if (!first) ippAddSeparator(a);
        first = false;
        // A null name or URI leaves the attribute out altogether, which is how the tests make
        // incomplete entries.
        if (name) ippAddString(a, IPP_TAG_PRINTER, IPP_TAG_NAME, "printer-name", nullptr, name);
        if (uri) ippAddString(a, IPP_TAG_PRINTER, IPP_TAG_URI, "device-uri", nullptr, uri);
        ippAddInteger(a, IPP_TAG_PRINTER, IPP_TAG_ENUM, "printer-type", type);
    }
    return a;
}

TEST(QueueAnswer, DecodesLocalQueuesInOrder)
{
    // Five printers go in and three come out: the one with the remote bit and the one without a
    // name are skipped, while the one without a URI stays with an empty string.
    ipp_t* a = answer(IPP_STATUS_OK, {{"A", "serial:/dev/ttyS2", 0},
                                      {"Remote", "serial:/dev/ttyS2", CUPS_PRINTER_REMOTE},
                                      {nullptr, "serial:/dev/ttyS0", 0},
                                      {"NoUri", nullptr, 0},
                                      {"B", "serial:/dev/ttyS2", 0}});
    const QueueList list = decodeQueueAnswer(a);
    // Freed before the list is checked, so the list must hold its own copies of the strings and
    // not point into the answer.
    ippDelete(a);
    EXPECT_EQ(list.status, QueueList::Status::Ok);
    EXPECT_EQ(list.queues, (std::vector<PrinterQueue>{{"A", "serial:/dev/ttyS2"}, {"NoUri", ""}, {"B", "serial:/dev/ttyS2"}}));
}

TEST(QueueAnswer, NotFoundIsNoPrintersOtherErrorsFail)
{
    // A scheduler with no printers at all answers "not found", so this status has to give an empty
    // list and not an error.
    ipp_t* none = answer(IPP_STATUS_ERROR_NOT_FOUND, {});
    EXPECT_EQ(decodeQueueAnswer(none).status, QueueList::Status::Ok);
    ippDelete(none);
    // The refused answer carries a printer on purpose: a failed status must discard it and not
    // return a partial list.
    ipp_t* forbidden = answer(IPP_STATUS_ERROR_FORBIDDEN, {{"A", "serial:/dev/ttyS2", 0}});
    const QueueList f = decodeQueueAnswer(forbidden);
    ippDelete(forbidden);
    EXPECT_EQ(f.status, QueueList::Status::Failed);
    EXPECT_TRUE(f.queues.empty());
    // A null pointer stands for no answer at all and counts as a failure.
    EXPECT_EQ(decodeQueueAnswer(nullptr).status, QueueList::Status::Failed);
}

TEST(QueueList, NoSchedulerMeansNoPrinters)
{
    const test::TempDir dir;
    // The folder is newly made, so no socket exists at this path and the connection cannot
    // succeed.
    const std::string socketPath = dir.path() + "/cups.sock"; // nobody listens there
    const QueueList list = listPrinterQueues(socketPath, 1000);
    EXPECT_EQ(list.status, QueueList::Status::NoScheduler);
    // A missing scheduler has its own status in the list, but for the port it comes down to no
    // conflict, since no queue can be holding the device.
    const PortConflict c = findPortConflict("/dev/ttyS2", socketPath, 1000);
    EXPECT_EQ(c.status, PortConflict::Status::None);
}

} // namespace
} // namespace mst
