#include "printer/bluetooth_commands.h"

#include <algorithm>

#include "core/trace.h"
#include "link/exchange.h"
#include "printer/settings_packet.h"

namespace mst {
namespace {

Bytes command(BtCode code, ByteView data = {}) { return *btCommand(code, data); }

// Sends `code` and takes the first non-empty read of at most `capacity` bytes, through the
// shared reply collection of link/exchange.h.
std::optional<Bytes> ask(PrinterLink& link, Clock& clock, BtCode code, std::size_t capacity)
{
    const PollSchedule schedule{kBtReplyPolls, kBtPollIntervalMs, capacity};
    if (auto reply = query(link, clock, command(code), schedule)) return reply;
    trace::line("bluetooth: no reply to code " + toHex(Bytes{static_cast<uint8_t>(code)}) + " after " +
                std::to_string(kBtReplyPolls) + " reads");
    return std::nullopt;
}

BtWrite sendText(PrinterLink& link, BtCode code, std::string_view text, std::size_t maxChars)
{
    if (textLength(text) > maxChars) return BtWrite::TooLong;
    link.write(command(code, bytesOf(text)));
    return BtWrite::Sent;
}

} // namespace

std::optional<Bytes> btCommand(BtCode code, ByteView data)
{
    if (data.size() > 254) return std::nullopt;
    Bytes out = {0x1B, 'b', 't', static_cast<uint8_t>(data.size() + 1), static_cast<uint8_t>(code)};
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

std::size_t textLength(std::string_view text)
{
    std::size_t n = 0;
    for (std::size_t i = 0; i < text.size(); ++n) {
        const auto c = static_cast<unsigned char>(text[i]);
        const std::size_t follow = c >= 0xF0 && c < 0xF8 ? 3 : c >= 0xE0 && c < 0xF0 ? 2 : c >= 0xC0 && c < 0xE0 ? 1 : 0;
        std::size_t k = 1;
        while (k <= follow && i + k < text.size() && (static_cast<unsigned char>(text[i + k]) & 0xC0) == 0x80) ++k;
        // A sequence cut short counts its lead byte alone, so no character is ever longer
        // than four bytes.
        i += k == follow + 1 ? k : 1;
    }
    return n;
}

std::string btReplyText(ByteView reply)
{
    const auto end = std::find(reply.begin(), reply.end(), uint8_t{0});
    return textOf(ByteView(reply.begin(), end));
}

std::string btQuotedReplyText(ByteView reply)
{
    std::string text = btReplyText(reply);
    const std::size_t first = text.find_first_not_of('"');
    if (first == std::string::npos) return {};
    const std::size_t last = text.find_last_not_of('"');
    return text.substr(first, last - first + 1);
}

bool btDiscoverableFromReply(ByteView reply) { return btReplyText(reply).find("on") != std::string::npos; }

bool btNameUnsupported(std::string_view name) { return name == "KELDA"; }

BtTextReply readBtAddress(PrinterLink& link, Clock& clock)
{
    BtTextReply out;
    if (auto r = ask(link, clock, BtCode::ReadAddress, kBtReadCapacity)) {
        out.result = BtRead::Ok;
        out.text = btQuotedReplyText(*r);
    }
    return out;
}

BtFlagReply readBtDiscoverable(PrinterLink& link, Clock& clock)
{
    BtFlagReply out;
    if (auto r = ask(link, clock, BtCode::ReadDiscoverable, kBtReadCapacity)) {
        out.result = BtRead::Ok;
        out.on = btDiscoverableFromReply(*r);
    }
    return out;
}

BtTextReply readBtName(PrinterLink& link, Clock& clock)
{
    BtTextReply out;
    if (auto r = ask(link, clock, BtCode::ReadName, kBtNameReadCapacity)) {
        out.result = BtRead::Ok;
        out.text = btQuotedReplyText(*r);
    }
    return out;
}

BtInfo readBtInfo(PrinterLink& link, Clock& clock)
{
    BtInfo info;
    const BtTextReply address = readBtAddress(link, clock);
    if (address.result != BtRead::Ok) {
        info.result = BtInfoRead::NoAddressReply;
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
        info.result = BtInfoRead::NoNameReply;
        return info;
    }
    info.name = name.text;
    info.result = BtInfoRead::Ok;
    return info;
}

BtWrite sendBtPin(PrinterLink& link, std::string_view pin)
{
    const BtWrite r = sendText(link, BtCode::SetPin, pin, kBtPinMaxChars);
    if (r == BtWrite::Sent) trace::line("bluetooth: PIN sent (" + std::to_string(pin.size()) + " bytes)");
    return r;
}

BtWrite sendBtName(PrinterLink& link, std::string_view name)
{
    return sendText(link, BtCode::SetName, name, kBtNameMaxChars);
}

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
