/*
 * Turns a newly chosen encryption or Wi-Fi mode into a result struct describing what the window's
 * lists, boxes and record digits become; nothing here touches a control or keeps state.
 * encryptionChanged takes the base rule from recordEncryptionChanged, adds the key boxes and
 * enabled flags, and for INC modules finishes with incWpaByMode, whose answers override the
 * earlier ones. modeChanged uses incWpaByMode for infrastructure and sets ad hoc and soft access
 * point itself. An empty optional means the control stays as it is, so callers must tell it apart
 * from false or 0.
 */
#include "wifi/record_rules.h"

#include "wifi/band_rules.h"
#include "wifi/wifi_validation.h"

namespace mst::wifi {
namespace {

// Range tests such as e < kWpa and e >= kWpa rely on the order of these indexes: None and the two
// WEP entries below WPA, 802.1x above it. A negative index, meaning no selection, falls on the
// side below WPA.
constexpr int kNone = static_cast<int>(EncryptionIndex::None);
constexpr int kWep64 = static_cast<int>(EncryptionIndex::Wep64);
constexpr int kWep128 = static_cast<int>(EncryptionIndex::Wep128);
constexpr int kWpa = static_cast<int>(EncryptionIndex::Wpa);
constexpr int kDot1x = static_cast<int>(EncryptionIndex::Dot1x);
constexpr int kAdhoc = static_cast<int>(WifiModeIndex::Adhoc);
constexpr int kInfrastructure = static_cast<int>(WifiModeIndex::Infrastructure);
constexpr int kSoftAp = static_cast<int>(WifiModeIndex::SoftAp);

bool isWep(int encryption) { return encryption == kWep64 || encryption == kWep128; }

// The first `n` entries of a list.
std::vector<std::string> firstOf(std::vector<std::string> items, std::size_t n)
{
    // The size check matters because resize on a shorter list would append empty entries.
    if (items.size() > n) items.resize(n);
    return items;
}

// QUATECH: after WPA-PSK the first two ciphers, after WPA2-PSK the list for WPA2-PSK.
std::vector<std::string> quatechCiphers(bool wpa2Psk)
{
    return wpa2Psk ? wpaEncryptionList(ModuleKind::Quatech, true, 0)
                   : firstOf(wpaEncryptionList(ModuleKind::Quatech, false, 0), 2);
}

// INC modules without an EAP method: WPA-PSK, WPA2-PSK and the client's own choice.
std::vector<std::string> incAuthentications() { return wpaAuthenticationList(ModuleKind::Inc, '0'); }

template <std::size_t N>
std::string shownKey(const WepKey<N>& key, KeyFormat format)
{
    if (format == KeyFormat::Hex) return key.hex;
    std::string text;
    for (uint8_t b : key.raw) {
        // A zero byte ends the text, so raw bytes 61 62 00 63 show as "ab" and what follows the
        // zero stays out of the box.
        if (b == 0) break;
        text += static_cast<char>(b);
    }
    return text;
}

} // namespace

// Works in three steps: refuse a pair the mode forbids, let the module kind pick lists and
// selections, then set the enabled flags. On a refusal the other fields hold bare defaults, so a
// caller must test revert before using them.
RecordEncryptionResult recordEncryptionChanged(const RecordEncryptionInput& in)
{
    RecordEncryptionResult r;
    const int e = in.encryption;
    if ((in.mode == kAdhoc && (e == kWpa || e == kDot1x)) || (in.mode == kSoftAp && isWep(e))) {
        r.revert = true;
        return r;
    }
    // Selecting entry 0 moves the lists; clearWpaCodes is a request that encryptionChanged carries
    // out on its copy of the record.
    auto noWpa = [&] {
        r.clearWpaCodes = true;
        r.wpaAuthenticationSelection = 0;
        r.wpaEncryptionSelection = 0;
    };
    switch (in.kind) {
    case ModuleKind::Quatech:
        if (e != kWpa) {
            r.wpaEncryptionItems = quatechCiphers(false);
            noWpa();
        } else if (in.wpaAuthSelection == 1) {
            r.wpaEncryptionItems = quatechCiphers(true);
            r.wpaEncryptionSelection = 1;
        } else {
            r.wpaEncryptionItems = quatechCiphers(false);
            r.wpaEncryptionSelection = 0;
        }
        break;
    // For INC, 802.1x drops the WPA choice just as WEP does, while the default branch keeps it for
    // 802.1x. Where WPA stays, the authentication index doubles as the cipher index: selection 1
    // in one list gives selection 1 in the other.
    case ModuleKind::Inc:
        if (e != kWpa) noWpa();
        else r.wpaEncryptionSelection = in.wpaAuthSelection;
        break;
    default:
        if (e < kWpa) noWpa();
        else r.wpaEncryptionSelection = in.wpaAuthSelection;
        break;
    }
    // Runs after the switch so that it can replace the selection made there. The match is by text
    // because the list may just have been refilled: with "TKIP", "AES" and keepCipher "AES",
    // selection 0 becomes 1. If the entry is not in the list, the switch's selection stands.
    if (!in.keepCipher.empty()) {
        const std::vector<std::string>& list = r.wpaEncryptionItems ? *r.wpaEncryptionItems : in.wpaEncryptionItems;
        for (std::size_t i = 0; i < list.size(); ++i)
            if (list[i] == in.keepCipher) r.wpaEncryptionSelection = static_cast<int>(i);
    }
    // The WPA controls and the enterprise button, as the rule leaves them.
    if (e < kWpa) {
        r.enterpriseEnabled = false;
    } else if (e == kWpa && in.eapType == '0') {
        r.wpaControlsEnabled = true;
        r.wpaEncryptionEnabled = in.kind == ModuleKind::Other;
    } else {
        r.enterpriseEnabled = true;
    }
    return r;
}

std::string recordCipherEntry(const WifiSettings& record, ModuleKind kind)
{
    // The WPAENC digit is used as an index into the kind's cipher list. A digit outside it yields
    // an empty string, which recordEncryptionChanged takes as no cipher to keep.
    const auto list = wpaEncryptionList(kind, false, 0);
    const int digit = record.wpaEnc();
    return digit >= 0 && static_cast<std::size_t>(digit) < list.size() ? list[static_cast<std::size_t>(digit)] : std::string();
}

IncModeResult incWpaByMode(const IncModeInput& in)
{
    IncModeResult r;
    const int e = in.encryption;
    r.applies = in.mode == kAdhoc || in.mode == kInfrastructure || in.mode == kSoftAp;
    if (in.mode == kAdhoc) {
        r.wpaAuthenticationSelection = 0;
        r.wpaEncryptionSelection = 0;
        r.wpaKeyEnabled = false;
        // An ad hoc network uses the first key: its edit is the one to type into.
        if (isWep(e)) {
            r.firstKeyOnly = true;
            r.usingKeyIdEnabled = false;
        }
    } else if (in.mode == kInfrastructure) {
        r.wpaAuthenticationItems = incAuthentications();
        r.wpaAuthenticationSelection = 2;
        r.wpaEncryptionSelection = 2; // "AUTO"
        // Left empty for None and WEP, so the encryption rule's own answer stands. With 802.1x
        // this turns the key box on although that rule had left it off.
        if (e == kWpa || e == kDot1x) r.wpaKeyEnabled = true;
        if (isWep(e)) r.usingKeyIdEnabled = true;
    } else if (in.mode == kSoftAp) {
        const int kept = in.wpaAuthSelection;
        // The refilled list has two entries, so an earlier selection of 2 ("AUTO") or -1 falls
        // back to 0, while 1 is kept. The same index then selects the cipher.
        const int selection = kept >= 0 && kept < 2 ? kept : 0;
        r.wpaAuthenticationItems = firstOf(incAuthentications(), 2); // no "AUTO" for an access point
        r.wpaAuthenticationSelection = selection;
        r.wpaEncryptionSelection = selection;
        r.wpaAuthenticationEnabled = true;
        r.wpaKeyEnabled = true;
    }
    return r;
}

std::optional<std::array<std::string, 4>> elementKeyBoxes(const WifiState& read, int encryption, const KeyFormats& formats)
{
    if (encryption != kWep64 && encryption != kWep128) return std::nullopt;
    std::array<std::string, 4> boxes;
    for (std::size_t i = 0; i < 4; ++i)
        boxes[i] = encryption == kWep64 ? shownKey(read.wepKeys40[i], formats[i]) : shownKey(read.wepKeys104[i], formats[i]);
    return boxes;
}

// The order of steps matters: the record rule comes first, then the key controls, then the general
// WPA flags, and last the INC mode rule, each free to overwrite what came before. When revertTo is
// set the rest of the result is defaults and must not be applied.
EncryptionControls encryptionChanged(const EncryptionChangeInput& in)
{
    EncryptionControls c;
    const int e = in.encryption;
    const bool record = isRecordModule(in.kind);
    const bool wep = e == kWep64 || e == kWep128;
    const char eapType = static_cast<char>(in.record.bytes()[field::EAPTYPE.offset]);
    // An ad hoc network takes no WPA or 802.1x, a soft access point no WEP: the encryption
    // goes back to the module's.
    const RecordEncryptionResult rule =
        recordEncryptionChanged({in.kind, e, in.mode, in.wpaAuthSelection, eapType, in.wpaEncryptionItems,
                                 in.filling ? recordCipherEntry(in.record, in.kind) : std::string()});
    if (record && rule.revert) {
        c.revertTo = in.record.encryption();
        return c;
    }

    // Tracks the selection as the rule leaves it, because the INC step below must see the new
    // value. With a soft access point going from WPA selection 1 to None, the rule resets it to 0
    // and incWpaByMode then keeps 0, not 1.
    int wpaAuthSelection = in.wpaAuthSelection;
    if (record) {
        WifiSettings r = in.record;
        // Changes go into a copy, so the caller's record stays untouched until it takes c.record.
        // A negative entry leaves the stored ENCRYPTION digit alone.
        if (e >= 0) r.setDigit(field::ENCRYPTION, e);
        if (rule.clearWpaCodes) {
            r.setDigit(field::WPAAUTH, 0);
            r.setDigit(field::WPAENC, 0);
        }
        // The WPA lists as the module's kind takes the encryption.
        c.wpaEncryptionItems = rule.wpaEncryptionItems;
        // A refilled list has no selection to inherit, so a missing one becomes -1; without a
        // refill, a missing one stays empty and the list keeps its current entry.
        c.wpaEncryptionSelection = rule.wpaEncryptionItems ? rule.wpaEncryptionSelection.value_or(-1) : rule.wpaEncryptionSelection;
        c.wpaAuthenticationSelection = rule.wpaAuthenticationSelection;
        if (rule.wpaAuthenticationSelection) wpaAuthSelection = *rule.wpaAuthenticationSelection;
        if (wep) {
            // Each key box shows its stored key in its own format again.
            std::array<std::string, 4> texts;
            for (int key = 1; key <= 4; ++key) {
                // The call gets its own copy of the formats, so showing one key cannot alter the
                // format choices used for the next. Keys count from 1, the arrays from 0.
                KeyFormats kept = in.formats;
                texts[static_cast<std::size_t>(key - 1)] =
                    printerKeyFormatChanged(r, key, in.formats[static_cast<std::size_t>(key - 1)], kept).keyText;
            }
            c.keyTexts = texts;
        }
        c.record = r;
        c.keyIdEnabled = wep;
        std::array<int, 4> limits{};
        for (std::size_t i = 0; i < 4; ++i) limits[i] = keyEditLimit(e, in.formats[i]);
        c.keyLimits = limits;
        c.wpaEncryptionEnabled = false;
    } else {
        if (e == kNone) c.authenticationSelection = 1; // "Open System"
        c.keyIdEnabled = e != kNone;
        c.keyTexts = elementKeyBoxes(in.elementRead, e, in.formats);
    }

    // The key in use and its box, by the encryption.
    const KeyControls keys = keyControlRule(e, in.keyIndex, in.formats);
    c.keyEnabled = keys.keyEnabled;
    // The key rule replaces the key ID state and limits set above just where it has an answer.
    if (keys.usingKeyIdEnabled) c.keyIdEnabled = *keys.usingKeyIdEnabled;
    if (keys.limits) c.keyLimits = *keys.limits;

    // WPA and the enterprise button: WPA with no EAP method takes a key; 802.1x, or WPA with
    // a method, is set in the enterprise window.
    const bool kindFour = in.kind == ModuleKind::Other;
    const bool wpaKeyed = e == kWpa && eapType == '0';
    c.wpaAuthenticationEnabled = wpaKeyed;
    c.wpaKeyEnabled = wpaKeyed;
    c.enterpriseEnabled = e >= kWpa && !wpaKeyed;
    // Record modules had this list switched off above; kind 4 gets it back when WPA runs without
    // an EAP method.
    if (kindFour && e >= kWpa) c.wpaEncryptionEnabled = wpaKeyed;
    // Element modules take WPA and 802.1x alike here, whatever the EAP digit says.
    if (!record && (e == kWpa || e == kDot1x)) {
        c.wpaAuthenticationEnabled = true;
        c.wpaKeyEnabled = true;
        c.wpaEncryptionEnabled = true;
    }

    // INC modules: the WPA controls follow the mode.
    if (in.kind == ModuleKind::Inc) {
        const IncModeResult m = incWpaByMode({in.mode, e, wpaAuthSelection});
        if (m.applies) {
            if (m.wpaAuthenticationItems) c.wpaAuthenticationItems = m.wpaAuthenticationItems;
            if (m.wpaAuthenticationSelection) c.wpaAuthenticationSelection = m.wpaAuthenticationSelection;
            if (c.wpaAuthenticationItems && !c.wpaAuthenticationSelection) c.wpaAuthenticationSelection = -1;
            if (m.wpaEncryptionSelection) c.wpaEncryptionSelection = m.wpaEncryptionSelection;
            // These two flags are plain values and overwrite without a test. In infrastructure
            // mode with WPA and no EAP method, the authentication list therefore ends up disabled,
            // showing selection 2, while the key box stays enabled.
            c.wpaAuthenticationEnabled = m.wpaAuthenticationEnabled;
            c.wpaEncryptionEnabled = m.wpaEncryptionEnabled;
            if (m.wpaKeyEnabled) c.wpaKeyEnabled = *m.wpaKeyEnabled;
            if (m.usingKeyIdEnabled) c.keyIdEnabled = *m.usingKeyIdEnabled;
            if (m.firstKeyOnly) {
                // An ad hoc network uses the first key.
                c.keyIdSelection = 0;
                c.keyEnabled = {true, false, false, false};
            }
        }
    }
    return c;
}

ReadModeControls modeAfterRead(int mode)
{
    // Infrastructure leaves all three fields empty, so what the read put in the controls stands.
    ReadModeControls c;
    if (mode == kAdhoc) {
        c.dnsEnabled = false;
        c.dhcpChecked = false;
    } else if (mode == kSoftAp) {
        c.addressesEnabled = false;
        c.dnsEnabled = false;
        c.dhcpChecked = true;
    }
    return c;
}

ModeControls modeChanged(const ModeChangeInput& in)
{
    ModeControls c;
    const int mode = in.mode;
    const int e = in.encryption;
    const bool wep = e == kWep64 || e == kWep128;
    c.record = in.record;
    // The result starts from the whole input record, so it can replace the caller's even when no
    // mode is selected and the digit is left alone.
    if (mode >= 0) c.record.setDigit(field::MODE, mode);

    if (in.kind != ModuleKind::Inc) {
        // The 802.11a option belongs to ad hoc networks.
        if (in.extendedFieldsPresent && mode == kAdhoc) {
            c.using80211aVisible = true;
            c.fiveGhzChannels = in.using80211aChecked;
        } else if (in.extendedFieldsPresent && mode == kInfrastructure) {
            c.using80211aVisible = false;
            c.using80211aChecked = false;
            c.fiveGhzChannels = false;
        }
        return c;
    }

    bool dhcpChecked = in.dhcpChecked;
    if (mode == kAdhoc) {
        // No WPA, the first WEP key, no DHCP, channel 1.
        c.wpaAuthenticationSelection = 0;
        c.wpaEncryptionSelection = 0;
        c.wpaAuthenticationEnabled = false;
        c.wpaEncryptionEnabled = false;
        c.wpaKeyEnabled = false;
        // None counts here along with both WEP entries; the lower bound keeps out an empty
        // selection.
        if (e >= 0 && e <= kWep128) {
            c.keyIdSelection = 0;
            c.keyBoxesDisabled = true;
            c.keyIdEnabled = false;
        }
        c.record.setDhcp(false);
        dhcpChecked = false;
        c.channelSelection = 0;
    } else if (mode == kInfrastructure) {
        const IncModeResult m = incWpaByMode({mode, e, in.wpaAuthSelection});
        c.wpaAuthenticationItems = m.wpaAuthenticationItems;
        c.wpaAuthenticationSelection = m.wpaAuthenticationSelection;
        c.wpaEncryptionSelection = m.wpaEncryptionSelection;
        // Copying the plain false values fills the optionals, so both WPA lists are actively
        // disabled, whereas an empty key or key ID answer leaves those controls alone.
        c.wpaAuthenticationEnabled = m.wpaAuthenticationEnabled;
        c.wpaEncryptionEnabled = m.wpaEncryptionEnabled;
        c.wpaKeyEnabled = m.wpaKeyEnabled;
        c.keyIdEnabled = m.usingKeyIdEnabled;
    } else if (mode == kSoftAp) {
        // A soft access point runs WPA2-PSK with AES.
        c.wpaAuthenticationItems = std::vector<std::string>{"WPA-PSK", "WPA2-PSK"};
        // Fixed at 1, unlike incWpaByMode, which keeps an earlier choice of 0 or 1 for a soft
        // access point.
        c.wpaAuthenticationSelection = 1;
        c.encryptionSelection = kWpa;
        c.wpaEncryptionSelection = 1; // "AES"
        c.wpaAuthenticationEnabled = true;
        c.wpaKeyEnabled = true;
        c.wpaEncryptionEnabled = false;
        // Tests the encryption before the switch to WPA: key boxes in use under WEP have to be
        // closed.
        if (wep) {
            c.keyBoxesDisabled = true;
            c.keyIdEnabled = false;
        }
    }

    // The addresses: an ad hoc network has no DNS and no DHCP, a soft access point hands out
    // addresses itself.
    switch (mode) {
    case kAdhoc:
        c.addressesEnabled = true;
        c.dnsEnabled = false;
        c.dhcpEnabled = false;
        c.dhcpChecked = false;
        break;
    case kInfrastructure:
        // The address boxes and DHCP exclude each other: a checked box disables typing, an
        // unchecked one opens it.
        c.addressesEnabled = !dhcpChecked;
        c.dnsEnabled = !dhcpChecked;
        c.dhcpEnabled = true;
        if (dhcpChecked != in.dhcpChecked) c.dhcpChecked = dhcpChecked;
        break;
    case kSoftAp:
        c.addressesEnabled = false;
        c.dnsEnabled = false;
        c.dhcpEnabled = false;
        c.dhcpChecked = true;
        break;
    default:
        if (dhcpChecked != in.dhcpChecked) c.dhcpChecked = dhcpChecked;
        break;
    }
    // Reached for INC modules alone, since the other kinds returned earlier with band empty.
    c.band = bandAfterModeChange(in.capabilityLevel, in.bandSelection, mode);
    return c;
}

} // namespace mst::wifi
