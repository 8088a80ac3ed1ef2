// The element module's form: the window's rules for each control on the printer link.
#include "wifi/element_form.h"

#include <algorithm>
#include <cctype>

#include "wifi/record_rules.h"

namespace mst::wifi {
namespace {

constexpr int kNone = static_cast<int>(EncryptionIndex::None);
constexpr int kWep64 = static_cast<int>(EncryptionIndex::Wep64);
constexpr int kWep128 = static_cast<int>(EncryptionIndex::Wep128);
constexpr int kWpa = static_cast<int>(EncryptionIndex::Wpa);
constexpr int kDot1x = static_cast<int>(EncryptionIndex::Dot1x);

// A returned refusal carries a message and an optional hint. The transitions return nullopt when
// they accept, so a caller tests for an empty result, not a filled one.
FormRefusal refuse(std::string message, std::string detail = {}) { return {std::move(message), std::move(detail)}; }

std::string lowerJoined(const std::vector<std::string>& items)
{
    std::string s;
    for (std::string i : items) {
        for (char& c : i) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        s += (s.empty() ? "" : ", ") + i;
    }
    return s;
}

} // namespace

// Turns the state read from the module into list positions. m_read keeps that state unedited,
// since values() later takes the stored keys from it; the transitions change m_v, the typed key
// and the WPA encryption flag.
ElementForm::ElementForm(const WifiState& st, ModuleFirmwareLevel level, KeyFormat keyFormat)
    : m_read(st), m_level(level), m_withWpa(st.wpaSupport == WpaSupport::With)
{
    WifiValues& v = m_v;
    v.ip = st.ip;
    v.subnet = st.subnet;
    v.gateway = st.gateway;
    v.dns = st.dns;
    v.ssid = st.ssid;
    v.modeIndex = st.modeIndex;
    v.channelIndex = st.channel - 1;
    // A WPA mode in the state takes precedence over the stored encryption index, so the form opens
    // on WPA even when that index says otherwise.
    v.encryptionIndex = st.wpaMode != 0 ? kWpa : st.encryptionIndex;
    v.keyIndex = st.keyIndex;
    v.authIndex = st.authIndex;
    // Mode 2 becomes position 1 (WPA-PSK) and mode 4 position 2 (WPA2-PSK) of the list; any other
    // mode, 3 for instance, shows as None.
    v.wpaAuthIndex = st.wpaMode == 2 ? 1 : st.wpaMode == 4 ? 2 : 0;
    v.wpaEncIndex = st.wpaCipher;
    v.wpaKey = st.wpaKeyText;
    v.tcpPort = st.tcpPort;
    v.dhcp = st.dhcp;
    v.keyFormat = keyFormat;
    // The cipher list opens only for WPA2-PSK at firmware level 3 or higher. Afterwards
    // chooseWpaAuthentication keeps this flag up to date.
    m_wpaEncEnabled = st.wpaMode == 4 && static_cast<int>(level) >= 3;
}

FormResult ElementForm::chooseBand() { return refuse("the module offers no choice of band", "element modules work on 2.4 GHz"); }
FormResult ElementForm::chooseCountry() { return refuse("the module has no country list", "element modules work on 2.4 GHz"); }
FormResult ElementForm::editEnterprise()
{
    return refuse("the module has no enterprise settings", "element modules take WEP or WPA-PSK");
}
FormResult ElementForm::setLpd() { return refuse("the module has no LPD settings"); }

// Counts 802.1x as well as WPA, so the WPA transitions are accepted under either encryption.
bool ElementForm::wpaControls() const { return m_v.encryptionIndex == kWpa || m_v.encryptionIndex == kDot1x; }

FormResult ElementForm::chooseMode(int mode)
{
    if (mode < 0 || mode > 1) return refuse("the module offers the modes adhoc, infrastructure");
    m_v.modeIndex = mode;
    return std::nullopt;
}

FormResult ElementForm::chooseChannel(int channel)
{
    if (channel < 1 || channel > 14) return refuse("the module offers the channels 1 to 14");
    m_v.channelIndex = channel - 1;
    return std::nullopt;
}

FormResult ElementForm::chooseEncryption(int encryption)
{
    const auto encryptions = wifiEncryptionList(!m_withWpa);
    // A module without WPA elements offers three entries, whatever its WPA bits say.
    if (encryption < 0 || encryption >= static_cast<int>(encryptions.size()))
        return refuse("the module offers the encryptions " + lowerJoined(encryptions), "it has no WPA elements");
    // Choosing the current entry again must not reach the code below: with None already selected,
    // it would reset an authentication chosen since.
    if (encryption == m_v.encryptionIndex) return std::nullopt;
    m_v.encryptionIndex = encryption;
    if (encryption == kNone) m_v.authIndex = 1; // "Open System"
    return std::nullopt;
}

FormResult ElementForm::chooseAuthentication(int authentication)
{
    m_v.authIndex = authentication;
    return std::nullopt;
}

FormResult ElementForm::chooseKeyId(int keyId)
{
    // keyId counts from 1 and keyIndex from 0. Naming the key already in use passes even without
    // encryption, as nothing would change.
    if (keyId == m_v.keyIndex + 1) return std::nullopt;
    if (m_v.encryptionIndex == kNone) return refuse("the key in use is chosen with an encryption", "add --encryption wep64 or wep128");
    m_v.keyIndex = keyId - 1;
    return std::nullopt;
}

// Depends on earlier transitions: the encryption must already be a WEP one and the key ID already
// chosen. With keyIndex 2, only key 3 is accepted.
FormResult ElementForm::typeWepKey(int key, const std::string& text)
{
    if (m_v.encryptionIndex != kWep64 && m_v.encryptionIndex != kWep128)
        return refuse("WEP keys are entered with WEP64 or WEP128 encryption", "add --encryption wep64 or wep128");
    if (key != m_v.keyIndex + 1)
        return refuse("an element module takes the key in use only",
                      "give wep" + std::to_string(m_v.keyIndex + 1) + ", or choose the key with --key-id");
    // Held apart from m_v because values() first fills keyInUse from the stored keys and then lets
    // this text replace it.
    m_typedKey = text;
    return std::nullopt;
}

FormResult ElementForm::chooseWpaAuthentication(std::string_view entry)
{
    const auto items = wpaAuthenticationList(ModuleKind::Sollae, '0');
    const auto at = std::find(items.begin(), items.end(), entry);
    if (at == items.end()) return refuse("the module offers the WPA authentications none, wpa-psk, wpa2-psk");
    const int selection = static_cast<int>(at - items.begin());
    // Selecting the shown entry is accepted before the encryption is examined, so repeating None
    // with WEP is no error.
    if (selection == m_v.wpaAuthIndex) return std::nullopt;
    if (!wpaControls()) return refuse("the WPA authentication is chosen with WPA encryption", "add --encryption wpa");
    m_v.wpaAuthIndex = selection;
    WpaAuthInput in;
    in.kind = ModuleKind::Sollae;
    in.firmwareLevel = static_cast<int>(m_level);
    in.selection = selection;
    // The shared rule decides what happens to the cipher list; a member it leaves empty keeps the
    // form's present value. The selection may replace a cipher chosen earlier, so
    // chooseWpaEncryption belongs after this call.
    const WpaAuthResult r = wpaAuthenticationChanged(in);
    if (r.encryptionSelection) m_v.wpaEncIndex = *r.encryptionSelection;
    if (r.encryptionEnabled) m_wpaEncEnabled = *r.encryptionEnabled;
    return std::nullopt;
}

FormResult ElementForm::chooseWpaEncryption(std::string_view entry)
{
    const int firmware = static_cast<int>(m_level);
    const auto items = wpaEncryptionList(ModuleKind::Sollae, false, firmware);
    const auto at = std::find(items.begin(), items.end(), entry);
    if (at == items.end())
        return refuse("the module offers the WPA encryptions none, tkip, aes" + std::string(firmware >= 3 ? ", tkip+aes" : ""));
    const int selection = static_cast<int>(at - items.begin());
    if (selection == m_v.wpaEncIndex) return std::nullopt;
    if (!wpaControls() || !m_wpaEncEnabled)
        return refuse("the WPA encryption cannot be chosen here", firmware >= 3 ? "it is chosen for WPA2-PSK (--wpa wpa2-psk)"
                                                                                : "the module's firmware matches it to the WPA authentication");
    m_v.wpaEncIndex = selection;
    return std::nullopt;
}

FormResult ElementForm::typeWpaKey(const std::string& key)
{
    if (!wpaControls()) return refuse("the WPA key is entered with WPA encryption", "add --encryption wpa");
    m_v.wpaKey = key;
    return std::nullopt;
}

FormResult ElementForm::typeSsid(const std::string& ssid)
{
    m_v.ssid = ssid;
    return std::nullopt;
}

FormResult ElementForm::typeAddresses(const std::optional<Ipv4>& ip, const std::optional<Ipv4>& netmask,
                                      const std::optional<Ipv4>& gateway, const std::optional<Ipv4>& dns)
{
    m_v.takeAddresses(ip, netmask, gateway, dns);
    return std::nullopt;
}

FormResult ElementForm::setDhcp(bool on)
{
    // An unchanged value passes on modules without the setting too, so a caller may hand over the
    // value it read without being refused.
    if (on == m_v.dhcp) return std::nullopt;
    // Shown from firmware 1.6 on, below 2.0, and written only by modules with WPA elements.
    if (m_level != ModuleFirmwareLevel::Level2 || !m_withWpa)
        return refuse("the module has no DHCP setting", "element modules of firmware 1.6 to 1.x with WPA have one");
    m_v.dhcp = on;
    return std::nullopt;
}

FormResult ElementForm::typeTcpPort(long port)
{
    if (port == m_v.tcpPort) return std::nullopt;
    if (!m_withWpa) return refuse("the module's TCP port cannot be changed", "the window offers it for modules with WPA elements");
    m_v.tcpPort = port;
    return std::nullopt;
}

WifiValues ElementForm::values() const
{
    WifiValues v = m_v;
    // The clamp keeps the index within the four key boxes, whatever keyIndex holds; 7 reads the
    // fourth box.
    const auto key = static_cast<std::size_t>(std::clamp(v.keyIndex, 0, 3));
    KeyFormats formats;
    formats.fill(v.keyFormat);
    // The boxes follow the encryption now chosen, not the one read, and the result may be empty;
    // keyInUse then keeps its value.
    if (const auto boxes = elementKeyBoxes(m_read, v.encryptionIndex, formats)) v.keyInUse = (*boxes)[key];
    if (m_typedKey) v.keyInUse = *m_typedKey;
    return v;
}

} // namespace mst::wifi
