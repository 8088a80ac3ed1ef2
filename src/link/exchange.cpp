#include "link/exchange.h"

#include <algorithm>
#include <string>

#include "core/trace.h"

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

std::optional<Bytes> awaitReply(PrinterLink& link, Clock& clock, const PollSchedule& s)
{
    std::optional<Bytes> reply = firstReply(link, clock, s);
    if (!reply || s.quietGapMs == 0) return reply;
    Bytes piece(s.readSize);
    uint64_t lastDataMs = clock.nowMs();
    for (uint32_t i = 0; i < s.polls && reply->size() < s.readSize; ++i) {
        clock.sleepMs(s.intervalMs);
        const int n = link.read(std::span(piece.data(), s.readSize - reply->size()));
        const uint64_t now = clock.nowMs();
        if (n > 0) {
            reply->insert(reply->end(), piece.begin(), piece.begin() + n);
            lastDataMs = now;
        } else if (now - lastDataMs >= s.quietGapMs) {
            break;
        }
    }
    return reply;
}

std::optional<Bytes> query(PrinterLink& link, Clock& clock, ByteView command, const PollSchedule& s)
{
    link.discardInput();
    const std::string name(portKindName(link.kind()));
    if (s.dump == FrameDump::Bytes) trace::frame(name + " sent", command);
    link.write(command);
    std::optional<Bytes> reply = awaitReply(link, clock, s);
    if (s.dump == FrameDump::Bytes && reply) trace::frame(name + " received", *reply);
    return reply;
}

Verify verifyWithRetry(PrinterLink& link)
{
    const Verify first = link.verify();
    return first == Verify::Ok ? first : link.verify();
}

} // namespace mst
