#pragma once
// The shape in which the printer's queries are made: drop the input that is waiting, write
// the command, collect its reply (link/collect.h). A query states its reply's schedule and
// completion test; the two common forms have schedules of their own here:
//   - a reply that is the first read returning data (the emulation code: one byte cannot
//     arrive in pieces);
//   - a text reply (the model name, the Bluetooth module's answers), which may come in
//     several segments or transfers: it ends at its first zero byte, or when the line has been
//     quiet for kTextReplyQuietGapMs after its last byte.
// `verifyWithRetry` is the challenge check of a freshly opened USB or TCP link.
#include <cstddef>
#include <cstdint>
#include <optional>

#include "core/bytes.h"
#include "core/clock.h"
#include "link/collect.h"
#include "link/printer_link.h"

namespace mst {

// Whether query() may hex-dump its command and reply at MST_TRACE=2.
enum class FrameDump {
    LengthOnly, // the frames may carry a secret (a key sent to the Wi-Fi module): never dumped
    Bytes,      // the frames hold nothing secret (queries and their answers): dumped
};

// How long a text reply's line must stay quiet, after its last byte, before the reply counts
// as complete: the gap between two bytes that ends a transfer on the serial line, which every
// printer reply already honours.
inline constexpr uint32_t kTextReplyQuietGapMs = 50;

// Up to `polls` reads of `readSize` bytes, `intervalMs` apart (a wait that ends when input
// arrives): the reply is the bytes of the first read that returns data.
constexpr CollectSchedule firstReadSchedule(uint32_t polls, uint32_t intervalMs, std::size_t readSize)
{
    CollectSchedule s;
    s.readSize = readSize;
    s.emptyWaitMs = intervalMs;
    s.dataWaitMs = intervalMs;
    s.silentPolls = polls;
    s.maxPolls = polls;
    s.capacity = readSize;
    return s;
}

// A text reply: up to `polls` reads of `readSize` bytes, `intervalMs` apart, until it
// begins; then reads until its first zero byte, or until kTextReplyQuietGapMs pass without a
// byte, or `readSize` bytes came (at most `polls` more reads). Use with completeAtZeroByte().
constexpr CollectSchedule textReplySchedule(uint32_t polls, uint32_t intervalMs, std::size_t readSize)
{
    CollectSchedule s = firstReadSchedule(polls, intervalMs, readSize);
    s.quietGapMs = kTextReplyQuietGapMs;
    s.maxPolls = 2 * polls;
    return s;
}

// Drops the input that is waiting (late replies to earlier commands, the rest of a reply read
// in part), writes `command`, then collects the reply by `s` and `complete`: what came, or
// nothing when no byte did.
CollectedReply exchange(PrinterLink& link, Clock& clock, ByteView command, const CollectSchedule& s,
                        const CompletionTest& complete, FrameDump dump = FrameDump::LengthOnly);

// exchange(), for a caller that needs no more than the bytes: nothing when none came.
std::optional<Bytes> query(PrinterLink& link, Clock& clock, ByteView command, const CollectSchedule& s,
                           const CompletionTest& complete, FrameDump dump = FrameDump::LengthOnly);

// verify(), and once more when it failed; the second outcome counts. The main window and mst
// both check a USB or TCP link this way right after opening it.
Verify verifyWithRetry(PrinterLink& link);

} // namespace mst
