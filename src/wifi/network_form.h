#pragma once
// The Wi-Fi settings form of a device found on the network (network mode): a network module
// or a printer selected in the device list. The fill shows the device's settings in the
// window's lists and boxes; one transition per control changes them. `mst net save` applies
// its options as the same transitions and saves what the form holds, as "Save..." does.
#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "wifi/key_entry.h"
#include "wifi/module_frames.h"
#include "wifi/record_form.h"
#include "wifi/wifi_settings.h"
#include "wifi/wifi_values.h"

namespace mst::wifi {

// What a network module's configuration gives the form (the configuration codec above this
// layer fills it).
struct ModuleConfigView {
    std::string macText; // "%02X:..." of the module's MAC
    std::string ssid;
    std::string wpaKey;  // the passphrase field up to its first zero byte
    Ipv4 address{};      // where the module's reply came from: the IP box shows it
    Ipv4 subnet{}, gateway{}, dns{};
    uint32_t wifiFlags = 0;
    bool dhcp = false;
    long tcpPort = 0;                     // port 0's local port
    std::array<std::string, 4> wep40Keys; // each key slot up to its first zero byte
    std::array<std::string, 4> wep104Keys;
    ModuleFirmwareLevel level = ModuleFirmwareLevel::Level1;
};

class NetworkForm {
public:
    enum class Device { Module, Printer };

    // The WPA controls an encryption leaves enabled: WPA Authentication and the WPA key with
    // WPA, WPA Encryption once a WPA authentication is chosen (the authentication's rule may
    // take it back).
    struct WpaControls {
        bool authentication = false;
        bool key = false;
        bool cipher = false;
    };
    static WpaControls wpaControls(int encryption, int wpaAuthSelection);

    // The fill of a list selection. `bySearch`: the fill the search itself makes for the
    // first module (a WPA module shows no WEP keys, and the raw WEP bits choose the encryption).
    static NetworkForm forModule(const ModuleConfigView& module, bool bySearch);
    static NetworkForm forPrinter(const WifiSettings& record);

    Device device() const { return m_device; }
    // The lists as the fill leaves them.
    static std::vector<std::string> modeItems();           // "adhoc", "infrastructure"
    static std::vector<std::string> authenticationItems(); // "None", "Open System", "Shared Key", "Both"
    static std::vector<std::string> encryptionItems();     // "None" .. "802.1x"
    static std::vector<std::string> wpaAuthenticationItems();
    const std::vector<std::string>& wpaEncryptionItems() const { return m_wpaEncItems; }
    bool offersWpaEncryption(std::string_view entry) const
    {
        return std::find(m_wpaEncItems.begin(), m_wpaEncItems.end(), entry) != m_wpaEncItems.end();
    }
    // The four key boxes.
    const std::array<std::string, 4>& keys() const { return m_keys; }
    // The values "Save..." takes: the key in use as its box shows it.
    WifiValues values() const;
    // The selections and boxes as the fill and the transitions left them (a selection may be
    // -1 or beyond its list where the device's value is no entry): what the window shows.
    const WifiValues& shown() const { return m_v; }

    // ---- Transitions (list positions; refused when outside the list)
    FormResult chooseMode(int mode);
    FormResult chooseChannel(int channel); // 1..14
    FormResult chooseEncryption(int encryption);
    FormResult chooseAuthentication(int authentication);
    FormResult chooseKeyId(int keyId); // 1..4
    FormResult chooseKeyFormat(KeyFormat format);
    FormResult typeWepKey(int key, const std::string& text);
    FormResult chooseWpaAuthentication(int selection);
    FormResult chooseWpaEncryption(std::string_view entry);
    FormResult typeWpaKey(const std::string& key);
    FormResult typeSsid(const std::string& ssid);
    FormResult setDhcp(bool on);
    FormResult typeAddresses(const std::optional<Ipv4>& ip, const std::optional<Ipv4>& netmask,
                             const std::optional<Ipv4>& gateway, const std::optional<Ipv4>& dns);
    FormResult typeTcpPort(long port);

    // WPA Encryption can be chosen (WPA, and a WPA authentication that leaves the choice).
    bool wpaEncryptionEnabled() const { return m_wpaEncEnabled; }

    // The key boxes and the controls beside them as the fill leaves them: a module's by its
    // WEP kind, key in use and WPA bits; a printer's "Using KEY ID" by its record's encryption
    // (its key boxes follow the window's key-control rule).
    struct FillKeyControls {
        std::optional<std::array<bool, 4>> keyEnabled; // each key box and its format list
        std::optional<int> keyLimit;                   // each key box's length limit
        bool keyIdEnabled = false;
        std::optional<bool> wpaEnabled; // WPA Authentication and the WPA key
    };
    FillKeyControls fillKeyControls() const;

private:
    Device m_device = Device::Module;
    ModuleFirmwareLevel m_level = ModuleFirmwareLevel::Level1;
    bool m_wpaEncEnabled = false;
    int m_wepKind = 0; // a module's WEP bits, a printer's encryption digit, as filled
    int m_wpaMode = 0; // a module's WPA bits as filled
    int m_filledKeyIndex = 0;
    WifiValues m_v;
    std::vector<std::string> m_wpaEncItems;
    std::array<std::string, 4> m_keys;
};

} // namespace mst::wifi
