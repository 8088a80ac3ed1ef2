#pragma once
// A printer profile: what one printer holds that another can be given, as `mst profile
// export` writes it and `mst profile apply` takes it. The printer's part is typed here; the
// Wi-Fi module's settings stay in the form `mst wifi get --json` prints (record names and
// the values its set options take), which is the form the module's own commands read.
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "printer/emulation.h"

namespace mst::profile {

// The profile document's version; a document of another version is refused.
inline constexpr int kProfileSchemaVersion = 1;

// The advanced options as `mst options get` shows them. `direction` is the block's byte:
// 'N', 'I', or another byte a printer reported.
struct OptionsProfile {
    std::optional<int> language;
    std::optional<int> autoErrorClear;
    std::optional<int> peeler;
    std::optional<int> leftMargin;
    std::optional<int> tofMargin;
    std::optional<int> topMargin;
    std::optional<int> density;
    std::optional<uint8_t> direction;
};

struct BluetoothProfile {
    std::optional<std::string> address; // what the module reports; never written
    std::optional<std::string> name;
    std::optional<bool> discoverable;
};

struct WifiProfile {
    std::string moduleKind;         // "element", "quatech", "inc", "other"
    nlohmann::ordered_json settings; // an object, as `mst wifi get --json` prints "settings"
};

struct PrinterProfile {
    std::optional<EmulationKind> emulation;
    std::optional<std::string> model; // what the printer reports; never written
    std::optional<OptionsProfile> options;
    std::optional<BluetoothProfile> bluetooth;
    std::optional<WifiProfile> wifi;
};

// One value of a setting as reports show it: nothing (not known), a flag, a number or a text.
using SettingValue = std::variant<std::monostate, bool, long long, std::string>;

// What became of one setting of a profile on one printer.
enum class SettingStatus {
    Unchanged,   // the printer already held the profile's value; nothing was written
    Applied,     // written, and read back holding the profile's value
    NotReadable, // written; the printer does not let it be read back (a key)
    Failed,      // not written, or written and not holding the value: `message` says why
    WouldApply,  // a dry run: it differs and would be written
};
std::string_view settingStatusName(SettingStatus status); // "applied", "not readable", ...

struct SettingResult {
    std::string name; // the profile's path of the setting: "options.leftMargin", "wifi.settings.SSID"
    SettingStatus status = SettingStatus::Unchanged;
    SettingValue from; // what the printer held (nothing for a key)
    SettingValue to;   // what the profile asks for (nothing for a key)
    std::string message;
};

// Why a profile cannot be applied to a printer at all: `setting` names the part of the
// profile, `message` says why. Nothing has been written when it is given.
struct Refusal {
    std::string setting;
    std::string message;
};

} // namespace mst::profile
