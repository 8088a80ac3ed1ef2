#pragma once
// The remote save to a printer found on the network: the key checks, the record rebuilt from
// what the window shows, and the values a module save takes from the window. The broadcast
// and the wait for the printer's confirmation are the session's (network_session.h).
#include <optional>
#include <string>

#include "core/text.h"
#include "netcfg/device_config.h"
#include "wifi/network_form.h"
#include "wifi/wifi_settings.h"
#include "wifi/wifi_validation.h"
#include "wifi/wifi_values.h"

namespace mst::netcfg {

// A printer save's checks, on the key in use: WEP64 HEX exactly 10 characters, ASCII at most
// 5; WEP128 26 and 13 ("KeyN Length is not matched" / "KeyN Length is too long"); WPA at most
// 32 characters ("WPA Key Length is not long"). Also what the record's fields cannot hold (an
// SSID over 32 characters, a TCP port outside 0..65535). The message (title "Error"), or
// nothing.
std::optional<Text> checkPrinterSave(const wifi::WifiValues& v);

// The record a printer save sends: zero bytes but for Version (from the printer's table
// record) and the fields the window fills. Run checkPrinterSave first: a value its field
// cannot hold is left out here.
wifi::WifiSettings buildPrinterSaveRecord(const wifi::WifiSettings& tableRecord, const wifi::WifiValues& v);

// A module save's copy of the module's record with the window's values: the addresses, the
// SSID, port 0's local port, the WPA key (over 32 characters it runs on into wpaPsk), the
// Wi-Fi flag bits of the lists, and the DHCP option bits. The keys are not taken here: the
// key handlers edit them in the module's record directly.
DeviceConfig applyModuleSaveValues(DeviceConfig record, const wifi::WifiValues& v);

// What the Wi-Fi form shows of a module found on the network: the IP box holds the address
// its reply came from, the text fields their characters up to the first zero byte.
wifi::ModuleConfigView moduleConfigView(const DeviceConfig& record);

// The traces of what a module save will write (never a key).
void traceModuleSave(const DeviceConfig& record);

} // namespace mst::netcfg
