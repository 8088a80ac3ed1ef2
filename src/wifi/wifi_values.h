#pragma once
// What the Wi-Fi settings show when a save is asked for: one set of values for every save
// (an element module, a record module, a printer or a module found on the network), whether
// the window's controls or `mst`'s options gave them. Each save takes the fields its device
// has; the checks of wifi_validation.h run on the same values.
#include <optional>
#include <string>

#include "wifi/wifi_settings.h"

namespace mst::wifi {

enum class EncryptionIndex : int { None = 0, Wep64 = 1, Wep128 = 2, Wpa = 3, Dot1x = 4 };
enum class KeyFormat : int { Hex = 0, Ascii = 1 };

struct EnterpriseValues {
    std::string eapId, eapPassword, caCert, clientCert, privateKey;
};

struct WifiValues {
    std::string macText; // the MAC box, "AA:BB:CC:DD:EE:FF"
    std::string ssid;
    bool dhcp = false;
    Ipv4 ip{}, subnet{}, gateway{}, dns{};
    int modeIndex = 0;
    int channelIndex = 0;     // 2.4 GHz list index: channel - 1
    bool using80211a = false; // "Using 802.11a 5GHz" checked
    int filledChannel = 0;    // the channel as the last fill stored it
    std::string channelText;  // the channel box as shown (a 2.4 or 5 GHz channel number)
    int encryptionIndex = 0;  // "None", "WEP64", "WEP128", "WPA", "802.1x"
    int authIndex = 0;        // "None", "Open System", "Shared Key", "Both"
    int keyIndex = 0;         // "Using KEY ID" 0..3
    std::string keyInUse;     // the box of the key in use
    KeyFormat keyFormat = KeyFormat::Hex;
    int wpaAuthIndex = 0; // WPA Authentication list index (the lists differ by device)
    int wpaEncIndex = 0;  // WPA Encryption list index
    std::string wpaKey;
    long tcpPort = 0;
    // Record modules.
    bool extendedFieldsPresent = false;
    bool lpdEnable = false;
    std::string lpdQueue;
    EnterpriseValues enterprise;
    int bandIndex = 0;
    std::string countryCode; // INC, 5 GHz: the selected country
    int countryChannel = 0;  // INC, 5 GHz: the country-channel box
    int capabilityLevel = 0; // INC: FEATURELEVEL as filled

    // The address boxes an operator typed; a box not given keeps what it shows.
    void takeAddresses(const std::optional<Ipv4>& newIp, const std::optional<Ipv4>& newSubnet,
                       const std::optional<Ipv4>& newGateway, const std::optional<Ipv4>& newDns)
    {
        if (newIp) ip = *newIp;
        if (newSubnet) subnet = *newSubnet;
        if (newGateway) gateway = *newGateway;
        if (newDns) dns = *newDns;
    }
};

} // namespace mst::wifi
