/*
 * Converts WEP and WPA key entries between window text and stored form, and works out which
 * controls an entry enables. Module keys are raw bytes in fixed slots, with the WEP kind and key
 * number packed in wifiFlags; printer keys are hex text in record fields. Typed WEP text passes
 * through the format filter, is stored and comes back as the text to show, while a change of
 * format shows the stored key again. The functions keep no state of their own: they change only
 * the keys, record and format list passed in.
 */
#include "wifi/key_entry.h"

#include <algorithm>

#include "wifi/wifi_flags.h"

namespace mst::wifi {

namespace {

constexpr int kWep64 = static_cast<int>(EncryptionIndex::Wep64);
constexpr int kWep128 = static_cast<int>(EncryptionIndex::Wep128);
constexpr int kNone = static_cast<int>(EncryptionIndex::None);
constexpr int kWpa = static_cast<int>(EncryptionIndex::Wpa);

constexpr std::size_t kWep40Slot = 5;
constexpr std::size_t kWep104Slot = 13;
constexpr std::size_t kKeyFieldLength = 26; // KEY1..KEY4

// Key numbers run from 1 to 4. slotIndex relies on this check being made first, since key 0 would
// wrap to a huge unsigned index.
bool validKey(int key) { return key >= 1 && key <= 4; }
std::size_t slotIndex(int key) { return static_cast<std::size_t>(key - 1); }

std::string upToZero(std::string text)
{
    auto z = text.find('\0');
    if (z != std::string::npos) text.resize(z);
    return text;
}

// The debug line each key-format list writes: the format it had and the one chosen. The
// fourth printer key's line names only the format it had.
std::string formatTrace(bool module, int key, KeyFormat had, KeyFormat chosen)
{
    std::string line = std::string(module ? "" : "Pelto") + "DispDeviceList[idx].key" + std::to_string(key) + " =" +
                       std::to_string(static_cast<int>(had));
    if (module || key != 4) line += " key=" + std::to_string(static_cast<int>(chosen));
    return line;
}

} // namespace

bool isHexDigit(char c) { return hexDigit(c) >= 0; }

std::string hexFilter(std::string_view text)
{
    std::string out;
    for (char c : text)
        if (isHexDigit(c)) out += c;
    return out;
}

std::string filterKeyText(std::string_view text, KeyFormat format)
{
    return format == KeyFormat::Hex ? hexFilter(text) : std::string(text);
}

// Skips characters that are no hex digits and joins the rest in pairs. A last digit without a
// partner becomes the high half of a byte: "ABC" gives AB C0.
Bytes bytesOfHexText(std::string_view text)
{
    Bytes out;
    int high = -1;
    for (char c : text) {
        const int d = hexDigit(c);
        if (d < 0) continue;
        if (high < 0) {
            high = d;
        } else {
            out.push_back(static_cast<uint8_t>(high << 4 | d));
            high = -1;
        }
    }
    if (high >= 0) out.push_back(static_cast<uint8_t>(high << 4));
    return out;
}

std::string asciiToHexText(std::string_view text) { return toHex(bytesOf(text)); }

// Text ends at the first zero byte, so "41420043" comes back as "AB"; such a key shows in full
// only as HEX.
std::string hexTextToAscii(std::string_view hex) { return upToZero(textOf(bytesOfHexText(hex))); }

// Limits count characters in the edit, so a HEX key needs twice as many as an ASCII one.
// Encryptions other than WEP get 26, the whole width of a key field.
int keyEditLimit(int encryption, KeyFormat format)
{
    const bool ascii = format == KeyFormat::Ascii;
    if (encryption == kWep64) return ascii ? 5 : 10;
    if (encryption == kWep128) return ascii ? 13 : 26;
    return 26;
}

KeyLimits keyLimits(int encryption, const KeyFormats& formats)
{
    KeyLimits r;
    for (std::size_t i = 0; i < 4; ++i) r.limits[i] = keyEditLimit(encryption, formats[i]);
    r.disableAll = encryption == kNone;
    return r;
}

KeyControls keyControlRule(int encryption, int keyIndex, const KeyFormats& formats)
{
    KeyControls r;
    if (encryption == kWep64 || encryption == kWep128) {
        // Of the four key boxes only the one in use is enabled; an index outside 0 to 3 enables
        // none.
        if (keyIndex >= 0 && keyIndex < 4) r.keyEnabled[static_cast<std::size_t>(keyIndex)] = true;
        r.usingKeyIdEnabled = true;
        r.limits = keyLimits(encryption, formats).limits;
    } else if (encryption == kWpa) {
        r.usingKeyIdEnabled = false;
        r.wpaAuthenticationEnabled = true;
        r.wpaKeyEnabled = true;
    } else if (encryption == kNone) {
        r.usingKeyIdEnabled = false;
    }
    // "802.1x" (and no selection): the key controls, WPA Authentication and WPA key are
    // disabled; "Using KEY ID" keeps its state.
    return r;
}

int wepKind(uint32_t wifiFlags) { return WifiFlags::unpack(wifiFlags).wep(); }

int keyInUse(uint32_t wifiFlags) { return WifiFlags::unpack(wifiFlags).keyIndex; }

uint32_t withKeyInUse(uint32_t wifiFlags, int keyIndex)
{
    WifiFlags f = WifiFlags::unpack(wifiFlags);
    // Only two bits are kept: index 3 stays 3, 4 becomes 0.
    f.keyIndex = keyIndex & 3;
    return f.pack();
}

uint32_t withEncryption(uint32_t wifiFlags, int encryption)
{
    WifiFlags f = WifiFlags::unpack(wifiFlags);
    f.wepKind = encryption == kWep64 || encryption == kWep128 ? encryption : 0;
    return f.pack();
}

void keepPrinterEncryption(WifiSettings& record, int encryption)
{
    // The clamp brings any input into the range 0 to 3: -1 writes 0 and 4 writes 3.
    record.setDigit(field::ENCRYPTION, std::clamp(encryption, 0, 3));
}

bool hasWpaKind(uint32_t wifiFlags) { return WifiFlags::unpack(wifiFlags).wpaMode != 0; }

uint32_t withWpaAuthentication(uint32_t wifiFlags, int selection)
{
    if (selection < 0 || selection > 2) return wifiFlags;
    WifiFlags f = WifiFlags::unpack(wifiFlags);
    f.wpaMode = WifiFlags::wpaModeOf(selection);
    return f.pack();
}

// Picks the slot by the WEP kind in the flags: the third WEP-104 key starts at byte 26 of its
// array. Trailing zero bytes are dropped, so an unset slot gives an empty key. The result is a
// copy and does not depend on the lifetime of the keys.
Bytes storedModuleKey(const ModuleKeys& keys, int key)
{
    if (!validKey(key)) return {};
    std::span<const uint8_t> slot;
    switch (wepKind(keys.wifiFlags)) {
    case 1: slot = std::span<const uint8_t>(keys.wep40Keys).subspan(slotIndex(key) * kWep40Slot, kWep40Slot); break;
    case 2: slot = std::span<const uint8_t>(keys.wep104Keys).subspan(slotIndex(key) * kWep104Slot, kWep104Slot); break;
    default: return {};
    }
    // The slot holds the key and zero bytes after it; zero bytes inside a HEX key stay.
    std::size_t end = slot.size();
    while (end > 0 && slot[end - 1] == 0) --end;
    return Bytes(slot.begin(), slot.begin() + static_cast<std::ptrdiff_t>(end));
}

Bytes moduleKeyValue(std::string_view text, KeyFormat format)
{
    return format == KeyFormat::Hex ? bytesOfHexText(text) : bytesOf(text);
}

// Writes by the encryption passed in, whereas storedModuleKey reads by wifiFlags; the flags must
// carry the same WEP kind for the key to be read back. Encryptions other than WEP64 use the
// 13-byte slots, and a longer value is cut to the slot.
void storeModuleKey(ModuleKeys& keys, int key, int encryption, ByteView value)
{
    if (!validKey(key)) return;
    const bool wep40 = encryption == kWep64;
    const std::size_t width = wep40 ? kWep40Slot : kWep104Slot;
    std::span<uint8_t> slot = wep40 ? std::span<uint8_t>(keys.wep40Keys).subspan(slotIndex(key) * width, width)
                                    : std::span<uint8_t>(keys.wep104Keys).subspan(slotIndex(key) * width, width);
    // Clears the slot first; otherwise a shorter new key would keep the tail of the old one and
    // read back longer than typed.
    std::fill(slot.begin(), slot.end(), uint8_t{0});
    std::copy_n(value.begin(), std::min(value.size(), width), slot.begin());
}

// Without WEP the result is empty, even if the field still holds text. WEP64 takes the first 10
// hex digits of the 26.
std::string storedPrinterKey(const WifiSettings& record, int key)
{
    if (!validKey(key)) return {};
    const int encryption = record.encryption();
    std::string field = record.key(key);
    if (encryption == kWep64) return field.substr(0, 10);
    if (encryption == kWep128) return field.substr(0, 26);
    return {};
}

std::string printerKeyValue(std::string_view text, KeyFormat format)
{
    if (format == KeyFormat::Hex) return std::string(text.substr(0, kKeyFieldLength));
    // ASCII is cut before conversion: 13 characters become exactly the 26 hex digits the field
    // holds.
    return asciiToHexText(text.substr(0, kKeyFieldLength / 2));
}

// Shows the stored key in the new format instead of converting the text in the edit. An invalid
// key number returns before the formats change.
KeyFormatResult moduleKeyFormatChanged(const ModuleKeys& keys, int key, KeyFormat choice, KeyFormats& formats)
{
    KeyFormatResult r;
    if (!validKey(key)) return r;
    const int kind = wepKind(keys.wifiFlags);
    if (kind != 0) r.encryptionSelection = kind;
    const Bytes stored = storedModuleKey(keys, key);
    r.keyText = choice == KeyFormat::Hex ? toHex(stored) : upToZero(textOf(stored));
    const KeyFormat had = formats[slotIndex(key)];
    formats[slotIndex(key)] = choice;
    // Must follow the change of format above: a WEP64 key switched from ASCII to HEX goes from a
    // limit of 5 to 10 characters.
    r.limits = keyLimits(kind, formats);
    // Without WEP the module either runs WPA (the WPA controls take over) or nothing.
    const bool wpa = kind == 0 && hasWpaKind(keys.wifiFlags);
    r.usingKeyIdEnabled = !wpa;
    r.wpaAuthenticationEnabled = wpa;
    r.wpaKeyEnabled = wpa;
    r.trace = formatTrace(true, key, had, choice);
    return r;
}

KeyFormatResult printerKeyFormatChanged(const WifiSettings& record, int key, KeyFormat choice, KeyFormats& formats)
{
    KeyFormatResult r;
    if (!validKey(key)) return r;
    const int encryption = record.encryption();
    if (encryption == kWep64 || encryption == kWep128) r.encryptionSelection = encryption;
    const std::string field = storedPrinterKey(record, key);
    // The record field is hex text already, so only the ASCII view needs a conversion.
    r.keyText = choice == KeyFormat::Hex ? field : hexTextToAscii(field);
    const KeyFormat had = formats[slotIndex(key)];
    formats[slotIndex(key)] = choice;
    r.limits = keyLimits(encryption, formats);
    r.trace = formatTrace(false, key, had, choice);
    return r;
}

KeyIdResult usingKeyIdChanged(int selection, int encryption, const KeyFormats& formats)
{
    KeyIdResult r;
    r.limits = keyLimits(encryption, formats);
    if (selection >= 0 && selection < 4 && !r.limits.disableAll) r.keyEnabled[static_cast<std::size_t>(selection)] = true;
    return r;
}

// Stores what the box will show, not the raw input, so the two agree. In HEX, typing "A1G" shows
// "A1" and stores the byte A1.
std::string moduleKeyTyped(ModuleKeys& keys, int key, int encryption, KeyFormat format, std::string_view text)
{
    std::string shown = filterKeyText(text, format);
    storeModuleKey(keys, key, encryption, moduleKeyValue(shown, format));
    return shown;
}

std::string printerKeyTyped(WifiSettings& record, int key, KeyFormat format, std::string_view text)
{
    std::string shown = filterKeyText(text, format);
    // printerKeyValue keeps within the field and yields no zero byte: setKey cannot refuse it.
    if (validKey(key)) record.setKey(key, printerKeyValue(shown, format));
    return shown;
}

std::vector<std::string> wpaAuthenticationItems(KeyTarget target, ModuleKind kind, char eapTypeDigit)
{
    // Network-mode entries get the list of the "other" record modules without enterprise
    // methods: "None", "WPA-PSK", "WPA2-PSK".
    if (target != KeyTarget::PrinterLink) return wpaAuthenticationList(ModuleKind::Other, '0');
    return wpaAuthenticationList(kind, eapTypeDigit);
}

// Works out the effects of a new WPA authentication without changing its input; new flags come
// back in the result for the caller to take over. Members left empty mean the control or field
// stays as it is, as for positions outside 0 to 2.
WpaAuthResult wpaAuthenticationChanged(const WpaAuthInput& in)
{
    WpaAuthResult r;
    const int w = in.selection;
    if (w < 0 || w > 2) return r;
    const bool levelThree = in.firmwareLevel >= 3;

    // Module entries and element modules on the printer link: the selection picks the same
    // position in WPA Encryption; WPA2-PSK lets the operator choose the cipher only where the
    // firmware offers more than one.
    auto elementLike = [&] {
        r.encryptionSelection = w;
        if (w < 2) r.encryptionEnabled = false;
        else if (levelThree) r.encryptionEnabled = true;
    };

    switch (in.target) {
    case KeyTarget::ModuleEntry:
        elementLike();
        r.wifiFlags = withWpaAuthentication(in.wifiFlags, w);
        break;
    case KeyTarget::PrinterEntry:
        r.encryptionSelection = w < 2 ? 0 : 1;
        r.wpaEnc = w < 2 ? '0' : '1';
        r.encryptionEnabled = false;
        break;
    case KeyTarget::PrinterLink:
        switch (in.kind) {
        case ModuleKind::None:
        case ModuleKind::Sollae: elementLike(); break;
        case ModuleKind::Quatech:
            // The QUATECH list has no None entry, so position 0 is WPA-PSK and 1 is WPA2-PSK.
            if (w == 0) {
                // After WPA-PSK a QUATECH module takes TKIP or AES: the first two of its list.
                auto items = wpaEncryptionList(ModuleKind::Quatech, false, 0);
                items.resize(2);
                r.encryptionItems = items;
                r.encryptionSelection = 0;
                r.wpaEnc = '0';
                r.encryptionEnabled = false;
            } else if (w == 1) {
                r.encryptionItems = wpaEncryptionList(ModuleKind::Quatech, true, 0);
                r.encryptionSelection = 0;
                r.wpaEnc = '1';
                r.encryptionEnabled = true;
            } else {
                // An empty list differs from an unset member: it empties the control, while an
                // unset one would leave the old ciphers in view.
                r.encryptionItems = std::vector<std::string>{};
            }
            break;
        case ModuleKind::Inc:
            if (w < 2) {
                r.encryptionSelection = w;
                r.wpaEnc = static_cast<char>('0' + w);
                r.encryptionEnabled = false;
            }
            break;
        case ModuleKind::Other: break;
        }
        break;
    }
    return r;
}

// Text made only of hex digits brings no limit, as it may be a raw key, which is longer than a
// passphrase. Any other character brings the passphrase limit, and text already past it is cut.
WpaKeyResult wpaKeyTyped(std::string_view text)
{
    WpaKeyResult r;
    if (text.empty() || std::all_of(text.begin(), text.end(), isHexDigit)) return r;
    r.limit = kWpaPassphraseLength;
    if (text.size() > static_cast<std::size_t>(kWpaPassphraseLength))
        r.cutText = std::string(text.substr(0, static_cast<std::size_t>(kWpaPassphraseLength)));
    return r;
}

} // namespace mst::wifi
