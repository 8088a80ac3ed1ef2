#include "module/module_channel.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <string>

#include "core/trace.h"
#include "link/exchange.h"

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

// How each reply is collected (link/collect.h). Polls are 10 ms apart; a wait ends when the
// given number of polls in a row bring nothing (the count starts again after data); a reply
// ends with CR LF (records CR LF ETX), confirmed by the line staying quiet for the gap between
// two bytes, so that a reply whose CR LF falls on a read boundary is not cut there while its
// rest is on the way. Reads are of 256 bytes on a serial line and 64 on USB (records: 1024
// and 64); element replies are kept to 256 bytes, records to 2048, and as much again is read
// and dropped before a module that never stops talking is given up.
constexpr CollectSchedule moduleSchedule(uint32_t firstWaitMs, std::size_t readSize, uint32_t emptyPolls,
                                         std::size_t capacity)
{
    CollectSchedule s;
    s.firstWaitMs = firstWaitMs;
    s.readSize = readSize;
    s.emptyWaitMs = kPollIntervalMs;
    s.dataWaitMs = kPollIntervalMs;
    s.silentPolls = emptyPolls;
    s.quietPolls = emptyPolls;
    s.capacity = capacity;
    s.overrun = capacity;
    s.endGapMs = kTextReplyQuietGapMs;
    return s;
}
constexpr PerTransport<CollectSchedule> elementSchedules(uint32_t firstWaitMs, uint32_t emptyPolls)
{
    return {moduleSchedule(firstWaitMs, 256, emptyPolls, kElementReplyCapacity),
            moduleSchedule(firstWaitMs, 64, emptyPolls, kElementReplyCapacity),
            moduleSchedule(firstWaitMs, 64, emptyPolls, kElementReplyCapacity)};
}

// The identification: serial 1 s first, then reads of 256 bytes on every transport, 101 polls.
constexpr PerTransport<CollectSchedule> kPassThroughSchedules{
    moduleSchedule(1000, 256, 101, kElementReplyCapacity), moduleSchedule(0, 256, 101, kElementReplyCapacity),
    moduleSchedule(0, 256, 101, kElementReplyCapacity)};
// Element reads and the information query: 200 ms first, 31 polls.
constexpr PerTransport<CollectSchedule> kReadSchedules = elementSchedules(200, 31);
// Element writes and the flash write: 1 s first, 11 polls.
constexpr PerTransport<CollectSchedule> kWriteSchedules = elementSchedules(1000, 11);
// The factory sequence: 200 ms first, 151 polls.
constexpr PerTransport<CollectSchedule> kFactorySchedules = elementSchedules(200, 151);
// Record exchanges: 501 polls for a read request, 4001 for a write request.
constexpr PerTransport<CollectSchedule> recordSchedules(uint32_t emptyPolls)
{
    return {moduleSchedule(0, 1024, emptyPolls, kRecordReplyCapacity),
            moduleSchedule(0, 64, emptyPolls, kRecordReplyCapacity),
            moduleSchedule(0, 64, emptyPolls, kRecordReplyCapacity)};
}
constexpr PerTransport<CollectSchedule> kRecordReadSchedules = recordSchedules(501);
constexpr PerTransport<CollectSchedule> kRecordWriteSchedules = recordSchedules(4001);
// The unlock: 10 ms first, reads 10 ms apart after one without data and at once after data,
// 76 polls without data in all; a piece of exactly 64 bytes (a full USB packet) has more
// behind it, any other piece ends the reply, which is kept to 256 bytes.
constexpr CollectSchedule unlockSchedule(std::size_t readSize)
{
    CollectSchedule s;
    s.firstWaitMs = 10;
    s.readSize = readSize;
    s.emptyWaitMs = kPollIntervalMs;
    s.dataWaitMs = 0;
    s.emptyPollsInAll = 76;
    s.capacity = kElementReplyCapacity;
    return s;
}
constexpr PerTransport<CollectSchedule> kUnlockSchedules{unlockSchedule(256), unlockSchedule(64), unlockSchedule(64)};
constexpr std::size_t kUsbPacketSize = 64;
// After pass-through is switched off: the printer's time to take its serial line back.
constexpr PerTransport<uint32_t> kLeavePassThroughPauseMs{500, 0, 0};
// After a complete answer to the factory sequence: the module's time to settle.
constexpr uint32_t kFactorySettleMs = 200;

const uint8_t kCrLf[] = {'\r', '\n'};
const uint8_t kCrLfEtx[] = {'\r', '\n', kEtx};

} // namespace

ModuleChannel::ModuleChannel(PrinterLink& link, Clock& clock, const ModuleGuards& guards)
    : m_link(&link), m_clock(clock), m_guards(guards), m_kind(link.kind() == PortKind::Serial ? PortKind::Serial : PortKind::Usb)
{
}

ModuleChannel::ModuleChannel(Clock& clock, const ModuleGuards& guards)
    : m_link(nullptr), m_clock(clock), m_guards(guards), m_kind(PortKind::None)
{
}

bool ModuleChannel::send(ByteView bytes)
{
    if (!m_link) return false;
    // What is left of an earlier reply (its rest after an end that was taken too early, an
    // answer that came late) must not be taken for the start of this command's reply.
    m_link->discardInput();
    return writeSucceeded(m_link->write(bytes));
}

bool ModuleChannel::sendText(std::string_view text) { return send(ModuleFrame{std::string(text)}.encode()); }

ModuleReply ModuleChannel::collect(const PerTransport<CollectSchedule>& schedules, ByteView ending, bool sent,
                                   const PollObserver& observe)
{
    ModuleReply reply;
    reply.sent = sent;
    if (!sent || !m_link) return reply;
    CollectedReply r = mst::collect(*m_link, m_clock, schedules.of(m_kind), completeAtEnding(ending), observe);
    reply.bytes = std::move(r.bytes);
    reply.overflowed = r.dropped > 0;
    reply.complete = r.end == CollectEnd::Complete;
    return reply;
}

Identification ModuleChannel::enterPassThrough()
{
    const bool sent = send(passThroughCommand(true));
    Identification id;
    id.reply = collect(kPassThroughSchedules, kCrLf, sent);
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
    const uint32_t pause = m_link ? kLeavePassThroughPauseMs.of(m_kind) : 0;
    if (pause) m_clock.sleepMs(pause);
    trace::line("wifi module: pass-through off");
}

ModuleReply ModuleChannel::readElement(SettingPosition position)
{
    const std::string text = readElementText(position);
    const bool sent = sendText(text);
    ModuleReply r = collect(kReadSchedules, kCrLf, sent);
    trace::line("wifi module: read element " + elementName(position) + ", " + received(r));
    if (!carriesSecret(position)) trace::frame("wifi module element", r.bytes);
    return r;
}

ModuleReply ModuleChannel::queryInfo()
{
    const bool sent = sendText(infoQueryText());
    ModuleReply r = collect(kReadSchedules, kCrLf, sent);
    trace::line("wifi module: information query, " + received(r));
    trace::frame("wifi module information", r.bytes);
    return r;
}

ModuleReply ModuleChannel::writeElement(SettingPosition position, std::string_view hexText)
{
    const std::string text = writeElementText(position, hexText);
    const bool sent = text.size() <= ModuleFrame::kMaxText && sendText(text);
    ModuleReply r = collect(kWriteSchedules, kCrLf, sent);
    trace::line("wifi module: write element " + elementName(position) + " (" + std::to_string(text.size()) +
                " characters), " + received(r));
    if (!carriesSecret(position)) trace::frame("wifi module write reply", r.bytes);
    return r;
}

UnlockResult ModuleChannel::unlock()
{
    const bool sent = sendText(unlockText(m_guards));
    std::size_t got = 0;
    if (sent && m_link) {
        // The content is not judged: a piece that is not a full USB packet ends the reply.
        const CollectedReply r = mst::collect(*m_link, m_clock, kUnlockSchedules.of(m_kind), [](ByteView, ByteView piece) {
            return piece.size() == kUsbPacketSize ? ReplyCheck::Incomplete : ReplyCheck::Complete;
        });
        got = r.bytes.size() + r.dropped;
    }
    trace::line("wifi module: unlock, " + std::to_string(got) + " byte(s) received");
    return got > 0 ? UnlockResult::Answered : UnlockResult::NoAnswer;
}

FlashWriteResult ModuleChannel::flashWrite()
{
    const bool sent = sendText(flashWriteText(m_guards));
    const ModuleReply r = collect(kWriteSchedules, kCrLf, sent);
    trace::line("wifi module: flash write, " + received(r));
    if (r.empty()) return FlashWriteResult::NoAnswer;
    return judgeWriteReply(r.bytes) == ElementReply::Accepted ? FlashWriteResult::Stored : FlashWriteResult::Refused;
}

FactoryResult ModuleChannel::factorySequence()
{
    const bool sent = sendText(factorySequenceText(m_guards));
    const ModuleReply r = collect(kFactorySchedules, kCrLf, sent);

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

    if (r.complete && !r.overflowed) {
        m_clock.sleepMs(kFactorySettleMs);
        return FactoryResult::Completed;
    }
    return FactoryResult::Incomplete;
}

ModuleReply ModuleChannel::exchangeRecord(const RecordFrame& frame, const ProgressFn& progress)
{
    const bool read = frame.request == RecordRequest::Read;
    const bool sent = send(frame.encode());
    if (sent && progress) progress(0);
    PollObserver observe;
    if (progress) {
        observe = [&](uint32_t empties, bool hadData) {
            if (read && !hadData) progress(static_cast<int>(std::min<uint32_t>(empties / 5, 100)));
            if (!read) progress(static_cast<int>(std::min<uint32_t>(empties / 40, 100)));
        };
    }
    ModuleReply r = collect(read ? kRecordReadSchedules : kRecordWriteSchedules, kCrLfEtx, sent, observe);
    if (r.complete && progress) progress(100);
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
