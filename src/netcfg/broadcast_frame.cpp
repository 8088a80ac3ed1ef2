/*
 * Builds the 1024-byte request frames of the printer broadcast protocol and takes received
 * datagrams apart at fixed byte positions. Both builders start from one helper that lays STX,
 * command and trailer over a zeroed frame. The two reply readers call replyFramed first, and its
 * 1024-byte minimum keeps their fixed subspans in range.
 */
#include "netcfg/broadcast_frame.h"

#include <algorithm>

namespace mst::netcfg {

namespace {
BroadcastFrame frameWith(std::string_view command)
{
    BroadcastFrame f{};
    f[0] = kFrameStx;
    std::copy(command.begin(), command.end(), f.begin() + kCommandAt);
    std::copy(kFrameTrailer.begin(), kFrameTrailer.end(), f.begin() + kTrailerAt);
    return f;
}

bool commandIs(ByteView d, std::string_view command)
{
    // The size test comes first: with fewer than 1 + 5 = 6 bytes the comparison would read past
    // the end.
    return d.size() >= kCommandAt + kCommandLength &&
           std::equal(command.begin(), command.end(), d.begin() + kCommandAt);
}
} // namespace

BroadcastFrame buildSearchFrame()
{
    return frameWith(kSearchCommand);
}

BroadcastFrame buildSaveFrame(const wifi::WifiSettings& record)
{
    BroadcastFrame f = frameWith(kSaveCommand);
    f[6] = 0x0D;
    f[7] = 0x0A;
    // Bytes 8-1020: the record's first 1013 bytes fill them exactly.
    const auto& r = record.bytes();
    // The copy ends at 8 + 1013 = 1021, where the trailer starts. requestDatagram sends 512 bytes,
    // so only record bytes 0-503 travel.
    std::copy(r.begin(), r.end(), f.begin() + kSaveRecordAt);
    return f;
}

bool isSearchCommand(ByteView datagram)
{
    return commandIs(datagram, kSearchCommand);
}

bool isSaveCommand(ByteView datagram)
{
    return commandIs(datagram, kSaveCommand);
}

bool replyFramed(ByteView d)
{
    return d.size() >= kFrameSize && d[0] == kFrameStx &&
           std::equal(kFrameTrailer.begin(), kFrameTrailer.end(), d.begin() + kTrailerAt);
}

std::optional<wifi::WifiSettings> replyRecord(ByteView datagram)
{
    if (!replyFramed(datagram)) return std::nullopt;
    return wifi::WifiSettings::fromBytes(datagram.subspan(kReplyRecordAt, wifi::WifiSettings::kSize));
}

std::optional<std::string> replyMacText(ByteView datagram)
{
    if (!replyFramed(datagram)) return std::nullopt;
    return textOf(datagram.subspan(kReplyMacAt, kMacTextLength));
}

std::string printerListText(const wifi::WifiSettings& record)
{
    const auto& b = record.bytes();
    std::string s;
    for (std::size_t i = 0; i < kMacTextLength; ++i) {
        // A colon goes before characters 2, 4, 6, 8 and 10: 001122AABBCC becomes
        // 00:11:22:AA:BB:CC.
        if (i > 0 && i % 2 == 0) s += ':';
        const uint8_t c = b[wifi::field::MacAddress.offset + i];
        // A character that cannot be shown (a zero byte would end the text) reads as '?'.
        s += c >= 0x20 && c < 0x7F ? static_cast<char>(c) : '?';
    }
    return s;
}

} // namespace mst::netcfg
