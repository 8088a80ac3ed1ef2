#pragma once
// The printer's Bluetooth module: the ESC "bt" command family (ESC 'b' 't', a length byte
// L, a code and L - 1 data bytes). Three of them read the address, the discoverable mode and
// the device name; the others set the PIN, the name, discoverable mode, iOS auto connection
// and numeric comparison and are not answered. Bluetooth Low Energy is switched with the
// "B" settings packet instead.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/bytes.h"
#include "core/clock.h"
#include "link/exchange.h"
#include "link/printer_link.h"

namespace mst {

// The codes; the values are the bytes on the wire.
enum class BtCode : uint8_t {
    ReadAddress = 0x0E,       // answered with the address as text
    ReadDiscoverable = 'V',   // answered with text; "on" anywhere in it means discoverable
    ReadName = 0x80,          // answered with the device name as text
    SetPin = 0x90,            // data: the PIN's characters
    SetName = 0x81,           // data: the name's characters
    DiscoverableOn = 0x05,
    DiscoverableOff = 0x06,
    IosAutoConnection = 0x0C, // data: 0x01 enable, 0x00 disable
    NumericComparison = 0x9A, // data: 'Y' enable, 'N' disable
};

inline constexpr std::size_t kBtHeaderSize = 5; // ESC 'b' 't' L code
// The longest PIN and device name the module takes. Its limits count the bytes sent, and the
// texts go out as UTF-8: a character outside ASCII takes 2 to 4 of them.
inline constexpr std::size_t kBtPinMaxBytes = 8;
inline constexpr std::size_t kBtNameMaxBytes = 18;
// Whether a PIN or a name is within the module's limit.
constexpr bool btPinFits(std::string_view pin) { return pin.size() <= kBtPinMaxBytes; }
constexpr bool btNameFits(std::string_view name) { return name.size() <= kBtNameMaxBytes; }

// ESC 'b' 't', L = 1 + data size, the code, the data. Nothing when the data does not fit
// the length byte (more than 254 bytes).
std::optional<Bytes> btCommand(BtCode code, ByteView data = {});

// Reply texts: the bytes up to the first zero byte; the address and the name also lose every
// double quote at their start and end.
std::string btReplyText(ByteView reply);
std::string btQuotedReplyText(ByteView reply);
// A read-discoverable reply that holds "on" anywhere (so "mode=on" and "on" count).
bool btDiscoverableFromReply(ByteView reply);
// An address is six octets, as two hexadecimal digits each: "00:19:01:AB:CD:EF", with '-'
// for ':', or the twelve digits alone.
bool btAddressHasForm(std::string_view address);
// A name reply that opens with a double quote must close with one: one that does not was cut
// in the middle.
bool btNameReplyWhole(ByteView reply);
// The module reports this name when it does not support renaming: exactly "KELDA".
bool btNameUnsupported(std::string_view name);

// Each reply is text, collected until its zero byte or until the line has been quiet for
// 50 ms (a reply may come in pieces); its wait is bounded: reads 50 ms apart, at most 60 of
// them until it begins (a module that says nothing in about 3 s is not going to), of 256
// bytes and for the name of 64, which is also the most a reply holds.
inline constexpr uint32_t kBtReplyPolls = 60;
inline constexpr uint32_t kBtPollIntervalMs = 50;
inline constexpr CollectSchedule kBtReplySchedule = textReplySchedule(kBtReplyPolls, kBtPollIntervalMs, 256);
inline constexpr CollectSchedule kBtNameReplySchedule = textReplySchedule(kBtReplyPolls, kBtPollIntervalMs, 64);

enum class BtRead {
    Ok,         // `text` holds the reply
    NoReply,    // nothing arrived within kBtReplyPolls reads: the printer's (or module's) fault
    Unreadable, // a reply came but has not its field's form (an address that is not six
                // octets, a name cut in the middle): the printer's (or module's) fault
};
struct BtTextReply {
    BtRead result = BtRead::NoReply;
    std::string text;
};
struct BtFlagReply {
    BtRead result = BtRead::NoReply;
    bool on = false;
};

BtTextReply readBtAddress(PrinterLink& link, Clock& clock);
BtFlagReply readBtDiscoverable(PrinterLink& link, Clock& clock);
BtTextReply readBtName(PrinterLink& link, Clock& clock);

// The three reads of "Get Bluetooth Information", in order; the first that gets no reply
// ends it (the later requests are not sent).
enum class BtInfoRead {
    Ok,                  // all three read
    NoAddressReply,      // the printer did not answer the address read: nothing was read
    NoDiscoverableReply, // the address came (`address` holds it), the discoverable mode not
    NoNameReply,         // address and mode came, the name did not
    UnreadableAddress,   // the address reply is not an address: nothing was read after it
    UnreadableName,      // address and mode came; the name reply was cut
};
// Whether the read ended for a reply that came but could not be read.
constexpr bool btInfoUnreadable(BtInfoRead r)
{
    return r == BtInfoRead::UnreadableAddress || r == BtInfoRead::UnreadableName;
}
struct BtInfo {
    BtInfoRead result = BtInfoRead::NoAddressReply;
    std::string address;
    bool discoverable = false;
    std::string name;
};
BtInfo readBtInfo(PrinterLink& link, Clock& clock);

enum class BtWrite {
    Sent,    // handed to the link (the module does not answer; a lost write is not detected)
    TooLong, // the PIN is over 8 or the name over 18 bytes: nothing was sent
};
// The PIN may be empty (L = 1, no data). Its bytes are never traced.
BtWrite sendBtPin(PrinterLink& link, std::string_view pin);
BtWrite sendBtName(PrinterLink& link, std::string_view name);
void sendBtDiscoverable(PrinterLink& link, bool on);
void sendBtIosAutoConnection(PrinterLink& link, bool on);
void sendBtNumericComparison(PrinterLink& link, bool on);
// The "B" settings packet: 1 enables Bluetooth Low Energy, 0 disables it.
void sendBtLowEnergy(PrinterLink& link, bool on);

} // namespace mst
