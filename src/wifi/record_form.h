#pragma once
// The Wi-Fi settings form of a record module on the printer link: what the window shows after
// a read (its WPA lists and their selections, the values of its boxes and lists, entry 0 of
// the printer table as the window keeps it) and one transition per operator action. Each
// transition applies the window's rule for that control, with everything the rule changes
// along with it, or refuses a change the window would not allow (a disabled control, an entry
// the module's lists do not offer, a value the window would correct or put back).
//
// The form is a value: a front end edits a copy and keeps it only when every transition and
// the save's checks pass, so a refused edit leaves nothing half-written.
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/text.h"
#include "wifi/enterprise_settings.h"
#include "wifi/key_entry.h"
#include "wifi/wifi_settings.h"
#include "wifi/wifi_values.h"

namespace mst::wifi {

// Why a transition was refused: what the operator asked for that the window does not allow,
// and a hint at what would be allowed (empty when there is none). Never holds a secret.
struct FormRefusal {
    std::string message;
    std::string detail;
};
using FormResult = std::optional<FormRefusal>;

// What the Enterprise Settings window is given (nothing: left as loaded). `wpaEntry` and
// `cipherEntry` are the WPA Authentication and WPA Encryption entries the operator also chose
// ("None", "WPA-ENT", "WPA2-ENT"; "TKIP", "AES"): for QUATECH they pick the LEAP or FAST
// method, for kind 4 the enterprise WPA type and encryption.
struct EnterpriseEdit {
    std::optional<int> eap; // EAPTYPE (EapType)
    std::optional<std::string> eapId, eapPassword, caCert, clientCert, privateKey;
    std::optional<int> fastProvisioning, fastServers;
    std::optional<int> authentication; // Wi-Fi Authentication selection, for WEP-LEAP
    std::optional<std::string> wpaEntry, cipherEntry;
};

class RecordForm {
public:
    // The window after a read of `asRead` (the keys of QUATECH and other modules already
    // taken out by an English read): the filling step, the encryption rule that ends it and
    // what the read does after it. `keyFormat` is the key-format list selection of every key.
    RecordForm(const WifiSettings& asRead, ModuleKind kind, UiLanguage language, KeyFormat keyFormat);

    // ---- Transitions, in the order an operator would use the controls
    FormResult chooseMode(int mode);                      // Wi-Fi Mode index
    FormResult chooseBand(std::string_view entry);        // "AUTO", "2.4GHz", "5GHz"
    // An ad hoc network cannot stay on the 5 GHz band once mode and band are chosen.
    FormResult bandSettled() const;
    FormResult chooseCountry(const std::string& code);    // a code of the country table
    FormResult chooseChannel(int channel);                // a channel number (2.4 or 5 GHz)
    FormResult chooseEncryption(int encryption);          // EncryptionIndex
    FormResult chooseAuthentication(int authentication);  // Wi-Fi Authentication index
    FormResult editEnterprise(const EnterpriseEdit& edit);
    FormResult chooseKeyId(int keyId);                    // 1..4
    FormResult typeWepKey(int key, const std::string& text);
    FormResult chooseWpaAuthentication(std::string_view entry);
    FormResult chooseWpaEncryption(std::string_view entry);
    FormResult typeWpaKey(const std::string& key);
    FormResult typeSsid(const std::string& ssid);
    FormResult setDhcp(bool on);
    // The four address boxes (nothing: untouched); `dhcpGiven` says the DHCP box was just set.
    FormResult typeAddresses(const std::optional<Ipv4>& ip, const std::optional<Ipv4>& netmask,
                             const std::optional<Ipv4>& gateway, const std::optional<Ipv4>& dns, bool dhcpGiven);
    FormResult typeTcpPort(long port);
    FormResult setLpd(const std::optional<bool>& enable, const std::optional<std::string>& queue);
    // What a save needs that the transitions may have left open (a TCP port the record could
    // not give).
    FormResult readyToSave() const;

    // ---- What the form shows
    ModuleKind kind() const { return m_kind; }
    const WifiSettings& record() const { return m_record; } // entry 0 as the window keeps it
    // The values a save takes: the boxes and selections, the key in use as its box shows it,
    // the enterprise texts.
    WifiValues values() const;
    const std::vector<std::string>& wpaAuthenticationItems() const { return m_wpaAuthItems; }
    const std::vector<std::string>& wpaEncryptionItems() const { return m_wpaEncItems; }
    bool wpaEncryptionEnabled() const { return m_wpaEncEnabled; }

private:
    bool isInc() const { return m_kind == ModuleKind::Inc; }
    bool fiveGhzBands() const { return isInc() && m_v.capabilityLevel >= 3; }
    bool fiveGhz() const;
    char eapDigit() const;
    void setRaw(Field f, char c);
    void incWpaByMode();
    void selectCountryChannel(std::string_view channelText);
    void showBand();
    void applyEncryptionRule(const struct RecordEncryptionResult& rule);
    std::string keyBoxText() const;

    ModuleKind m_kind;
    WifiSettings m_record;
    WifiValues m_v;
    EnterpriseSettings m_enterprise;
    std::vector<std::string> m_filledWpaAuthItems; // as the fill left the list
    std::vector<std::string> m_wpaAuthItems;
    std::vector<std::string> m_wpaEncItems;
    bool m_wpaEncEnabled = false;
    KeyFormats m_formats{};
    std::array<std::optional<std::string>, 4> m_typedKeys;
    bool m_tcpPortKnown = false;
    // The enterprise window took the WPA or cipher choice (QUATECH LEAP/FAST, kind 4).
    bool m_wpaTaken = false;
    bool m_cipherTaken = false;
};

} // namespace mst::wifi
