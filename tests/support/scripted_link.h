#pragma once
// A PrinterLink whose far side is a script, so that a protocol operation can be tested on
// virtual time without any device. What it answers, in the order a read looks for it:
//   quiet reads    with `everyOtherReadQuiet`, the 2nd, 4th, ... read gives nothing
//   flood          every read gives as much of these bytes as fits (a peer that never stops)
//   replies[k]     the k-th read (from 1) gives these bytes; what does not fit is lost
//   pieces         queued by the writes: reply() pieces, replyTo[command] and the answers of a
//                  responder (a byte machine of the simulator), each readable from its time on;
//                  discardInput() drops those readable at the time
// It records every write, the capacity and virtual time of every read, verifies, discards and
// closes.
// Header only, so that fuzz targets can use it without the test framework.
#include <algorithm>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <vector>

#include "core/bytes.h"
#include "core/clock.h"
#include "link/printer_link.h"

namespace mst::test {

class ScriptedLink final : public PrinterLink {
public:
    // A byte machine on the far side: what it answers to the bytes of one write.
    using Responder = std::function<std::vector<Bytes>(ByteView written)>;

    explicit ScriptedLink(PortKind kind = PortKind::Tcp) : m_kind(kind) {}
    // Timed pieces (reply() with a delay) and readTimes need the operation's clock.
    ScriptedLink(PortKind kind, Clock& clock) : m_kind(kind), m_clock(&clock) {}

    // ---- The far side.
    Bytes flood;
    std::map<int, Bytes> replies;
    std::map<Bytes, Bytes> replyTo; // readable once this command has been written
    Responder responder;
    // The responder's answers arrive cut into pieces of this many bytes (0: as they are), and
    // with `piecesApart` each piece is read on its own instead of joined with what else came.
    std::size_t responderPieceSize = 0;
    bool piecesApart = false;
    // From this write on (1-based) writes are refused with `refusedResult`: recorded, unanswered.
    std::optional<int> refuseFromWrite;
    LinkWrite refusedResult = LinkWrite::Failed;
    // What every write that is not refused gives (a USB write that went out after a reconnect
    // gives SentAfterReconnect).
    LinkWrite writeResult = LinkWrite::Sent;
    // A peer whose bytes come in bursts: every second read gives nothing.
    bool everyOtherReadQuiet = false;
    // What verify() gives, in turn; Ok once they are used up.
    std::deque<Verify> verifyResults;

    // A piece that becomes readable `afterMs` after the next write, on its own read.
    void reply(Bytes piece, uint64_t afterMs = 0) { m_script.push_back({afterMs, std::move(piece), false}); }
    // `bytes` cut into pieces of `pieceSize` (at least 1), each a reply() of its own.
    void replyInPieces(ByteView bytes, std::size_t pieceSize)
    {
        const std::size_t n = std::max<std::size_t>(pieceSize, 1);
        for (std::size_t at = 0; at < bytes.size(); at += n) {
            const ByteView piece = bytes.subspan(at, std::min(n, bytes.size() - at));
            reply(Bytes(piece.begin(), piece.end()));
        }
    }

    // ---- What happened.
    std::vector<Bytes> writes;
    std::vector<std::size_t> readSizes; // the capacity of every read
    std::vector<uint64_t> readTimes;    // virtual ms of every read after the last write
    int verifies = 0;
    int closes = 0;
    int discards = 0;
    Bytes discarded; // every byte discardInput() dropped
    // Cleared by close(): writes then fail and reads give nothing. Set it to open again.
    bool open = true;

    int reads() const { return static_cast<int>(readSizes.size()); }
    // No piece is left unread.
    bool drained() const { return m_pieces.empty(); }

    PortKind kind() const override { return m_kind; }
    bool isOpen() const override { return open; }
    Verify verify() override
    {
        ++verifies;
        if (verifyResults.empty()) return Verify::Ok;
        const Verify v = verifyResults.front();
        verifyResults.pop_front();
        return v;
    }
    LinkWrite write(ByteView data) override
    {
        if (!open) return LinkWrite::NotOpen;
        writes.emplace_back(data.begin(), data.end());
        if (refuseFromWrite && static_cast<int>(writes.size()) >= *refuseFromWrite) return refusedResult;
        m_writeAt = now();
        for (Piece& p : m_script) m_pieces.push_back({m_writeAt + p.at, std::move(p.bytes), false});
        m_script.clear();
        if (auto it = replyTo.find(writes.back()); it != replyTo.end()) m_pieces.push_back({m_writeAt, it->second, false});
        if (responder) {
            for (const Bytes& answer : responder(data)) {
                const std::size_t n = responderPieceSize ? responderPieceSize : std::max<std::size_t>(answer.size(), 1);
                for (std::size_t at = 0; at < answer.size(); at += n) {
                    const auto from = answer.begin() + static_cast<std::ptrdiff_t>(at);
                    const auto to = answer.begin() + static_cast<std::ptrdiff_t>(std::min(answer.size(), at + n));
                    m_pieces.push_back({m_writeAt, Bytes(from, to), !piecesApart});
                }
            }
        }
        return writeResult;
    }
    int read(std::span<uint8_t> buffer) override
    {
        readSizes.push_back(buffer.size());
        readTimes.push_back(now() - m_writeAt);
        if (!open || (everyOtherReadQuiet && reads() % 2 == 0)) return 0;
        if (!flood.empty()) return copy(flood, buffer);
        if (auto it = replies.find(reads()); it != replies.end()) return copy(it->second, buffer);
        std::size_t n = 0;
        while (!m_pieces.empty() && m_pieces.front().at <= now() && n < buffer.size()) {
            Piece& front = m_pieces.front();
            if (n > 0 && !front.joins) break;
            const std::size_t take = std::min(front.bytes.size(), buffer.size() - n);
            std::copy_n(front.bytes.begin(), take, buffer.begin() + static_cast<std::ptrdiff_t>(n));
            n += take;
            front.bytes.erase(front.bytes.begin(), front.bytes.begin() + static_cast<std::ptrdiff_t>(take));
            if (front.bytes.empty()) m_pieces.pop_front();
        }
        return static_cast<int>(n);
    }
    void close() override
    {
        open = false;
        ++closes;
    }
    // As a transport with a descriptor: the wait ends when a piece becomes readable (at once
    // when one is readable already), else after `ms`.
    void waitForInput(Clock& clock, uint32_t ms) override
    {
        const uint64_t t = now();
        uint64_t wake = t + ms;
        for (const Piece& p : m_pieces) {
            if (p.at <= t) return;
            wake = std::min(wake, p.at);
        }
        clock.sleepMs(static_cast<uint32_t>(wake - t));
    }
    // Drops the pieces that are readable now (the rest of an earlier reply, a late answer);
    // those still on their way stay. The `replies` and `flood` scripts are not input that waits.
    void discardInput() override
    {
        ++discards;
        while (!m_pieces.empty() && m_pieces.front().at <= now()) {
            discarded.insert(discarded.end(), m_pieces.front().bytes.begin(), m_pieces.front().bytes.end());
            m_pieces.pop_front();
        }
    }

private:
    struct Piece {
        uint64_t at; // script: after the write; queued: virtual time it becomes readable
        Bytes bytes;
        bool joins;  // read together with the piece before it
    };
    uint64_t now() const { return m_clock ? m_clock->nowMs() : 0; }
    static int copy(const Bytes& from, std::span<uint8_t> to)
    {
        const std::size_t n = std::min(to.size(), from.size());
        std::copy_n(from.begin(), n, to.begin());
        return static_cast<int>(n);
    }

    PortKind m_kind;
    Clock* m_clock = nullptr;
    std::vector<Piece> m_script;
    std::deque<Piece> m_pieces;
    uint64_t m_writeAt = 0;
};

} // namespace mst::test
