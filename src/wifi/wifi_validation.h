#pragma once
// The checks a save applies before anything is sent to a Wi-Fi module. Each returns the
// message that stops the save (English only, shown in a box titled "Error"), or nothing
// when the values may be saved.
#include <optional>
#include <string>
#include <string_view>

#include "wifi/wifi_values.h"

namespace mst::wifi {

inline constexpr const char* kErrorTitle = "Error";

// Record modules (kinds 2, 3, 4): SSID, then LPD queue (with extended fields), then keys.
std::optional<std::string> validateRecordSave(const WifiValues& v);
// Element modules (kind 1): the key checks only.
std::optional<std::string> validateElementSave(const WifiValues& v);

} // namespace mst::wifi
