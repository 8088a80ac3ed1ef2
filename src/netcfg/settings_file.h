#pragma once
// The Wi-Fi settings file ("QX_WIFI.ini" in the current folder): when the Wi-Fi window closes
// with a record module, the values it shows are written to section "WiFiInfo", but only when
// the file already exists; nothing creates it. Keys and the WPA key are never stored: their
// entries are written empty.
#include <optional>
#include <string>
#include <string_view>

#include "core/text.h"
#include "wifi/wifi_settings.h"
#include "wifi/wifi_validation.h"

namespace mst::netcfg {

inline constexpr std::string_view kSettingsFileName = "QX_WIFI.ini";
inline constexpr std::string_view kSettingsSection = "WiFiInfo";

struct SettingsFileValues {
    std::string version;     // the two Version characters of the printer link's record
    std::string macText;     // the MAC box
    std::string ssid;
    bool dhcp = false;
    wifi::Ipv4 ip{}, subnet{}, gateway{}, dns{};
    int modeIndex = 0;
    int channelIndex = 0;    // CHANNEL is this + 1, "%02d"
    int encryptionIndex = 0;
    int authIndex = 0;
    int keyIndex = 0;        // USEKEY is this + 1
    std::string keyInUse;    // checked for its length only, never written
    wifi::KeyFormat keyFormat = wifi::KeyFormat::Hex;
    int wpaAuthIndex = 0;
    int wpaEncIndex = 0;
    std::string wpaKey;      // checked for its length only, never written
    std::string tcpPortField; // TCPPORT of the printer link's record (hexadecimal text)
};

enum class SettingsFileUpdate {
    Written,         // every key written
    NotRecordModule, // the module is not a record module: nothing done
    NoFile,          // the file does not exist (or is no regular file): nothing done, no error
    KeyTooLong,      // an ASCII WEP key over 5 / 13 characters: written up to USEKEY, "Key Length is too long"
    KeyNotMatched,   // a HEX WEP key not 10 / 26 characters: written up to USEKEY, "Key Length is not matched"
    WpaKeyTooLong,   // a WPA key over 32 characters: written up to USEKEY, "WPA Key Length is not long"
    Unreadable,      // the file could not be read (or is over 1 MiB): nothing written
    WriteFailed,     // the file could not be written back
};

// Updates `path` as the window does on closing. Keys of the section are matched without
// regard to case, as INI readers take them; other sections,
// lines and the file's line endings stay as they were; new keys are added at the end of the
// section in the order written.
SettingsFileUpdate updateSettingsFile(const std::string& path, wifi::ModuleKind kind, const SettingsFileValues& v);

// The message box of an update (title "Error"), or nothing.
std::optional<Text> settingsFileMessage(SettingsFileUpdate update);

// Sets `key` = `value` in `section` of INI text (keys without regard to case; exposed for
// tests and the fuzz target).
std::string setProfileString(std::string_view ini, std::string_view section, std::string_view key,
                             std::string_view value);

} // namespace mst::netcfg
