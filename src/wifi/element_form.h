#pragma once
// The Wi-Fi settings form of an element module on the printer link: what the window shows
// after a read, and one transition per control, each applying the window's rule or refusing
// what the window does not allow. A value: edit a copy, keep it when every transition passed.
#include <optional>
#include <string>
#include <string_view>

#include "wifi/key_entry.h"
#include "wifi/module_frames.h"
#include "wifi/record_form.h"
#include "wifi/wifi_state.h"
#include "wifi/wifi_values.h"

namespace mst::wifi {

class ElementForm {
public:
    ElementForm(const WifiState& read, ModuleFirmwareLevel level, KeyFormat keyFormat);

    // An element module has none of these controls: each refuses.
    static FormResult chooseBand();
    static FormResult chooseCountry();
    static FormResult editEnterprise();
    static FormResult setLpd();

    FormResult chooseMode(int mode);
    FormResult chooseChannel(int channel); // 1..14
    FormResult chooseEncryption(int encryption);
    FormResult chooseAuthentication(int authentication);
    FormResult chooseKeyId(int keyId); // 1..4
    FormResult typeWepKey(int key, const std::string& text);
    FormResult chooseWpaAuthentication(std::string_view entry); // "None", "WPA-PSK", "WPA2-PSK"
    FormResult chooseWpaEncryption(std::string_view entry);     // "None Use", "TKIP", "AES", "TKIP+AES"
    FormResult typeWpaKey(const std::string& key);
    FormResult typeSsid(const std::string& ssid);
    FormResult typeAddresses(const std::optional<Ipv4>& ip, const std::optional<Ipv4>& netmask,
                             const std::optional<Ipv4>& gateway, const std::optional<Ipv4>& dns);
    FormResult setDhcp(bool on);
    FormResult typeTcpPort(long port);

    // The values a save takes, the key in use as its box shows it.
    WifiValues values() const;

private:
    bool wpaControls() const;

    WifiState m_read;
    ModuleFirmwareLevel m_level;
    bool m_withWpa = false;
    bool m_wpaEncEnabled = false;
    WifiValues m_v;
    std::optional<std::string> m_typedKey; // typed into the box of the key in use
};

} // namespace mst::wifi
