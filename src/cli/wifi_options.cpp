#include "cli/wifi_options.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iostream>
#include <nlohmann/json.hpp>

#include "cli/input_file.h"
#include "wifi/country_table.h"
#include "wifi/enterprise_settings.h"
#include "wifi/key_entry.h"
#include "wifi/module_record_fill.h"
#include "wifi/module_texts.h"

namespace mst::cli {
namespace {

using nlohmann::json;

// Sets `target` when the option is given (CLI11 keeps no "not given" for plain values).
template <typename T>
CLI::Option* optional(CLI::App& cmd, const std::string& name, std::optional<T>& target, const std::string& help)
{
    return cmd.add_option_function<T>(name, [&target](const T& v) { target = v; }, help);
}

void wipe(std::optional<std::string>& s)
{
    if (!s) return;
    std::fill(s->begin(), s->end(), '\0');
    s.reset();
}

int indexOf(const std::vector<std::string>& names, const std::string& name)
{
    auto it = std::find(names.begin(), names.end(), name);
    return it == names.end() ? -1 : static_cast<int>(it - names.begin());
}

std::optional<wifi::Ipv4> parseIpv4(const std::string& text)
{
    wifi::Ipv4 a{};
    std::size_t at = 0;
    for (std::size_t part = 0; part < 4; ++part) {
        if (part > 0) {
            if (at >= text.size() || text[at] != '.') return std::nullopt;
            ++at;
        }
        int value = 0;
        std::size_t digits = 0;
        while (at < text.size() && std::isdigit(static_cast<unsigned char>(text[at])) && digits < 3) {
            value = value * 10 + (text[at] - '0');
            ++at;
            ++digits;
        }
        if (digits == 0 || value > 255) return std::nullopt;
        a[part] = static_cast<uint8_t>(value);
    }
    if (at != text.size()) return std::nullopt;
    return a;
}

WifiRefusal usage(std::string message, std::string detail) { return {std::move(message), std::move(detail), ExitCode::Usage}; }

std::string upper(std::string s)
{
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

bool isFiveGhzChannel(int channel)
{
    const auto all = wifi::allFiveGhzChannels();
    return std::find(all.begin(), all.end(), channel) != all.end();
}

std::string channelList(std::span<const int> channels)
{
    std::string s;
    for (int c : channels) s += (s.empty() ? "" : " ") + std::to_string(c);
    return s;
}

// The window's key checks for one WEP key under `encryption` (WEP64 or WEP128).
std::optional<WifiRefusal> checkWepKey(int number, const std::string& key, int encryption, wifi::KeyFormat format)
{
    const std::string name = "wep" + std::to_string(number);
    if (format == wifi::KeyFormat::Hex && wifi::hexFilter(key) != key)
        return usage("Key Length is not matched",
                     name + ": a key in HEX format holds hexadecimal digits only (--key-format ascii takes characters)");
    wifi::SaveValues v;
    v.encryption = encryption;
    v.keyInUse = key;
    v.keyFormat = format;
    if (auto message = wifi::validateElementSave(v))
        return usage(*message, name + ": WEP64 takes 10 hexadecimal digits or 5 characters, WEP128 26 or 13");
    return std::nullopt;
}

} // namespace

// ---- Secrets

WifiSecrets::WifiSecrets(WifiSecrets&& other) noexcept
    : wep(std::move(other.wep)), wpa(std::move(other.wpa)), eapPassword(std::move(other.eapPassword))
{
    for (auto& k : other.wep) k.reset();
    other.wpa.reset();
    other.eapPassword.reset();
}

WifiSecrets& WifiSecrets::operator=(WifiSecrets&& other) noexcept
{
    if (this != &other) {
        for (auto& k : wep) wipe(k);
        wipe(wpa);
        wipe(eapPassword);
        wep = std::move(other.wep);
        wpa = std::move(other.wpa);
        eapPassword = std::move(other.eapPassword);
        for (auto& k : other.wep) k.reset();
        other.wpa.reset();
        other.eapPassword.reset();
    }
    return *this;
}

WifiSecrets::~WifiSecrets()
{
    for (auto& k : wep) wipe(k);
    wipe(wpa);
    wipe(eapPassword);
}

bool WifiSecrets::any() const
{
    return std::any_of(wep.begin(), wep.end(), [](const auto& k) { return k.has_value(); }) || wpa || eapPassword;
}

std::optional<WifiRefusal> parseWifiSecrets(std::string_view text, WifiSecrets& out)
{
    int lineNumber = 0;
    while (!text.empty()) {
        ++lineNumber;
        const auto nl = text.find('\n');
        std::string_view line = text.substr(0, nl);
        text.remove_prefix(nl == std::string_view::npos ? text.size() : nl + 1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.empty() || line.front() == '#') continue;
        const auto eq = line.find('=');
        // The line itself is never repeated: it may be a secret that lost its name.
        if (eq == std::string_view::npos)
            return usage("line " + std::to_string(lineNumber) + " of the secrets is not key=value",
                         "the secrets are lines wep1=... to wep4=..., wpa=... and eap-password=...");
        const std::string key(line.substr(0, eq));
        std::optional<std::string>* slot = nullptr;
        if (key == "wpa") slot = &out.wpa;
        else if (key == "eap-password") slot = &out.eapPassword;
        else if (key.size() == 4 && key.rfind("wep", 0) == 0 && key[3] >= '1' && key[3] <= '4')
            slot = &out.wep[static_cast<std::size_t>(key[3] - '1')];
        if (!slot)
            return usage("line " + std::to_string(lineNumber) + " of the secrets names no secret this command takes",
                         "the names are wep1, wep2, wep3, wep4, wpa and eap-password");
        if (slot->has_value())
            return usage("the secret " + key + " is given twice", "give each secret once");
        *slot = std::string(line.substr(eq + 1));
    }
    return std::nullopt;
}

std::optional<WifiRefusal> readWifiSecrets(const std::string& path, WifiSecrets& out)
{
    // A device or an endless pipe given as the file must not make us read forever.
    constexpr std::size_t kMax = 64 * 1024;
    std::optional<std::string> read = readBoundedInput(path, kMax);
    if (!read)
        return WifiRefusal{"cannot read the secrets file " + path,
                           "--secrets-file takes a readable file of key=value lines, or '-' for standard input",
                           ExitCode::File};
    std::string& text = *read;
    std::optional<WifiRefusal> refusal;
    if (text.size() > kMax)
        refusal = usage("the secrets are longer than 64 KiB", "the secrets are a few key=value lines");
    else
        refusal = parseWifiSecrets(text, out);
    std::fill(text.begin(), text.end(), '\0');
    return refusal;
}

// ---- Options

void addWifiSetOptions(CLI::App& cmd, WifiSetOptions& o)
{
    const std::string g = "Wi-Fi settings";
    optional(cmd, "--ssid", o.ssid, "the network name (at most 32 characters)")->group(g);
    optional(cmd, "--mode", o.mode, "adhoc|infrastructure|softap (softap: INC modules)")
        ->check(CLI::IsMember(modeNames()))
        ->group(g);
    optional(cmd, "--channel", o.channel, "the channel: 1 to 14, or a 5 GHz channel where the module offers one")
        ->group(g);
    optional(cmd, "--dhcp", o.dhcp, "on|off: obtain the address by DHCP")->check(CLI::IsMember({"on", "off"}))->group(g);
    optional(cmd, "--ip", o.ip, "IPv4 address A.B.C.D")->group(g);
    optional(cmd, "--netmask", o.netmask, "subnet mask A.B.C.D")->group(g);
    optional(cmd, "--gateway", o.gateway, "default gateway A.B.C.D")->group(g);
    optional(cmd, "--dns", o.dns, "DNS server A.B.C.D")->group(g);
    optional(cmd, "--port", o.port, "the printer's TCP port on the network, 0 to 65535")->group(g);
    optional(cmd, "--encryption", o.encryption, "none|wep64|wep128|wpa|802.1x")
        ->check(CLI::IsMember(encryptionNames()))
        ->group(g);
    optional(cmd, "--auth", o.auth, "none|open|shared|both (Wi-Fi authentication)")
        ->check(CLI::IsMember(authenticationNames()))
        ->group(g);
    optional(cmd, "--wpa", o.wpa, "none|wpa-psk|wpa2-psk|wpa-ent|wpa2-ent|auto (WPA authentication)")
        ->check(CLI::IsMember({"none", "wpa-psk", "wpa2-psk", "wpa-ent", "wpa2-ent", "auto"}))
        ->group(g);
    optional(cmd, "--cipher", o.cipher, "none|tkip|aes|tkip+aes|auto (WPA encryption)")
        ->check(CLI::IsMember({"none", "tkip", "aes", "tkip+aes", "auto"}))
        ->group(g);
    optional(cmd, "--band", o.band, "2.4|5|auto, as the module offers")
        ->check(CLI::IsMember({"2.4", "5", "auto"}))
        ->group(g);
    optional(cmd, "--country", o.country, "the two-letter code of the 5 GHz country (mst wifi countries)")->group(g);
    optional(cmd, "--key-format", o.keyFormat, "hex|ascii: the form of the WEP keys given")
        ->check(CLI::IsMember({"hex", "ascii"}))
        ->group(g);
    optional(cmd, "--key-id", o.keyId, "1..4: the WEP key in use")->check(CLI::Range(1, 4))->group(g);
    optional(cmd, "--eap", o.eap, "none|peap|tls|ttls|leap|fast (enterprise security)")
        ->check(CLI::IsMember(eapNames()))
        ->group(g);
    optional(cmd, "--eap-identity", o.eapIdentity, "the EAP identity")->group(g);
    optional(cmd, "--ca-cert", o.caCert, "the CA certificate's file name on the module")->group(g);
    optional(cmd, "--client-cert", o.clientCert, "the client certificate's file name on the module")->group(g);
    optional(cmd, "--private-key", o.privateKey, "the private key's file name on the module")->group(g);
    optional(cmd, "--fast-provisioning", o.fastProvisioning, "unauthenticated|authenticated|either (EAP-FAST)")
        ->check(CLI::IsMember(fastProvisioningNames()))
        ->group(g);
    optional(cmd, "--fast-servers", o.fastServers, "1..255: the most EAP-FAST servers")->check(CLI::Range(1, 255))->group(g);
    optional(cmd, "--secrets-file", o.secretsFile,
             "read wep1=..wep4=, wpa= and eap-password= lines from F ('-': standard input)")
        ->group(g);
}

// ---- Names

const std::vector<std::string>& modeNames()
{
    static const std::vector<std::string> kNames = {"adhoc", "infrastructure", "softap"};
    return kNames;
}
const std::vector<std::string>& encryptionNames()
{
    static const std::vector<std::string> kNames = {"none", "wep64", "wep128", "wpa", "802.1x"};
    return kNames;
}
const std::vector<std::string>& authenticationNames()
{
    static const std::vector<std::string> kNames = {"none", "open", "shared", "both"};
    return kNames;
}
const std::vector<std::string>& eapNames()
{
    static const std::vector<std::string> kNames = {"none", "peap", "tls", "ttls", "leap", "fast"};
    return kNames;
}
const std::vector<std::string>& fastProvisioningNames()
{
    static const std::vector<std::string> kNames = {"unauthenticated", "authenticated", "either"};
    return kNames;
}

std::string_view wpaChoiceName(WpaChoice c)
{
    switch (c) {
    case WpaChoice::None: return "none";
    case WpaChoice::WpaPsk: return "wpa-psk";
    case WpaChoice::Wpa2Psk: return "wpa2-psk";
    case WpaChoice::WpaEnt: return "wpa-ent";
    case WpaChoice::Wpa2Ent: return "wpa2-ent";
    case WpaChoice::Auto: return "auto";
    }
    return "?";
}

std::string_view cipherChoiceName(CipherChoice c)
{
    switch (c) {
    case CipherChoice::None: return "none";
    case CipherChoice::Tkip: return "tkip";
    case CipherChoice::Aes: return "aes";
    case CipherChoice::TkipAes: return "tkip+aes";
    case CipherChoice::Auto: return "auto";
    }
    return "?";
}

std::string_view bandChoiceName(BandChoice c)
{
    switch (c) {
    case BandChoice::Auto: return "auto";
    case BandChoice::Ghz24: return "2.4";
    case BandChoice::Ghz5: return "5";
    }
    return "?";
}

std::optional<WpaChoice> recordWpaChoice(wifi::ModuleKind kind, char code)
{
    // QUATECH and INC write the list position + 1 ('0' after a change away from WPA), INC
    // '5' for its automatic choice; other modules the position of None, WPA-PSK, ...
    switch (code) {
    case '0': return WpaChoice::None;
    case '1': return WpaChoice::WpaPsk;
    case '2': return WpaChoice::Wpa2Psk;
    case '3': return WpaChoice::WpaEnt;
    case '4': return WpaChoice::Wpa2Ent;
    case '5': return kind == wifi::ModuleKind::Inc ? std::optional(WpaChoice::Auto) : std::nullopt;
    default: return std::nullopt;
    }
}

std::optional<CipherChoice> recordCipherChoice(wifi::ModuleKind kind, char code)
{
    switch (code) {
    case '0': return CipherChoice::Tkip;
    case '1': return CipherChoice::Aes;
    case '2':
        if (kind == wifi::ModuleKind::Quatech) return CipherChoice::TkipAes;
        if (kind == wifi::ModuleKind::Inc) return CipherChoice::Auto;
        return std::nullopt;
    default: return std::nullopt;
    }
}

std::optional<BandChoice> recordBandChoice(wifi::ModuleKind kind, char code)
{
    if (kind == wifi::ModuleKind::Quatech) {
        if (code == '1') return BandChoice::Ghz24;
        if (code == '2') return BandChoice::Ghz5;
        return BandChoice::Auto;
    }
    if (kind == wifi::ModuleKind::Inc) return code == '7' ? BandChoice::Ghz5 : BandChoice::Ghz24;
    return std::nullopt;
}

// ---- JSON

std::optional<WifiRefusal> mergeJsonSettings(const std::string& path, WifiSetOptions& o)
{
    constexpr std::size_t kMax = 1024 * 1024;
    std::string text(kMax + 1, '\0');
    {
        std::ifstream in = openInputFile(path);
        if (!in)
            return WifiRefusal{"cannot read " + path, "--from-json takes a file in the form mst --json wifi get prints",
                               ExitCode::File};
        in.read(text.data(), static_cast<std::streamsize>(text.size()));
        text.resize(static_cast<std::size_t>(in.gcount()));
    }
    if (text.size() > kMax) return usage(path + " is longer than 1 MiB", "--from-json takes the settings of one module");
    json j = json::parse(text, nullptr, false);
    if (j.is_discarded() || !j.is_object())
        return usage(path + " is not a JSON object", "--from-json takes a file in the form mst --json wifi get prints");
    if (j.contains("settings")) j = j["settings"];
    if (!j.is_object()) return usage(path + ": \"settings\" is not an object", "");
    return mergeJsonSettings(j, path, o);
}

std::optional<WifiRefusal> mergeJsonSettings(const nlohmann::json& j, const std::string& path, WifiSetOptions& o)
{
    const std::string detail = "values as mst --json wifi get prints them";
    auto wrong = [&](const std::string& name) { return usage(path + ": " + name + " has a value this command does not take", detail); };
    std::optional<int> channel, channel5g;
    for (auto it = j.begin(); it != j.end(); ++it) {
        const std::string& name = it.key();
        const json& v = *it;
        if (v.is_null()) continue;
        auto text = [&](std::optional<std::string>& target) -> bool {
            if (!v.is_string()) return false;
            if (!target) target = v.get<std::string>();
            return true;
        };
        auto number = [&](auto& target) -> bool {
            if (!v.is_number_integer()) return false;
            if (!target) target = v.get<int>();
            return true;
        };
        bool ok = true;
        if (name == "Version" || name == "MacAddress" || name == "FEATURELEVEL") {
            continue; // what the module reports; never written
        } else if (name == "KEY1" || name == "KEY2" || name == "KEY3" || name == "KEY4" || name == "WPAKEY" ||
                   name == "EAPPASSWORD") {
            // Shown as "(N bytes)" by get; a value of its own would put a secret in a file
            // that is not the secrets file.
            const bool masked = v.is_string() && v.get<std::string>().size() > 2 && v.get<std::string>().front() == '(' &&
                                v.get<std::string>().find(" bytes)") != std::string::npos;
            if (!masked)
                return usage(path + ": " + name + " is a secret",
                             "keys, passphrases and passwords come from --secrets-file, never from --from-json");
            continue;
        } else if (name == "SSID") ok = text(o.ssid);
        else if (name == "MODE") ok = text(o.mode);
        else if (name == "CHANNEL") ok = number(channel);
        else if (name == "CHANNEL5G") ok = number(channel5g);
        else if (name == "DHCP") {
            ok = v.is_boolean();
            if (ok && !o.dhcp) o.dhcp = v.get<bool>() ? "on" : "off";
        } else if (name == "IP") ok = text(o.ip);
        else if (name == "SUBNET") ok = text(o.netmask);
        else if (name == "GATEWAY") ok = text(o.gateway);
        else if (name == "DNS") ok = text(o.dns);
        else if (name == "TCPPORT") {
            ok = v.is_number_integer();
            if (ok && !o.port) o.port = v.get<long>();
        } else if (name == "ENCRYPTION") ok = text(o.encryption);
        else if (name == "AUTHENTICATION") ok = text(o.auth);
        else if (name == "USEKEY") ok = number(o.keyId);
        else if (name == "WPAAUTH") ok = text(o.wpa);
        else if (name == "WPAENC") ok = text(o.cipher);
        else if (name == "BAND") ok = text(o.band);
        else if (name == "COUNTRY") ok = text(o.country);
        else if (name == "EAPTYPE") ok = text(o.eap);
        else if (name == "EAPID") ok = text(o.eapIdentity);
        else if (name == "CACERT") ok = text(o.caCert);
        else if (name == "CLIENTCERT") ok = text(o.clientCert);
        else if (name == "PRIVATEKEY") ok = text(o.privateKey);
        else if (name == "FASTPROVISION") ok = text(o.fastProvisioning);
        else if (name == "FASTSERVERS") ok = number(o.fastServers);
        else if (name == "LPDENABLE") {
            ok = v.is_boolean();
            if (ok && !o.lpdEnable) o.lpdEnable = v.get<bool>();
        } else if (name == "LPDQUEUE") ok = text(o.lpdQueue);
        else
            return usage(path + ": " + name + " is not a setting of the module's record", detail);
        if (!ok) return wrong(name);
    }
    // A 5 GHz channel (36 and up) is the one in use; below that CHANNEL5G repeats the 2.4 GHz one.
    if (!o.channel) {
        if (channel5g && *channel5g >= 36) o.channel = channel5g;
        else if (channel) o.channel = channel;
    }

    // The values of fixed sets, as the options check them.
    auto member = [&](const std::optional<std::string>& v, const std::vector<std::string>& names, const char* name)
        -> std::optional<WifiRefusal> {
        if (v && indexOf(names, *v) < 0) return wrong(name);
        return std::nullopt;
    };
    if (auto r = member(o.mode, modeNames(), "MODE")) return r;
    if (auto r = member(o.encryption, encryptionNames(), "ENCRYPTION")) return r;
    if (auto r = member(o.auth, authenticationNames(), "AUTHENTICATION")) return r;
    if (auto r = member(o.wpa, {"none", "wpa-psk", "wpa2-psk", "wpa-ent", "wpa2-ent", "auto"}, "WPAAUTH")) return r;
    if (auto r = member(o.cipher, {"none", "tkip", "aes", "tkip+aes", "auto"}, "WPAENC")) return r;
    if (auto r = member(o.band, {"2.4", "5", "auto"}, "BAND")) return r;
    if (auto r = member(o.eap, eapNames(), "EAPTYPE")) return r;
    if (auto r = member(o.fastProvisioning, fastProvisioningNames(), "FASTPROVISION")) return r;
    if (o.keyId && (*o.keyId < 1 || *o.keyId > 4)) return wrong("USEKEY");
    if (o.fastServers && (*o.fastServers < 1 || *o.fastServers > 255)) return wrong("FASTSERVERS");
    return std::nullopt;
}

// ---- The changes

bool WifiEdit::enterpriseGiven() const
{
    return eap || eapIdentity || caCert || clientCert || privateKey || fastProvisioning || fastServers ||
           secrets.eapPassword;
}

bool WifiEdit::empty() const
{
    return !ssid && !mode && !channel && !dhcp && !ip && !netmask && !gateway && !dns && !tcpPort && !encryption &&
           !auth && !wpa && !cipher && !band && !country && !keyFormat && !keyId && !enterpriseGiven() && !lpdEnable &&
           !lpdQueue && !secrets.any();
}

std::optional<WifiRefusal> parseWifiEdit(const WifiSetOptions& o, WifiSecrets&& secrets, WifiEdit& e)
{
    e.secrets = std::move(secrets);
    if (o.ssid) {
        if (o.ssid->size() > 32)
            return usage("SSID Key length should be less than 32", "the SSID has " + std::to_string(o.ssid->size()) + " bytes");
        e.ssid = o.ssid;
    }
    if (o.mode) e.mode = indexOf(modeNames(), *o.mode);
    if (o.dhcp) e.dhcp = *o.dhcp == "on";
    struct Address {
        const std::optional<std::string>& text;
        std::optional<wifi::Ipv4>& out;
        const char* option;
    } addresses[] = {{o.ip, e.ip, "--ip"}, {o.netmask, e.netmask, "--netmask"}, {o.gateway, e.gateway, "--gateway"},
                     {o.dns, e.dns, "--dns"}};
    for (auto& a : addresses) {
        if (!a.text) continue;
        a.out = parseIpv4(*a.text);
        if (!a.out) return usage(std::string(a.option) + " " + *a.text + " is not an IPv4 address", "give it as A.B.C.D");
    }
    if (o.port) {
        if (*o.port < 0 || *o.port > 65535)
            return usage(std::string(wifi::texts::kTcpPortOutOfRange.en), "--port " + std::to_string(*o.port));
        e.tcpPort = o.port;
    }
    if (o.encryption) e.encryption = indexOf(encryptionNames(), *o.encryption);
    if (o.auth) e.auth = indexOf(authenticationNames(), *o.auth);
    if (o.wpa) {
        for (WpaChoice c : {WpaChoice::None, WpaChoice::WpaPsk, WpaChoice::Wpa2Psk, WpaChoice::WpaEnt, WpaChoice::Wpa2Ent,
                            WpaChoice::Auto})
            if (wpaChoiceName(c) == *o.wpa) e.wpa = c;
    }
    if (o.cipher) {
        for (CipherChoice c : {CipherChoice::None, CipherChoice::Tkip, CipherChoice::Aes, CipherChoice::TkipAes,
                               CipherChoice::Auto})
            if (cipherChoiceName(c) == *o.cipher) e.cipher = c;
    }
    if (o.band) {
        for (BandChoice c : {BandChoice::Auto, BandChoice::Ghz24, BandChoice::Ghz5})
            if (bandChoiceName(c) == *o.band) e.band = c;
    }
    if (o.country) {
        const std::string code = upper(*o.country);
        const auto index = wifi::countryIndexByCode(code);
        if (code.size() != 2 || !index)
            return usage(*o.country + " is not a country of the country table", "mst wifi countries lists the codes");
        e.country = code;
    }
    if (o.channel) {
        const int c = *o.channel;
        if (!(c >= 1 && c <= 14) && !isFiveGhzChannel(c))
            return usage("channel " + std::to_string(c) + " is neither a 2.4 GHz channel nor a 5 GHz channel",
                         "2.4 GHz channels are 1 to 14; 5 GHz channels are " + channelList(wifi::allFiveGhzChannels()));
        if (e.country) {
            const int index = *wifi::countryIndexByCode(*e.country);
            if (!wifi::countryHasChannel(index, c))
                return usage("channel " + std::to_string(c) + " is not a 5 GHz channel of " +
                                 std::string(wifi::countryAt(index)->name),
                             std::string(wifi::countryAt(index)->name) + " has " + channelList(wifi::countryAt(index)->channels));
        }
        e.channel = c;
    }
    if (o.keyFormat) e.keyFormat = *o.keyFormat == "ascii" ? wifi::KeyFormat::Ascii : wifi::KeyFormat::Hex;
    e.keyId = o.keyId;
    if (o.eap) e.eap = indexOf(eapNames(), *o.eap);
    e.eapIdentity = o.eapIdentity;
    e.caCert = o.caCert;
    e.clientCert = o.clientCert;
    e.privateKey = o.privateKey;
    if (o.fastProvisioning) e.fastProvisioning = indexOf(fastProvisioningNames(), *o.fastProvisioning);
    e.fastServers = o.fastServers;
    e.lpdEnable = o.lpdEnable;
    e.lpdQueue = o.lpdQueue;
    if (e.lpdQueue && e.lpdQueue->size() > 34)
        return usage("LPD Queue Name is too long", "an LPD queue name has at most 34 characters");

    // What the enterprise window's length check refuses (and the lengths it would cut).
    for (const auto* t : {&e.eapIdentity, &e.caCert, &e.clientCert, &e.privateKey})
        if (*t && (*t)->size() > wifi::kMaxTextLength)
            return usage(wifi::tooManyCharactersMessage(wifi::kMaxTextLength),
                         "EAP identities and certificate file names have at most 64 characters");
    if (e.secrets.eapPassword && e.secrets.eapPassword->size() > wifi::kReadPasswordLength)
        return usage(wifi::tooManyCharactersMessage(wifi::kReadPasswordLength), "eap-password: at most 63 characters");

    // Keys: the characters of their format, and the lengths when the encryption is given.
    const wifi::KeyFormat format = e.keyFormat.value_or(wifi::KeyFormat::Hex);
    for (int k = 1; k <= 4; ++k) {
        const auto& key = e.secrets.wep[static_cast<std::size_t>(k - 1)];
        if (!key) continue;
        if (format == wifi::KeyFormat::Hex && wifi::hexFilter(*key) != *key)
            return usage("Key Length is not matched", "wep" + std::to_string(k) +
                                                          ": a key in HEX format holds hexadecimal digits only "
                                                          "(--key-format ascii takes characters)");
        const int encryption = e.encryption.value_or(-1);
        if (encryption == static_cast<int>(wifi::EncryptionIndex::Wep64) ||
            encryption == static_cast<int>(wifi::EncryptionIndex::Wep128))
            if (auto r = checkWepKey(k, *key, encryption, format)) return r;
    }
    if (e.secrets.wpa) {
        const std::string& key = *e.secrets.wpa;
        if (key.size() > 64) return usage("WPA Key Length is too long", "wpa: at most 64 characters");
    }
    return std::nullopt;
}

} // namespace mst::cli
