#pragma once
// The printer's binary settings frame: ESC '#' "vinta", a length byte L, a command letter
// and L - 1 data bytes. The advanced options are read with one "R" request whose reply may
// arrive in pieces; every other letter is a write that the printer does not answer.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "core/bytes.h"
#include "core/clock.h"
#include "link/collect.h"
#include "link/printer_link.h"
#include "printer/emulation.h"

namespace mst {

inline constexpr std::array<uint8_t, 7> kSettingsIntroducer = {0x1B, '#', 'v', 'i', 'n', 't', 'a'};
// Introducer, length byte and letter: the bytes before the data.
inline constexpr std::size_t kSettingsHeaderSize = 9;
// The length byte counts the letter, so at most 254 data bytes fit in one frame.
inline constexpr std::size_t kMaxSettingsData = 254;

// Every letter the program sends. The values are the bytes on the wire.
enum class SettingsLetter : uint8_t {
    Read = 'R',           // asks for the settings block; answered with an "R" packet
    AutoErrorClear = 'E', // one byte: the auto error clear index
    Language = 'L',       // one byte: the language index
    Peeler = 'P',         // one byte: the peeler index
    Margins = 'M',        // three signed option bytes: left, TOF, top
    Tone = 'T',           // one signed option byte: the density (tone)
    WriteBlock = 'w',     // the whole settings block (ZPL printers)
    Ble = 'B',            // one byte: 1 enables Bluetooth Low Energy, 0 disables it
};

struct SettingsPacket {
    SettingsLetter letter = SettingsLetter::Read;
    Bytes data;

    bool operator==(const SettingsPacket&) const = default;
};

// The frame of `packet`: 9 + data bytes. Nothing when the data does not fit the length
// byte (more than kMaxSettingsData bytes).
std::optional<Bytes> encodeSettingsPacket(const SettingsPacket& packet);

// One frame at the front of bytes that arrived, for the printer's side of the exchange.
enum class SettingsFrameParse {
    Complete, // `packet` holds the frame's letter and data; `used` bytes form the frame
    NeedMore, // the bytes are the beginning of a frame; wait for more
    NoLetter, // L is 0: an 8-byte frame without a letter (`used` is 8)
    Invalid,  // the bytes do not begin with the introducer
};
struct SettingsFrame {
    SettingsFrameParse result = SettingsFrameParse::Invalid;
    std::size_t used = 0;
    uint8_t letter = 0; // the letter byte as received, known or not
    Bytes data;
};
SettingsFrame parseSettingsFrame(ByteView bytes);

// The margins and the density travel in one byte each: 0..127 for themselves, 128..255 for
// 127 - b (128 is -1, 254 is -127, 255 is -128).
int decodeSignedOption(uint8_t b);
// v when v >= 0, 127 - v when v < 0, taken to 8 bits: -1 gives 128, -5 gives 132. The
// window does no range check, so 200 goes out as 200 (and reads back as -73).
uint8_t encodeSignedOption(int v);
// The low 8 bits of v's two's complement (-5 gives 0xFB): how the "w" block carries the
// margins and the density.
uint8_t twosComplementByte(int v);

// The letters of the advanced options ("R", "E", "L", "P", "M", "T") go only to ESC/POS,
// CPCL and ZPL printers.
bool settingsPacketsAllowed(EmulationKind emulation);

enum class SettingsSend {
    Sent,        // handed to the link (a lost write is not detected)
    DataTooLong, // more than kMaxSettingsData bytes: nothing was sent (the caller's fault)
};
// Writes the frame through the link. No reply is awaited.
SettingsSend sendSettingsPacket(PrinterLink& link, const SettingsPacket& packet);

// Reassembles the "R" reply from the pieces that reads return. The first piece is the whole
// reply when it is at least 9 bytes long, its length byte + 8 bytes long and its letter is
// "R"; otherwise pieces are gathered until their count equals the first piece's length byte
// + 8 with letter "R" there. Bytes before a reply are not skipped: such a reply is never
// recognised. The gathered bytes never exceed kCapacity: a piece that would overflow them
// ends the exchange.
class SettingsReplyAssembler {
public:
    static constexpr std::size_t kCapacity = 512;

    enum class Step {
        NeedMore, // not complete yet
        Complete, // reply() is the whole reply
        Overflow, // the gathered bytes would exceed kCapacity; the reply can no longer complete
    };

    // An empty piece changes nothing. After Complete or Overflow further pieces are ignored
    // and the same step is given again.
    Step feed(ByteView piece);
    // The complete reply (8 + L bytes); empty before Complete.
    ByteView reply() const;
    std::size_t count() const { return m_count; }

private:
    std::array<uint8_t, kCapacity> m_bytes{};
    std::size_t m_count = 0;
    Step m_step = Step::NeedMore;
};

// The "R" reply: 100 ms after the request, reads of 256 bytes, 50 ms apart after a read that
// brought nothing and at once after one that brought data, at most 62 of them; the same on
// every transport.
inline constexpr uint32_t kSettingsPolls = 62;
inline constexpr CollectSchedule kSettingsReplySchedule = [] {
    CollectSchedule s;
    s.firstWaitMs = 100;
    s.readSize = 256;
    s.emptyWaitMs = 50;
    s.dataWaitMs = 0;
    s.maxPolls = kSettingsPolls;
    s.capacity = SettingsReplyAssembler::kCapacity;
    return s;
}();

enum class SettingsRead {
    Complete, // `reply` is the whole "R" reply and `block` its data
    TimedOut, // no complete reply within 62 polls, or one that would overflow the 512-byte
              // accumulator, or bytes before the reply: the printer's fault or a lost request
};
struct SettingsReply {
    SettingsRead result = SettingsRead::TimedOut;
    Bytes reply; // 8 + L bytes
    Bytes block; // the L - 1 data bytes after the letter
};

// Drops the input that is waiting (a late answer to an earlier command would be taken for
// the start of this reply), sends "R" (only when settingsPacketsAllowed(emulation); the reply
// is awaited in every case, so another emulation ends in the time-out) and collects the reply
// by kSettingsReplySchedule.
SettingsReply readSettingsBlock(PrinterLink& link, Clock& clock, EmulationKind emulation);

} // namespace mst
