#pragma once
// The Wi-Fi module's command set as it travels through the printer: the pass-through
// switch, the module frame that carries command texts, the element addresses, the
// element hexadecimal text in both directions, how element replies are judged, the
// information block, and the whole-record frame of record modules. Pure functions over
// bytes and texts; the exchanges themselves are in module_channel.h.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/bytes.h"
#include "core/protocol_settings.h"
#include "wifi/wifi_settings.h"

namespace mst::wifi {

inline constexpr uint8_t kEsc = 0x1B;
inline constexpr uint8_t kStx = 0x02;
inline constexpr uint8_t kEtx = 0x03;

// ESC '[' 'M' 0x01 asks the printer to pass everything through to its module (the module
// answers with its identification text); ESC '[' 'M' 0x00 ends that.
Bytes passThroughCommand(bool on);
// Record modules of kinds 2 and 3: restore the factory settings (no answer).
Bytes factoryResetCommand(); // ESC '[' 'D' 'S'
// INC modules: start WPS (no answer).
Bytes wpsCommand(); // ESC '[' 'W' 'P'

// How a decoder finished: a whole item, not enough bytes yet, or bytes that are not one.
enum class FrameParse {
    Complete, // `used` bytes form the item
    NeedMore, // a prefix of one: wait for more bytes
    Invalid,  // not this kind of item
};

// ESC '[' 'D', one count byte n, then the n bytes of the command text. The count covers
// the text only.
struct ModuleFrame {
    static constexpr std::size_t kHeader = 4;
    static constexpr std::size_t kMaxText = 255;

    std::string text;

    // Callers build texts of at most kMaxText characters (every command of this program
    // is far shorter); a longer text is cut there rather than framed with a wrong count.
    Bytes encode() const;
    // The frame at the start of `bytes`.
    static FrameParse decode(ByteView bytes, ModuleFrame& out, std::size_t& used);
};

// The configuration elements the settings window reads and writes, by their position in
// the element table. Information stands for the "c 0" query, never a read.
enum class SettingPosition : int {
    Ip = 0,
    Netmask = 1,
    Gateway = 2,
    Dns = 3,
    Ssid = 4,
    WifiFlags = 5,
    Wep40Keys = 6,
    Wep104Keys = 7,
    WpaPassphrase = 8,
    WpaPsk = 9,
    Information = 10,
    Options = 11,
    WpaPassphraseExtended = 12,
    NetParams = 13,
};

// One element address: its type and index as the two-digit texts of the commands, and as
// the bytes of the element header ("15" is the index 0x15, "20" the type 0x20).
struct SettingKey {
    std::string_view type;
    std::string_view index;
    uint8_t typeByte;
    uint8_t indexByte;
};

const SettingKey& settingKey(SettingPosition position);
// The position whose element header is type/index, if the table has one.
std::optional<SettingPosition> settingPositionOf(uint8_t typeByte, uint8_t indexByte);

// The guard words the module checks before it unlocks, loads or writes its flash. Values
// from the protocol settings file; never traced.
struct ModuleGuards {
    std::array<uint16_t, 2> unlock{};
    uint16_t load = 0;
    uint16_t flashWrite = 0;

    static ModuleGuards from(const ProtocolSettings& settings);
};

// Command texts (each ends with CR).
std::string readElementText(SettingPosition position);                             // "r 03 00\r"
std::string infoQueryText();                                                       // "c 0\r"
std::string writeElementText(SettingPosition position, std::string_view hexText); // "w 03 00 " + hex text
std::string unlockText(const ModuleGuards& guards);                               // "u XXXX XXXX\r"
std::string eraseText();                                                           // "e 4\r"
std::string loadText(const ModuleGuards& guards);                                 // "l XXXX\r"
std::string flashWriteText(const ModuleGuards& guards);                           // "f XXXX\r"
// Unlock, erase, load and flash write in one text (30 characters).
std::string factorySequenceText(const ModuleGuards& guards);

// The element of `position` with the configuration-element framing: type, index, length,
// data, pad, CRC-16/AUG-CCITT.
Bytes buildElement(SettingPosition position, ByteView data);

// Each byte as two upper-case digits, one space between bytes, CR after the last: 3 x the
// byte count characters in all.
std::string elementHexText(ByteView element);
// The digits of `text` in pairs, high digit first; every other character is skipped and an
// unpaired last digit is dropped.
Bytes decodeElementHex(ByteView text);

// What a module's reply to an element command (or to "c 0") says.
enum class ElementReply {
    Accepted, // the module answered "701" as required
    NoReply,  // nothing arrived: the module is gone or not listening
    Refused,  // an answer that is not an acceptable "701" reply (the module's refusal, a
              // cut or garbled reply, or one longer than its buffer)
};

// A reply to a write must begin with "701"; nothing else is looked at.
ElementReply judgeWriteReply(ByteView reply);

// A reply to a read (or to "c 0") must begin with "701" CR LF and hold at least the 13
// bytes of its frame: 5 in front and 8 behind the element's hexadecimal text. `element`
// receives the decoded bytes between them (for an element: bytes 0-3 its header, data from
// byte 4; its CRC is not compared).
struct ReadReply {
    ElementReply judgement = ElementReply::NoReply;
    Bytes element;
};
ReadReply judgeReadReply(ByteView reply);

inline constexpr std::size_t kElementHeader = 4;
inline constexpr std::size_t kReadReplyFront = 5;
inline constexpr std::size_t kReadReplyBack = 8;

// The "c 0" information block: bytes 0-7 the version, bytes 8-13 the MAC address.
struct ModuleInfo {
    std::array<uint8_t, 8> version{};
    std::array<uint8_t, 6> mac{};

    // "%02x:%02x:%02x:%02x:%02x:%02x" (lower case), as the MAC box shows it.
    std::string macText() const;
};
std::optional<ModuleInfo> decodeModuleInfo(ByteView block); // nothing when under 14 bytes

// What an element module offers, by its version bytes 2 and 3.
enum class ModuleFirmwareLevel : int {
    Level1 = 1, // no factory reset, no DHCP setting
    Level2 = 2, // factory reset and the DHCP setting (version 1.6 and later 1.x)
    Level3 = 3, // factory reset, TKIP+AES and WPA2 cipher choice; no DHCP setting (2.x on)
};
ModuleFirmwareLevel firmwareLevelFromVersion(uint8_t versionByte2, uint8_t versionByte3);

// The whole-record exchange of record modules: ESC '[' STX, "11111" (read) or "00000"
// (write), CR LF, 1013 bytes (spaces for a read, the record for a write), CR LF ETX.
enum class RecordRequest { Read, Write };

struct RecordFrame {
    static constexpr std::size_t kSize = 1026;
    static constexpr std::size_t kRecordAt = 10;

    RecordRequest request = RecordRequest::Read;
    WifiSettings record; // what a write carries; a read carries spaces

    static RecordFrame read();
    static RecordFrame write(const WifiSettings& record);
    Bytes encode() const;
};

// A record reply: STX, five bytes not interpreted, CR LF, the 1013-byte record from byte 8,
// then CR LF ETX, which ends the reception.
inline constexpr std::size_t kRecordReplyRecordAt = 8;
inline constexpr std::size_t kRecordReplySize = kRecordReplyRecordAt + WifiSettings::kSize + 3;

enum class RecordReplyStatus {
    Accepted,        // STX first, CR LF at bytes 6 and 7, and the whole record present
    NothingReceived, // empty: the module did not answer
    BadFraming,      // anything else: the module's fault, or a reply cut short
};
struct RecordReply {
    RecordReplyStatus status = RecordReplyStatus::NothingReceived;
    std::optional<WifiSettings> record;
};
RecordReply parseRecordReply(ByteView reply);
// True when `bytes` end with the record reply's CR LF ETX.
bool endsRecordReply(ByteView bytes);

} // namespace mst::wifi
