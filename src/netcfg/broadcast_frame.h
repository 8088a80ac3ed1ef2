#pragma once
// The printer broadcast protocol's frame: STX, a five-character command ("11111" search,
// "00000" save), the command data and CR LF ETX, 1024 bytes when complete. Requests travel as
// the first 512 bytes of their frame only (the trailer is not sent); replies are recognised
// only when at least 1024 bytes long with STX first and CR LF ETX at bytes 1021-1023. A reply
// carries the printer's 1013-byte WifiSettings record at bytes 1-1013, so its MAC text is at
// bytes 3-14. Pure functions over bytes.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/bytes.h"
#include "wifi/wifi_settings.h"

namespace mst::netcfg {

inline constexpr std::size_t kFrameSize = 1024;
inline constexpr std::size_t kRequestDatagramSize = 512;
inline constexpr uint8_t kFrameStx = 0x02;
inline constexpr std::array<uint8_t, 3> kFrameTrailer{0x0D, 0x0A, 0x03};
inline constexpr std::size_t kTrailerAt = 1021;
inline constexpr std::size_t kCommandAt = 1;
inline constexpr std::size_t kCommandLength = 5;
inline constexpr std::string_view kSearchCommand = "11111";
inline constexpr std::string_view kSaveCommand = "00000";
// A save request: CR LF at bytes 6-7, the record from byte 8 (up to byte 1020).
inline constexpr std::size_t kSaveRecordAt = 8;
inline constexpr std::size_t kReplyRecordAt = 1;
// MacAddress of the record inside a reply (record bytes 2-13).
inline constexpr std::size_t kReplyMacAt = kReplyRecordAt + wifi::field::MacAddress.offset;
inline constexpr std::size_t kMacTextLength = 12;

using BroadcastFrame = std::array<uint8_t, kFrameSize>;

BroadcastFrame buildSearchFrame();
BroadcastFrame buildSaveFrame(const wifi::WifiSettings& record);
// The part of a request frame that is sent.
inline ByteView requestDatagram(const BroadcastFrame& frame) { return ByteView(frame.data(), kRequestDatagramSize); }

// Bytes 1-5 are "11111" / "00000": the program's own request, looped back to its port.
bool isSearchCommand(ByteView datagram);
bool isSaveCommand(ByteView datagram);
// At least 1024 bytes, STX first, CR LF ETX at 1021-1023.
bool replyFramed(ByteView datagram);
// The record of a framed reply (bytes 1-1013).
std::optional<wifi::WifiSettings> replyRecord(ByteView datagram);
// The 12 characters at bytes 3-14 of a framed reply, as they stand.
std::optional<std::string> replyMacText(ByteView datagram);

// "%C%C:%C%C:..." of a record's MacAddress characters as they stand, a character that is not
// printable ASCII shown as '?' (the device list's text of a printer).
std::string printerListText(const wifi::WifiSettings& record);

} // namespace mst::netcfg
