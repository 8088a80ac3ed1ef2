#pragma once
// The shapes in which protocol operations talk to the printer over a PrinterLink: there is no
// background reader, so after writing a command the caller polls `read`, sleeping on the
// Clock between attempts, until a read returns data or its attempt limit is reached.
//
// A new printer operation (a query, a settings packet, a module command) states its limits
// as a PollSchedule and calls `query` (drop stale input, write, then the reply) or
// `awaitReply` / `firstReply` (the polling alone, for a reply to something already
// written). Operations that reassemble a reply from pieces poll with their own loop but keep
// their limits in a PollSchedule too. `verifyWithRetry` is the challenge check of a freshly
// opened USB or TCP link.
//
// A reply of one byte (the emulation code) is the first read that returns data: a byte
// cannot arrive in pieces. A text reply (the model name) can: over TCP and USB a printer's
// reply may come in several segments or transfers, so it is collected until the line has
// been quiet for a short gap, as the serial link's own read does within one read.
#include <cstddef>
#include <cstdint>
#include <optional>

#include "core/bytes.h"
#include "core/clock.h"
#include "link/printer_link.h"

namespace mst {

// Whether query() may hex-dump its command and reply at MST_TRACE=2.
enum class FrameDump {
    LengthOnly, // the frames may carry a secret (a key sent to the Wi-Fi module): never dumped
    Bytes,      // the frames hold nothing secret (queries and their answers): dumped
};

struct PollSchedule {
    uint32_t polls = 0;        // reads at most until data comes; no sleep before the first
    uint32_t intervalMs = 0;   // sleep between two reads
    std::size_t readSize = 0;  // the capacity of every read; a collected reply holds at most this
    // 0: the reply is the first read that returns data. Otherwise the reply is text that may
    // arrive in pieces: after the first data the reads go on, `intervalMs` apart, until no
    // byte has come for `quietGapMs` (or `readSize` bytes came, or `polls` more reads were
    // made), and the pieces are joined.
    uint32_t quietGapMs = 0;
    FrameDump dump = FrameDump::LengthOnly;
};

// How long a text reply's line must stay quiet before the reply counts as complete: the
// serial read's gap between two bytes, which every printer reply already honours.
inline constexpr uint32_t kTextReplyQuietGapMs = 50;

// Up to `s.polls` reads of `s.readSize` bytes, `s.intervalMs` apart: the bytes of the first
// read that returns data (later bytes are left unread), or nothing when none did.
std::optional<Bytes> firstReply(PrinterLink& link, Clock& clock, const PollSchedule& s);

// firstReply(), and for a text reply (`s.quietGapMs` > 0) the pieces that follow it until the
// line is quiet.
std::optional<Bytes> awaitReply(PrinterLink& link, Clock& clock, const PollSchedule& s);

// Drops the input that is waiting (late replies to earlier commands, the rest of a reply read
// in part), writes `command`, then awaitReply(): the reply read is this command's.
std::optional<Bytes> query(PrinterLink& link, Clock& clock, ByteView command, const PollSchedule& s);

// verify(), and once more when it failed; the second outcome counts. The main window and mst
// both check a USB or TCP link this way right after opening it.
Verify verifyWithRetry(PrinterLink& link);

} // namespace mst
