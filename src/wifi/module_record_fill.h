#pragma once
// The filling step: what the settings window shows for a record module's record, worked
// out without the window. It covers what the record decides (the lists and their
// selections, the box texts, which WPA controls the record enables, the LPD, 802.11a and
// band controls); the window adds its own fixed enabling, the key-control and
// encryption-change rules, the country list and the band rule.
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "core/text.h"
#include "wifi/wifi_state.h"
#include "wifi/wifi_settings.h"

namespace mst::wifi {

// The channels of the "Using 802.11a 5GHz" option, in list order.
inline constexpr std::array<int, 31> kFiveGhzChannels = {36,  38,  40,  42,  44,  46,  48,  52,  56,  60, 64,
                                                         100, 104, 108, 112, 116, 120, 124, 128, 132, 136, 140,
                                                         149, 153, 157, 161, 165, 184, 188, 192, 196};
std::vector<std::string> fiveGhzChannelList();

struct RecordFill {
    // Entry 0 and its scratch copy after the fill: an INC module's key of 26 spaces reads
    // as no key (zero bytes); everything else as it came.
    WifiSettings record;
    // modeIndex, channel, encryptionIndex, authIndex, keyIndex, wpaMode, wpaCipher.
    WifiState state;

    // Lists and their selections; -1 selects nothing (a value outside its list).
    std::vector<std::string> modes, authentications, encryptions, channels, keyFormats, keyIds;
    std::vector<std::string> wpaAuthentications, wpaEncryptions;
    int modeSelection = -1, channelSelection = -1, authSelection = -1, keyIdSelection = -1;
    int encryptionSelection = -1, wpaAuthSelection = -1, wpaEncSelection = -1;

    // Boxes.
    std::string macText; // "AA:BB:CC:DD:EE:FF"
    std::string ssid;
    Ipv4 ip{}, subnet{}, gateway{}, dns{};
    std::string wpaKey;
    std::string tcpPortText; // decimal; empty when the field is not hexadecimal
    std::array<std::string, 4> keys;

    bool usingKeyIdEnabled = false;     // WEP64 and WEP128 only
    bool wpaEncryptionEnabled = false;  // by the WPA authentication in the record
    bool dhcpChecked = false;

    // LPD and 802.11a.
    bool extendedFieldsPresent = false;
    std::string lpdQueue;
    bool lpdEnable = false;
    bool show80211a = false;    // extended fields and mode "adhoc"
    bool checked80211a = false; // CHANNEL5G of 36 or more: `channels` holds the 5 GHz list
    int channel5g = 0;

    // INC modules: the WPA controls by mode (adhoc, infrastructure, SoftAP).
    struct WpaEnables {
        bool authentication = false;
        bool encryption = false;
        bool key = false;
    };
    std::optional<WpaEnables> incModeEnables;

    // Band: QUATECH always, INC at capability level 3 or more.
    std::vector<std::string> bands;
    int bandSelection = -1;
    bool bandShown = false;
    int capabilityLevel = 0;          // INC: FEATURELEVEL
    bool fiveGhzControls = false;     // INC level 3+: the 5 GHz group, country and its channels
    std::string country;              // COUNTRY, to select in the country list
    int countryChannel = 0;           // CHANNEL5G, to select in the country's channels
    bool fiveGhzOn = false;           // BAND '7'
};

RecordFill fillFromRecord(const WifiSettings& entry0, ModuleKind kind, UiLanguage language);

// After a record read or save of an INC module at capability level 3 or more: a country
// channel above 29 means the 5 GHz band.
inline bool fiveGhzByCountryChannel(int countryChannel) { return countryChannel > 29; }

} // namespace mst::wifi
