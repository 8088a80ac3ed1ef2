/*
 * Carries Wi-Fi settings from command-line text to checked values, along two paths. For `mst wifi
 * set`, options are registered, then parseWifiEdit turns them and the secrets into a WifiEdit of
 * list positions, enum values and parsed addresses. For `mst net save`, the options are typed one
 * after another into a NetworkForm, which decides what its device takes. The name lists tie the
 * first path together: the same lists check the input and give the stored positions. On both paths
 * an empty result means success, and the first problem found ends the work.
 */
#include "cli/wifi_options.h"

#include <algorithm>
#include <cctype>
#include <initializer_list>

#include "core/parse.h"
#include "wifi/country_table.h"
#include "wifi/enterprise_settings.h"
#include "wifi/key_entry.h"
#include "wifi/module_record_fill.h"
#include "wifi/module_texts.h"

namespace mst::cli {
namespace {

// Sets `target` when the option is given (CLI11 keeps no "not given" for plain values).
template <typename T>
CLI::Option* optional(CLI::App& cmd, const std::string& name, std::optional<T>& target, const std::string& help)
{
    // The callback keeps a reference to target, so the options object must outlive the parsing of
    // cmd. It runs only when the option appears, which leaves target empty otherwise. The returned
    // option lets callers chain check and group.
    return cmd.add_option_function<T>(name, [&target](const T& v) { target = v; }, help);
}

// Gives the position that WifiEdit stores, or -1 for a name not in the list. The comparison is
// exact, including case.
int indexOf(const std::vector<std::string>& names, const std::string& name)
{
    auto it = std::find(names.begin(), names.end(), name);
    return it == names.end() ? -1 : static_cast<int>(it - names.begin());
}

WifiRefusal usage(std::string message, std::string detail) { return {std::move(message), std::move(detail), ExitCode::Usage}; }

std::string upper(std::string s)
{
    // toupper is undefined for negative values, which a plain char above 127 can be, hence the
    // cast to unsigned char first.
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// Looks in the whole 5 GHz list without regard to country; parseWifiEdit narrows the choice when a
// country is given.
bool isFiveGhzChannel(int channel)
{
    const auto all = wifi::allFiveGhzChannels();
    return std::find(all.begin(), all.end(), channel) != all.end();
}

std::string channelList(std::span<const int> channels)
{
    std::string s;
    // The separator is added only once something is there, so 36 and 40 give "36 40" with no
    // leading blank.
    for (int c : channels) s += (s.empty() ? "" : " ") + std::to_string(c);
    return s;
}

// The window's key checks for one WEP key under `encryption` (WEP64 or WEP128).
std::optional<WifiRefusal> checkWepKey(int number, const std::string& key, int encryption, wifi::KeyFormat format)
{
    const std::string name = "wep" + std::to_string(number);
    // The key passes only if the filter leaves it exactly as it was.
    if (format == wifi::KeyFormat::Hex && wifi::hexFilter(key) != key)
        return usage("Key Length is not matched",
                     name + ": a key in HEX format holds hexadecimal digits only (--key-format ascii takes characters)");
    // A scratch record with just these three fields lets the common validator judge the length.
    // Two hexadecimal digits make one byte, so 10 digits equal 5 characters and 26 equal 13.
    wifi::WifiValues v;
    v.encryptionIndex = encryption;
    v.keyInUse = key;
    v.keyFormat = format;
    if (auto message = wifi::validateElementSave(v))
        return usage(*message, name + ": WEP64 takes 10 hexadecimal digits or 5 characters, WEP128 26 or 13");
    return std::nullopt;
}

} // namespace

// ---- Options

void addWifiSetOptions(CLI::App& cmd, WifiSetOptions& o)
{
    const std::string g = "Wi-Fi settings";
    optional(cmd, "--ssid", o.ssid, "the network name (at most 32 characters)")->group(g);
    // Checking against the list that parseWifiEdit searches later means an accepted name has a
    // position there.
    optional(cmd, "--mode", o.mode, "adhoc|infrastructure|softap (softap: INC modules)")
        ->check(CLI::IsMember(modeNames()))
        ->group(g);
    // No range check here, because the valid 5 GHz channels come from the country table;
    // parseWifiEdit tests the number.
    optional(cmd, "--channel", o.channel, "the channel: 1 to 14, or a 5 GHz channel where the module offers one")
        ->group(g);
    optional(cmd, "--dhcp", o.dhcp, "on|off: obtain the address by DHCP")->check(CLI::IsMember({"on", "off"}))->group(g);
    // The four addresses stay text until parseWifiEdit parses them, so a malformed one is reported
    // there.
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
    // These names must match wpaChoiceName, since parseWifiEdit finds the enum value by comparing
    // with its results. The cipher and band lists depend on cipherChoiceName and bandChoiceName in
    // the same way.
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
    // Only the path is an option; the secrets themselves reach parseWifiEdit as a separate
    // WifiSecrets object.
    optional(cmd, "--secrets-file", o.secretsFile,
             "read wep1=..wep4=, wpa= and eap-password= lines from F ('-': standard input)")
        ->group(g);
}

// ---- Names

const std::vector<std::string>& modeNames()
{
    // The position is the stored value: infrastructure is 1. Reordering the list changes what an
    // edit means. The list is built on first use and lives until the program ends, so the returned
    // reference stays valid.
    static const std::vector<std::string> kNames = {"adhoc", "infrastructure", "softap"};
    return kNames;
}
const std::vector<std::string>& encryptionNames()
{
    // The order must agree with wifi::EncryptionIndex, because parseWifiEdit compares the position
    // with Wep64 and Wep128 to decide whether key lengths are checked.
    static const std::vector<std::string> kNames = {"none", "wep64", "wep128", "wpa", "802.1x"};
    return kNames;
}
const std::vector<std::string>& authenticationNames()
{
    // applyNetSaveOptions repeats these names in the same order in a list of its own; a change
    // here does not reach it.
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

// Serves in both directions: parseWifiEdit runs through the choices and takes the one whose name
// equals the option's text.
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
    // Reached only for a value outside the enumerators above; "?" matches no name an option
    // accepts.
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

// Both ways of counting lead to the same digit: WPA-PSK is first in a list without None, 0 + 1,
// and second in a list that starts with None, position 1. So one switch serves the module kinds,
// apart from '5'.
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
    // For kinds other than INC, '5' is an unknown code and gives no choice.
    case '5': return kind == wifi::ModuleKind::Inc ? std::optional(WpaChoice::Auto) : std::nullopt;
    default: return std::nullopt;
    }
}

// Here '0' is TKIP, not None, so None never results from a record code. Only '2' depends on the
// module kind.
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
        // Any code other than '1' and '2' reads as automatic, so an unexpected character is not
        // reported as unknown.
        return BandChoice::Auto;
    }
    // Only '7' means 5 GHz on INC modules; the other codes all read as 2.4 GHz. The remaining
    // kinds give no band at all.
    if (kind == wifi::ModuleKind::Inc) return code == '7' ? BandChoice::Ghz5 : BandChoice::Ghz24;
    return std::nullopt;
}

// ---- The changes

bool WifiEdit::enterpriseGiven() const
{
    // Presence counts, not content: an identity given as empty text still makes this true.
    return eap || eapIdentity || caCert || clientCert || privateKey || fastProvisioning || fastServers ||
           secrets.eapPassword;
}

bool WifiEdit::empty() const
{
    // A setting added to WifiEdit must be added here or in enterpriseGiven, or an edit holding
    // only that setting would count as empty.
    return !ssid && !mode && !channel && !dhcp && !ip && !netmask && !gateway && !dns && !tcpPort && !encryption &&
           !auth && !wpa && !cipher && !band && !country && !keyFormat && !keyId && !enterpriseGiven() && !lpdEnable &&
           !lpdQueue && !secrets.any();
}

// Expects names of fixed sets to be checked already, by the CLI or the JSON merge. The order
// matters: the country is settled before the channel, and the encryption and key format before the
// keys. A refusal leaves e partly filled, with the secrets already moved into it.
std::optional<WifiRefusal> parseWifiEdit(const WifiSetOptions& o, WifiSecrets&& secrets, WifiEdit& e)
{
    e.secrets = std::move(secrets);
    if (o.ssid) {
        // The size counts bytes, not letters: 32 pass and 33 are refused, and a letter such as é
        // takes two in UTF-8.
        if (o.ssid->size() > 32)
            return usage("SSID Key length should be less than 32", "the SSID has " + std::to_string(o.ssid->size()) + " bytes");
        e.ssid = o.ssid;
    }
    if (o.mode) e.mode = indexOf(modeNames(), *o.mode);
    if (o.dhcp) e.dhcp = *o.dhcp == "on";
    // Each entry refers to the option's text and the edit's field, so the loop below writes
    // straight into e and one check serves all four addresses.
    struct Address {
        const std::optional<std::string>& text;
        std::optional<wifi::Ipv4>& out;
        const char* option;
    } addresses[] = {{o.ip, e.ip, "--ip"}, {o.netmask, e.netmask, "--netmask"}, {o.gateway, e.gateway, "--gateway"},
                     {o.dns, e.dns, "--dns"}};
    for (auto& a : addresses) {
        if (!a.text) continue;
        a.out = parseIpv4Octets(*a.text);
        if (!a.out) return usage(std::string(a.option) + " " + *a.text + " is not an IPv4 address", "give it as A.B.C.D");
    }
    if (o.port) {
        // Both ends are allowed, so port 0 passes.
        if (*o.port < 0 || *o.port > 65535)
            return usage(std::string(wifi::texts::kTcpPortOutOfRange.en), "--port " + std::to_string(*o.port));
        e.tcpPort = o.port;
    }
    if (o.encryption) e.encryption = indexOf(encryptionNames(), *o.encryption);
    if (o.auth) e.auth = indexOf(authenticationNames(), *o.auth);
    if (o.wpa) {
        // A name that matches no choice would leave e.wpa empty, as if the option had not been
        // given.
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
        // Lower case is accepted: "de" is looked up and stored as "DE".
        const std::string code = upper(*o.country);
        const auto index = wifi::countryIndexByCode(code);
        // The test is whether an index was found, not its value, so the entry at position 0 is
        // accepted.
        if (code.size() != 2 || !index)
            return usage(*o.country + " is not a country of the country table", "mst wifi countries lists the codes");
        e.country = code;
    }
    if (o.channel) {
        const int c = *o.channel;
        // This test holds with or without a country; the narrower one follows only when a country
        // was given in the same edit.
        if (!(c >= 1 && c <= 14) && !isFiveGhzChannel(c))
            return usage("channel " + std::to_string(c) + " is neither a 2.4 GHz channel nor a 5 GHz channel",
                         "2.4 GHz channels are 1 to 14; 5 GHz channels are " + channelList(wifi::allFiveGhzChannels()));
        if (e.country) {
            // The lookup cannot come back empty, because e.country is set only after the same code
            // was found above.
            const int index = *wifi::countryIndexByCode(*e.country);
            if (!wifi::countryHasChannel(index, c))
                return usage("channel " + std::to_string(c) + " is not a 5 GHz channel of " +
                                 std::string(wifi::countryAt(index)->name),
                             std::string(wifi::countryAt(index)->name) + " has " + channelList(wifi::countryAt(index)->channels));
        }
        e.channel = c;
    }
    if (o.keyFormat) e.keyFormat = *o.keyFormat == "ascii" ? wifi::KeyFormat::Ascii : wifi::KeyFormat::Hex;
    // Copied without a range test, since the CLI option and the JSON merge both hold it to 1 to 4.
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
    // 34 bytes pass, 35 are refused.
    if (e.lpdQueue && e.lpdQueue->size() > 34)
        return usage("LPD Queue Name is too long", "an LPD queue name has at most 34 characters");

    // What the enterprise window's length check refuses (and the lengths it would cut).
    for (const auto* t : {&e.eapIdentity, &e.caCert, &e.clientCert, &e.privateKey})
        if (*t && (*t)->size() > wifi::kMaxTextLength)
            return usage(wifi::tooManyCharactersMessage(wifi::kMaxTextLength),
                         "EAP identities and certificate file names have at most 64 characters");
    // The password has its own limit, one below the 64 of the texts above.
    if (e.secrets.eapPassword && e.secrets.eapPassword->size() > wifi::kReadPasswordLength)
        return usage(wifi::tooManyCharactersMessage(wifi::kReadPasswordLength), "eap-password: at most 63 characters");

    // Keys: the characters of their format, and the lengths when the encryption is given.
    const wifi::KeyFormat format = e.keyFormat.value_or(wifi::KeyFormat::Hex);
    for (int k = 1; k <= 4; ++k) {
        // Keys are numbered from 1 for the user and from 0 in the array: wep4 is wep[3].
        const auto& key = e.secrets.wep[static_cast<std::size_t>(k - 1)];
        if (!key) continue;
        // Hex is assumed when no format is given, so "hello" is refused unless --key-format ascii
        // comes with it.
        if (format == wifi::KeyFormat::Hex && wifi::hexFilter(*key) != *key)
            return usage("Key Length is not matched", "wep" + std::to_string(k) +
                                                          ": a key in HEX format holds hexadecimal digits only "
                                                          "(--key-format ascii takes characters)");
        // Without an encryption, -1 matches neither WEP type, so only the characters were checked
        // and the length stays open.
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

// ---- mst net save

namespace {
// Gives the position like indexOf, but an unknown name is an empty result instead of -1, so
// callers must test it before using the number.
std::optional<int> nameIndex(const std::string& value, std::initializer_list<const char*> names)
{
    int i = 0;
    for (const char* n : names) {
        if (value == n) return i;
        ++i;
    }
    return std::nullopt;
}

// Missing text counts as success and leaves out untouched. The caller has to look at the text
// itself to tell "not given" from 0.0.0.0.
bool address(const std::optional<std::string>& text, wifi::Ipv4& out)
{
    if (!text) return true;
    const auto a = parseIpv4Number(*text);
    if (!a) return false;
    out = {static_cast<uint8_t>(*a >> 24), static_cast<uint8_t>(*a >> 16), static_cast<uint8_t>(*a >> 8),
           static_cast<uint8_t>(*a)};
    return true;
}

} // namespace

// Nothing is checked at parsing, because the valid values depend on the device;
// checkNetSaveOptions and applyNetSaveOptions do that.
void addNetSaveOptions(CLI::App& cmd, NetSaveOptions& o)
{
    const char* g = "Settings (as `mst wifi set`)";
    cmd.add_option("--ssid", o.ssid, "network name (at most 32 characters)")->group(g);
    cmd.add_option("--mode", o.mode, "adhoc|infrastructure")->group(g);
    cmd.add_option("--channel", o.channel, "2.4 GHz channel 1..14")->group(g);
    cmd.add_option("--dhcp", o.dhcp, "on|off")->group(g);
    cmd.add_option("--ip", o.ip, "IPv4 address")->group(g);
    cmd.add_option("--netmask", o.netmask, "subnet mask")->group(g);
    cmd.add_option("--gateway", o.gateway, "default gateway")->group(g);
    cmd.add_option("--dns", o.dns, "DNS server")->group(g);
    cmd.add_option("--port", o.port, "TCP port 0..65535")->group(g);
    cmd.add_option("--encryption", o.encryption, "none|wep64|wep128|wpa|802.1x (802.1x: printers)")->group(g);
    cmd.add_option("--auth", o.auth, "none|open|shared|both")->group(g);
    cmd.add_option("--wpa", o.wpa, "none|wpa-psk|wpa2-psk")->group(g);
    cmd.add_option("--cipher", o.cipher, "tkip|aes (printers); none|tkip|aes|tkip+aes (modules)")->group(g);
    cmd.add_option("--key-id", o.keyId, "WEP key in use, 1..4")->group(g);
    cmd.add_option("--key-format", o.keyFormat, "hex|ascii: how the WEP key in use is given")->group(g);
    cmd.add_option("--secrets-file", o.secretsFile,
                   "key=value lines wep1..wep4, wpa ('-': standard input); never on the command line")
        ->group(g);
}

// A trial run on a throwaway printer form: only the returned message matters, and the secrets
// passed are empty, so no key is tried here.
std::optional<std::string> checkNetSaveOptions(const NetSaveOptions& o)
{
    // The printer's lists and the module's together: what neither takes is wrong for any
    // device; the device's own lists are applied once it has answered.
    NetSaveOptions lists = o;
    // These two ciphers exist only for modules and the printer form would refuse them. They are
    // removed from the copy, so the caller's options keep them.
    if (lists.cipher == "none" || lists.cipher == "tkip+aes") lists.cipher.reset();
    wifi::NetworkForm scratch = wifi::NetworkForm::forPrinter(wifi::WifiSettings{});
    return applyNetSaveOptions(lists, WifiSecrets{}, scratch);
}

// Each choose call gives a true result when the form refuses the value. Work stops at the first
// refusal, with the earlier options already in the form, so a form that was refused should not be
// saved.
std::optional<std::string> applyNetSaveOptions(const NetSaveOptions& o, const WifiSecrets& secrets, wifi::NetworkForm& form)
{
    const bool forModule = form.device() == wifi::NetworkForm::Device::Module;
    // Firmware level 3 is recognised by the fourth entry, TKIP+AES, in the module's list. It only
    // selects the wording of the cipher message.
    const bool moduleLevel3 = forModule && form.wpaEncryptionItems().size() == 4;
    if (o.ssid) form.typeSsid(*o.ssid);
    if (o.mode) {
        const auto i = nameIndex(*o.mode, {"adhoc", "infrastructure"});
        // The test of i comes first so that an unknown name is never dereferenced.
        if (!i || form.chooseMode(*i)) return "--mode takes adhoc or infrastructure";
    }
    if (o.channel && form.chooseChannel(*o.channel)) return "--channel takes 1 to 14";
    if (o.dhcp) {
        // "off" comes first here so that position 1 means on.
        const auto i = nameIndex(*o.dhcp, {"off", "on"});
        if (!i) return "--dhcp takes on or off";
        form.setDhcp(*i == 1);
    }
    wifi::Ipv4 ip{}, netmask{}, gateway{}, dns{};
    if (!address(o.ip, ip)) return "--ip takes an IPv4 address";
    if (!address(o.netmask, netmask)) return "--netmask takes an IPv4 address";
    if (o.netmask && !isContiguousNetmask(*parseIpv4Number(*o.netmask)))
        return "--netmask takes a mask of leading one bits, such as 255.255.255.0";
    if (!address(o.gateway, gateway)) return "--gateway takes an IPv4 address";
    if (!address(o.dns, dns)) return "--dns takes an IPv4 address";
    // Turns an address that was not given into an empty value, so the zeros it was initialised
    // with never reach the form.
    auto given = [](const std::optional<std::string>& text, const wifi::Ipv4& a) {
        return text ? std::optional<wifi::Ipv4>(a) : std::nullopt;
    };
    // Called once all four have been parsed, so one bad address leaves the form's addresses as
    // they were.
    form.typeAddresses(given(o.ip, ip), given(o.netmask, netmask), given(o.gateway, gateway), given(o.dns, dns));
    if (o.port) {
        if (*o.port < 0 || *o.port > 65535) return "--port takes 0 to 65535";
        form.typeTcpPort(*o.port);
    }
    if (o.encryption) {
        const auto i = nameIndex(*o.encryption, {"none", "wep64", "wep128", "wpa", "802.1x"});
        // The name list is the same for both devices; it is the form that turns down 802.1x for a
        // module, and the message follows the device.
        if (!i || form.chooseEncryption(*i))
            return forModule ? "--encryption takes none, wep64, wep128 or wpa for a module"
                             : "--encryption takes none, wep64, wep128, wpa or 802.1x";
    }
    if (o.auth) {
        const auto i = nameIndex(*o.auth, {"none", "open", "shared", "both"});
        if (!i || form.chooseAuthentication(*i)) return "--auth takes none, open, shared or both";
    }
    if (o.wpa) {
        // Shorter than the list of `mst wifi set`: the enterprise and automatic choices are
        // refused here.
        const auto i = nameIndex(*o.wpa, {"none", "wpa-psk", "wpa2-psk"});
        if (!i || form.chooseWpaAuthentication(*i)) return "--wpa takes none, wpa-psk or wpa2-psk";
    }
    if (o.cipher) {
        // The option's names for the WPA Encryption entries; the device's list says which it has.
        const auto i = nameIndex(*o.cipher, {"none", "tkip", "aes", "tkip+aes"});
        // The form takes this choice by its text, as the lists differ between devices. The entries
        // must stay parallel to the names above: "aes" is position 2 and so "AES".
        const char* entries[] = {"None", "TKIP", "AES", "TKIP+AES"};
        if (!i || form.chooseWpaEncryption(entries[*i])) {
            if (!forModule) return "--cipher takes tkip or aes for a printer";
            return moduleLevel3 ? "--cipher takes none, tkip, aes or tkip+aes"
                                : "--cipher takes none, tkip or aes (tkip+aes needs a module of firmware level 3)";
        }
    }
    if (o.keyId && form.chooseKeyId(*o.keyId)) return "--key-id takes 1 to 4";
    if (o.keyFormat) {
        const auto i = nameIndex(*o.keyFormat, {"hex", "ascii"});
        if (!i) return "--key-format takes hex or ascii";
        // The cast relies on hex and ascii standing in the order of the KeyFormat values.
        form.chooseKeyFormat(static_cast<wifi::KeyFormat>(*i));
    }
    // Keys go in last, so a refused option returns before any secret reaches the form.
    for (int k = 1; k <= 4; ++k)
        if (const auto& key = secrets.wep[static_cast<std::size_t>(k - 1)]) form.typeWepKey(k, *key);
    if (secrets.wpa) form.typeWpaKey(*secrets.wpa);
    return std::nullopt;
}

} // namespace mst::cli
