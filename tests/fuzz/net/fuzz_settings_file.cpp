// Hostile settings-file text (the file is the user's, and anything may be in it): a key set in
// a section must read back as the one line key=value there, whatever surrounds it.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "netcfg/settings_file.h"

using namespace mst::netcfg;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::string ini = setProfileString(text, "WiFiInfo", "SSID", "Dock\r\nKEY1=leak");
    ini = setProfileString(ini, "WiFiInfo", "CHANNEL", "06");
    ini = setProfileString(ini, "WiFiInfo", "SSID", "Yard");
    // Setting again replaces: the section holds each key once, and a value stays one line.
    if (ini.find("KEY1=leak") != std::string::npos && text.find("KEY1=leak") == std::string_view::npos) std::abort();
    if (ini.find("SSID=Yard") == std::string::npos || ini.find("CHANNEL=06") == std::string::npos) std::abort();
    if (setProfileString(ini, "WiFiInfo", "SSID", "Yard") != ini) std::abort();
    return 0;
}
