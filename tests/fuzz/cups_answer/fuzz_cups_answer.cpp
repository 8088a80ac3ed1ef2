// The scheduler's answer to CUPS-Get-Printers, read from arbitrary bytes by libcups and then
// decoded by our queue listing and matched against a port's device.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <cups/ipp.h>

#include "platform/printer_queues.h"
#include "platform/printer_queues_ipp.h"

namespace {
struct Input {
    const uint8_t* data;
    size_t size;
    size_t pos;
};

ssize_t readInput(void* ctx, ipp_uchar_t* buffer, size_t bytes)
{
    auto* in = static_cast<Input*>(ctx);
    const size_t n = std::min(bytes, in->size - in->pos);
    if (n == 0) return 0; // the end (an empty input has no buffer at all)
    std::memcpy(buffer, in->data + in->pos, n);
    in->pos += n;
    return static_cast<ssize_t>(n);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Input in{data, size, 0};
    ipp_t* answer = ippNew();
    if (ippReadIO(&in, readInput, 1, nullptr, answer) == IPP_STATE_DATA) {
        const mst::QueueList list = mst::decodeQueueAnswer(answer);
        for (const auto& q : list.queues) (void)mst::deviceUriNamesDevice(q.deviceUri, "/dev/ttyS2");
    }
    ippDelete(answer);
    return 0;
}
