// Hostile datagrams on the printer broadcast protocol's port: the first byte picks the side
// (the program's reply handling and device list, or a simulated printer reading a request),
// the rest is the datagram. Invariants that must hold on any input abort when broken.
#include <cstdint>
#include <cstdlib>

#include "netcfg/broadcast_frame.h"
#include "netcfg/device_list.h"
#include "platform/shared_status.h"
#include "sim/network_printer.h"

using namespace mst;
using namespace mst::netcfg;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0) return 0;
    const ByteView in(data + 1, size - 1);
    if (data[0] % 2 == 0) {
        const bool framed = replyFramed(in);
        const auto record = replyRecord(in);
        const auto mac = replyMacText(in);
        if (framed != record.has_value() || framed != mac.has_value()) std::abort();
        if (!record) return 0;
        static auto status = SharedStatus::processPrivate();
        DeviceList list;
        list.clear(*status);
        const auto position = list.appendPrinter(*record, 0x7F000001, *status);
        if (!position || list.size() != 1 || status->printerCount() != 1) std::abort();
        // The list text: six pairs of printable characters.
        const std::string text = list.listText(*position);
        if (text.size() != 17) std::abort();
        for (char c : text)
            if (c < 0x20 || c > 0x7E) std::abort();
        if (mac->size() != 12) std::abort();
    } else {
        sim::NetworkPrinter printer(sim::simulatedPrinterRecord(1));
        const auto replies = printer.handle(in);
        for (const auto& r : replies)
            if (!replyFramed(r) || r.size() != kFrameSize) std::abort();
        // A request departs from the protocol unless it is exactly 512 bytes.
        if (!replies.empty() && in.size() != kRequestDatagramSize) std::abort();
    }
    return 0;
}
