#pragma once
// The Wi-Fi window's rules for a record module's encryption and mode lists on the printer
// link, as results to apply: which list entries become selected, which lists are refilled,
// which WPA controls are enabled, and which record digits change. The window applies them to
// its controls; `mst wifi set` applies the same results to the settings it changes, so a
// choice means the same in both.
#include <optional>
#include <string>
#include <vector>

#include "wifi/wifi_settings.h"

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

} // namespace mst::wifi
