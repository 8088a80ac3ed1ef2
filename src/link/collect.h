#pragma once
// The one collection of a reply of unknown length over a PrinterLink. There is no background
// reader: after a command the caller's operation polls `read` until its reply is whole or a
// limit is reached. Every operation states the same few things as data, a CollectSchedule per
// transport (the read size, the waits between reads, the limits on reads that bring nothing)
// and a completion test that looks at what came; collect() does the rest, so that a reply
// split across reads, a reply that ends on a read boundary, a peer that never stops talking
// and a peer that hangs up are handled alike everywhere.
//
// A text reply ends at its first zero byte (the text is cut there by rule) or when the line
// has been quiet for the gap, measured from the arrival of the last byte: the waits after
// data end early when input arrives (PrinterLink::waitForInput), so bytes are read when they
// come and the gap is the same on every transport.
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>

#include "core/bytes.h"
#include "core/clock.h"
#include "link/printer_link.h"

namespace mst {

struct CollectSchedule {
    uint32_t firstWaitMs = 0;   // a plain sleep before the first read (the peer's time to act)
    std::size_t readSize = 256; // the capacity of every read
    uint32_t emptyWaitMs = 10;  // before the read that follows a read without data; ends
                                // early when input arrives
    uint32_t dataWaitMs = 10;   // before the read that follows a read with data: a plain sleep
                                // (a peer that trickles is read in gathered pieces), but with
                                // quietGapMs a wait that ends early when input arrives
    uint32_t silentPolls = 0;   // reads without data before the first byte that mean there is
                                // no reply (0: no limit of their own)
    uint32_t quietPolls = 0;    // once data came, reads without data in a row that end the
                                // reply as it stands (0: none)
    uint32_t quietGapMs = 0;    // once data came, time without a byte, from the last one's
                                // arrival, that ends the reply as it stands (0: none)
    uint32_t emptyPollsInAll = 0; // reads without data in all, data between them or not (0: none)
    uint32_t maxPolls = 0;      // reads in all (0: none); one of the limits must bound the loop
    std::size_t capacity = 256; // bytes kept; the rest of a longer reply is read and dropped
    std::size_t overrun = 0;    // bytes dropped past the capacity before collection gives up
                                // (0: it ends as soon as the capacity is reached)
    uint32_t endGapMs = 0;      // after bytes that may end the reply (ReplyCheck::Ending), this
                                // long without a byte confirms the end (0: at once); a reply
                                // whose end falls on a read boundary is not taken for whole
                                // while its rest is on the way
};

// One value per transport, picked by the link's kind (None takes Serial's): the per-transport
// read sizes and waits of an operation are data beside each other, as the challenge's are.
template <class T>
struct PerTransport {
    T serial;
    T usb;
    T tcp;

    constexpr const T& of(PortKind kind) const
    {
        return kind == PortKind::Usb ? usb : kind == PortKind::Tcp ? tcp : serial;
    }
};

enum class ReplyCheck {
    Incomplete, // more bytes belong to the reply
    Ending,     // the bytes end as the reply ends: whole unless more comes within endGapMs
    Complete,   // the reply is whole: nothing more is read
    Refused,    // the bytes can never become a reply: nothing more is read
};
// Looks at the bytes kept so far and the piece just read (all of it, also what did not fit
// the capacity). May keep state of its own between calls: make a new one for every reply.
using CompletionTest = std::function<ReplyCheck(ByteView kept, ByteView piece)>;

// The first read that brings data completes the reply.
CompletionTest completeAtFirstData();
// A text reply is whole at its first zero byte.
CompletionTest completeAtZeroByte();
// Everything read so far (dropped bytes included) ends with `ending` (at most 4 bytes: CR LF,
// CR LF ETX): Ending, so that the schedule's endGapMs confirms it.
CompletionTest completeAtEnding(ByteView ending);

enum class CollectEnd {
    Complete,  // the completion test found the reply whole (an Ending confirmed by the gap)
    Quiet,     // data came, then nothing for the quiet polls or the gap: the reply as it stands
    Full,      // the capacity was reached (and the overrun read and dropped): the reply is cut
    NoReply,   // no byte came within the silent polls (or the limits in all)
    PollLimit, // data came, but the reads in all ran out before the reply was whole or quiet
    Refused,   // the completion test refused what came
    Closed,    // the link closed under the collection (a peer that hung up); what came is kept
};

struct CollectedReply {
    CollectEnd end = CollectEnd::NoReply;
    Bytes bytes;             // at most the capacity
    std::size_t dropped = 0; // bytes read past the capacity

    bool complete() const { return end == CollectEnd::Complete; }
};

// Called after every read: the reads without data in a row so far (0 after data), and whether
// this one brought data. Progress bars hang off it.
using PollObserver = std::function<void(uint32_t emptyInARow, bool hadData)>;

// Reads the reply of the command just written: after firstWaitMs, reads of readSize bytes
// with the waits and limits of `s`, until `complete` (none: never) says the reply is whole or
// refused, or a limit ends it. Never holds more than the capacity and never reads past the
// overrun; waits only through `clock` and the link.
CollectedReply collect(PrinterLink& link, Clock& clock, const CollectSchedule& s, const CompletionTest& complete,
                       const PollObserver& observe = {});

} // namespace mst
