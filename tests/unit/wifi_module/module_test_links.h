#pragma once
// Links for the module channel tests: one whose far side is the in-process Wi-Fi module
// model, and one that plays a fixed script of reply pieces on virtual time.
#include <algorithm>
#include <deque>
#include <string>
#include <vector>

#include "core/bytes.h"
#include "core/clock.h"
#include "core/protocol_settings.h"
#include "link/printer_link.h"
#include "sim/wifi_module_model.h"
#include "wifi/module_frames.h"

namespace mst::wifi::test {

// Guard words of our own, so that frames in the tests are worked out by hand.
inline ProtocolSettings testSettings()
{
    ProtocolSettings s;
    s.unlockGuard = {0x5EC1, 0x5EC2};
    s.loadGuard = 0x5EC3;
    s.flashWriteGuard = 0x5EC4;
    return s;
}
inline ModuleGuards testGuards() { return ModuleGuards::from(testSettings()); }

// Writes go to the module model; its answers can be read at once, or each piece a number
// of virtual milliseconds after the one before.
class ModelLink final : public PrinterLink {
public:
    ModelLink(sim::WifiModuleModel& model, PortKind kind, Clock& clock) : m_model(model), m_kind(kind), m_clock(clock) {}

    PortKind kind() const override { return m_kind; }
    bool isOpen() const override { return m_open; }
    Verify verify() override { return Verify::Ok; }
    int write(ByteView data) override
    {
        if (!m_open) return 0;
        m_written.emplace_back(data.begin(), data.end());
        uint64_t at = m_clock.nowMs();
        for (Bytes& piece : m_model.receive(data)) {
            m_pending.push_back({at, std::move(piece)});
            at += m_pieceGapMs;
        }
        return m_kind == PortKind::Serial ? static_cast<int>(data.size()) : 1;
    }
    int read(std::span<uint8_t> buffer) override
    {
        ++m_reads;
        if (!m_open) return 0;
        std::size_t n = 0;
        const uint64_t now = m_clock.nowMs();
        while (!m_pending.empty() && m_pending.front().at <= now && n < buffer.size()) {
            Bytes& front = m_pending.front().bytes;
            const std::size_t take = std::min(front.size(), buffer.size() - n);
            std::copy_n(front.begin(), take, buffer.begin() + static_cast<std::ptrdiff_t>(n));
            n += take;
            front.erase(front.begin(), front.begin() + static_cast<std::ptrdiff_t>(take));
            if (front.empty()) m_pending.pop_front();
            if (m_pieceGapMs) break; // pieces that arrive apart are read apart
        }
        return static_cast<int>(n);
    }
    void close() override
    {
        m_open = false;
        ++m_closes;
    }

    void setPieceGapMs(uint64_t ms) { m_pieceGapMs = ms; }
    // Every write, as sent; the module frames' texts among them.
    const std::vector<Bytes>& written() const { return m_written; }
    std::vector<std::string> frameTexts() const
    {
        std::vector<std::string> texts;
        for (const Bytes& w : m_written) {
            ModuleFrame f;
            std::size_t used = 0;
            if (ModuleFrame::decode(w, f, used) == FrameParse::Complete) texts.push_back(f.text);
        }
        return texts;
    }
    bool pending() const { return !m_pending.empty(); }
    int reads() const { return m_reads; }
    int closes() const { return m_closes; }

private:
    struct Piece {
        uint64_t at;
        Bytes bytes;
    };
    sim::WifiModuleModel& m_model;
    PortKind m_kind;
    Clock& m_clock;
    bool m_open = true;
    uint64_t m_pieceGapMs = 0;
    std::deque<Piece> m_pending;
    std::vector<Bytes> m_written;
    int m_reads = 0;
    int m_closes = 0;
};

// Plays reply pieces: each read returns the next piece that is due (at most the buffer),
// or nothing. Records every write and the buffer size of every read.
class ScriptLink final : public PrinterLink {
public:
    ScriptLink(PortKind kind, Clock& clock) : m_kind(kind), m_clock(clock) {}

    // A piece that becomes readable `afterMs` after the next write.
    void reply(Bytes piece, uint64_t afterMs = 0) { m_script.push_back({afterMs, std::move(piece)}); }
    // Every read returns `piece` (a peer that never stops talking).
    void flood(Bytes piece) { m_flood = std::move(piece); }
    void refuseWrites() { m_refuse = true; }

    PortKind kind() const override { return m_kind; }
    bool isOpen() const override { return true; }
    Verify verify() override { return Verify::Ok; }
    int write(ByteView data) override
    {
        m_written.emplace_back(data.begin(), data.end());
        if (m_refuse) return 0;
        m_writeAt = m_clock.nowMs();
        for (auto& s : m_script) m_due.push_back({m_writeAt + s.afterMs, std::move(s.bytes)});
        m_script.clear();
        return m_kind == PortKind::Serial ? static_cast<int>(data.size()) : 1;
    }
    int read(std::span<uint8_t> buffer) override
    {
        m_readSizes.push_back(buffer.size());
        m_readTimes.push_back(m_clock.nowMs() - m_writeAt);
        if (!m_flood.empty()) {
            const std::size_t n = std::min(buffer.size(), m_flood.size());
            std::copy_n(m_flood.begin(), n, buffer.begin());
            return static_cast<int>(n);
        }
        if (m_due.empty() || m_due.front().afterMs > m_clock.nowMs()) return 0;
        Bytes& front = m_due.front().bytes;
        const std::size_t n = std::min(buffer.size(), front.size());
        std::copy_n(front.begin(), n, buffer.begin());
        front.erase(front.begin(), front.begin() + static_cast<std::ptrdiff_t>(n));
        if (front.empty()) m_due.pop_front();
        return static_cast<int>(n);
    }
    void close() override { ++m_closes; }

    const std::vector<Bytes>& written() const { return m_written; }
    const std::vector<std::size_t>& readSizes() const { return m_readSizes; }
    // Virtual time of each read after the last write.
    const std::vector<uint64_t>& readTimes() const { return m_readTimes; }
    std::size_t reads() const { return m_readSizes.size(); }
    bool drained() const { return m_due.empty(); }
    int closes() const { return m_closes; }

private:
    struct Piece {
        uint64_t afterMs;
        Bytes bytes;
    };
    PortKind m_kind;
    Clock& m_clock;
    std::vector<Piece> m_script;
    std::deque<Piece> m_due; // afterMs holds the absolute time here
    Bytes m_flood;
    bool m_refuse = false;
    uint64_t m_writeAt = 0;
    std::vector<Bytes> m_written;
    std::vector<std::size_t> m_readSizes;
    std::vector<uint64_t> m_readTimes;
    int m_closes = 0;
};

} // namespace mst::wifi::test
