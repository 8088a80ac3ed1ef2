// Any bytes as a module's record (the first 1013) followed by a secrets file: the secrets
// parsed, and every kind of record module taken through mst wifi set's changes as the window
// makes them and the save's build. Whatever the module sent, a change is made or refused; the
// record stays 1013 bytes and the bytes no field covers come back as they were.
#include <cstdint>
#include <cstdlib>

#include "cli/wifi_options.h"
#include "module/module_write_flow.h"

using namespace mst;
using namespace mst::cli;

namespace {

void require(bool ok)
{
    if (!ok) std::abort();
}

WifiSetOptions optionSet(int which)
{
    WifiSetOptions o;
    switch (which) {
    case 0: o.ssid = "Office"; break;
    case 1: o.mode = "softap"; break;
    case 2:
        o.band = "5";
        o.country = "KR";
        o.channel = 149;
        break;
    case 3:
        o.encryption = "802.1x";
        o.eap = "peap";
        o.eapIdentity = "alice";
        break;
    case 4:
        o.encryption = "wep64";
        o.keyId = 2;
        o.keyFormat = "ascii";
        break;
    default:
        o.wpa = "wpa2-psk";
        o.cipher = "tkip+aes";
        o.channel = 36;
        break;
    }
    return o;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < wifi::WifiSettings::kSize) return 0;
    const auto asRead = wifi::WifiSettings::fromBytes(ByteView(data, wifi::WifiSettings::kSize));
    require(asRead.has_value());
    const std::string_view secretsText(reinterpret_cast<const char*>(data) + wifi::WifiSettings::kSize,
                                       size - wifi::WifiSettings::kSize);
    for (wifi::ModuleKind kind : {wifi::ModuleKind::Quatech, wifi::ModuleKind::Inc, wifi::ModuleKind::Other}) {
        for (int which = 0; which < 6; ++which) {
            WifiSecrets secrets;
            if (parseWifiSecrets(secretsText, secrets)) continue;
            WifiEdit edit;
            if (parseWifiEdit(optionSet(which), std::move(secrets), edit)) continue;
            wifi::WifiSettings entry0 = *asRead;
            wifi::WifiValues values;
            for (UiLanguage language : {UiLanguage::English, UiLanguage::Korean}) {
                if (planRecordSave(entry0, kind, language, edit, values)) continue;
                wifi::buildSaveRecord(entry0, kind, values);
                require(entry0.bytes().size() == wifi::WifiSettings::kSize);
                for (auto [from, to] : {std::pair{261, 285}, {287, 301}, {676, 1012}})
                    for (int i = from; i <= to; ++i)
                        require(entry0.bytes()[static_cast<std::size_t>(i)] == data[i]);
            }
        }
    }
    return 0;
}
