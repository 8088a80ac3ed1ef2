// The network-mode form: the fill of a selected module or printer and the transitions of its
// controls.
#include "wifi/network_form.h"

#include <algorithm>
#include <cctype>

#include "wifi/wifi_flags.h"

namespace mst::wifi {
namespace {

// These are compared with and stored as positions in encryptionItems(), so the enum and that list
// must keep the same order.
constexpr int kWep64 = static_cast<int>(EncryptionIndex::Wep64);
constexpr int kWep128 = static_cast<int>(EncryptionIndex::Wep128);
constexpr int kWpa = static_cast<int>(EncryptionIndex::Wpa);

// An empty FormResult means the change was accepted; this builds the refusal, with no second text.
FormResult outside(const char* what) { return FormRefusal{std::string("the device offers no such ") + what, {}}; }

bool within(int index, std::size_t size) { return index >= 0 && static_cast<std::size_t>(index) < size; }

// A printer's MAC characters, upper-cased, in pairs separated by colons.
std::string pairedMac(std::string_view raw)
{
    std::string out;
    for (std::size_t i = 0; i < raw.size(); ++i) {
        // A colon goes before every even position except the first, so "001a2b" becomes
        // "00:1A:2B".
        if (i > 0 && i % 2 == 0) out += ':';
        // The cast to unsigned char is needed because toupper is undefined for negative values
        // other than EOF, which a plain char may hold.
        out += static_cast<char>(std::toupper(static_cast<unsigned char>(raw[i])));
    }
    return out;
}

} // namespace

std::vector<std::string> NetworkForm::modeItems() { return {"adhoc", "infrastructure"}; }
std::vector<std::string> NetworkForm::authenticationItems() { return {"None", "Open System", "Shared Key", "Both"}; }
std::vector<std::string> NetworkForm::encryptionItems() { return {"None", "WEP64", "WEP128", "WPA", "802.1x"}; }
std::vector<std::string> NetworkForm::wpaAuthenticationItems() { return {"None", "WPA-PSK", "WPA2-PSK"}; }

// The first two controls depend on the encryption alone; the third also needs an authentication
// other than None. WPA with selection 0 gives true, true, false.
NetworkForm::WpaControls NetworkForm::wpaControls(int encryption, int wpaAuthSelection)
{
    const bool wpa = encryption == kWpa;
    return {wpa, wpa, wpa && wpaAuthSelection > 0};
}

// Unpacks the module's flag word into list positions and keeps the WEP kind, WPA mode and key
// index as filled, for fillKeyControls(). bySearch decides whether WPA or WEP wins when the flags
// carry both, and whether a WPA module's WEP keys are shown.
NetworkForm NetworkForm::forModule(const ModuleConfigView& m, bool bySearch)
{
    NetworkForm f;
    f.m_device = Device::Module;
    f.m_wpaEncItems = {"None", "TKIP", "AES"};
    // Appended last so that the positions of the other three entries are the same at every
    // firmware level.
    if (m.level == ModuleFirmwareLevel::Level3) f.m_wpaEncItems.emplace_back("TKIP+AES");
    const WifiFlags flags = WifiFlags::unpack(m.wifiFlags);
    const int wep = flags.wepKind;
    const int wpa = flags.wpaMode;
    WifiValues& v = f.m_v;
    v.macText = m.macText;
    v.ssid = m.ssid;
    v.wpaKey = m.wpaKey;
    v.ip = m.address;
    v.subnet = m.subnet;
    v.gateway = m.gateway;
    v.dns = m.dns;
    v.tcpPort = m.tcpPort;
    v.dhcp = m.dhcp;
    v.modeIndex = flags.mode;
    v.channelIndex = flags.channel - 1;
    v.encryptionIndex = wpa != 0 ? kWpa : 0;
    // With WEP64 and a WPA mode both set, a search keeps WPA, while the other path shows WEP64.
    if (bySearch ? wpa == 0 : wep == kWep64 || wep == kWep128) v.encryptionIndex = wep;
    for (std::size_t i = 0; i < 4; ++i) {
        std::string key;
        if (wep == kWep64) key = m.wep40Keys[i];
        if (wep == kWep128) key = m.wep104Keys[i];
        // Keys come from the array matching the WEP kind and are empty for other kinds. After a
        // search, a WPA module's boxes are blank even if it holds WEP keys.
        f.m_keys[i] = wpa != 0 && bySearch ? std::string() : key;
    }
    v.authIndex = flags.authIndex;
    v.keyIndex = flags.keyIndex;
    v.wpaAuthIndex = flags.wpaAuthSelection();
    v.wpaEncIndex = flags.wpaCipher;
    f.m_level = m.level;
    f.m_wepKind = wep;
    f.m_wpaMode = wpa;
    // Kept apart from the selected key index, which chooseKeyId() changes, so the editable key box
    // stays the one the module reported.
    f.m_filledKeyIndex = flags.keyIndex;
    f.m_wpaEncEnabled = wpaControls(v.encryptionIndex, v.wpaAuthIndex).cipher;
    return f;
}

// Decodes the record into the same values a module gives. The level, WPA mode and filled key index
// keep their defaults, as fillKeyControls() returns before reading the last two for a printer.
NetworkForm NetworkForm::forPrinter(const WifiSettings& r)
{
    NetworkForm f;
    f.m_device = Device::Printer;
    f.m_wpaEncItems = {"TKIP", "AES"};
    WifiValues& v = f.m_v;
    v.macText = pairedMac(r.raw(field::MacAddress));
    v.ssid = r.ssid();
    v.ip = r.ip().value_or(Ipv4{});
    v.subnet = r.subnet().value_or(Ipv4{});
    v.gateway = r.gateway().value_or(Ipv4{});
    v.dns = r.dns().value_or(Ipv4{});
    v.wpaKey = r.wpaKey();
    v.tcpPort = r.tcpPort().value_or(0);
    v.dhcp = r.dhcp();
    v.modeIndex = r.mode();
    // A missing channel gives -1, which values() later turns into position 0, channel 1.
    v.channelIndex = r.channel().value_or(0) - 1;
    v.authIndex = r.authentication();
    v.keyIndex = r.useKey() - 1;
    const int wpaAuth = r.wpaAuth();
    v.wpaAuthIndex = wpaAuth == 1 || wpaAuth == 2 ? wpaAuth : 0;
    v.wpaEncIndex = r.wpaEnc();
    // Tests the record's digit, not wpaAuthIndex: digit 3 gives WPA encryption with None as
    // authentication, and so a disabled cipher.
    v.encryptionIndex = wpaAuth != 0 ? kWpa : r.encryption();
    f.m_wpaEncEnabled = wpaControls(v.encryptionIndex, v.wpaAuthIndex).cipher;
    // Holds the record's own encryption even when WPA replaced it above, so the key ID control
    // follows the record.
    f.m_wepKind = r.encryption();
    // The key boxes start empty: a printer's keys are not shown.
    return f;
}

// Uses only what the fill stored, never the current selections, so later choices in the form do
// not alter the result.
NetworkForm::FillKeyControls NetworkForm::fillKeyControls() const
{
    FillKeyControls c;
    const bool wep = m_wepKind == kWep64 || m_wepKind == kWep128;
    if (m_device == Device::Printer) {
        c.keyIdEnabled = wep;
        return c;
    }
    // Only the key in use of a WEP module can be edited.
    std::array<bool, 4> enabled{};
    for (std::size_t i = 0; i < 4; ++i) enabled[i] = wep && static_cast<int>(i) == m_filledKeyIndex;
    c.keyEnabled = enabled;
    // The limits are hexadecimal digits, two per key byte: 5 bytes for WEP64 and 13 for WEP128.
    // Kinds without WEP also get 26.
    c.keyLimit = m_wepKind == kWep64 ? 10 : 26;
    // A WPA module chooses no WEP key; the WEP bits 3 (read as none) leave the WPA controls
    // as they were.
    c.keyIdEnabled = m_wpaMode == 0 && m_wepKind != 0;
    if (m_wpaMode != 0) c.wpaEnabled = true;
    else if (m_wepKind != 3) c.wpaEnabled = false;
    return c;
}

// Works on a copy, so the form itself keeps an out-of-list selection such as -1.
WifiValues NetworkForm::values() const
{
    WifiValues v = m_v;
    // A selection outside its list (a record digit that is no entry) saves as the first entry.
    v.modeIndex = std::max(0, v.modeIndex);
    v.channelIndex = std::max(0, v.channelIndex);
    v.encryptionIndex = std::max(0, v.encryptionIndex);
    v.authIndex = std::max(0, v.authIndex);
    // Has to come before the key lookup below, which uses the result as an array index; 7 becomes
    // 3 and -1 becomes 0.
    v.keyIndex = std::clamp(v.keyIndex, 0, 3);
    v.wpaAuthIndex = std::max(0, v.wpaAuthIndex);
    v.wpaEncIndex = std::max(0, v.wpaEncIndex);
    v.keyInUse = m_keys[static_cast<std::size_t>(v.keyIndex)];
    return v;
}

// As in the other choices, the range is checked before anything is stored, so a refusal leaves the
// form unchanged.
FormResult NetworkForm::chooseMode(int mode)
{
    if (!within(mode, modeItems().size())) return outside("mode");
    m_v.modeIndex = mode;
    return std::nullopt;
}

FormResult NetworkForm::chooseChannel(int channel)
{
    if (channel < 1 || channel > 14) return outside("channel");
    // Stored as a list position: channel 14 becomes 13.
    m_v.channelIndex = channel - 1;
    return std::nullopt;
}

FormResult NetworkForm::chooseEncryption(int encryption)
{
    // A network module has no 802.1x.
    const std::size_t size = m_device == Device::Module ? encryptionItems().size() - 1 : encryptionItems().size();
    // Taking one off the size hides 802.1x only because it is the last entry; for a module, index
    // 4 is refused.
    if (!within(encryption, size)) return outside("encryption");
    m_v.encryptionIndex = encryption;
    // Leaving WPA disables the cipher. The authentication selection is kept, so returning to WPA
    // enables the cipher again if that selection is past None.
    m_wpaEncEnabled = wpaControls(encryption, m_v.wpaAuthIndex).cipher;
    return std::nullopt;
}

FormResult NetworkForm::chooseAuthentication(int authentication)
{
    if (!within(authentication, authenticationItems().size())) return outside("authentication");
    m_v.authIndex = authentication;
    return std::nullopt;
}

FormResult NetworkForm::chooseKeyId(int keyId)
{
    if (keyId < 1 || keyId > 4) return outside("key");
    m_v.keyIndex = keyId - 1;
    return std::nullopt;
}

FormResult NetworkForm::chooseKeyFormat(KeyFormat format)
{
    m_v.keyFormat = format;
    return std::nullopt;
}

FormResult NetworkForm::typeWepKey(int key, const std::string& text)
{
    if (key < 1 || key > 4) return outside("key");
    // Any of the four keys can be set, whichever is in use; values() passes on only the one at the
    // selected key index.
    m_keys[static_cast<std::size_t>(key - 1)] = text;
    return std::nullopt;
}

FormResult NetworkForm::chooseWpaAuthentication(int selection)
{
    if (!within(selection, wpaAuthenticationItems().size())) return outside("WPA authentication");
    // Choosing the current entry again must not run the rule below, which could replace a cipher
    // the operator picked.
    if (selection == m_v.wpaAuthIndex) return std::nullopt;
    m_v.wpaAuthIndex = selection;
    // The cipher follows the authentication: a module's at the same position, a printer's
    // TKIP for WPA-PSK and AES for WPA2-PSK; only a module's WPA2-PSK on firmware 2.0 or
    // later leaves the choice to the operator.
    WpaAuthInput in;
    in.target = m_device == Device::Module ? KeyTarget::ModuleEntry : KeyTarget::PrinterEntry;
    in.firmwareLevel = static_cast<int>(m_level);
    in.selection = selection;
    const WpaAuthResult r = wpaAuthenticationChanged(in);
    // An empty optional means the rule has no say, and the present cipher or enabling stays.
    if (r.encryptionSelection) m_v.wpaEncIndex = *r.encryptionSelection;
    if (r.encryptionEnabled) m_wpaEncEnabled = *r.encryptionEnabled;
    return std::nullopt;
}

FormResult NetworkForm::chooseWpaEncryption(std::string_view entry)
{
    // Looked up by text because positions differ by device: "TKIP" is position 1 for a module and
    // 0 for a printer.
    const auto at = std::find(m_wpaEncItems.begin(), m_wpaEncItems.end(), entry);
    if (at == m_wpaEncItems.end()) return outside("WPA encryption");
    const int selection = static_cast<int>(at - m_wpaEncItems.begin());
    // Comes before the enabled test, so naming the cipher already selected succeeds even while the
    // control is disabled.
    if (selection == m_v.wpaEncIndex) return std::nullopt;
    if (!m_wpaEncEnabled)
        return FormRefusal{"the WPA encryption cannot be chosen here",
                           "it follows the WPA authentication, except WPA2-PSK on a module of firmware 2.0 or later"};
    m_v.wpaEncIndex = selection;
    return std::nullopt;
}

FormResult NetworkForm::typeWpaKey(const std::string& key)
{
    m_v.wpaKey = key;
    return std::nullopt;
}

FormResult NetworkForm::typeSsid(const std::string& ssid)
{
    m_v.ssid = ssid;
    return std::nullopt;
}

FormResult NetworkForm::setDhcp(bool on)
{
    m_v.dhcp = on;
    return std::nullopt;
}

FormResult NetworkForm::typeAddresses(const std::optional<Ipv4>& ip, const std::optional<Ipv4>& netmask,
                                      const std::optional<Ipv4>& gateway, const std::optional<Ipv4>& dns)
{
    m_v.takeAddresses(ip, netmask, gateway, dns);
    return std::nullopt;
}

FormResult NetworkForm::typeTcpPort(long port)
{
    // The range is not judged at this point: 70000 is stored as given.
    m_v.tcpPort = port;
    return std::nullopt;
}

} // namespace mst::wifi
