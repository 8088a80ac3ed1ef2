#pragma once
// The checks a save applies before anything is sent to a Wi-Fi module. Each returns the
// message that stops the save (English only, shown in a box titled "Error"), or nothing
// when the values may be saved.
#include <optional>
#include <string>
#include <string_view>

namespace mst::wifi {

inline constexpr const char* kErrorTitle = "Error";

enum class EncryptionIndex : int { None = 0, Wep64 = 1, Wep128 = 2, Wpa = 3, Dot1x = 4 };
enum class KeyFormat : int { Hex = 0, Ascii = 1 };

struct SaveValues {
    std::string ssid;
    bool extendedFieldsPresent = false;
    std::string lpdQueue;
    int encryption = 0;          // Wi-Fi Encryption list index
    std::string keyInUse;        // the WEP key chosen in "Using KEY ID"
    KeyFormat keyFormat = KeyFormat::Hex;
    std::string wpaKey;
};

// Record modules (kinds 2, 3, 4): SSID, then LPD queue (with extended fields), then keys.
std::optional<std::string> validateRecordSave(const SaveValues& v);
// Element modules (kind 1): the key checks only.
std::optional<std::string> validateElementSave(const SaveValues& v);

} // namespace mst::wifi
