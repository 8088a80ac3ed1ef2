#pragma once
// The rules of the settings window's security key controls, as pure functions: the HEX/ASCII
// choice of each WEP key, "Using KEY ID", the four WEP key edits with their HEX filter and the
// values they store, the WPA Authentication list and the WPA key edit. The window reads its
// controls, calls one of these and applies the result; nothing here touches a control.
//
// Every handler works on one of three targets (KeyTarget). A network module's keys live in
// its DeviceConfig, which this layer does not see: ModuleKeys is a view on the three fields
// of it that the rules change (`wifiFlags`, `wep40Keys`, `wep104Keys`).
//
// Key values are secrets: nothing here traces or logs them; the trace texts built here
// carry key numbers and formats only.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/bytes.h"
#include "wifi/wifi_settings.h"
#include "wifi/wifi_validation.h"

namespace mst::wifi {

// The four key-format lists (keys 1..4) of one list position, as the key-format tables keep them.
using KeyFormats = std::array<KeyFormat, 4>;

// What a key handler edits.
enum class KeyTarget {
    ModuleEntry,  // network mode, a module selected in the device list: its DeviceConfig
    PrinterEntry, // network mode, a printer selected in the device list: its record
    PrinterLink,  // printer-link mode: entry 0 of the printer table (a record only for ModuleKind 2 and up)
};

// Printer-link mode with an element module (ModuleKind below 2): the handlers keep to the
// reduced behaviour (no record to edit).
inline bool keysEditRecord(KeyTarget target, ModuleKind kind)
{
    return target != KeyTarget::PrinterLink || isRecordModule(kind);
}

// ---- Characters and conversions

bool isHexDigit(char c);
// The HEX filter of a key edit: every character that is not 0-9, a-f or A-F is dropped.
std::string hexFilter(std::string_view text);
// The key edit's text after its format's filter (ASCII keeps everything).
std::string filterKeyText(std::string_view text, KeyFormat format);
// Digits taken in pairs, first digit high, either case; other characters are skipped; a final
// unpaired digit gives a byte with that digit in its upper half ("ABC" -> AB C0).
Bytes bytesOfHexText(std::string_view text);
// "abc" -> "616263": each character as two upper-case hexadecimal digits.
std::string asciiToHexText(std::string_view text);
// "4142" -> "AB": the bytes of the hex text as characters, up to the first zero byte.
std::string hexTextToAscii(std::string_view hex);

// ---- Length limits of the four key edits

// Encryption (Wi-Fi Encryption index or a module's WEP kind): WEP64 10 HEX / 5 ASCII, WEP128
// 26 / 13, anything else 26.
int keyEditLimit(int encryption, KeyFormat format);
struct KeyLimits {
    std::array<int, 4> limits{};
    bool disableAll = false; // "None": all four key edits and key-format lists disabled
    bool operator==(const KeyLimits&) const = default;
};
KeyLimits keyLimits(int encryption, const KeyFormats& formats);

// ---- The window's key-control rule (by the Encryption selection and the key in use)

struct KeyControls {
    std::array<bool, 4> keyEnabled{};         // key edit k and its key-format list
    std::optional<bool> usingKeyIdEnabled;    // nothing: left as it is
    bool wpaAuthenticationEnabled = false;
    bool wpaKeyEnabled = false;
    std::optional<std::array<int, 4>> limits; // WEP64 and WEP128 only; otherwise left as they are
    bool operator==(const KeyControls&) const = default;
};
// encryption: Wi-Fi Encryption index; keyIndex: "Using KEY ID" selection 0..3. (Element
// modules also show each key's stored value under WEP: that is the window's, from WifiState.)
KeyControls keyControlRule(int encryption, int keyIndex, const KeyFormats& formats);

// ---- A network module's keys and flag bits

struct ModuleKeys {
    uint32_t& wifiFlags;
    std::span<uint8_t, 20> wep40Keys;  // four 5-byte slots
    std::span<uint8_t, 52> wep104Keys; // four 13-byte slots
};
// Bits 8-9: 1 = 40-bit, 2 = 104-bit; any other value is no WEP (0).
int wepKind(uint32_t wifiFlags);
// Bits 10-11.
int keyInUse(uint32_t wifiFlags);
uint32_t withKeyInUse(uint32_t wifiFlags, int keyIndex);
// Bits 8-9 for an Encryption selection the entry keeps, so that its key handlers show and
// store keys of that kind: WEP64 and WEP128 their kinds, anything else no WEP.
uint32_t withEncryption(uint32_t wifiFlags, int encryption);
// Any of bits 16-18 (the WPA kind).
bool hasWpaKind(uint32_t wifiFlags);
// Bits 16-18 for a WPA Authentication selection: 0 none, 1 bit 17, 2 bit 18; other
// selections leave the flags as they are.
uint32_t withWpaAuthentication(uint32_t wifiFlags, int selection);
// Key k's stored bytes (slot k-1 of wep40Keys for WEP kind 1, of wep104Keys for 2, empty for
// no WEP), without the zero bytes that follow the key in its slot.
Bytes storedModuleKey(const ModuleKeys& keys, int key);
// The key bytes an edit's text stands for: HEX the bytes of the hex text, ASCII the characters.
Bytes moduleKeyValue(std::string_view text, KeyFormat format);
// Slot k-1 of wep40Keys when `encryption` is WEP64, of wep104Keys otherwise, becomes exactly
// `value` followed by zero bytes; a value longer than the slot keeps what fits.
void storeModuleKey(ModuleKeys& keys, int key, int encryption, ByteView value);

// ---- A printer's keys (KEY1..KEY4 of a record, hexadecimal text)

// The record field of key k as the key-format rule reads it: 10 characters when ENCRYPTION is
// WEP64, 26 when WEP128, empty otherwise.
std::string storedPrinterKey(const WifiSettings& record, int key);
// ENCRYPTION for an Encryption selection a printer entry keeps (802.1x is kept as WPA).
void keepPrinterEncryption(WifiSettings& record, int encryption);
// The field text an edit's text stands for: HEX the text, ASCII its hex text; never longer
// than the 26-character field (an ASCII text keeps its first 13 characters).
std::string printerKeyValue(std::string_view text, KeyFormat format);

// ---- Key-format list of key k changed (module entry or printer record)

struct KeyFormatResult {
    std::optional<int> encryptionSelection; // select this in Encryption (the WEP kind, 1 or 2)
    std::string keyText;                    // key edit k shows this
    KeyLimits limits;                       // the four key edits (the SSID edit gets 32)
    // Module entries only; nothing for records.
    std::optional<bool> usingKeyIdEnabled;
    std::optional<bool> wpaAuthenticationEnabled;
    std::optional<bool> wpaKeyEnabled;
    std::string trace; // the debug trace line of this key (formats only)
};
// `formats` are the list position's four choices; the choice for key k is stored in it.
KeyFormatResult moduleKeyFormatChanged(const ModuleKeys& keys, int key, KeyFormat choice, KeyFormats& formats);
KeyFormatResult printerKeyFormatChanged(const WifiSettings& record, int key, KeyFormat choice, KeyFormats& formats);

// ---- "Using KEY ID" changed (targets that edit a record or a module)

struct KeyIdResult {
    std::array<bool, 4> keyEnabled{}; // key edit k and its key-format list
    KeyLimits limits;
    bool operator==(const KeyIdResult&) const = default;
};
// selection 0..3; encryption: the Encryption selection. The caller stores the key in use:
// withKeyInUse for a module, WifiSettings::setUseKey(selection + 1) for a record.
KeyIdResult usingKeyIdChanged(int selection, int encryption, const KeyFormats& formats);

// ---- A WEP key edit's text changed (targets that edit a record or a module)

// Module entry: stores the key into slot k and returns the text the edit is reset to.
std::string moduleKeyTyped(ModuleKeys& keys, int key, int encryption, KeyFormat format, std::string_view text);
// Printer record: stores the key into its KEY field and returns the text the edit is reset to.
std::string printerKeyTyped(WifiSettings& record, int key, KeyFormat format, std::string_view text);

// ---- WPA Authentication

// The list's entries: a record module's as wpaAuthenticationList gives them; the network
// mode's module and printer entries "None", "WPA-PSK", "WPA2-PSK".
std::vector<std::string> wpaAuthenticationItems(KeyTarget target, ModuleKind kind, char eapTypeDigit);

struct WpaAuthInput {
    KeyTarget target = KeyTarget::PrinterLink;
    ModuleKind kind = ModuleKind::None;
    int firmwareLevel = 1; // ModuleFirmwareLevel 1..3
    int selection = 0;     // WPA Authentication index
    uint32_t wifiFlags = 0; // module entries
};
// What WPA Encryption and the stored values become. Every member left empty leaves its
// control or value as it is.
struct WpaAuthResult {
    std::optional<std::vector<std::string>> encryptionItems; // refilled (an empty list: emptied)
    std::optional<int> encryptionSelection;
    std::optional<bool> encryptionEnabled;
    std::optional<char> wpaEnc;        // record targets: WPAENC
    std::optional<uint32_t> wifiFlags; // module entries: bits 16-18
    bool operator==(const WpaAuthResult&) const = default;
};
WpaAuthResult wpaAuthenticationChanged(const WpaAuthInput& input);

// ---- WPA key edit (printer-link mode with a record module)

inline constexpr int kWpaHexKeyLength = 64;    // a raw 256-bit key in hexadecimal digits
inline constexpr int kWpaPassphraseLength = 63; // a passphrase
struct WpaKeyResult {
    int limit = kWpaHexKeyLength;
    // A passphrase that already has 64 characters: the edit is set to its first 63, with the
    // caret after the last one (and scrolled into view).
    std::optional<std::string> cutText;
    bool operator==(const WpaKeyResult&) const = default;
};
WpaKeyResult wpaKeyTyped(std::string_view text);

} // namespace mst::wifi
