#include "link/exchange.h"

namespace mst {

std::optional<Bytes> firstReply(PrinterLink& link, Clock& clock, const PollSchedule& s)
{
    Bytes buffer(s.readSize);
    for (uint32_t i = 0; i < s.polls; ++i) {
        if (i > 0) clock.sleepMs(s.intervalMs);
        const int n = link.read(buffer);
        if (n <= 0) continue;
        buffer.resize(static_cast<std::size_t>(n));
        return buffer;
    }
    return std::nullopt;
}

std::optional<Bytes> query(PrinterLink& link, Clock& clock, ByteView command, const PollSchedule& s)
{
    link.write(command);
    return firstReply(link, clock, s);
}

Verify verifyWithRetry(PrinterLink& link)
{
    const Verify first = link.verify();
    return first == Verify::Ok ? first : link.verify();
}

} // namespace mst
