/*
 * Sends one command to the printer and collects its reply. query() builds on exchange() and
 * reduces the outcome to the bytes, while the challenge check stands apart.
 */
#include "link/exchange.h"

#include <string>

#include "core/trace.h"

namespace mst {

CollectedReply exchange(PrinterLink& link, Clock& clock, ByteView command, const CollectSchedule& s,
                        const CompletionTest& complete, FrameDump dump)
{
    // Must come before the write: a late reply still waiting would be collected as this command's
    // answer.
    link.discardInput();
    const std::string name(portKindName(link.kind()));
    if (dump == FrameDump::Bytes) trace::frame(name + " sent", command);
    link.write(command);
    CollectedReply reply = collect(link, clock, s, complete);
    if (dump == FrameDump::Bytes && !reply.bytes.empty()) trace::frame(name + " received", reply.bytes);
    if (reply.end == CollectEnd::Closed) trace::line(name + ": the link closed while a reply was awaited");
    return reply;
}

std::optional<Bytes> query(PrinterLink& link, Clock& clock, ByteView command, const CollectSchedule& s,
                           const CompletionTest& complete, FrameDump dump)
{
    CollectedReply reply = exchange(link, clock, command, s, complete, dump);
    // A reply that was cut short or refused is still returned if it brought bytes.
    if (reply.bytes.empty()) return std::nullopt;
    return std::move(reply.bytes);
}

Verify verifyWithRetry(PrinterLink& link)
{
    const Verify first = link.verify();
    return first == Verify::Ok ? first : link.verify();
}

} // namespace mst
