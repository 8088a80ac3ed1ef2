// Any text as mst-sim's --netmod-config file: it is taken or refused with a fault that names
// a line (and a known key), never a value or the text of a line: a passphrase written
// without its key must not end up on the simulator's error output.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "sim/module_config.h"

using namespace mst;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    netcfg::DeviceConfig c;
    const auto fault = sim::parseModuleConfig(text, c);
    if (!fault) return 0;
    if (fault->rfind("line ", 0) != 0) std::abort();
    // "line N: " and one of the fixed endings, with a known key in quotes.
    const std::size_t colon = fault->find(": ");
    if (colon == std::string::npos) std::abort();
    const std::string rest = fault->substr(colon + 2);
    static const char* const kKeys[] = {"product", "product_ext", "ip", "mask", "gateway", "dns", "options",
                                        "wifi_flags", "ssid", "wpa_passphrase", "password"};
    bool known = rest == "not a key = value line" || rest == "unknown setting";
    for (const char* k : kKeys) known = known || rest == "bad value for '" + std::string(k) + "'";
    for (char n = '0'; n <= '3'; ++n)
        for (const char* what : {"local_port", "mode"})
            known = known || rest == "bad value for 'port" + std::string(1, n) + "_" + what + "'";
    if (!known) std::abort();
    return 0;
}
