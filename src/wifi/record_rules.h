#pragma once
// The Wi-Fi window's rules for the encryption and mode lists on the printer link, as results
// to apply: which list entries become selected, which lists are refilled, which key, WPA,
// address and enterprise controls are enabled, and which record digits change. The window
// maps them onto its controls and nothing more; the record form (`mst wifi set`) applies the
// same results to the settings it changes, so a choice means the same in both.
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "wifi/band_rules.h"
#include "wifi/key_entry.h"
#include "wifi/wifi_settings.h"
#include "wifi/wifi_state.h"

namespace mst::wifi {

// ---- Encryption (list 1041)

struct RecordEncryptionInput {
    ModuleKind kind = ModuleKind::Quatech;
    int encryption = 0;       // the entry just chosen
    int mode = 1;             // Wi-Fi Mode selection
    int wpaAuthSelection = 0; // WPA Authentication selection before the change
    char eapType = '0';       // EAPTYPE of the record
    // The WPA Encryption list before the change, and the entry to keep selected in the list
    // the rule leaves (empty: the rule's own choice). The filling step keeps the record's
    // cipher: showing a record changes nothing in it.
    std::vector<std::string> wpaEncryptionItems;
    std::string keepCipher;
};

struct RecordEncryptionResult {
    // An ad hoc network takes no WPA or 802.1x, a soft access point no WEP: the encryption
    // goes back to the record's ENCRYPTION and nothing else changes.
    bool revert = false;
    // WPA Encryption: a new list, then the entry selected (nothing: unchanged).
    std::optional<std::vector<std::string>> wpaEncryptionItems;
    std::optional<int> wpaEncryptionSelection;
    std::optional<int> wpaAuthenticationSelection;
    // WPAAUTH and WPAENC of the record become '0' (no WPA).
    bool clearWpaCodes = false;
    // WPA Authentication, WPA key and (for kind 4) WPA Encryption at the end of the rule.
    bool wpaControlsEnabled = false;
    bool wpaEncryptionEnabled = false;
    bool enterpriseEnabled = false;
};

RecordEncryptionResult recordEncryptionChanged(const RecordEncryptionInput& in);

// The WPA Encryption entry the record's WPAENC names ("TKIP", "AES", "TKIP+AES", "AUTO" as the
// kind has them); empty for a digit outside the kind's list.
std::string recordCipherEntry(const WifiSettings& record, ModuleKind kind);

// ---- INC modules by mode (step 6 of the encryption rule, and the mode rule)

struct IncModeInput {
    int mode = 1;
    int encryption = 0;
    int wpaAuthSelection = 0;
};

struct IncModeResult {
    bool applies = false; // a mode of the list: adhoc, infrastructure or SoftAP
    std::optional<std::vector<std::string>> wpaAuthenticationItems;
    std::optional<int> wpaAuthenticationSelection;
    std::optional<int> wpaEncryptionSelection;
    bool wpaAuthenticationEnabled = false;
    bool wpaEncryptionEnabled = false;
    std::optional<bool> wpaKeyEnabled;     // nothing: as the encryption rule left it
    std::optional<bool> usingKeyIdEnabled; // nothing: unchanged
    bool firstKeyOnly = false;             // ad hoc with WEP: "KEY ID 1" and its edit only
};

IncModeResult incWpaByMode(const IncModeInput& in);

// ---- The whole change on the printer link (element and record modules)


struct EncryptionChangeInput {
    ModuleKind kind = ModuleKind::None;
    int encryption = 0;       // the entry just chosen
    int mode = 1;             // Wi-Fi Mode selection
    int keyIndex = 0;         // "Using KEY ID" selection
    int wpaAuthSelection = 0; // WPA Authentication selection before the change
    WifiSettings record;      // entry 0 as the window keeps it (record modules)
    KeyFormats formats{};     // the key-format choices of the four keys
    std::vector<std::string> wpaEncryptionItems; // the WPA Encryption list before the change
    // The filling step runs the rule: the record's cipher stays selected.
    bool filling = false;
    // Element modules: the keys as last read, shown again under WEP.
    WifiState elementRead;
};

struct EncryptionControls {
    // The encryption goes back to this entry and nothing else changes.
    std::optional<int> revertTo;
    std::optional<WifiSettings> record; // entry 0 after the change (record modules)
    std::optional<int> authenticationSelection;
    std::optional<std::vector<std::string>> wpaEncryptionItems; // then wpaEncryptionSelection (-1: none)
    std::optional<int> wpaEncryptionSelection;
    std::optional<std::vector<std::string>> wpaAuthenticationItems; // then wpaAuthenticationSelection
    std::optional<int> wpaAuthenticationSelection;
    std::optional<int> keyIdSelection;
    std::optional<std::array<std::string, 4>> keyTexts; // the four key boxes show these
    std::array<bool, 4> keyEnabled{};                    // key box k and its key-format list
    std::optional<std::array<int, 4>> keyLimits;         // nothing: left as they are
    std::optional<bool> keyIdEnabled;                    // nothing: left as it is
    bool wpaAuthenticationEnabled = false;
    bool wpaKeyEnabled = false;
    std::optional<bool> wpaEncryptionEnabled; // nothing: left as it is
    bool enterpriseEnabled = false;
};

EncryptionControls encryptionChanged(const EncryptionChangeInput& in);

struct ModeChangeInput {
    ModuleKind kind = ModuleKind::None;
    int mode = 1;
    int encryption = 0;
    int wpaAuthSelection = 0;
    bool dhcpChecked = false;
    bool extendedFieldsPresent = false;
    bool using80211aChecked = false;
    WifiSettings record; // entry 0 as the window keeps it
    int capabilityLevel = 0;
    int bandSelection = 0;
};

struct ModeControls {
    WifiSettings record; // entry 0 after the change
    // Record modules other than INC: "Using 802.11a 5GHz" and the channel list it chooses.
    std::optional<bool> using80211aVisible;
    std::optional<bool> using80211aChecked;
    std::optional<bool> fiveGhzChannels; // refill the channel list: 5 GHz or 2.4 GHz
    // INC modules.
    std::optional<std::vector<std::string>> wpaAuthenticationItems; // then wpaAuthenticationSelection
    std::optional<int> wpaAuthenticationSelection;
    std::optional<int> wpaEncryptionSelection;
    std::optional<int> encryptionSelection;
    std::optional<int> keyIdSelection;
    std::optional<int> channelSelection;
    std::optional<bool> wpaAuthenticationEnabled, wpaEncryptionEnabled, wpaKeyEnabled, keyIdEnabled;
    bool keyBoxesDisabled = false; // the four key boxes and their format lists
    std::optional<bool> addressesEnabled; // IP, netmask, gateway
    std::optional<bool> dnsEnabled;
    std::optional<bool> dhcpEnabled;
    std::optional<bool> dhcpChecked;
    std::optional<BandDecision> band; // the band rule's last step
};

ModeControls modeChanged(const ModeChangeInput& in);

// ---- A record just read, by its mode: an ad hoc network has no DNS server and no DHCP, a
// soft access point gives out addresses of its own and always runs DHCP.

struct ReadModeControls {
    std::optional<bool> addressesEnabled; // IP, netmask, gateway
    std::optional<bool> dnsEnabled;
    std::optional<bool> dhcpChecked;
};
ReadModeControls modeAfterRead(int mode);

// The key boxes of an element module under WEP: each key as last read, the WEP64 or WEP128
// slots by the encryption, in its box's format (hexadecimal text, or the bytes up to the
// first zero). Nothing under another encryption: the boxes keep what they show.
std::optional<std::array<std::string, 4>> elementKeyBoxes(const WifiState& read, int encryption, const KeyFormats& formats);

} // namespace mst::wifi
