// The module's settings as mst wifi get and set print them: one JSON object whose "settings"
// use the record's field names and the values the set options take, or the same as lines.
#include <cstdio>

#include "cli/cmd_wifi.h"
#include "cli/json_output.h"
#include "cli/wifi_options.h"
#include "core/bytes.h"
#include "core/printable_text.h"

namespace mst::cli {
namespace {

using nlohmann::ordered_json;
using wifi::ModuleKind;
using wifi::WifiSettings;
namespace field = wifi::field;

std::string ipText(const std::optional<wifi::Ipv4>& a)
{
    if (!a) return {};
    return std::to_string((*a)[0]) + "." + std::to_string((*a)[1]) + "." + std::to_string((*a)[2]) + "." +
           std::to_string((*a)[3]);
}

// Record modules show an unset address as null, so it can be told from a text value.
ordered_json address(const std::optional<wifi::Ipv4>& a)
{
    if (!a) return nullptr;
    return ipText(a);
}

// An index outside the list gives null instead of a wrong name. Callers pass -1 on purpose when a
// value has no name for the module at hand.
ordered_json listName(const std::vector<std::string>& names, int index)
{
    if (index < 0 || static_cast<std::size_t>(index) >= names.size()) return nullptr;
    return names[static_cast<std::size_t>(index)];
}

// A secret: its length, or the value itself when asked for.
ordered_json secret(const std::string& value, bool show)
{
    if (show) return value;
    return "(" + std::to_string(value.size()) + " bytes)";
}

// Gives the one raw byte at the field's offset, for fields whose meaning depends on the module
// kind and is worked out by the caller.
char byteAt(const WifiSettings& r, wifi::Field f) { return static_cast<char>(r.bytes()[f.offset]); }

template <typename T>
ordered_json optionalNumber(const std::optional<T>& v)
{
    if (!v) return nullptr;
    return *v;
}

} // namespace

// None counts as an element module here. The return after the switch covers a value outside the
// enumerators.
std::string_view moduleKindName(ModuleKind kind)
{
    switch (kind) {
    case ModuleKind::None:
    case ModuleKind::Sollae: return "element";
    case ModuleKind::Quatech: return "quatech";
    case ModuleKind::Inc: return "inc";
    case ModuleKind::Other: return "other";
    }
    return "other";
}

// Uses only the kind and identification kept in the session, not the channel: the save functions
// call it after session.close().
ordered_json moduleJson(const ModuleSession& session, std::optional<wifi::ModuleFirmwareLevel> level)
{
    ordered_json j;
    j["kind"] = std::string(moduleKindName(session.kind()));
    j["firmwareLevel"] = level ? ordered_json(static_cast<int>(*level)) : ordered_json(nullptr);
    // The reply is copied byte for byte, then only the CR and LF at its end are dropped: "AB\r\n"
    // becomes "AB", while a line break in the middle stays.
    std::string id(session.identification().reply.bytes.begin(), session.identification().reply.bytes.end());
    while (!id.empty() && (id.back() == '\r' || id.back() == '\n')) id.pop_back();
    j["identification"] = id;
    return j;
}

// ordered_json keeps the order of insertion, so the order of these statements is the order of the
// printed lines.
ordered_json recordSettingsJson(const WifiSettings& r, ModuleKind kind, bool showSecrets)
{
    ordered_json s;
    s["Version"] = r.version();
    s["MacAddress"] = r.macText();
    s["SSID"] = r.ssid();
    s["DHCP"] = r.dhcp();
    s["IP"] = address(r.ip());
    s["SUBNET"] = address(r.subnet());
    s["GATEWAY"] = address(r.gateway());
    s["DNS"] = address(r.dns());
    // Modes from 2 up are named for Inc modules only. Mode 2 on another kind becomes -1 and prints
    // as null.
    s["MODE"] = listName(modeNames(), kind == ModuleKind::Inc || r.mode() < 2 ? r.mode() : -1);
    s["CHANNEL"] = optionalNumber(r.channel());
    s["ENCRYPTION"] = listName(encryptionNames(), r.encryption());
    s["AUTHENTICATION"] = listName(authenticationNames(), r.authentication());
    s["USEKEY"] = r.useKey();
    for (int k = 1; k <= 4; ++k) s["KEY" + std::to_string(k)] = secret(r.key(k), showSecrets);
    // The same byte can stand for different choices on different kinds, so the kind goes into the
    // lookup. A byte with no matching choice prints as null.
    const auto wpa = recordWpaChoice(kind, byteAt(r, field::WPAAUTH));
    s["WPAAUTH"] = wpa ? ordered_json(std::string(wpaChoiceName(*wpa))) : ordered_json(nullptr);
    const auto cipher = recordCipherChoice(kind, byteAt(r, field::WPAENC));
    s["WPAENC"] = cipher ? ordered_json(std::string(cipherChoiceName(*cipher))) : ordered_json(nullptr);
    s["WPAKEY"] = secret(r.wpaKey(), showSecrets);
    s["TCPPORT"] = optionalNumber(r.tcpPort());
    // Other kinds leave the name out altogether; an Inc record with a negative level prints null.
    if (kind == ModuleKind::Inc) s["FEATURELEVEL"] = r.featureLevel() < 0 ? ordered_json(nullptr) : ordered_json(r.featureLevel());
    s["EAPTYPE"] = listName(eapNames(), r.eapType());
    s["EAPID"] = r.eapId();
    s["EAPPASSWORD"] = secret(r.eapPassword(), showSecrets);
    s["CACERT"] = r.caCert();
    s["CLIENTCERT"] = r.clientCert();
    s["PRIVATEKEY"] = r.privateKey();
    if (kind != ModuleKind::Other) {
        // Modules of kind 4 keep no EAP-FAST settings.
        s["FASTPROVISION"] = listName(fastProvisioningNames(), r.fastProvision());
        s["FASTSERVERS"] = optionalNumber(r.fastServers());
    }
    // An Inc module gets the 5 GHz fields from feature level 3 on. At level 2 BAND and COUNTRY are
    // left out, and CHANNEL5G appears only if the record has the extended fields.
    const bool incFiveGhz = kind == ModuleKind::Inc && r.featureLevel() >= 3;
    if (r.extendedFieldsPresent()) {
        s["LPDENABLE"] = r.lpdEnable();
        s["LPDQUEUE"] = r.lpdQueue();
    }
    if (r.extendedFieldsPresent() || incFiveGhz) s["CHANNEL5G"] = optionalNumber(r.channel5g());
    if (kind == ModuleKind::Quatech || incFiveGhz) {
        const auto band = recordBandChoice(kind, r.band());
        s["BAND"] = band ? ordered_json(std::string(bandChoiceName(*band))) : ordered_json(nullptr);
    }
    if (incFiveGhz) s["COUNTRY"] = r.country();
    return s;
}

// Unlike recordSettingsJson(), this builds the record's names from separately read state, so
// several values are converted on the way: key index, WPA mode, cipher and key length.
ordered_json elementSettingsJson(const wifi::WifiState& st, const std::string& macText, bool showSecrets)
{
    ordered_json s;
    s["MacAddress"] = macText;
    s["SSID"] = st.ssid;
    // DHCP is printed only for a module with WPA support; otherwise the name is missing, not
    // false.
    if (st.wpaSupport == wifi::WpaSupport::With) s["DHCP"] = st.dhcp;
    s["IP"] = ipText(st.ip);
    s["SUBNET"] = ipText(st.subnet);
    s["GATEWAY"] = ipText(st.gateway);
    s["DNS"] = ipText(st.dns);
    s["MODE"] = listName(modeNames(), st.modeIndex < 2 ? st.modeIndex : -1);
    s["CHANNEL"] = st.channel;
    // WPA travels with encryption 0 in the module's flags; the window shows it as "WPA".
    s["ENCRYPTION"] = listName(encryptionNames(), st.wpaMode != 0 ? 3 : st.encryptionIndex);
    s["AUTHENTICATION"] = listName(authenticationNames(), st.authIndex);
    // The state counts keys from 0 and the set options from 1, so index 0 prints as 1.
    s["USEKEY"] = st.keyIndex + 1;
    // The keys of the kind of WEP in use (the 40-bit keys otherwise).
    const bool wep128 = st.wpaMode == 0 && st.encryptionIndex == 2;
    for (std::size_t k = 0; k < 4; ++k) {
        // WEP keys are held as hex text, two digits a byte, so 10 digits print as "(5 bytes)".
        // secret() would count the digits instead.
        const std::string& hex = wep128 ? st.wepKeys104[k].hex : st.wepKeys40[k].hex;
        s["KEY" + std::to_string(k + 1)] =
            showSecrets ? ordered_json(hex) : ordered_json("(" + std::to_string(hex.size() / 2) + " bytes)");
    }
    // Mode 2 is WPA-PSK and 4 is WPA2-PSK; any other value prints as no WPA.
    const WpaChoice wpa = st.wpaMode == 2 ? WpaChoice::WpaPsk : st.wpaMode == 4 ? WpaChoice::Wpa2Psk : WpaChoice::None;
    s["WPAAUTH"] = std::string(wpaChoiceName(wpa));
    // Indexed by st.wpaCipher, so the order must stay: 2 gives Aes. The range check below keeps
    // the index inside the array and turns other values into null.
    static const CipherChoice kCiphers[] = {CipherChoice::None, CipherChoice::Tkip, CipherChoice::Aes, CipherChoice::TkipAes};
    s["WPAENC"] = st.wpaCipher >= 0 && st.wpaCipher <= 3 ? ordered_json(std::string(cipherChoiceName(kCiphers[st.wpaCipher])))
                                                         : ordered_json(nullptr);
    s["WPAKEY"] = secret(st.wpaKeyText, showSecrets);
    s["TCPPORT"] = st.tcpPort;
    return s;
}

// `module` must hold the three names moduleJson() sets: it is const, so looking up a missing name
// would not add it.
int printSettings(const GlobalOptions& g, const ordered_json& module, const ordered_json& settings)
{
    if (g.json) {
        ordered_json j;
        j["port"] = g.port;
        j["module"] = module;
        j["settings"] = settings;
        printJson(j);
        return 0;
    }
    // The module's texts (its identification, SSID, names) may hold any bytes: shown escaped.
    auto text = [](const ordered_json& v) -> std::string {
        // Strings print without the quotes dump() would add. Numbers and booleans go through
        // dump(), null becomes "-".
        if (v.is_string()) return printableText(v.get<std::string>());
        if (v.is_null()) return "-";
        return v.dump();
    };
    std::printf("port: %s\n", g.port.c_str());
    std::printf("module: %s", text(module["kind"]).c_str());
    if (!module["firmwareLevel"].is_null()) std::printf(" (firmware level %s)", text(module["firmwareLevel"]).c_str());
    std::printf("\nidentification: %s\n", text(module["identification"]).c_str());
    for (auto it = settings.begin(); it != settings.end(); ++it)
        std::printf("%s: %s\n", it.key().c_str(), text(*it).c_str());
    return 0;
}

} // namespace mst::cli
