/*
 * Builds the commands for the printer's Bluetooth module, sends them over the link and turns its
 * text replies into results. A read goes through ask, which sends the request and collects the
 * reply; the reader then extracts the text and, for the address and the name, checks that it is
 * complete. Writes get no answer, so at most they report that the bytes were handed over.
 * readBtInfo chains the three reads and stops at the first that fails.
 */
#include "printer/bluetooth_commands.h"

#include <algorithm>

#include "core/trace.h"
#include "printer/settings_packet.h"

namespace mst {
namespace {

// The optional is dereferenced without a test, so callers must keep `data` within 254 bytes. Here
// it is empty, a single byte, or text that sendText has already held to 8 or 18 bytes.
Bytes command(BtCode code, ByteView data = {}) { return *btCommand(code, data); }

// Sends `code` and collects its text reply.
CollectedReply ask(PrinterLink& link, Clock& clock, BtCode code, const CollectSchedule& schedule)
{
    CollectedReply reply = exchange(link, clock, command(code), schedule, completeAtZeroByte());
    // The count in the trace is kBtReplyPolls, which both reply schedules share. A schedule with
    // another number of polls would need its own count here.
    if (reply.bytes.empty())
        trace::line("bluetooth: no reply to code " + toHex(Bytes{static_cast<uint8_t>(code)}) + " after " +
                    std::to_string(kBtReplyPolls) + " reads");
    return reply;
}

// Text over the limit is refused, not shortened, so a UTF-8 character is never split. Seven
// characters of 3 bytes make 21 bytes and do not fit a limit of 18.
BtWrite sendText(PrinterLink& link, BtCode code, std::string_view text, std::size_t maxBytes)
{
    if (text.size() > maxBytes) return BtWrite::TooLong;
    link.write(command(code, bytesOf(text)));
    return BtWrite::Sent;
}

// Plain range tests also work for a negative char, which std::isxdigit does not accept without a
// cast.
bool isHex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

} // namespace

// The length byte counts the code as well as the data: a PIN of 4 bytes gives L = 5 and 9 bytes in
// all. With 254 data bytes L is 255, the most one byte holds.
std::optional<Bytes> btCommand(BtCode code, ByteView data)
{
    if (data.size() > 254) return std::nullopt;
    Bytes out = {0x1B, 'b', 't', static_cast<uint8_t>(data.size() + 1), static_cast<uint8_t>(code)};
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

// Without a zero byte the search stops at the end and the whole reply is the text.
std::string btReplyText(ByteView reply)
{
    const auto end = std::find(reply.begin(), reply.end(), uint8_t{0});
    return textOf(ByteView(reply.begin(), end));
}

// Only the outer quotes go; those inside the text stay. For "AB" in quotes, first is 1 and last is
// 2, so 2 characters are taken. An empty text or one of quotes alone gives an empty string.
std::string btQuotedReplyText(ByteView reply)
{
    std::string text = btReplyText(reply);
    const std::size_t first = text.find_first_not_of('"');
    if (first == std::string::npos) return {};
    const std::size_t last = text.find_last_not_of('"');
    return text.substr(first, last - first + 1);
}

// The search is case-sensitive, so a reply of "ON" counts as not discoverable.
bool btDiscoverableFromReply(ByteView reply) { return btReplyText(reply).find("on") != std::string::npos; }

bool btNameUnsupported(std::string_view name) { return name == "KELDA"; }

bool btAddressHasForm(std::string_view a)
{
    if (a.size() == 12) return std::all_of(a.begin(), a.end(), isHex);
    // The length is tested first, so a[2] exists. It fixes the separator for positions 2, 5, 8, 11
    // and 14, and an address that mixes ':' and '-' is refused.
    if (a.size() != 17 || (a[2] != ':' && a[2] != '-')) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const bool separator = i % 3 == 2;
        if (separator ? a[i] != a[2] : !isHex(a[i])) return false;
    }
    return true;
}

bool btNameReplyWhole(ByteView reply)
{
    const std::string text = btReplyText(reply);
    if (text.empty() || text.front() != '"') return true;
    // A lone quote is both front and back of the text; the size test keeps it from passing as a
    // closed pair. A reply without an opening quote gives no sign of a cut and passes above.
    return text.size() >= 2 && text.back() == '"';
}

BtTextReply readBtAddress(PrinterLink& link, Clock& clock)
{
    BtTextReply out;
    const CollectedReply r = ask(link, clock, BtCode::ReadAddress, kBtReplySchedule);
    if (r.bytes.empty()) return out;
    out.text = btQuotedReplyText(r.bytes);
    out.result = btAddressHasForm(out.text) ? BtRead::Ok : BtRead::Unreadable;
    return out;
}

// Any reply that arrives counts as Ok, so this never returns Unreadable. That is why readBtInfo
// needs only one failure value for this step.
BtFlagReply readBtDiscoverable(PrinterLink& link, Clock& clock)
{
    BtFlagReply out;
    const CollectedReply r = ask(link, clock, BtCode::ReadDiscoverable, kBtReplySchedule);
    if (r.bytes.empty()) return out;
    out.result = BtRead::Ok;
    out.on = btDiscoverableFromReply(r.bytes);
    return out;
}

BtTextReply readBtName(PrinterLink& link, Clock& clock)
{
    BtTextReply out;
    const CollectedReply r = ask(link, clock, BtCode::ReadName, kBtNameReplySchedule);
    if (r.bytes.empty()) return out;
    // The quotes are stripped from the text here, so the test for a cut name has to look at the
    // raw reply.
    out.text = btQuotedReplyText(r.bytes);
    // Without its closing quote, or filling its 64 bytes without a zero byte, the name was cut.
    const bool cut = !btNameReplyWhole(r.bytes) || r.end == CollectEnd::Full;
    out.result = cut ? BtRead::Unreadable : BtRead::Ok;
    return out;
}

// Values read before a failure stay in the result. An unreadable address or name is reported but
// its text is not copied.
BtInfo readBtInfo(PrinterLink& link, Clock& clock)
{
    BtInfo info;
    const BtTextReply address = readBtAddress(link, clock);
    if (address.result != BtRead::Ok) {
        info.result = address.result == BtRead::NoReply ? BtInfoRead::NoAddressReply : BtInfoRead::UnreadableAddress;
        return info;
    }
    info.address = address.text;
    const BtFlagReply discoverable = readBtDiscoverable(link, clock);
    if (discoverable.result != BtRead::Ok) {
        info.result = BtInfoRead::NoDiscoverableReply;
        return info;
    }
    info.discoverable = discoverable.on;
    const BtTextReply name = readBtName(link, clock);
    if (name.result != BtRead::Ok) {
        info.result = name.result == BtRead::NoReply ? BtInfoRead::NoNameReply : BtInfoRead::UnreadableName;
        return info;
    }
    info.name = name.text;
    info.result = BtInfoRead::Ok;
    return info;
}

BtWrite sendBtPin(PrinterLink& link, std::string_view pin)
{
    const BtWrite r = sendText(link, BtCode::SetPin, pin, kBtPinMaxBytes);
    if (r == BtWrite::Sent) trace::line("bluetooth: PIN sent (" + std::to_string(pin.size()) + " bytes)");
    return r;
}

BtWrite sendBtName(PrinterLink& link, std::string_view name)
{
    return sendText(link, BtCode::SetName, name, kBtNameMaxBytes);
}

// Each switch has its own wire form: two separate codes here, a 0x01 or 0x00 byte for iOS auto
// connection, and 'Y' or 'N' for numeric comparison.
void sendBtDiscoverable(PrinterLink& link, bool on)
{
    link.write(command(on ? BtCode::DiscoverableOn : BtCode::DiscoverableOff));
}

void sendBtIosAutoConnection(PrinterLink& link, bool on)
{
    link.write(command(BtCode::IosAutoConnection, Bytes{static_cast<uint8_t>(on ? 0x01 : 0x00)}));
}

void sendBtNumericComparison(PrinterLink& link, bool on)
{
    link.write(command(BtCode::NumericComparison, Bytes{static_cast<uint8_t>(on ? 'Y' : 'N')}));
}

void sendBtLowEnergy(PrinterLink& link, bool on)
{
    sendSettingsPacket(link, {SettingsLetter::Ble, {static_cast<uint8_t>(on ? 1 : 0)}});
}

} // namespace mst
