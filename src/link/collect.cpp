/*
 * Polls a link for a reply whose length is not known beforehand and decides when it is over. Each
 * pass reads once; data is stored up to the capacity and shown to the completion test, while an
 * empty read is counted against the silence limits. The pass then waits, but not beyond the moment
 * at which a gap would end the reply. The result carries the kept bytes, the number dropped and
 * the reason for the end.
 */
#include "link/collect.h"

#include <algorithm>
#include <array>

namespace mst {

CompletionTest completeAtFirstData()
{
    return [](ByteView, ByteView) { return ReplyCheck::Complete; };
}

CompletionTest completeAtZeroByte()
{
    // Looks at the piece just read, not at the kept bytes, so a zero byte is seen even when the
    // buffer was too full to store it.
    return [](ByteView, ByteView piece) {
        return std::find(piece.begin(), piece.end(), uint8_t{0}) != piece.end() ? ReplyCheck::Complete
                                                                                 : ReplyCheck::Incomplete;
    };
}

CompletionTest completeAtEnding(ByteView ending)
{
    // The last bytes of everything read, also past a full buffer and across read boundaries.
    struct Tail {
        std::array<uint8_t, 4> want{};
        std::size_t size = 0;
        std::array<uint8_t, 4> seen{};
        std::size_t count = 0;
    };
    Tail t;
    t.size = std::min(ending.size(), t.want.size());
    std::copy_n(ending.begin(), t.size, t.want.begin());
    // The tail lives inside the returned test and carries over from call to call, so each reply
    // needs a newly built test.
    return [t](ByteView, ByteView piece) mutable {
        for (uint8_t b : piece) {
            // Shifts the window by one byte. With CR LF wanted, a CR at the end of one read and an
            // LF at the start of the next still match.
            std::rotate(t.seen.begin(), t.seen.begin() + 1, t.seen.end());
            t.seen.back() = b;
            t.count = std::min(t.count + 1, t.seen.size());
        }
        // Without the count, the zeros that `seen` starts with could match an ending made of zero
        // bytes.
        if (t.size == 0 || t.count < t.size) return ReplyCheck::Incomplete;
        const bool ends = std::equal(t.want.begin(), t.want.begin() + static_cast<std::ptrdiff_t>(t.size),
                                     t.seen.end() - static_cast<std::ptrdiff_t>(t.size));
        // Only Ending, not Complete: the same bytes may also occur inside a reply, so collect()
        // can wait for a pause after them.
        return ends ? ReplyCheck::Ending : ReplyCheck::Incomplete;
    };
}

CollectedReply collect(PrinterLink& link, Clock& clock, const CollectSchedule& s, const CompletionTest& complete,
                       const PollObserver& observe)
{
    CollectedReply out;
    if (s.firstWaitMs) clock.sleepMs(s.firstWaitMs);
    Bytes buffer(std::max<std::size_t>(s.readSize, 1));
    uint32_t polls = 0;
    uint32_t emptyInARow = 0;
    uint32_t emptyInAll = 0;
    bool any = false;
    bool ending = false; // the bytes so far may be the whole reply
    uint64_t lastDataMs = 0;
    const auto end = [&out](CollectEnd how) {
        out.end = how;
        return out;
    };
    for (;;) {
        const int n = link.read(buffer);
        ++polls;
        const bool hadData = n > 0;
        if (hadData) {
            const std::size_t got = std::min(static_cast<std::size_t>(n), buffer.size());
            const ByteView piece(buffer.data(), got);
            // With a capacity of 10, 8 bytes kept and 5 read, 2 are kept and 3 counted as dropped.
            const std::size_t keep = std::min(got, s.capacity - out.bytes.size());
            out.bytes.insert(out.bytes.end(), piece.begin(), piece.begin() + static_cast<std::ptrdiff_t>(keep));
            out.dropped += got - keep;
            any = true;
            emptyInARow = 0;
            lastDataMs = clock.nowMs();
            if (observe) observe(0, true);
            const ReplyCheck check = complete ? complete(out.bytes, piece) : ReplyCheck::Incomplete;
            if (check == ReplyCheck::Complete || (check == ReplyCheck::Ending && s.endGapMs == 0))
                return end(CollectEnd::Complete);
            if (check == ReplyCheck::Refused) return end(CollectEnd::Refused);
            // Recomputed for each piece, so data after an apparent ending cancels it.
            ending = check == ReplyCheck::Ending;
            // A full buffer alone does not stop the reading while `overrun` is above 0: it goes on
            // until that many bytes were dropped.
            if (out.bytes.size() >= s.capacity && out.dropped >= s.overrun) return end(CollectEnd::Full);
        } else {
            // Asked only after an empty read, so data that came before the close is still
            // collected.
            if (!link.isOpen()) return end(CollectEnd::Closed);
            ++emptyInARow;
            ++emptyInAll;
            if (observe) observe(emptyInARow, false);
            // Means something only once data came; the uses below are guarded by `ending` or
            // `any`.
            const uint64_t sinceData = clock.nowMs() - lastDataMs;
            if (ending && sinceData >= s.endGapMs) return end(CollectEnd::Complete);
            // Before the first byte only silentPolls applies, after it the quiet limits. A limit
            // of 0 is switched off.
            const bool silent = !any && s.silentPolls && emptyInARow >= s.silentPolls;
            const bool quiet = any && ((s.quietPolls && emptyInARow >= s.quietPolls) ||
                                       (s.quietGapMs && sinceData >= s.quietGapMs));
            if (silent || quiet || (s.emptyPollsInAll && emptyInAll >= s.emptyPollsInAll))
                return end(any ? CollectEnd::Quiet : CollectEnd::NoReply);
        }
        if (s.maxPolls && polls >= s.maxPolls) return end(any ? CollectEnd::PollLimit : CollectEnd::NoReply);

        // The gap that would end the reply now, counted from the last byte: the next wait ends
        // early when input arrives and never runs past the gap's end.
        uint64_t gap = 0;
        if (any && s.quietGapMs) gap = s.quietGapMs;
        if (ending) gap = gap ? std::min<uint64_t>(gap, s.endGapMs) : s.endGapMs;
        // With no gap to watch, the wait after data is a plain sleep that input does not cut
        // short.
        if (hadData && gap == 0) {
            if (s.dataWaitMs) clock.sleepMs(s.dataWaitMs);
            continue;
        }
        uint64_t wait = hadData ? s.dataWaitMs : s.emptyWaitMs;
        if (gap) {
            const uint64_t elapsed = clock.nowMs() - lastDataMs;
            // With a gap of 50 ms, 30 ms elapsed and a wait of 100 ms, 20 ms remain. The inner min
            // keeps the unsigned difference from wrapping when the gap has already passed.
            wait = std::min(wait, gap - std::min(elapsed, gap));
        }
        if (wait) link.waitForInput(clock, static_cast<uint32_t>(wait));
    }
}

} // namespace mst
