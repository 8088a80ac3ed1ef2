// Any bytes as the file of `mst wifi set --from-json`: merged or refused, never a crash. A
// merge takes only values the options take (the names of each list, numbers in range), never
// a secret, and never overrides an option given on the command line.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "cli/wifi_json_merge.h"

using namespace mst::cli;

namespace {

void require(bool ok)
{
    if (!ok) std::abort();
}

bool member(const std::optional<std::string>& v, const std::vector<std::string>& names)
{
    return !v || std::find(names.begin(), names.end(), *v) != names.end();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    WifiSetOptions given;
    given.ssid = "given";
    WifiSetOptions o = given;
    if (const auto refusal = mergeJsonText(text, "settings.json", o)) {
        require(refusal->code == ExitCode::Usage);
        require(refusal->message.rfind("settings.json", 0) == 0);
        return 0;
    }
    require(o.ssid == given.ssid);
    require(member(o.mode, modeNames()));
    require(member(o.encryption, encryptionNames()));
    require(member(o.auth, authenticationNames()));
    require(member(o.eap, eapNames()));
    require(member(o.fastProvisioning, fastProvisioningNames()));
    require(member(o.wpa, {"none", "wpa-psk", "wpa2-psk", "wpa-ent", "wpa2-ent", "auto"}));
    require(member(o.cipher, {"none", "tkip", "aes", "tkip+aes", "auto"}));
    require(member(o.band, {"2.4", "5", "auto"}));
    require(!o.keyId || (*o.keyId >= 1 && *o.keyId <= 4));
    require(!o.fastServers || (*o.fastServers >= 1 && *o.fastServers <= 255));
    require(!o.secretsFile);
    return 0;
}
