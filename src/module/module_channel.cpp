#include "module/module_channel.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <string>

#include "core/trace.h"

namespace mst::wifi {
namespace {

constexpr uint32_t kPollIntervalMs = 10;

// Positions whose elements carry keys: their frames and replies are traced by length only.
bool carriesSecret(SettingPosition p)
{
    switch (p) {
    case SettingPosition::Wep40Keys:
    case SettingPosition::Wep104Keys:
    case SettingPosition::WpaPassphrase:
    case SettingPosition::WpaPsk:
    case SettingPosition::WpaPassphraseExtended: return true;
    default: return false;
    }
}

std::string elementName(SettingPosition p)
{
    const SettingKey& k = settingKey(p);
    return std::string(k.type) + "/" + std::string(k.index);
}

std::string received(const ModuleReply& r)
{
    std::string s = std::to_string(r.count()) + " byte(s) received";
    if (r.overflowed) s += ", more dropped";
    if (!r.sent) s = "not sent";
    return s;
}

// Last bytes of everything received, for the end tests, also past a full buffer.
class Tail {
public:
    void add(ByteView bytes)
    {
        for (uint8_t b : bytes) {
            m_bytes[0] = m_bytes[1];
            m_bytes[1] = m_bytes[2];
            m_bytes[2] = b;
            if (m_count < 3) ++m_count;
        }
    }
    bool endsCrLf() const { return m_count >= 2 && m_bytes[1] == '\r' && m_bytes[2] == '\n'; }
    bool endsCrLfEtx() const { return m_count >= 3 && m_bytes[0] == '\r' && m_bytes[1] == '\n' && m_bytes[2] == kEtx; }

private:
    std::array<uint8_t, 3> m_bytes{};
    int m_count = 0;
};

} // namespace

struct ModuleChannel::Collect {
    uint32_t firstSleepMs = 0;
    std::size_t perPoll = 256;
    std::size_t capacity = kElementReplyCapacity;
    uint32_t emptyLimit = 31; // the wait ends at this many empty polls in a row
    bool record = false;      // ends with CR LF ETX rather than CR LF
    std::function<void(uint32_t emptyPolls, bool hadData)> onPoll;
    std::function<void()> onComplete;
};

ModuleChannel::ModuleChannel(PrinterLink& link, Clock& clock, const ModuleGuards& guards)
    : m_link(&link), m_clock(clock), m_guards(guards), m_kind(link.kind() == PortKind::Serial ? PortKind::Serial : PortKind::Usb)
{
}

ModuleChannel::ModuleChannel(Clock& clock, const ModuleGuards& guards)
    : m_link(nullptr), m_clock(clock), m_guards(guards), m_kind(PortKind::None)
{
}

std::size_t ModuleChannel::readCapacity() const { return m_kind == PortKind::Serial ? 256 : 64; }

bool ModuleChannel::send(ByteView bytes)
{
    if (!m_link) return false;
    return m_link->write(bytes) > 0;
}

bool ModuleChannel::sendText(std::string_view text) { return send(ModuleFrame{std::string(text)}.encode()); }

ModuleReply ModuleChannel::collect(const Collect& plan, bool sent)
{
    ModuleReply reply;
    reply.sent = sent;
    if (!sent || !m_link) return reply;
    if (plan.firstSleepMs) m_clock.sleepMs(plan.firstSleepMs);
    std::array<uint8_t, 1024> buffer{};
    Tail tail;
    std::size_t dropped = 0;
    uint32_t empty = 0;
    for (;;) {
        const std::size_t room = plan.capacity - reply.bytes.size();
        const std::size_t want = std::min({plan.perPoll, buffer.size(), room ? room : buffer.size()});
        const int got = m_link->read(std::span(buffer.data(), want));
        if (got > 0) {
            const ByteView piece(buffer.data(), std::min(static_cast<std::size_t>(got), want));
            if (room) {
                reply.bytes.insert(reply.bytes.end(), piece.begin(), piece.end());
            } else {
                dropped += piece.size();
            }
            tail.add(piece);
            empty = 0;
            if (plan.onPoll) plan.onPoll(empty, true);
            if (plan.record ? tail.endsCrLfEtx() : tail.endsCrLf()) {
                if (plan.onComplete) plan.onComplete();
                break;
            }
            // A module that never stops talking: past a second buffer's worth, give up.
            if (dropped >= plan.capacity) break;
        } else {
            ++empty;
            if (plan.onPoll) plan.onPoll(empty, false);
            if (empty >= plan.emptyLimit) break;
        }
        m_clock.sleepMs(kPollIntervalMs);
    }
    reply.overflowed = dropped > 0;
    return reply;
}

Identification ModuleChannel::enterPassThrough()
{
    const bool sent = send(passThroughCommand(true));
    Collect plan;
    plan.firstSleepMs = m_kind == PortKind::Serial ? 1000 : 0;
    plan.perPoll = 256;
    plan.emptyLimit = 101;
    Identification id;
    id.reply = collect(plan, sent);
    id.kind = identifyModuleKind(textOf(id.reply.bytes));
    m_moduleKind = id.kind;
    trace::line("wifi module: pass-through on, " + received(id.reply) + ", module kind " +
                std::to_string(static_cast<int>(id.kind)));
    trace::frame("wifi module identification", id.reply.bytes);
    if (!id.answered()) leavePassThrough();
    return id;
}

void ModuleChannel::leavePassThrough()
{
    send(passThroughCommand(false));
    if (m_kind == PortKind::Serial) m_clock.sleepMs(500);
    trace::line("wifi module: pass-through off");
}

ModuleReply ModuleChannel::readElement(SettingPosition position)
{
    const std::string text = readElementText(position);
    const bool sent = sendText(text);
    Collect plan;
    plan.firstSleepMs = 200;
    plan.perPoll = readCapacity();
    plan.emptyLimit = 31;
    ModuleReply r = collect(plan, sent);
    trace::line("wifi module: read element " + elementName(position) + ", " + received(r));
    if (!carriesSecret(position)) trace::frame("wifi module element", r.bytes);
    return r;
}

ModuleReply ModuleChannel::queryInfo()
{
    const bool sent = sendText(infoQueryText());
    Collect plan;
    plan.firstSleepMs = 200;
    plan.perPoll = readCapacity();
    plan.emptyLimit = 31;
    ModuleReply r = collect(plan, sent);
    trace::line("wifi module: information query, " + received(r));
    trace::frame("wifi module information", r.bytes);
    return r;
}

ModuleReply ModuleChannel::writeElement(SettingPosition position, std::string_view hexText)
{
    const std::string text = writeElementText(position, hexText);
    const bool sent = text.size() <= ModuleFrame::kMaxText && sendText(text);
    Collect plan;
    plan.firstSleepMs = 1000;
    plan.perPoll = readCapacity();
    plan.emptyLimit = 11;
    ModuleReply r = collect(plan, sent);
    trace::line("wifi module: write element " + elementName(position) + " (" + std::to_string(text.size()) +
                " characters), " + received(r));
    if (!carriesSecret(position)) trace::frame("wifi module write reply", r.bytes);
    return r;
}

UnlockResult ModuleChannel::unlock()
{
    const bool sent = sendText(unlockText(m_guards));
    std::size_t got = 0;
    if (sent) {
        m_clock.sleepMs(10);
        std::array<uint8_t, 256> buffer{};
        uint32_t empties = 0;
        // A piece of exactly 64 bytes is a full USB packet with more behind it. The total
        // is bounded by the buffer so that a module that keeps sending cannot hold us.
        while (empties < 76 && got < kElementReplyCapacity) {
            const int n = m_link->read(std::span(buffer.data(), std::min(readCapacity(), buffer.size())));
            if (n > 0) {
                got += static_cast<std::size_t>(n);
                if (n != 64) break;
            } else {
                ++empties;
                m_clock.sleepMs(kPollIntervalMs);
            }
        }
    }
    trace::line("wifi module: unlock, " + std::to_string(got) + " byte(s) received");
    return got > 0 ? UnlockResult::Answered : UnlockResult::NoAnswer;
}

FlashWriteResult ModuleChannel::flashWrite()
{
    const bool sent = sendText(flashWriteText(m_guards));
    Collect plan;
    plan.firstSleepMs = 1000;
    plan.perPoll = readCapacity();
    plan.emptyLimit = 11;
    const ModuleReply r = collect(plan, sent);
    trace::line("wifi module: flash write, " + received(r));
    if (r.empty()) return FlashWriteResult::NoAnswer;
    return judgeWriteReply(r.bytes) == ElementReply::Accepted ? FlashWriteResult::Stored : FlashWriteResult::Refused;
}

FactoryResult ModuleChannel::factorySequence()
{
    const bool sent = sendText(factorySequenceText(m_guards));
    Collect plan;
    plan.firstSleepMs = 200;
    plan.perPoll = readCapacity();
    plan.emptyLimit = 151;
    bool complete = false;
    plan.onComplete = [&] { complete = true; };
    const ModuleReply r = collect(plan, sent);

    // The module's answer, printable and with the guard words masked should it echo them.
    std::string text;
    for (uint8_t c : r.bytes) text += c >= 0x20 && c < 0x7F ? static_cast<char>(c) : '.';
    for (const std::string& guard : {unlockText(m_guards).substr(2, 4), unlockText(m_guards).substr(7, 4),
                                     loadText(m_guards).substr(2, 4), flashWriteText(m_guards).substr(2, 4)}) {
        for (auto at = text.find(guard); at != std::string::npos; at = text.find(guard, at)) text.replace(at, 4, "****");
    }
    char head[48];
    std::snprintf(head, sizeof head, "Received size=%d [", static_cast<int>(r.count()));
    trace::line(std::string(head) + text + "]");

    if (complete && !r.overflowed) {
        m_clock.sleepMs(200);
        return FactoryResult::Completed;
    }
    return FactoryResult::Incomplete;
}

ModuleReply ModuleChannel::exchangeRecord(const RecordFrame& frame, const ProgressFn& progress)
{
    const bool read = frame.request == RecordRequest::Read;
    const bool sent = send(frame.encode());
    if (sent && progress) progress(0);
    Collect plan;
    plan.perPoll = m_kind == PortKind::Serial ? 1024 : 64;
    plan.capacity = kRecordReplyCapacity;
    plan.record = true;
    plan.emptyLimit = read ? 501 : 4001;
    if (progress) {
        plan.onPoll = [&](uint32_t empties, bool hadData) {
            if (read && !hadData) progress(static_cast<int>(std::min<uint32_t>(empties / 5, 100)));
            if (!read) progress(static_cast<int>(std::min<uint32_t>(empties / 40, 100)));
        };
        plan.onComplete = [&] { progress(100); };
    }
    ModuleReply r = collect(plan, sent);
    trace::line(std::string("wifi module: record ") + (read ? "read" : "write") + ", " + received(r));
    return r;
}

void ModuleChannel::resetRecordModule()
{
    send(factoryResetCommand());
    trace::line("wifi module: factory reset requested");
}

void ModuleChannel::startWps()
{
    send(wpsCommand());
    trace::line("wifi module: WPS requested");
}

void ModuleChannel::close()
{
    if (m_link) m_link->close();
}

} // namespace mst::wifi
