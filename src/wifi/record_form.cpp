// The record module's form: the window's rules for each control on the printer link, as
// transitions on a copy of entry 0 and the values the controls show.
#include "wifi/record_form.h"

#include <algorithm>
#include <cctype>

#include "wifi/band_rules.h"
#include "wifi/country_table.h"
#include "wifi/module_record_fill.h"
#include "wifi/record_rules.h"
#include "wifi/wifi_validation.h"

namespace mst::wifi {
namespace {

// Keeps a module's settings in two forms side by side: the record m_record, and in m_v the values
// the controls show, along with the WPA lists that depend on the other choices. The constructor
// fills both and then applies the encryption, mode and band rules that the transitions apply again
// later. A transition returns nullopt when it takes the value, and a refusal with message and
// detail when the controls would not allow it. Order matters, because each one judges by what the
// earlier ones left: encryption before keys, mode and band before channel, enterprise settings
// before the WPA choices. values() gives the result, while bandSettled() and readyToSave() check
// the state as a whole.
constexpr int kAdhoc = static_cast<int>(WifiModeIndex::Adhoc);
constexpr int kInfrastructure = static_cast<int>(WifiModeIndex::Infrastructure);
constexpr int kSoftAp = static_cast<int>(WifiModeIndex::SoftAp);
constexpr int kWep64 = static_cast<int>(EncryptionIndex::Wep64);
constexpr int kWep128 = static_cast<int>(EncryptionIndex::Wep128);
constexpr int kWpa = static_cast<int>(EncryptionIndex::Wpa);
constexpr int kDot1x = static_cast<int>(EncryptionIndex::Dot1x);
constexpr int kIncBand5 = static_cast<int>(IncBandIndex::Ghz5);

FormRefusal refuse(std::string message, std::string detail = {}) { return {std::move(message), std::move(detail)}; }

// Builds the list of offered entries for refusal messages: {"TKIP", "AES"} becomes "TKIP, AES".
std::string joined(const std::vector<std::string>& items)
{
    std::string s;
    for (const auto& i : items) s += (s.empty() ? "" : ", ") + i;
    return s;
}

std::string lower(std::string s)
{
    // std::tolower is undefined for negative values other than EOF, so a char above 127 has to go
    // through unsigned char first.
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Position of the first exact, case-sensitive match, or -1. The callers use it both as a list
// selection and as the test whether the module offers the entry.
int find(const std::vector<std::string>& items, std::string_view item)
{
    auto it = std::find(items.begin(), items.end(), item);
    return it == items.end() ? -1 : static_cast<int>(it - items.begin());
}

// Takes any index, so a selection of -1 or one past the end reads as an empty text instead of an
// access outside the list.
std::string itemAt(const std::vector<std::string>& items, int index)
{
    return index >= 0 && static_cast<std::size_t>(index) < items.size() ? items[static_cast<std::size_t>(index)] : "";
}

bool isWep(int encryption) { return encryption == kWep64 || encryption == kWep128; }

} // namespace

// The steps build on each other: the fill's values come first, then the encryption rule, the INC
// rule by mode, the band with its country channel, and last the DHCP state after a read. Each
// reads selections in m_v that the earlier ones set, so moving one changes its input.
RecordForm::RecordForm(const WifiSettings& asRead, ModuleKind kind, UiLanguage language, KeyFormat keyFormat)
    : m_kind(kind), m_record(asRead)
{
    const RecordFill fill = fillFromRecord(asRead, kind, language);
    // From here on the record is the one the fill returned. eapDigit(), tcpPort() and
    // loadEnterprise() below read this one, so the assignment has to come before them.
    m_record = fill.record;
    // Kept apart from m_wpaAuthItems because the INC rule may replace that list; chooseMode() goes
    // back to this one for an ad hoc network.
    m_filledWpaAuthItems = fill.wpaAuthentications;
    m_wpaAuthItems = fill.wpaAuthentications;
    m_wpaEncItems = fill.wpaEncryptions;
    const WifiState& st = fill.state;
    WifiValues& v = m_v;
    v.macText = fill.macText;
    v.ssid = fill.ssid;
    v.dhcp = fill.dhcpChecked;
    v.ip = fill.ip;
    v.subnet = fill.subnet;
    v.gateway = fill.gateway;
    v.dns = fill.dns;
    v.modeIndex = fill.modeSelection;
    v.using80211a = fill.checked80211a;
    v.filledChannel = st.channel;
    // With 802.11a the index comes from the channel number itself, so channel 36 gives 35, beyond
    // the 14 entries of the 2.4 GHz list. Otherwise the fill's own selection is used.
    v.channelIndex = fill.checked80211a ? st.channel - 1 : fill.channelSelection;
    v.channelText = itemAt(fill.channels, fill.channelSelection);
    v.encryptionIndex = fill.encryptionSelection;
    v.authIndex = fill.authSelection;
    // No selection (-1) becomes 0, so keyIndex + 1 still names key 1.
    v.keyIndex = std::max(0, fill.keyIdSelection);
    v.keyFormat = keyFormat;
    m_formats.fill(keyFormat);
    v.wpaAuthIndex = fill.wpaAuthSelection;
    v.wpaEncIndex = fill.wpaEncSelection;
    // The encryption rule that ends the fill leaves WPA encryption disabled, except for
    // modules of kind 4 with WPA and no EAP method.
    m_wpaEncEnabled = kind == ModuleKind::Other && fill.encryptionSelection == kWpa && eapDigit() == '0';
    v.wpaKey = fill.wpaKey;
    v.extendedFieldsPresent = fill.extendedFieldsPresent;
    v.lpdEnable = fill.lpdEnable;
    v.lpdQueue = fill.lpdQueue;
    v.capabilityLevel = fill.capabilityLevel;
    v.bandIndex = std::max(0, fill.bandSelection);
    // If the record yields no port, m_tcpPortKnown is not set here, and readyToSave() refuses
    // until typeTcpPort() supplies one.
    if (auto port = m_record.tcpPort()) {
        v.tcpPort = *port;
        m_tcpPortKnown = true;
    }
    m_enterprise = loadEnterprise(m_record, kind);
    // The encryption rule that ends the window's fill, the record's cipher kept.
    if (const RecordEncryptionResult rule = recordEncryptionChanged(
            {kind, v.encryptionIndex, v.modeIndex, v.wpaAuthIndex, eapDigit(), m_wpaEncItems, recordCipherEntry(m_record, kind)});
        !rule.revert)
        applyEncryptionRule(rule);
    incWpaByMode();
    if (fiveGhzBands()) {
        // The band follows the country channel the record holds; an ad hoc network stays on 2.4 GHz.
        v.bandIndex = bandAfterRecord(fill.countryChannel).bandIndex;
        if (v.modeIndex == kAdhoc) v.bandIndex = 0;
        // Only a code that the country table knows is kept, cut to two characters. It must be in
        // place, like the band, before selectCountryChannel(), which reads both.
        v.countryCode = fill.country.size() >= 2 && countryIndexByCode(fill.country) ? fill.country.substr(0, 2) : "";
        selectCountryChannel(m_record.raw(field::CHANNEL5G));
    }
    // What the read does after the fill.
    if (const auto dhcp = modeAfterRead(v.modeIndex).dhcpChecked) v.dhcp = *dhcp;
}

// ---- Helpers

bool RecordForm::fiveGhz() const { return fiveGhzBands() && m_v.bandIndex == kIncBand5; }

// The EAP method as the raw character in the record, where '0' stands for none. It is read anew on
// each call, so it follows what editEnterprise() stores.
char RecordForm::eapDigit() const { return static_cast<char>(m_record.bytes()[field::EAPTYPE.offset]); }

// Writes just the first byte of the field, so it suits fields of one character. The record is
// rebuilt through fromBytes(), and the dereference counts on it accepting bytes that a record gave
// out.
void RecordForm::setRaw(Field f, char c)
{
    auto bytes = m_record.bytes();
    bytes[f.offset] = static_cast<uint8_t>(c);
    m_record = *WifiSettings::fromBytes(bytes);
}

// Lets the INC rule adjust the WPA list and selections; other modules are left alone. It reads
// mode, encryption and WPA authentication from m_v, so callers must set these first. A result the
// rule leaves out keeps the present value.
void RecordForm::incWpaByMode()
{
    if (!isInc()) return;
    // The qualifier is needed: inside the class the plain name would find this member function and
    // not the free function.
    const IncModeResult r = wifi::incWpaByMode({m_v.modeIndex, m_v.encryptionIndex, m_v.wpaAuthIndex});
    if (r.wpaAuthenticationItems) m_wpaAuthItems = *r.wpaAuthenticationItems;
    if (r.wpaAuthenticationSelection) m_v.wpaAuthIndex = *r.wpaAuthenticationSelection;
    if (r.wpaEncryptionSelection) m_v.wpaEncIndex = *r.wpaEncryptionSelection;
}

// Sets countryChannel from the list for the current country, band and mode, with channelText as
// the channel to look for. Zero means no channel, and it stays zero when the country is unknown or
// the list comes back without a selection.
void RecordForm::selectCountryChannel(std::string_view channelText)
{
    m_v.countryChannel = 0;
    const auto index = countryIndexByCode(m_v.countryCode);
    if (!index) return;
    const ListFill list = FillCountryChannels(*index, channelText, m_v.bandIndex, m_v.modeIndex);
    if (list.selection >= 0) m_v.countryChannel = std::stoi(list.items[static_cast<std::size_t>(list.selection)]);
}

// Resets the channel to suit the band now in m_v. On 5 GHz it is looked up again from the record's
// channel, which chooseChannel() does not update for that band; on 2.4 GHz it returns to channel
// 1. A channel chosen before a change of band is therefore lost, which is why the channel has to
// be chosen afterwards.
void RecordForm::showBand()
{
    if (m_v.bandIndex == kIncBand5 && m_v.capabilityLevel >= 3) {
        selectCountryChannel(m_record.raw(field::CHANNEL5G));
        if (m_v.modeIndex == kSoftAp) m_v.encryptionIndex = kWpa; // with the 5 GHz notice
    } else {
        m_v.channelIndex = 0;
        m_v.channelText = "1";
    }
}

// Shared by the constructor and chooseEncryption(). The list is replaced before the selection
// because the position is checked against the new list: position 1 in a list of one entry becomes
// -1. Enabling the WPA encryption control is left to the caller.
void RecordForm::applyEncryptionRule(const RecordEncryptionResult& rule)
{
    if (rule.wpaEncryptionItems) m_wpaEncItems = *rule.wpaEncryptionItems;
    if (rule.wpaAuthenticationSelection) m_v.wpaAuthIndex = *rule.wpaAuthenticationSelection;
    if (rule.wpaEncryptionSelection) {
        // The entry at that position, as the window selects it (none where the list is shorter).
        const int sel = *rule.wpaEncryptionSelection;
        m_v.wpaEncIndex = sel >= 0 && sel < static_cast<int>(m_wpaEncItems.size()) ? sel : -1;
    }
    if (rule.clearWpaCodes) {
        setRaw(field::WPAAUTH, '0');
        setRaw(field::WPAENC, '0');
    }
}

// The key in use as the record holds it. Stored keys count from 1 and keyIndex from 0, so keyIndex
// 2 reads key 3. The record's text is converted only when the box shows characters.
std::string RecordForm::keyBoxText() const
{
    const std::string stored = storedPrinterKey(m_record, m_v.keyIndex + 1);
    return m_v.keyFormat == KeyFormat::Ascii ? hexTextToAscii(stored) : stored;
}

// Works on a copy, so asking for the values changes nothing in the form. A key typed in this form
// wins over the stored one and is returned exactly as typed. Typed texts are kept per key, so
// changing the key in use brings up the text typed for that key.
WifiValues RecordForm::values() const
{
    WifiValues v = m_v;
    const auto& typed = m_typedKeys[static_cast<std::size_t>(std::clamp(v.keyIndex, 0, 3))];
    v.keyInUse = typed ? *typed : keyBoxText();
    v.enterprise = {m_enterprise.eapId, m_enterprise.eapPassword, m_enterprise.caCert, m_enterprise.clientCert,
                    m_enterprise.privateKey};
    return v;
}

// ---- Mode, band, country, channel

FormResult RecordForm::chooseMode(int mode)
{
    WifiValues& v = m_v;
    if (mode == v.modeIndex) return std::nullopt;
    const auto modes = wifiModeList(m_kind);
    if (mode < 0 || mode >= static_cast<int>(modes.size()))
        return refuse("the module offers the modes " + lower(joined(modes)), "softap is a mode of INC modules");
    v.modeIndex = mode;
    m_record.setDigit(field::MODE, mode);
    if (!isInc()) {
        if (mode == kInfrastructure) {
            // The 802.11a option belongs to ad hoc networks: back to the 2.4 GHz list.
            v.using80211a = false;
            // filledChannel is the channel from the fill: 6 gives index 5 and the text "6",
            // whatever was chosen in between.
            v.channelIndex = v.filledChannel - 1;
            v.channelText = std::to_string(v.filledChannel);
        }
    } else if (mode == kAdhoc) {
        // Index 0 is key 1, the only key that chooseKeyId() and typeWepKey() accept for an INC
        // module in an ad hoc network.
        if (v.encryptionIndex <= kWep128) v.keyIndex = 0;
        v.dhcp = false;
        setRaw(field::DHCP, '0');
        v.channelIndex = 0;
        v.channelText = "1";
        // The filled list is restored before the rule runs, so that a list the rule supplies is
        // not overwritten.
        m_wpaAuthItems = m_filledWpaAuthItems;
        incWpaByMode();
    } else if (mode == kInfrastructure) {
        incWpaByMode();
    } else {
        // A soft access point runs WPA2-PSK with AES and hands out addresses itself.
        v.encryptionIndex = kWpa;
        m_record.setDigit(field::ENCRYPTION, kWpa);
        v.wpaAuthIndex = 1;
        // Has to follow the encryption and WPA authentication set above, since the rule takes both
        // as input.
        incWpaByMode();
        v.dhcp = true;
    }
    // Last, the band rule: an ad hoc network leaves 5 GHz (refused when asked for).
    if (isInc() && !(fiveGhz() && mode == kAdhoc)) showBand();
    return std::nullopt;
}

// For QUATECH modules the band is a plain selection. For INC modules with a band list a real
// change also resets the channel through showBand(), while naming the current band again keeps the
// channel.
FormResult RecordForm::chooseBand(std::string_view entry)
{
    WifiValues& v = m_v;
    if (m_kind == ModuleKind::Quatech) {
        const int band = find(wifiBandList(m_kind), entry);
        if (band < 0) return refuse("the module offers the bands " + lower(joined(wifiBandList(m_kind))));
        v.bandIndex = band;
        return std::nullopt;
    }
    if (!fiveGhzBands())
        return refuse("the module offers no choice of band",
                      "QUATECH modules and INC modules of capability level 3 or more have a band list");
    const int band = find(wifiBandList(m_kind), entry);
    if (band < 0) return refuse("the module offers the bands 2.4 and 5", "--band 2.4 or --band 5");
    if (band != v.bandIndex) {
        v.bandIndex = band;
        if (!(band == kIncBand5 && v.modeIndex == kAdhoc)) showBand();
    }
    return std::nullopt;
}

// Kept apart from chooseMode() and chooseBand() because either may pass through this combination
// on the way to a permitted one, such as ad hoc first and 2.4 GHz second. Ask once both have been
// chosen.
FormResult RecordForm::bandSettled() const
{
    if (fiveGhz() && m_v.modeIndex == kAdhoc)
        return refuse("an ad hoc network cannot use the 5 GHz band", "use --mode infrastructure or softap, or --band 2.4");
    return std::nullopt;
}

// Needs the 5 GHz band to be chosen first. Naming the same country again keeps its channel.
FormResult RecordForm::chooseCountry(const std::string& code)
{
    if (!fiveGhzBands()) return refuse("the module has no country list", "INC modules of capability level 3 or more have one");
    if (!fiveGhz()) return refuse("the country is chosen for the 5 GHz band", "add --band 5");
    if (code != m_v.countryCode) {
        m_v.countryCode = code;
        // The old channel belonged to the previous country, so the new list is filled without a
        // channel to look for.
        selectCountryChannel("");
    }
    return std::nullopt;
}

// The band decides what a number means. On 5 GHz it must be in the selected country's list, so the
// country comes first. Otherwise 1 to 14 is a 2.4 GHz channel, with 6 giving index 5, and a number
// such as 36 is taken only by a non-INC module with extended fields in an ad hoc network.
FormResult RecordForm::chooseChannel(int c)
{
    WifiValues& v = m_v;
    if (fiveGhz()) {
        const auto index = countryIndexByCode(v.countryCode);
        if (!index) return refuse("no country is selected for the 5 GHz band", "add --country CODE");
        if (!countryHasChannel(*index, c))
            return refuse("channel " + std::to_string(c) + " is not a 5 GHz channel of " + std::string(countryAt(*index)->name),
                          "mst wifi countries lists each country's channels");
        v.countryChannel = c;
    } else if (c >= 1 && c <= 14) {
        v.channelIndex = c - 1;
        v.channelText = std::to_string(c);
        v.using80211a = false;
        m_record.setChannel(c);
    } else if (!isInc() && v.extendedFieldsPresent && v.modeIndex == kAdhoc) {
        // "Using 802.11a 5GHz": the 5 GHz list of an ad hoc network.
        v.using80211a = true;
        // Only the text carries the 5 GHz number; channelIndex and the record's channel are left
        // as they were.
        v.channelText = std::to_string(c);
    } else if (fiveGhzBands()) {
        return refuse("a 5 GHz channel needs the 5 GHz band", "add --band 5 and --country CODE");
    } else {
        return refuse("the module offers the channels 1 to 14",
                      v.extendedFieldsPresent ? "its 5 GHz channels are for ad hoc networks (--mode adhoc)" : "");
    }
    return std::nullopt;
}

// ---- Encryption and authentication

FormResult RecordForm::chooseEncryption(int encryption)
{
    WifiValues& v = m_v;
    if (encryption == v.encryptionIndex) return std::nullopt;
    const RecordEncryptionResult rule =
        recordEncryptionChanged({m_kind, encryption, v.modeIndex, v.wpaAuthIndex, eapDigit(), m_wpaEncItems, {}});
    if (rule.revert) {
        // The rule says only that the choice is taken back, not why, so the mode picks the
        // message: ad hoc here, and otherwise the soft access point.
        if (v.modeIndex == kAdhoc) return refuse("an ad hoc network takes no WPA or 802.1x encryption", "use none, wep64 or wep128");
        return refuse("a soft access point takes no WEP encryption", "use none or wpa");
    }
    v.encryptionIndex = encryption;
    m_record.setDigit(field::ENCRYPTION, encryption);
    applyEncryptionRule(rule);
    m_wpaEncEnabled = rule.wpaEncryptionEnabled;
    if (isInc() && v.modeIndex == kAdhoc && encryption <= kWep128) v.keyIndex = 0;
    incWpaByMode();
    return std::nullopt;
}

// Makes no range check of its own, so the caller has to pass a position in the authentication
// list.
FormResult RecordForm::chooseAuthentication(int authentication)
{
    if (authentication == m_v.authIndex) return std::nullopt;
    m_v.authIndex = authentication;
    m_record.setDigit(field::AUTHENTICATION, authentication);
    return std::nullopt;
}

// ---- Enterprise settings: the button is there for 802.1x, and for WPA once a method is set.

FormResult RecordForm::editEnterprise(const EnterpriseEdit& e)
{
    WifiValues& v = m_v;
    // Values as the enterprise window would load them now; only a difference is a change.
    const EnterpriseSettings now = loadEnterprise(m_record, m_kind);
    // A password counts as a change whenever it is given, without comparison. The WPA entry,
    // cipher and authentication do not count, so on their own they end here, and the ordinary WPA
    // transitions deal with the first two.
    const bool change = (e.eap && *e.eap != now.eapType) || (e.eapId && *e.eapId != now.eapId) ||
                        (e.caCert && *e.caCert != now.caCert) || (e.clientCert && *e.clientCert != now.clientCert) ||
                        (e.privateKey && *e.privateKey != now.privateKey) ||
                        (e.fastProvisioning && *e.fastProvisioning != now.fastProvisioning) ||
                        (e.fastServers && *e.fastServers != now.fastServers) || e.eapPassword.has_value();
    if (!change) return std::nullopt;
    const bool button = v.encryptionIndex == kDot1x || (v.encryptionIndex == kWpa && eapDigit() != '0');
    if (!button)
        return refuse("enterprise settings are made with the 802.1x encryption",
                      "add --encryption 802.1x (or keep wpa with an EAP method already set)");
    EnterpriseSettings enterprise = now;
    int method = methodSelection(enterprise, m_kind);
    if (e.eap) {
        const auto methods = eapMethodList(m_kind);
        // Up to TTLS, and for kind 4 throughout, the EAP type is also the position in the method
        // list. Beyond that QUATECH lists LEAP and FAST twice, so the WPA entry decides: FAST with
        // WPA-ENT gives WpaFast, and without it Wpa2Fast.
        if (m_kind == ModuleKind::Other || *e.eap <= static_cast<int>(EapType::Ttls)) {
            method = *e.eap;
        } else if (m_kind == ModuleKind::Quatech) {
            const bool wpaEnt = e.wpaEntry == "WPA-ENT";
            if (*e.eap == static_cast<int>(EapType::Leap))
                method = static_cast<int>(wpaEnt ? EapMethod::WpaLeap : EapMethod::WepLeap);
            else
                method = static_cast<int>(wpaEnt ? EapMethod::WpaFast : EapMethod::Wpa2Fast);
            // Tells chooseWpaAuthentication() that the entry has been used here, so it does not
            // look for it in the ordinary list and refuse it.
            m_wpaTaken = e.wpaEntry.has_value();
            if (e.wpaEntry && *e.wpaEntry != "WPA-ENT" && *e.wpaEntry != "WPA2-ENT" &&
                !(*e.wpaEntry == "None" && *e.eap == static_cast<int>(EapType::Leap)))
                return refuse("--wpa chooses between the LEAP and FAST methods with wpa-ent or wpa2-ent",
                              "leap: none (WEP-LEAP) or wpa-ent (WPA-LEAP); fast: wpa-ent or wpa2-ent");
        } else {
            return refuse("the module offers the EAP methods " + lower(joined(methods)));
        }
    }
    // Reached with a negative method when the edit names none and the stored settings match none.
    if (method < 0) return refuse("no EAP method is set on the module", "add --eap");
    int authSelection = authenticationSelection(enterprise, m_kind);
    if (m_kind != ModuleKind::Other && e.authentication) authSelection = *e.authentication;
    if (m_kind == ModuleKind::Other) {
        // The enterprise window's WPA type and encryption lists of kind 4.
        if (e.wpaEntry) {
            // The position (0 to 2) is translated by kindFourWpaType() before it is stored, unlike
            // the cipher below, whose position is stored directly.
            const int type = find({"None", "WPA-ENT", "WPA2-ENT"}, *e.wpaEntry);
            if (type < 0) return refuse("the enterprise WPA types are none, wpa-ent and wpa2-ent");
            enterprise.wpaType = kindFourWpaType(type);
            m_wpaTaken = true;
        }
        if (e.cipherEntry) {
            const int cipher = find({"TKIP", "AES"}, *e.cipherEntry);
            if (cipher < 0) return refuse("the enterprise encryptions are tkip and aes");
            enterprise.wpaEncryption = cipher;
            m_cipherTaken = true;
        }
    }
    // The view states which groups of fields the chosen method offers. The refusals below compare
    // it with what was given, before any of the texts is copied.
    const MethodView view = applyMethod(enterprise, m_kind, method, authSelection);
    const bool none = method == 0;
    if (m_kind == ModuleKind::Other && none && (m_wpaTaken || m_cipherTaken))
        return refuse("without an EAP method the enterprise WPA type and encryption stay none");
    if (m_kind == ModuleKind::Other && none) enterprise.wpaType = 0;
    const EnterpriseGroups groups = view.groups.value_or(EnterpriseGroups{});
    if ((e.eapId || e.eapPassword) && none) return refuse("an EAP identity and password need an EAP method", "add --eap");
    if (e.caCert && !groups.caCert) return refuse("the EAP method takes no CA certificate");
    if (e.clientCert && !groups.clientCert) return refuse("the EAP method takes no client certificate");
    if (e.privateKey && !groups.privateKey) return refuse("the EAP method takes no private key");
    if (e.fastProvisioning && !groups.fastProvisioning) return refuse("the EAP method takes no EAP-FAST provisioning");
    if (e.fastServers && !groups.fastServers) return refuse("the EAP method takes no EAP-FAST server count");
    if (e.eapId) enterprise.eapId = *e.eapId;
    if (e.eapPassword) enterprise.eapPassword = *e.eapPassword;
    if (e.caCert) enterprise.caCert = *e.caCert;
    if (e.clientCert) enterprise.clientCert = *e.clientCert;
    if (e.privateKey) enterprise.privateKey = *e.privateKey;
    if (e.fastProvisioning) enterprise.fastProvisioning = *e.fastProvisioning;
    if (e.fastServers) enterprise.fastServers = *e.fastServers;
    // A longer text is refused, not shortened. The check covers stored texts as well as new ones:
    // changing to LEAP while the module holds an identity of 40 characters fails until a shorter
    // one is given.
    if (view.cutIdPasswordTo32 &&
        (enterprise.eapId.size() > kLeapTextLength || enterprise.eapPassword.size() > kLeapTextLength))
        return refuse(tooManyCharactersMessage(kLeapTextLength), "LEAP takes an identity and password of at most 32 characters");
    if (auto tooLong = enterpriseLengthCheck(enterprise)) return refuse(tooLong->message, "EAP texts have at most 64 characters");
    storeEnterprise(enterprise, m_kind, m_record);
    m_enterprise = enterprise;
    // Reads the record, so it must follow storeEnterprise(). The main window's selections then
    // show what the new method implies; those the refresh leaves out stay as they are, except the
    // WPA authentication list and selection, which are always replaced.
    const WifiWindowRefresh refresh = refreshAfterEnterprise(m_record, m_kind);
    if (refresh.encryptionSelection) v.encryptionIndex = *refresh.encryptionSelection;
    if (refresh.authenticationSelection) v.authIndex = *refresh.authenticationSelection;
    if (refresh.wpaEncryptionSelection) v.wpaEncIndex = *refresh.wpaEncryptionSelection;
    m_wpaAuthItems = refresh.wpaAuthenticationItems;
    v.wpaAuthIndex = refresh.wpaAuthenticationSelection;
    return std::nullopt;
}

// ---- Key in use and the WEP keys

FormResult RecordForm::chooseKeyId(int keyId)
{
    WifiValues& v = m_v;
    if (keyId == v.keyIndex + 1) return std::nullopt;
    if (!isWep(v.encryptionIndex))
        return refuse("the key in use is chosen with WEP64 or WEP128 encryption", "add --encryption wep64 or wep128");
    if (isInc() && v.modeIndex == kAdhoc) return refuse("an ad hoc network of an INC module uses WEP key 1", "--key-id 1");
    v.keyIndex = keyId - 1;
    m_record.setUseKey(keyId);
    return std::nullopt;
}

// Keys count from 1 to 4, and k - 1 indexes the typed texts, so the caller must keep k in that
// range. The key need not be the one in use.
FormResult RecordForm::typeWepKey(int k, const std::string& text)
{
    WifiValues& v = m_v;
    if (!isWep(v.encryptionIndex))
        return refuse("WEP keys are entered with WEP64 or WEP128 encryption", "add --encryption wep64 or wep128");
    if (isInc() && v.modeIndex == kAdhoc && k != 1)
        return refuse("an ad hoc network of an INC module uses WEP key 1", "give wep1 only");
    // The key box's limit and the save's check hold for every key typed.
    WifiValues check;
    check.encryptionIndex = v.encryptionIndex;
    check.keyInUse = text;
    check.keyFormat = v.keyFormat;
    if (auto message = validateElementSave(check))
        return refuse(*message, "wep" + std::to_string(k) + ": WEP64 takes 10 hexadecimal digits or 5 characters, WEP128 26 or 13");
    // The record takes the key according to the format, while m_typedKeys keeps the text as
    // entered for values().
    printerKeyTyped(m_record, k, v.keyFormat, text);
    m_typedKeys[static_cast<std::size_t>(k - 1)] = text;
    return std::nullopt;
}

// ---- WPA authentication, encryption and key

FormResult RecordForm::chooseWpaAuthentication(std::string_view entry)
{
    if (m_wpaTaken) return std::nullopt; // the enterprise window took it
    WifiValues& v = m_v;
    const bool enterpriseOn = eapDigit() != '0';
    const int selection = find(m_wpaAuthItems, entry);
    if (selection < 0)
        return refuse("the module offers the WPA authentications " + lower(joined(m_wpaAuthItems)),
                      enterpriseOn ? "an EAP method sets the WPA type (--eap)" : "");
    if (selection == v.wpaAuthIndex) return std::nullopt;
    // Needs WPA without an EAP method; an INC module must also be a soft access point, as in the
    // other modes its rule makes the selection.
    const bool enabled = v.encryptionIndex == kWpa && !enterpriseOn && (!isInc() || v.modeIndex == kSoftAp);
    if (!enabled)
        return refuse("the WPA authentication cannot be chosen here",
                      isInc() ? "an INC module chooses it itself except as a soft access point (--mode softap)"
                              : "it is chosen with --encryption wpa and no EAP method");
    v.wpaAuthIndex = selection;
    WpaAuthInput in;
    in.kind = m_kind;
    in.selection = selection;
    // The rule decides which ciphers go with the new authentication. Its list is taken before its
    // selection, and whatever it leaves out stays as it is.
    const WpaAuthResult r = wpaAuthenticationChanged(in);
    if (r.encryptionItems) m_wpaEncItems = *r.encryptionItems;
    if (r.encryptionSelection) v.wpaEncIndex = *r.encryptionSelection;
    if (r.encryptionEnabled) m_wpaEncEnabled = *r.encryptionEnabled;
    if (r.wpaEnc) setRaw(field::WPAENC, *r.wpaEnc);
    return std::nullopt;
}

FormResult RecordForm::chooseWpaEncryption(std::string_view entry)
{
    if (m_cipherTaken) return std::nullopt; // the enterprise window took it
    WifiValues& v = m_v;
    // Compares texts, not positions, so the entry already shown passes before any test whether the
    // control is enabled.
    if (entry == itemAt(m_wpaEncItems, v.wpaEncIndex)) return std::nullopt;
    const bool wpaControls = v.encryptionIndex == kWpa && eapDigit() == '0';
    const bool authEnabled = wpaControls && (!isInc() || v.modeIndex == kSoftAp);
    // QUATECH modules offer a cipher when WPA-PSK or WPA2-PSK is chosen (again): the rule of
    // the WPA authentication runs first, which may itself select the entry.
    if (m_kind == ModuleKind::Quatech && authEnabled) {
        WpaAuthInput in;
        in.kind = m_kind;
        in.selection = v.wpaAuthIndex;
        // Also refreshes m_wpaEncEnabled, which decides further down whether a QUATECH module
        // leaves the cipher open.
        const WpaAuthResult r = wpaAuthenticationChanged(in);
        if (r.encryptionItems) m_wpaEncItems = *r.encryptionItems;
        if (r.encryptionSelection) v.wpaEncIndex = *r.encryptionSelection;
        if (r.encryptionEnabled) m_wpaEncEnabled = *r.encryptionEnabled;
        if (r.wpaEnc) setRaw(field::WPAENC, *r.wpaEnc);
        if (entry == itemAt(m_wpaEncItems, v.wpaEncIndex)) return std::nullopt;
    }
    const int selection = find(m_wpaEncItems, entry);
    if (selection < 0) return refuse("the module offers the WPA encryptions " + lower(joined(m_wpaEncItems)));
    // QUATECH follows the flag its authentication rule set, INC modules never leave the choice
    // open, and kind 4 needs WPA without an EAP method.
    const bool enabled = m_kind == ModuleKind::Quatech ? m_wpaEncEnabled : !isInc() && wpaControls;
    if (!enabled)
        return refuse("the WPA encryption cannot be chosen here",
                      m_kind == ModuleKind::Quatech ? "QUATECH modules choose it for WPA2-PSK (--wpa wpa2-psk)"
                      : isInc()                     ? "INC modules match it to the WPA authentication"
                                                    : "it is chosen with --encryption wpa and no EAP method");
    v.wpaEncIndex = selection;
    return std::nullopt;
}

// The usual condition is WPA without an EAP method, and an INC soft access point keeps it. In an
// ad hoc network an INC module takes no key, and in infrastructure mode it takes one with WPA or
// 802.1x even when an EAP method is set.
FormResult RecordForm::typeWpaKey(const std::string& key)
{
    WifiValues& v = m_v;
    bool enabled = v.encryptionIndex == kWpa && eapDigit() == '0';
    if (isInc()) {
        if (v.modeIndex == kAdhoc) enabled = false;
        if (v.modeIndex == kInfrastructure) enabled = v.encryptionIndex == kWpa || v.encryptionIndex == kDot1x;
    }
    if (!enabled) return refuse("the WPA key is entered with WPA encryption", "add --encryption wpa");
    // Only a text of exactly 64 characters is tested here: if the filter changes it, it contains
    // something other than hexadecimal digits. Other lengths pass this step.
    if (key.size() == kWpaHexKeyLength && hexFilter(key) != key)
        return refuse("a WPA key of 64 characters is 64 hexadecimal digits",
                      "wpa: a passphrase has 8 to 63 characters, a raw key 64 hexadecimal digits");
    v.wpaKey = key;
    return std::nullopt;
}

// ---- The boxes

FormResult RecordForm::typeSsid(const std::string& ssid)
{
    m_v.ssid = ssid;
    return std::nullopt;
}

// chooseMode() fixes DHCP for INC modules, off in an ad hoc network and on for a soft access
// point. Asking for that same state passes by the first test, and only the opposite is refused.
FormResult RecordForm::setDhcp(bool on)
{
    if (on == m_v.dhcp) return std::nullopt;
    if (isInc() && m_v.modeIndex == kAdhoc) return refuse("an ad hoc network takes no DHCP");
    if (isInc() && m_v.modeIndex == kSoftAp) return refuse("a soft access point always uses DHCP");
    m_v.dhcp = on;
    return std::nullopt;
}

// Only an address that differs from the one shown counts, so repeating the current values passes
// even where a change would be refused. With DHCP on, new addresses are refused only if dhcpGiven
// says the DHCP choice was part of the request. setDhcp() therefore has to run first.
FormResult RecordForm::typeAddresses(const std::optional<Ipv4>& ip, const std::optional<Ipv4>& netmask,
                                     const std::optional<Ipv4>& gateway, const std::optional<Ipv4>& dns, bool dhcpGiven)
{
    WifiValues& v = m_v;
    auto changes = [](const std::optional<Ipv4>& given, const Ipv4& now) { return given && *given != now; };
    const bool addresses = changes(ip, v.ip) || changes(netmask, v.subnet) || changes(gateway, v.gateway) || changes(dns, v.dns);
    if (v.dhcp && dhcpGiven && addresses) return refuse("the addresses come from DHCP", "give the addresses with --dhcp off");
    if (isInc() && v.modeIndex == kSoftAp && addresses) return refuse("a soft access point takes no addresses");
    if (changes(dns, v.dns) && v.modeIndex == kAdhoc) return refuse("an ad hoc network takes no DNS server");
    v.takeAddresses(ip, netmask, gateway, dns);
    return std::nullopt;
}

FormResult RecordForm::typeTcpPort(long port)
{
    m_v.tcpPort = port;
    m_tcpPortKnown = true;
    return std::nullopt;
}

// Either part may be missing and then keeps its value. With neither given the call passes even on
// a module without LPD settings.
FormResult RecordForm::setLpd(const std::optional<bool>& enable, const std::optional<std::string>& queue)
{
    if (!enable && !queue) return std::nullopt;
    if (!m_v.extendedFieldsPresent) return refuse("the module has no LPD settings");
    if (enable) m_v.lpdEnable = *enable;
    if (queue) m_v.lpdQueue = *queue;
    return std::nullopt;
}

// Covers only the TCP port, which is known once the record yields it or typeTcpPort() has run. The
// mode and band combination is checked separately by bandSettled().
FormResult RecordForm::readyToSave() const
{
    if (!m_tcpPortKnown) return refuse("the module's TCP port cannot be read", "give it with --port");
    return std::nullopt;
}

} // namespace mst::wifi
