#pragma once
// mst-sim's --netmod-config: a network module's settings as "key = value" lines ('#' starts a
// comment): product, product_ext, ip, mask, gateway, dns, options, wifi_flags, ssid,
// wpa_passphrase, password (hex), portN_local_port and portN_mode (N = 0..3). A fault names
// its line and, when the key is one of these, the key; never a value, and never the text of
// a line whose key is unknown (it may be a passphrase written without its key).
#include <optional>
#include <string>
#include <string_view>

#include "netcfg/device_config.h"

namespace mst::sim {

// Applies the lines of `text` to `config`. Nothing on success, else the fault ("line 3: bad
// value for 'ip'").
std::optional<std::string> parseModuleConfig(std::string_view text, netcfg::DeviceConfig& config);

// Reads the regular file at `path` (at most 64 KiB; a FIFO or device is refused without
// waiting) and applies it. False with `error` set on any fault.
bool loadModuleConfig(const std::string& path, netcfg::DeviceConfig& config, std::string& error);

} // namespace mst::sim
