#pragma once
// The shapes in which protocol operations talk to the printer over a PrinterLink: there is no
// background reader, so after writing a command the caller polls `read`, sleeping on the
// Clock between attempts, until a read returns data or its attempt limit is reached.
//
// A new printer operation (a query, a settings packet, a module command) states its limits
// as a PollSchedule and calls `query` (write, then the first non-empty read) or `firstReply`
// (the polling alone, for a reply to something already written). Operations that reassemble
// a reply from pieces poll with their own loop but keep their limits in a PollSchedule too.
// `verifyWithRetry` is the challenge check of a freshly opened USB or TCP link.
#include <cstddef>
#include <cstdint>
#include <optional>

#include "core/bytes.h"
#include "core/clock.h"
#include "link/printer_link.h"

namespace mst {

struct PollSchedule {
    uint32_t polls = 0;        // reads at most; no sleep before the first
    uint32_t intervalMs = 0;   // sleep between two reads
    std::size_t readSize = 0;  // the capacity of every read
};

// Up to `s.polls` reads of `s.readSize` bytes, `s.intervalMs` apart: the bytes of the first
// read that returns data (later bytes are left unread), or nothing when none did.
std::optional<Bytes> firstReply(PrinterLink& link, Clock& clock, const PollSchedule& s);

// Writes `command`, then firstReply().
std::optional<Bytes> query(PrinterLink& link, Clock& clock, ByteView command, const PollSchedule& s);

// verify(), and once more when it failed; the second outcome counts. The main window and mst
// both check a USB or TCP link this way right after opening it.
Verify verifyWithRetry(PrinterLink& link);

} // namespace mst
