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
// The longest PIN and device name the printer takes, in characters.
inline constexpr std::size_t kBtPinMaxChars = 8;
inline constexpr std::size_t kBtNameMaxChars = 18;

// ESC 'b' 't', L = 1 + data size, the code, the data. Nothing when the data does not fit
// the length byte (more than 254 bytes).
std::optional<Bytes> btCommand(BtCode code, ByteView data = {});

// Characters of UTF-8 text as a person counts them (code points; a stray byte counts as one).
std::size_t textLength(std::string_view text);

// Reply texts: the bytes up to the first zero byte; the address and the name also lose every
// double quote at their start and end.
std::string btReplyText(ByteView reply);
std::string btQuotedReplyText(ByteView reply);
// A read-discoverable reply that holds "on" anywhere (so "mode=on" and "on" count).
bool btDiscoverableFromReply(ByteView reply);
// The module reports this name when it does not support renaming: exactly "KELDA".
bool btNameUnsupported(std::string_view name);

// The bound on each reply wait: reads of 256 bytes (64 for the name), 50 ms apart, at most
// this many; a module that says nothing in about 3 s is not going to.
inline constexpr uint32_t kBtReplyPolls = 60;
inline constexpr uint32_t kBtPollIntervalMs = 50;
inline constexpr std::size_t kBtReadCapacity = 256;
inline constexpr std::size_t kBtNameReadCapacity = 64;

enum class BtRead {
    Ok,      // `text` holds the reply
    NoReply, // nothing arrived within kBtReplyPolls reads: the printer's (or module's) fault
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
};
struct BtInfo {
    BtInfoRead result = BtInfoRead::NoAddressReply;
    std::string address;
    bool discoverable = false;
    std::string name;
};
BtInfo readBtInfo(PrinterLink& link, Clock& clock);

enum class BtWrite {
    Sent,    // handed to the link (the module does not answer; a lost write is not detected)
    TooLong, // the PIN is over 8 or the name over 18 characters: nothing was sent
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
