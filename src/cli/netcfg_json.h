#pragma once
// The JSON forms of a network module's record and of a printer's Wi-Fi record, shared by
// `mst netcfg decode` and `mst net`. Keys, passphrases, the PSK and passwords are shown only
// as "(N bytes)".
#include <nlohmann/json.hpp>
#include <string>

#include "netcfg/device_config.h"
#include "wifi/wifi_settings.h"

namespace mst::cli {

std::string maskedLength(std::size_t n);
// Text of a zero-filled field: up to its first zero byte.
std::string zeroFilledText(ByteView field);

nlohmann::json moduleConfigJson(const netcfg::DeviceConfig& c);
nlohmann::json printerRecordJson(const wifi::WifiSettings& r);

} // namespace mst::cli
