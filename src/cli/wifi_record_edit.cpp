// Changes onto a record module's settings as the Wi-Fi settings window makes them: the state
// its controls show after a read (the filling step and what the read does after it), then
// each given change through the window's rule for that control, in the order an operator
// would go (mode, band, country, channel, encryption, authentication, enterprise settings,
// key in use and keys, WPA, then the boxes). What a rule changes along with the control is
// kept; a change the window would not allow, or would put back, is refused.
#include <algorithm>

#include "cli/wifi_options.h"
#include "wifi/band_rules.h"
#include "wifi/country_table.h"
#include "wifi/enterprise_settings.h"
#include "wifi/key_entry.h"
#include "wifi/module_record_fill.h"
#include "wifi/record_rules.h"

namespace mst::cli {
namespace {

using wifi::EncryptionIndex;
using wifi::ModuleKind;
using wifi::WifiSettings;
namespace field = wifi::field;

// List positions as plain ints, because the selections in WifiValues and WifiEdit are kept and
// compared as ints, with -1 for no selection.
constexpr int kAdhoc = static_cast<int>(wifi::WifiModeIndex::Adhoc);
constexpr int kInfrastructure = static_cast<int>(wifi::WifiModeIndex::Infrastructure);
constexpr int kSoftAp = static_cast<int>(wifi::WifiModeIndex::SoftAp);
constexpr int kWep64 = static_cast<int>(EncryptionIndex::Wep64);
constexpr int kWep128 = static_cast<int>(EncryptionIndex::Wep128);
constexpr int kWpa = static_cast<int>(EncryptionIndex::Wpa);
constexpr int kDot1x = static_cast<int>(EncryptionIndex::Dot1x);
// Position in the INC band list only. QUATECH bands are numbered differently below (0 auto, 1 for
// 2.4 GHz, 2 for 5 GHz), so test this constant only where the module is known to be INC.
constexpr int kIncBand5 = static_cast<int>(wifi::IncBandIndex::Ghz5);

// Every refusal made here ends in the usage exit code. The message says what is refused, the
// detail how to ask for it properly, and the detail may be empty.
WifiRefusal refuse(std::string message, std::string detail) { return {std::move(message), std::move(detail), ExitCode::Usage}; }

// An empty list gives an empty string; the separator is added only once something has been
// written, so two items read "None, TKIP".
std::string joined(const std::vector<std::string>& items)
{
    std::string s;
    for (const auto& i : items) s += (s.empty() ? "" : ", ") + i;
    return s;
}

// The window's list entry a choice stands for.
std::string_view wpaItem(WpaChoice c)
{
    // The texts must match the list entries letter for letter, since find() compares whole strings
    // with case. There is no default label, so a compiler can warn when a new choice is left out.
    switch (c) {
    case WpaChoice::None: return "None";
    case WpaChoice::WpaPsk: return "WPA-PSK";
    case WpaChoice::Wpa2Psk: return "WPA2-PSK";
    case WpaChoice::WpaEnt: return "WPA-ENT";
    case WpaChoice::Wpa2Ent: return "WPA2-ENT";
    case WpaChoice::Auto: return "AUTO";
    }
    return "";
}

// Like wpaItem() for the cipher list. The text is also compared with the selected entry; with no
// selection that entry is "", which equals none of these names, so a cipher asked for then counts
// as a change.
std::string_view cipherItem(CipherChoice c)
{
    switch (c) {
    case CipherChoice::None: return "None Use";
    case CipherChoice::Tkip: return "TKIP";
    case CipherChoice::Aes: return "AES";
    case CipherChoice::TkipAes: return "TKIP+AES";
    case CipherChoice::Auto: return "AUTO";
    }
    return "";
}

// Exact match, first one wins. The callers turn -1 into a refusal that lists what the module does
// offer.
int find(const std::vector<std::string>& items, std::string_view item)
{
    auto it = std::find(items.begin(), items.end(), item);
    return it == items.end() ? -1 : static_cast<int>(it - items.begin());
}

// Takes -1 and positions past the end as "nothing selected" and gives an empty text, so callers
// can pass a selection without checking it first.
std::string itemAt(const std::vector<std::string>& items, int index)
{
    return index >= 0 && static_cast<std::size_t>(index) < items.size() ? items[static_cast<std::size_t>(index)] : "";
}

// The cast to unsigned char matters: std::tolower is undefined for negative values, which a plain
// char may hold. Used to show list entries in messages the way the options are typed, "WPA2-PSK"
// as "wpa2-psk".
std::string lower(std::string s)
{
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// The window's record and controls while the changes are made.
struct Window {
    ModuleKind kind;
    // A reference to the caller's record, so writes through the helpers here and writes through
    // entry0 in planRecordSave() reach the same object. The same holds for `v`.
    WifiSettings& rec; // entry 0
    wifi::WifiValues& v;
    // v.wpaAuthIndex and v.wpaEncIndex are positions in these two lists. Whoever replaces a list
    // must make sure the index still fits it.
    std::vector<std::string> wpaAuthItems;
    std::vector<std::string> wpaEncItems;
    // Whether a QUATECH module lets the cipher be chosen; for the other kinds the cipher step
    // decides from the encryption and the EAP method.
    bool wpaEncEnabled = false;
    wifi::KeyFormats formats{};

    bool isInc() const { return kind == ModuleKind::Inc; }
    // Depends on v.capabilityLevel, so it gives the right answer only after that has been copied
    // from the fill.
    bool fiveGhzBands() const { return isInc() && v.capabilityLevel >= 3; }
    // The character as stored, to be compared with '0' and not with 0. It is read from the record
    // at each call, so it follows a method stored in the meantime.
    char eapDigit() const { return static_cast<char>(rec.bytes()[field::EAPTYPE.offset]); }
    void setDigit(wifi::Field f, int value) { rec.setDigit(f, value); }
    // Writes one character at the field's offset, for codes such as those of WPAAUTH and WPAENC
    // that depend on the kind and are not list positions. The record is rebuilt from the changed
    // bytes.
    void setRaw(wifi::Field f, char c)
    {
        auto bytes = rec.bytes();
        bytes[f.offset] = static_cast<uint8_t>(c);
        rec = *WifiSettings::fromBytes(bytes);
    }

    // INC modules choose the WPA lists by mode, as the window does.
    void incWpaByMode()
    {
        // The rule's inputs are the mode, encryption and WPA authentication in `v`, so call this
        // after those are set. A result left empty means that control keeps what it has.
        if (!isInc()) return;
        const wifi::IncModeResult r = wifi::incWpaByMode({v.modeIndex, v.encryptionIndex, v.wpaAuthIndex});
        if (r.wpaAuthenticationItems) wpaAuthItems = *r.wpaAuthenticationItems;
        if (r.wpaAuthenticationSelection) v.wpaAuthIndex = *r.wpaAuthenticationSelection;
        if (r.wpaEncryptionSelection) v.wpaEncIndex = *r.wpaEncryptionSelection;
    }

    // The country-channel list of the selected country, with `channelText` selected (the
    // first channel when the country has no such channel).
    void selectCountryChannel(std::string_view channelText)
    {
        // Zero stands for no channel and stays when the country code is empty or unknown, or when
        // the list has no selection.
        v.countryChannel = 0;
        const auto index = wifi::countryIndexByCode(v.countryCode);
        if (!index) return;
        // Band and mode take part in filling the list, so both must be final before the channel is
        // picked.
        const wifi::ListFill list = wifi::FillCountryChannels(*index, channelText, v.bandIndex, v.modeIndex);
        if (list.selection >= 0) v.countryChannel = std::stoi(list.items[static_cast<std::size_t>(list.selection)]);
    }

    // ShowBand's channel controls after a band or INC mode change.
    void showBand()
    {
        // On 5 GHz the channel the record holds is tried first; otherwise the channel falls back
        // to 1. Either way an earlier channel choice is lost, which is why the channel option is
        // applied after mode and band.
        if (v.bandIndex == kIncBand5 && v.capabilityLevel >= 3) {
            selectCountryChannel(rec.raw(field::CHANNEL5G));
            if (v.modeIndex == kSoftAp) v.encryptionIndex = kWpa; // with the 5 GHz notice
        } else {
            v.channelIndex = 0;
            v.channelText = "1";
        }
    }

    // The text the key box of the key in use shows: the record's key in the key's format.
    std::string keyBoxText() const
    {
        // Keys are numbered 1 to 4 while keyIndex runs from 0 to 3: keyIndex 0 reads key 1.
        const std::string stored = wifi::storedPrinterKey(rec, v.keyIndex + 1);
        return v.keyFormat == wifi::KeyFormat::Ascii ? wifi::hexTextToAscii(stored) : stored;
    }
};

} // namespace

// Each step works on what the steps before it left in the record and in `v`, so their order is
// part of the result. Both are changed from the start and stay partly changed when a refusal is
// returned; a caller must not save them then.
std::optional<WifiRefusal> planRecordSave(WifiSettings& entry0, ModuleKind kind, UiLanguage language, const WifiEdit& e,
                                          wifi::WifiValues& v)
{
    // ---- The window after the read.
    const wifi::RecordFill fill = wifi::fillFromRecord(entry0, kind, language);
    // From here on the record is the one the fill produced, not the one passed in.
    entry0 = fill.record;
    // Clears whatever the caller's object held, so a value not set below has its default.
    v = {};
    Window w{kind, entry0, v, fill.wpaAuthentications, fill.wpaEncryptions};
    const wifi::WifiState& st = fill.state;
    v.macText = fill.macText;
    v.ssid = fill.ssid;
    v.dhcp = fill.dhcpChecked;
    v.ip = fill.ip;
    v.subnet = fill.subnet;
    v.gateway = fill.gateway;
    v.dns = fill.dns;
    v.modeIndex = fill.modeSelection;
    v.using80211a = fill.checked80211a;
    // Kept apart from the selected channel so that the mode step can go back to the channel as
    // read when the 802.11a option is dropped.
    v.filledChannel = st.channel;
    // With 802.11a checked the index is computed from the channel number and is no position in
    // fill.channels: channel 36 gives 35.
    v.channelIndex = fill.checked80211a ? st.channel - 1 : fill.channelSelection;
    v.channelText = itemAt(fill.channels, fill.channelSelection);
    v.encryptionIndex = fill.encryptionSelection;
    v.authIndex = fill.authSelection;
    // No selection (-1) becomes key 1. The index is later used directly on the array of typed
    // keys, so it must not be negative.
    v.keyIndex = std::max(0, fill.keyIdSelection);
    // Typed keys and the key box share one format; without --key-format it is HEX.
    v.keyFormat = e.keyFormat.value_or(wifi::KeyFormat::Hex);
    w.formats.fill(v.keyFormat);
    v.wpaAuthIndex = fill.wpaAuthSelection;
    v.wpaEncIndex = fill.wpaEncSelection;
    // The encryption rule that ends the fill leaves WPA encryption disabled, except for
    // modules of kind 4 with WPA and no EAP method.
    w.wpaEncEnabled = kind == ModuleKind::Other && fill.encryptionSelection == kWpa &&
                      static_cast<char>(entry0.bytes()[field::EAPTYPE.offset]) == '0';
    v.wpaKey = fill.wpaKey;
    v.extendedFieldsPresent = fill.extendedFieldsPresent;
    v.lpdEnable = fill.lpdEnable;
    v.lpdQueue = fill.lpdQueue;
    // Needed by fiveGhzBands() further down, so it has to be copied before the band is worked out.
    v.capabilityLevel = fill.capabilityLevel;
    // A missing band selection becomes the first entry; for INC modules with 5 GHz bands the value
    // is worked out again below.
    v.bandIndex = std::max(0, fill.bandSelection);
    // Loaded even when no enterprise option is given, because the settings are copied into `v` in
    // any case.
    wifi::EnterpriseSettings enterprise = wifi::loadEnterprise(entry0, kind);
    // The encryption rule that ends the window's fill, the record's cipher kept.
    if (const wifi::RecordEncryptionResult rule = wifi::recordEncryptionChanged(
            {kind, v.encryptionIndex, v.modeIndex, v.wpaAuthIndex, w.eapDigit(), w.wpaEncItems,
             wifi::recordCipherEntry(entry0, kind)});
        !rule.revert) {
        // The new list has to be in place before the selection is checked, since the check uses
        // its length.
        if (rule.wpaEncryptionItems) w.wpaEncItems = *rule.wpaEncryptionItems;
        if (rule.wpaAuthenticationSelection) v.wpaAuthIndex = *rule.wpaAuthenticationSelection;
        if (rule.wpaEncryptionSelection) {
            const int sel = *rule.wpaEncryptionSelection;
            // A position the list does not have becomes "no selection": position 2 in a list of
            // two entries gives -1.
            v.wpaEncIndex = sel >= 0 && sel < static_cast<int>(w.wpaEncItems.size()) ? sel : -1;
        }
        if (rule.clearWpaCodes) {
            w.setRaw(field::WPAAUTH, '0');
            w.setRaw(field::WPAENC, '0');
        }
    }
    // Comes after the encryption rule, so on INC modules a selection made by mode replaces the one
    // that rule made.
    w.incWpaByMode();
    if (w.fiveGhzBands()) {
        // The band follows the country channel the record holds; an ad hoc network stays on 2.4 GHz.
        v.bandIndex = wifi::bandAfterRecord(fill.countryChannel).bandIndex;
        if (v.modeIndex == kAdhoc) v.bandIndex = 0;
        // Only a country found in the table is taken, and only its first two characters are kept.
        // Otherwise the code is empty and the next line leaves the channel at 0.
        v.countryCode = fill.country.size() >= 2 && wifi::countryIndexByCode(fill.country) ? fill.country.substr(0, 2) : "";
        // Uses the band, mode and country code set just above, so it has to come last.
        w.selectCountryChannel(entry0.raw(field::CHANNEL5G));
    }
    // What the read does after the fill: an ad hoc network takes no DHCP, a soft access point
    // always does.
    if (v.modeIndex == kAdhoc) v.dhcp = false;
    // Set after the fill so that it overrides the DHCP setting found in the record; the DHCP
    // option further down is compared with this corrected value.
    if (v.modeIndex == kSoftAp) v.dhcp = true;

    // ---- Mode.
    if (e.mode && *e.mode != v.modeIndex) {
        const auto modes = wifi::wifiModeList(kind);
        // The offered modes depend on the kind: with a list of two entries, index 2 (softap) is
        // refused here.
        if (*e.mode >= static_cast<int>(modes.size()))
            return refuse("the module offers the modes " + lower(joined(modes)), "softap is a mode of INC modules");
        v.modeIndex = *e.mode;
        // The digit goes into the record as well as into `v`, because later steps and rules read
        // from both.
        w.setDigit(field::MODE, v.modeIndex);
        if (!w.isInc()) {
            if (v.modeIndex == kInfrastructure) {
                // The 802.11a option belongs to ad hoc networks: back to the 2.4 GHz list.
                v.using80211a = false;
                // The channel from the read comes back as number and position: channel 6 gives
                // index 5.
                v.channelIndex = v.filledChannel - 1;
                v.channelText = std::to_string(v.filledChannel);
            }
        } else if (v.modeIndex == kAdhoc) {
            // The encryption list runs none, WEP64, WEP128, WPA, 802.1x, so this covers the first
            // three. An ad hoc network of an INC module uses WEP key 1, which is index 0.
            if (v.encryptionIndex <= kWep128) v.keyIndex = 0;
            v.dhcp = false;
            w.setRaw(field::DHCP, '0');
            v.channelIndex = 0;
            v.channelText = "1";
            // Starts again from the list the fill gave, because the mode rule may return no list
            // of its own and would then leave another mode's list in place.
            w.wpaAuthItems = fill.wpaAuthentications;
            w.incWpaByMode();
        } else if (v.modeIndex == kInfrastructure) {
            w.incWpaByMode();
        } else {
            // A soft access point runs WPA2-PSK with AES and hands out addresses itself.
            v.encryptionIndex = kWpa;
            w.setDigit(field::ENCRYPTION, kWpa);
            // Set together with the encryption before the mode rule runs, as the rule takes both
            // as input and may still correct the selection.
            v.wpaAuthIndex = 1;
            w.incWpaByMode();
            v.dhcp = true;
        }
        // Last, the band rule: an ad hoc network leaves 5 GHz (refused below when asked for).
        if (w.isInc() && !(w.fiveGhzBands() && v.bandIndex == kIncBand5 && v.modeIndex == kAdhoc)) w.showBand();
    }

    // ---- Band and country.
    if (e.band) {
        if (kind == ModuleKind::Quatech) {
            // The QUATECH list has an automatic entry in front, so the positions differ from those
            // of INC modules. The channel is left as it is.
            v.bandIndex = *e.band == BandChoice::Auto ? 0 : *e.band == BandChoice::Ghz24 ? 1 : 2;
        } else if (w.fiveGhzBands()) {
            if (*e.band == BandChoice::Auto) return refuse("the module offers the bands 2.4 and 5", "--band 2.4 or --band 5");
            const int band = *e.band == BandChoice::Ghz5 ? kIncBand5 : 0;
            // Naming the band already in use keeps the channel; only a real change goes through
            // showBand(), which selects a channel anew.
            if (band != v.bandIndex) {
                v.bandIndex = band;
                if (!(band == kIncBand5 && v.modeIndex == kAdhoc)) w.showBand();
            }
        } else {
            return refuse("the module offers no choice of band",
                          "QUATECH modules and INC modules of capability level 3 or more have a band list");
        }
    }
    // Mode and band are final at this point and no later step changes them, so this value holds
    // for the country and channel steps.
    const bool fiveGhz = w.fiveGhzBands() && v.bandIndex == kIncBand5;
    if (fiveGhz && v.modeIndex == kAdhoc)
        return refuse("an ad hoc network cannot use the 5 GHz band", "use --mode infrastructure or softap, or --band 2.4");
    if (e.country) {
        if (!w.fiveGhzBands())
            return refuse("the module has no country list", "INC modules of capability level 3 or more have one");
        // Refused instead of ignored, so that a country given without the band does not look as if
        // it had been applied.
        if (!fiveGhz) return refuse("the country is chosen for the 5 GHz band", "add --band 5");
        // A different country drops the old channel: the empty text matches none, so the country's
        // first channel is taken. The same country keeps the channel read from the record.
        if (*e.country != v.countryCode) {
            v.countryCode = *e.country;
            w.selectCountryChannel("");
        }
    }

    // ---- Channel.
    if (e.channel) {
        const int c = *e.channel;
        // On 5 GHz the country decides, so this is tested before the plain 1 to 14 range; channel
        // 6 is then refused unless the country's 5 GHz list has it.
        if (fiveGhz) {
            const auto index = wifi::countryIndexByCode(v.countryCode);
            if (!index) return refuse("no country is selected for the 5 GHz band", "add --country CODE");
            if (!wifi::countryHasChannel(*index, c))
                return refuse("channel " + std::to_string(c) + " is not a 5 GHz channel of " +
                                  std::string(wifi::countryAt(*index)->name),
                              "mst wifi countries lists each country's channels");
            v.countryChannel = c;
        } else if (c <= 14) {
            // Channel numbers start at 1 and positions at 0, so channel 6 is index 5.
            // parseWifiEdit() lets nothing below 1 through.
            v.channelIndex = c - 1;
            v.channelText = std::to_string(c);
            v.using80211a = false;
            entry0.setChannel(c);
        } else if (!w.isInc() && v.extendedFieldsPresent && v.modeIndex == kAdhoc) {
            // "Using 802.11a 5GHz": the 5 GHz list of an ad hoc network.
            v.using80211a = true;
            v.channelText = std::to_string(c);
        } else if (w.fiveGhzBands()) {
            // The module could use the channel, only not on the band now selected, so the hint
            // names the options to add.
            return refuse("a 5 GHz channel needs the 5 GHz band", "add --band 5 and --country CODE");
        } else {
            return refuse("the module offers the channels 1 to 14",
                          v.extendedFieldsPresent ? "its 5 GHz channels are for ad hoc networks (--mode adhoc)" : "");
        }
    }

    // ---- Encryption.
    if (e.encryption && *e.encryption != v.encryptionIndex) {
        const int enc = *e.encryption;
        // Unlike the call after the fill, this one passes no cipher to keep, because a new
        // encryption starts with the rule's own selection. The new index goes in as an argument
        // while `v` still holds the old one.
        const wifi::RecordEncryptionResult rule =
            wifi::recordEncryptionChanged({kind, enc, v.modeIndex, v.wpaAuthIndex, w.eapDigit(), w.wpaEncItems, {}});
        // A revert means the window would put the old entry back. It is checked before anything of
        // this step is stored.
        if (rule.revert) {
            if (v.modeIndex == kAdhoc) return refuse("an ad hoc network takes no WPA or 802.1x encryption", "use none, wep64 or wep128");
            return refuse("a soft access point takes no WEP encryption", "use none or wpa");
        }
        v.encryptionIndex = enc;
        w.setDigit(field::ENCRYPTION, enc);
        if (rule.wpaEncryptionItems) w.wpaEncItems = *rule.wpaEncryptionItems;
        if (rule.wpaAuthenticationSelection) v.wpaAuthIndex = *rule.wpaAuthenticationSelection;
        if (rule.wpaEncryptionSelection) {
            // The entry at that position, as the window selects it (none where the list is shorter).
            const int sel = *rule.wpaEncryptionSelection;
            v.wpaEncIndex = sel >= 0 && sel < static_cast<int>(w.wpaEncItems.size()) ? sel : -1;
        }
        // The codes in the record are reset along with the encryption, so that the old
        // authentication and cipher do not stay behind in it.
        if (rule.clearWpaCodes) {
            w.setRaw(field::WPAAUTH, '0');
            w.setRaw(field::WPAENC, '0');
        }
        w.wpaEncEnabled = rule.wpaEncryptionEnabled;
        if (w.isInc() && v.modeIndex == kAdhoc && enc <= kWep128) v.keyIndex = 0;
        // Runs after the encryption rule because it reads the new encryption index, and because
        // the mode has the last word on INC modules.
        w.incWpaByMode();
    }
    const bool wep = v.encryptionIndex == kWep64 || v.encryptionIndex == kWep128;

    // ---- Authentication.
    if (e.auth && *e.auth != v.authIndex) {
        v.authIndex = *e.auth;
        w.setDigit(field::AUTHENTICATION, v.authIndex);
    }

    // ---- Enterprise settings: the button is there for 802.1x, and for WPA once a method is set.
    bool wpaTaken = false;    // --wpa went to the enterprise window
    bool cipherTaken = false; // so did --cipher
    // Values as the enterprise window would load them now; only a difference is a change.
    const bool enterpriseChange = [&] {
        // Compares with the record as the mode and encryption steps left it. Repeating the current
        // settings is therefore no change and is accepted even without 802.1x. A password is not
        // compared: giving one always counts as a change.
        const wifi::EnterpriseSettings now = wifi::loadEnterprise(entry0, kind);
        return (e.eap && *e.eap != now.eapType) || (e.eapIdentity && *e.eapIdentity != now.eapId) ||
               (e.caCert && *e.caCert != now.caCert) || (e.clientCert && *e.clientCert != now.clientCert) ||
               (e.privateKey && *e.privateKey != now.privateKey) ||
               (e.fastProvisioning && *e.fastProvisioning != now.fastProvisioning) ||
               (e.fastServers && *e.fastServers != now.fastServers) || e.secrets.eapPassword.has_value();
    }();
    if (enterpriseChange) {
        // With WPA a method must already be in the record; a first method can only be set under
        // 802.1x.
        const bool button = v.encryptionIndex == kDot1x || (v.encryptionIndex == kWpa && w.eapDigit() != '0');
        if (!button)
            return refuse("enterprise settings are made with the 802.1x encryption",
                          "add --encryption 802.1x (or keep wpa with an EAP method already set)");
        // Loaded again because the steps above may have changed the record since the first load.
        enterprise = wifi::loadEnterprise(entry0, kind);
        // A negative result means no method is selected; that is refused below unless --eap
        // supplies one.
        int method = wifi::methodSelection(enterprise, kind);
        if (e.eap) {
            const auto methods = wifi::eapMethodList(kind);
            if (kind == ModuleKind::Other) {
                method = *e.eap;
            } else if (*e.eap <= static_cast<int>(wifi::EapType::Ttls)) {
                // Up to TTLS the EAP type and the method position are the same number; LEAP and
                // FAST come in variants and need the mapping below.
                method = *e.eap;
            } else if (kind == ModuleKind::Quatech) {
                const bool wpaEnt = e.wpa == WpaChoice::WpaEnt;
                // Without --wpa, leap becomes WepLeap and fast becomes Wpa2Fast; with wpa-ent they
                // become WpaLeap and WpaFast.
                if (*e.eap == static_cast<int>(wifi::EapType::Leap))
                    method = static_cast<int>(wpaEnt ? wifi::EapMethod::WpaLeap : wifi::EapMethod::WepLeap);
                else
                    method = static_cast<int>(wpaEnt ? wifi::EapMethod::WpaFast : wifi::EapMethod::Wpa2Fast);
                // --wpa has now been used to pick the method. The flag stops the WPA step further
                // down from applying it a second time.
                wpaTaken = e.wpa.has_value();
                if (e.wpa && *e.wpa != WpaChoice::WpaEnt && *e.wpa != WpaChoice::Wpa2Ent &&
                    !(*e.wpa == WpaChoice::None && *e.eap == static_cast<int>(wifi::EapType::Leap)))
                    return refuse("--wpa chooses between the LEAP and FAST methods with wpa-ent or wpa2-ent",
                                  "leap: none (WEP-LEAP) or wpa-ent (WPA-LEAP); fast: wpa-ent or wpa2-ent");
            } else {
                return refuse("the module offers the EAP methods " + lower(joined(methods)), "");
            }
        }
        if (method < 0) return refuse("no EAP method is set on the module", "add --eap");
        int authSelection = wifi::authenticationSelection(enterprise, kind);
        // For these kinds --auth also steers the enterprise window's own authentication, not only
        // the one in the main window.
        if (kind != ModuleKind::Other && e.auth) authSelection = *e.auth;
        if (kind == ModuleKind::Other) {
            // The window's WPA type and encryption lists of kind 4.
            if (e.wpa) {
                // Turns the choice into a position in the list none, wpa-ent, wpa2-ent. The PSK
                // types and auto have no place there and give -1.
                const int type = *e.wpa == WpaChoice::None ? 0 : *e.wpa == WpaChoice::WpaEnt ? 1 : *e.wpa == WpaChoice::Wpa2Ent ? 2 : -1;
                if (type < 0) return refuse("the enterprise WPA types are none, wpa-ent and wpa2-ent", "");
                enterprise.wpaType = wifi::kindFourWpaType(type);
                wpaTaken = true;
            }
            if (e.cipher) {
                if (*e.cipher != CipherChoice::Tkip && *e.cipher != CipherChoice::Aes)
                    return refuse("the enterprise encryptions are tkip and aes", "");
                // Here TKIP is 0 and AES is 1, which is not the numbering of the main window's
                // cipher list.
                enterprise.wpaEncryption = *e.cipher == CipherChoice::Tkip ? 0 : 1;
                cipherTaken = true;
            }
        }
        // The view tells which groups of settings the method has; the checks below refuse an
        // option whose group is missing instead of dropping it silently.
        const wifi::MethodView view = wifi::applyMethod(enterprise, kind, method, authSelection);
        const bool none = method == 0;
        if (kind == ModuleKind::Other && none && (wpaTaken || cipherTaken))
            return refuse("without an EAP method the enterprise WPA type and encryption stay none", "");
        // Without a method a WPA type loaded from the record must not survive.
        if (kind == ModuleKind::Other && none) enterprise.wpaType = 0;
        const wifi::EnterpriseGroups groups = view.groups.value_or(wifi::EnterpriseGroups{});
        if ((e.eapIdentity || e.secrets.eapPassword) && none)
            return refuse("an EAP identity and password need an EAP method", "add --eap");
        if (e.caCert && !groups.caCert) return refuse("the EAP method takes no CA certificate", "");
        if (e.clientCert && !groups.clientCert) return refuse("the EAP method takes no client certificate", "");
        if (e.privateKey && !groups.privateKey) return refuse("the EAP method takes no private key", "");
        if (e.fastProvisioning && !groups.fastProvisioning)
            return refuse("the EAP method takes no EAP-FAST provisioning", "");
        if (e.fastServers && !groups.fastServers) return refuse("the EAP method takes no EAP-FAST server count", "");
        // The texts are taken over only after every group check has passed.
        if (e.eapIdentity) enterprise.eapId = *e.eapIdentity;
        if (e.secrets.eapPassword) enterprise.eapPassword = *e.secrets.eapPassword;
        if (e.caCert) enterprise.caCert = *e.caCert;
        if (e.clientCert) enterprise.clientCert = *e.clientCert;
        if (e.privateKey) enterprise.privateKey = *e.privateKey;
        if (e.fastProvisioning) enterprise.fastProvisioning = *e.fastProvisioning;
        if (e.fastServers) enterprise.fastServers = *e.fastServers;
        // The window would cut these texts to the limit. Refusing avoids saving an identity or
        // password shorter than the one given, and also catches texts that were already in the
        // record.
        if (view.cutIdPasswordTo32 && (enterprise.eapId.size() > wifi::kLeapTextLength ||
                                       enterprise.eapPassword.size() > wifi::kLeapTextLength))
            return refuse(wifi::tooManyCharactersMessage(wifi::kLeapTextLength),
                          "LEAP takes an identity and password of at most 32 characters");
        if (auto tooLong = wifi::enterpriseLengthCheck(enterprise))
            return refuse(tooLong->message, "EAP texts have at most 64 characters");
        // Must come before the refresh, which reads the stored settings back to find what the main
        // window now shows.
        wifi::storeEnterprise(enterprise, kind, entry0);
        const wifi::WifiWindowRefresh refresh = wifi::refreshAfterEnterprise(entry0, kind);
        // Storing a method can move the main window's selections too; those left empty stay as
        // they are, while the WPA authentication list and its selection are always replaced.
        if (refresh.encryptionSelection) v.encryptionIndex = *refresh.encryptionSelection;
        if (refresh.authenticationSelection) v.authIndex = *refresh.authenticationSelection;
        if (refresh.wpaEncryptionSelection) v.wpaEncIndex = *refresh.wpaEncryptionSelection;
        w.wpaAuthItems = refresh.wpaAuthenticationItems;
        v.wpaAuthIndex = refresh.wpaAuthenticationSelection;
    }
    v.enterprise = {enterprise.eapId, enterprise.eapPassword, enterprise.caCert, enterprise.clientCert, enterprise.privateKey};
    // Read after the store, so a method set or removed by this very call counts. The WPA steps
    // below depend on it.
    const bool enterpriseOn = w.eapDigit() != '0';

    // ---- Key in use and the WEP keys.
    if (e.keyId && *e.keyId != v.keyIndex + 1) {
        // Reached only when another key is asked for; naming the key already in use passes with
        // any encryption.
        if (!wep) return refuse("the key in use is chosen with WEP64 or WEP128 encryption", "add --encryption wep64 or wep128");
        if (w.isInc() && v.modeIndex == kAdhoc)
            return refuse("an ad hoc network of an INC module uses WEP key 1", "--key-id 1");
        // Selection and record change together, the one counted from 0 and the other from 1:
        // --key-id 3 gives index 2.
        v.keyIndex = *e.keyId - 1;
        entry0.setUseKey(*e.keyId);
    }
    // All four keys are looked at, not only the one in use, so several can be set in one call. A
    // key not given leaves its record entry untouched.
    for (int k = 1; k <= 4; ++k) {
        const auto& key = e.secrets.wep[static_cast<std::size_t>(k - 1)];
        if (!key) continue;
        if (!wep) return refuse("WEP keys are entered with WEP64 or WEP128 encryption", "add --encryption wep64 or wep128");
        if (w.isInc() && v.modeIndex == kAdhoc && k != 1)
            return refuse("an ad hoc network of an INC module uses WEP key 1", "give wep1 only");
        // The key box's limit and the save's check hold for every key typed.
        wifi::WifiValues check;
        // A scratch object with just the encryption, the key and its format, so the save's own
        // check judges this one key. With WEP64 it takes "abcde" as ASCII, but as HEX it needs ten
        // digits.
        check.encryptionIndex = v.encryptionIndex;
        check.keyInUse = *key;
        check.keyFormat = v.keyFormat;
        if (auto message = wifi::validateElementSave(check))
            return refuse(*message, "wep" + std::to_string(k) + ": WEP64 takes 10 hexadecimal digits or 5 characters, "
                                                               "WEP128 26 or 13");
        wifi::printerKeyTyped(entry0, k, v.keyFormat, *key);
    }
    // Read after the loop and after the key in use is settled, so it shows the right key with any
    // new value.
    v.keyInUse = w.keyBoxText();
    // A key typed for the position in use is shown exactly as typed, in place of the text read
    // back from the record.
    if (const auto& typed = e.secrets.wep[static_cast<std::size_t>(v.keyIndex)]) v.keyInUse = *typed;

    // ---- WPA authentication and encryption.
    const bool wpaControls = v.encryptionIndex == kWpa && !enterpriseOn;
    // INC modules set the authentication themselves except as a soft access point; other kinds
    // need WPA without an EAP method.
    const bool authEnabled = wpaControls && (!w.isInc() || v.modeIndex == kSoftAp);
    int authSel = v.wpaAuthIndex;
    bool authChange = false;
    if (e.wpa && !wpaTaken) {
        authSel = find(w.wpaAuthItems, wpaItem(*e.wpa));
        if (authSel < 0)
            return refuse("the module offers the WPA authentications " + lower(joined(w.wpaAuthItems)),
                          enterpriseOn ? "an EAP method sets the WPA type (--eap)" : "");
        // Only a different entry needs the control to be enabled. Asking for what is already
        // selected is accepted even where nothing can be chosen.
        authChange = authSel != v.wpaAuthIndex;
        if (authChange && !authEnabled)
            return refuse("the WPA authentication cannot be chosen here",
                          w.isInc() ? "an INC module chooses it itself except as a soft access point (--mode softap)"
                                    : "it is chosen with --encryption wpa and no EAP method");
    }
    // A first look, before the authentication rule runs; it only serves to decide whether a
    // QUATECH module has to go through that rule again.
    const bool cipherAsked =
        e.cipher && !cipherTaken && cipherItem(*e.cipher) != itemAt(w.wpaEncItems, v.wpaEncIndex);
    // QUATECH modules offer a cipher when WPA-PSK or WPA2-PSK is chosen (again).
    if (authChange || (cipherAsked && kind == ModuleKind::Quatech && authEnabled)) {
        // When only the cipher was asked for, authSel still holds the current selection, so this
        // chooses the same authentication again.
        v.wpaAuthIndex = authSel;
        wifi::WpaAuthInput in;
        in.kind = kind;
        in.selection = authSel;
        const wifi::WpaAuthResult r = wifi::wpaAuthenticationChanged(in);
        // List before selection, as the new position refers to the new list. Results left empty
        // keep the present state.
        if (r.encryptionItems) w.wpaEncItems = *r.encryptionItems;
        if (r.encryptionSelection) v.wpaEncIndex = *r.encryptionSelection;
        if (r.encryptionEnabled) w.wpaEncEnabled = *r.encryptionEnabled;
        if (r.wpaEnc) w.setRaw(field::WPAENC, *r.wpaEnc);
    }
    // Judged on the lists as the WPA authentication just left them: WPA-PSK may have put
    // another cipher in place of the one asked for.
    const bool cipherChange =
        e.cipher && !cipherTaken && cipherItem(*e.cipher) != itemAt(w.wpaEncItems, v.wpaEncIndex);
    if (cipherChange) {
        const int sel = find(w.wpaEncItems, cipherItem(*e.cipher));
        if (sel < 0) return refuse("the module offers the WPA encryptions " + lower(joined(w.wpaEncItems)), "");
        // For QUATECH the authentication rule above has decided this. INC modules never allow it;
        // the remaining kind does with WPA and no EAP method.
        const bool enabled = kind == ModuleKind::Quatech ? w.wpaEncEnabled : !w.isInc() && wpaControls;
        if (sel != v.wpaEncIndex) {
            if (!enabled)
                return refuse("the WPA encryption cannot be chosen here",
                              kind == ModuleKind::Quatech ? "QUATECH modules choose it for WPA2-PSK (--wpa wpa2-psk)"
                              : w.isInc()                 ? "INC modules match it to the WPA authentication"
                                                          : "it is chosen with --encryption wpa and no EAP method");
            v.wpaEncIndex = sel;
        }
    }

    // ---- WPA key.
    if (e.secrets.wpa) {
        bool enabled = v.encryptionIndex == kWpa && !enterpriseOn;
        if (w.isInc()) {
            // INC modules differ by mode: no key for an ad hoc network, and in infrastructure mode
            // a key with WPA or 802.1x, whether or not an EAP method is set. A soft access point
            // keeps the general rule above.
            if (v.modeIndex == kAdhoc) enabled = false;
            if (v.modeIndex == kInfrastructure) enabled = v.encryptionIndex == kWpa || v.encryptionIndex == kDot1x;
        }
        if (!enabled) return refuse("the WPA key is entered with WPA encryption", "add --encryption wpa");
        const std::string& key = *e.secrets.wpa;
        // Only a text of exactly 64 characters is tested, because that length means a raw key. If
        // filtering changes it, it held something other than hexadecimal digits.
        if (key.size() == 64 && wifi::hexFilter(key) != key)
            return refuse("a WPA key of 64 characters is 64 hexadecimal digits",
                          "wpa: a passphrase has 8 to 63 characters, a raw key 64 hexadecimal digits");
        v.wpaKey = key;
    }

    // ---- The boxes.
    if (e.ssid && *e.ssid != v.ssid) {
        v.ssid = *e.ssid;
    }
    if (e.dhcp && *e.dhcp != v.dhcp) {
        // These modes have fixed the setting earlier, so only a wish that differs from it gets
        // here: --dhcp off for an ad hoc network passes.
        if (w.isInc() && v.modeIndex == kAdhoc) return refuse("an ad hoc network takes no DHCP", "");
        if (w.isInc() && v.modeIndex == kSoftAp) return refuse("a soft access point always uses DHCP", "");
        v.dhcp = *e.dhcp;
    }
    // An address equal to the current one is no change, so options that repeat the device's
    // settings do not run into the refusals below.
    auto changes = [](const std::optional<wifi::Ipv4>& given, const wifi::Ipv4& now) { return given && *given != now; };
    const bool addresses = changes(e.ip, v.ip) || changes(e.netmask, v.subnet) || changes(e.gateway, v.gateway) ||
                           changes(e.dns, v.dns);
    // Refused only when DHCP was asked for in the same call. If the module merely has DHCP on, the
    // addresses are still taken into `v`.
    if (v.dhcp && e.dhcp && addresses) return refuse("the addresses come from DHCP", "give the addresses with --dhcp off");
    if (w.isInc() && v.modeIndex == kSoftAp && addresses) return refuse("a soft access point takes no addresses", "");
    if (changes(e.dns, v.dns) && v.modeIndex == kAdhoc) return refuse("an ad hoc network takes no DNS server", "");
    if (e.ip) v.ip = *e.ip;
    if (e.netmask) v.subnet = *e.netmask;
    if (e.gateway) v.gateway = *e.gateway;
    if (e.dns) v.dns = *e.dns;
    // The port given wins, then the one in the record. With neither the save is refused, as there
    // would be no port to write.
    if (e.tcpPort) v.tcpPort = *e.tcpPort;
    else if (auto port = entry0.tcpPort()) v.tcpPort = *port;
    else return refuse("the module's TCP port cannot be read", "give it with --port");
    if (e.lpdEnable || e.lpdQueue) {
        // Tested before either value is taken, so a record without the extended fields never gets
        // LPD values from the options.
        if (!v.extendedFieldsPresent) return refuse("the module has no LPD settings", "");
        if (e.lpdEnable) v.lpdEnable = *e.lpdEnable;
        if (e.lpdQueue) v.lpdQueue = *e.lpdQueue;
    }
    // Nothing returned means every given change was made and the record and `v` are ready for the
    // save's own checks.
    return std::nullopt;
}

} // namespace mst::cli
