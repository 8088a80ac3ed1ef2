/*
 * Takes the network settings of a save command from option texts to values ready for the device.
 * addNetSaveOptions binds the options to a NetSaveOptions, readSecrets parses the key=value file,
 * and applyNetSaveOptions lays both over a NetworkSaveValues that the caller has filled with
 * current values. What was not given stays absent in an optional and leaves the current value
 * alone. Words such as "wep64" are stored as their position in a list, so the order of the words
 * in those lists is part of the result.
 */
#include "cli/net_save_options.h"

#include <algorithm>
#include <fstream>
#include <iostream>

#include "cli/input_file.h"
#include "netcfg/net_settings.h"

namespace mst::cli {

namespace {
// A secrets file is small: reading stops past this, so a device given as the file cannot
// make us read forever.
constexpr std::size_t kMaxSecretsFile = 16 * 1024;

// The match is exact and case-sensitive, and the result counts from 0: "infrastructure" in
// {"adhoc", "infrastructure"} gives 1, "Adhoc" gives nothing.
std::optional<int> indexOf(const std::string& value, std::initializer_list<const char*> names)
{
    int i = 0;
    for (const char* n : names) {
        if (value == n) return i;
        ++i;
    }
    return std::nullopt;
}

bool address(const std::optional<std::string>& text, wifi::Ipv4& out)
{
    if (!text) return true;
    const auto a = netcfg::parseIpv4(*text);
    if (!a) return false;
    out = {static_cast<uint8_t>(*a >> 24), static_cast<uint8_t>(*a >> 16), static_cast<uint8_t>(*a >> 8),
           static_cast<uint8_t>(*a)};
    return true;
}

void wipe(std::string& s)
{
    std::fill(s.begin(), s.end(), '\0');
}
} // namespace

Secrets::~Secrets()
{
    for (auto& w : wep)
        if (w) wipe(*w);
    if (wpa) wipe(*wpa);
}

// The parser writes into `o` when it runs, so `o` must outlive the parse. Word lists and ranges
// are not checked here: some depend on whether the target is a module or a printer, which
// applyNetSaveOptions is told.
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

// `unreadable` is true only when the input could not be read at all. A file that is too long or
// has a bad line leaves it false, so the caller can tell a file problem from a content problem;
// `error` is set in each of these cases.
std::optional<Secrets> readSecrets(const std::string& path, std::string& error, bool& unreadable)
{
    unreadable = false;
    std::optional<std::string> read = readBoundedInput(path, kMaxSecretsFile);
    if (!read) {
        unreadable = true;
        error = "cannot read the secrets file " + path;
        return std::nullopt;
    }
    std::string& text = *read;
    Secrets s;
    // The reader returns up to one byte more than the limit, which is how excess shows: 16384
    // bytes are accepted, 16385 are refused.
    if (text.size() > kMaxSecretsFile) {
        wipe(text);
        error = "the secrets file is longer than " + std::to_string(kMaxSecretsFile) + " bytes";
        return std::nullopt;
    }
    std::size_t at = 0;
    int lineNo = 0;
    while (at < text.size()) {
        std::size_t nl = text.find('\n', at);
        // A last line without a newline ends at the end of the text. For "wpa=x" alone, nl is 5
        // and `at` becomes 6, which ends the loop.
        if (nl == std::string::npos) nl = text.size();
        std::string line = text.substr(at, nl - at);
        at = nl + 1;
        ++lineNo;
        // Files with CRLF line ends are accepted. This comes before the empty test, so that a line
        // holding only a carriage return counts as blank.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line.front() == '#') {
            wipe(line);
            continue;
        }
        // The first '=' splits the line, so a value may contain more of them: "wpa=a=b" gives
        // "a=b". Nothing is trimmed, so "wpa =x" has the unknown key "wpa ". Without any '=' the
        // key is left empty, which keeps the line's content out of the error message.
        const auto eq = line.find('=');
        const std::string key = eq == std::string::npos ? line.substr(0, 0) : line.substr(0, eq);
        std::string value = eq == std::string::npos ? std::string() : line.substr(eq + 1);
        wipe(line);
        // Stays null for an unknown key. When a key is repeated, the later line replaces the
        // earlier value.
        std::optional<std::string>* slot = nullptr;
        if (key == "wpa") slot = &s.wpa;
        for (int k = 1; k <= 4; ++k)
            if (key == "wep" + std::to_string(k)) slot = &s.wep[static_cast<std::size_t>(k - 1)];
        if (!slot || eq == std::string::npos) {
            wipe(value);
            wipe(text);
            error = "secrets file line " + std::to_string(lineNo) + ": " +
                    (key.empty() ? std::string("not key=value") : "unknown key '" + key + "'") +
                    " (known: wep1..wep4, wpa)";
            return std::nullopt;
        }
        *slot = std::move(value);
    }
    wipe(text);
    return s;
}

// Returns the message for the first value refused, or nothing when all were taken. `v` is changed
// as the checks go along, so after a message it may already hold the options that came before the
// refused one.
std::optional<std::string> applyNetSaveOptions(const NetSaveOptions& o, const Secrets& secrets, bool forModule,
                                               bool moduleLevel3, netcfg::NetworkSaveValues& v)
{
    if (o.ssid) v.ssid = *o.ssid;
    if (o.mode) {
        const auto i = indexOf(*o.mode, {"adhoc", "infrastructure"});
        if (!i) return "--mode takes adhoc or infrastructure";
        v.modeIndex = *i;
    }
    if (o.channel) {
        if (*o.channel < 1 || *o.channel > 14) return "--channel takes 1 to 14";
        // Stored counting from 0: channel 6 becomes index 5.
        v.channelIndex = *o.channel - 1;
    }
    if (o.dhcp) {
        const auto i = indexOf(*o.dhcp, {"off", "on"});
        if (!i) return "--dhcp takes on or off";
        v.dhcp = *i == 1;
    }
    if (!address(o.ip, v.ip)) return "--ip takes an IPv4 address";
    if (!address(o.netmask, v.subnet)) return "--netmask takes an IPv4 address";
    if (!address(o.gateway, v.gateway)) return "--gateway takes an IPv4 address";
    if (!address(o.dns, v.dns)) return "--dns takes an IPv4 address";
    if (o.port) {
        if (*o.port < 0 || *o.port > 65535) return "--port takes 0 to 65535";
        v.tcpPort = *o.port;
    }
    if (o.encryption) {
        const auto i = indexOf(*o.encryption, {"none", "wep64", "wep128", "wpa", "802.1x"});
        // "802.1x" stands last, at position 4, so refusing it for a module leaves the other
        // positions the same for both kinds of device.
        if (!i || (forModule && *i == 4)) return forModule ? "--encryption takes none, wep64, wep128 or wpa for a module"
                                                           : "--encryption takes none, wep64, wep128, wpa or 802.1x";
        v.encryptionIndex = *i;
    }
    if (o.auth) {
        const auto i = indexOf(*o.auth, {"none", "open", "shared", "both"});
        if (!i) return "--auth takes none, open, shared or both";
        v.authIndex = *i;
    }
    if (o.wpa) {
        const auto i = indexOf(*o.wpa, {"none", "wpa-psk", "wpa2-psk"});
        if (!i) return "--wpa takes none, wpa-psk or wpa2-psk";
        v.wpaAuthIndex = *i;
    }
    if (o.cipher) {
        // The two kinds of device number the ciphers differently: "aes" is 2 for a module, whose
        // list starts with "none", but 1 for a printer.
        if (forModule) {
            const auto i = indexOf(*o.cipher, {"none", "tkip", "aes", "tkip+aes"});
            if (!i || (*i == 3 && !moduleLevel3))
                return moduleLevel3 ? "--cipher takes none, tkip, aes or tkip+aes"
                                    : "--cipher takes none, tkip or aes (tkip+aes needs a module of firmware level 3)";
            v.wpaEncIndex = *i;
        } else {
            const auto i = indexOf(*o.cipher, {"tkip", "aes"});
            if (!i) return "--cipher takes tkip or aes for a printer";
            v.wpaEncIndex = *i;
        }
    }
    if (o.keyId) {
        if (*o.keyId < 1 || *o.keyId > 4) return "--key-id takes 1 to 4";
        v.keyIndex = *o.keyId - 1;
    }
    if (o.keyFormat) {
        const auto i = indexOf(*o.keyFormat, {"hex", "ascii"});
        if (!i) return "--key-format takes hex or ascii";
        // The position is cast directly, so the order of the words must follow the values of
        // wifi::KeyFormat.
        v.keyFormat = static_cast<wifi::KeyFormat>(*i);
    }
    // Must come after --key-id is applied, since keyIndex picks the secret: --key-id 2 gives index
    // 1 and takes wep2. Other WEP keys in the file are not used, and if the chosen one is absent
    // keyInUse keeps its value. The clamp keeps an index already in `v` within the four slots.
    if (const auto& key = secrets.wep[static_cast<std::size_t>(std::clamp(v.keyIndex, 0, 3))]) v.keyInUse = *key;
    if (secrets.wpa) v.wpaKey = *secrets.wpa;
    return std::nullopt;
}

} // namespace mst::cli
