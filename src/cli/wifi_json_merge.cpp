/*
 * Turns a JSON settings object into values for options that are still empty, so what was set
 * beforehand wins. The path form reads the file and hands its text to the parser, which hands the
 * object to the loop over its keys. Afterwards the merged options are checked as a whole. An empty
 * result means success; a refusal may come after some options have been filled, so the caller
 * should not go on with them.
 */
#include "cli/wifi_json_merge.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "cli/input_file.h"

namespace mst::cli {
namespace {

using nlohmann::json;

// Bounds both the file read and text passed in directly; exactly 1,048,576 bytes still passes.
constexpr std::size_t kMaxJson = 1024 * 1024;

WifiRefusal usage(std::string message, std::string detail) { return {std::move(message), std::move(detail), ExitCode::Usage}; }

int indexOf(const std::vector<std::string>& names, const std::string& name)
{
    auto it = std::find(names.begin(), names.end(), name);
    return it == names.end() ? -1 : static_cast<int>(it - names.begin());
}

} // namespace

std::optional<WifiRefusal> mergeJsonSettings(const std::string& path, WifiSetOptions& o)
{
    InputFile read = readInputFile(path, kMaxJson);
    // A file that cannot be read ends with ExitCode::File, while wrong content ends with
    // ExitCode::Usage.
    if (read.result != InputRead::Ok)
        return WifiRefusal{"cannot read " + path + ": " + inputFileProblem(read),
                           "--from-json takes a file in the form mst --json wifi get prints", ExitCode::File};
    const std::string text = std::move(read.text);
    return mergeJsonText(text, path, o);
}

std::optional<WifiRefusal> mergeJsonText(std::string_view text, const std::string& path, WifiSetOptions& o)
{
    if (text.size() > kMaxJson) return usage(path + " is longer than 1 MiB", "--from-json takes the settings of one module");
    // With exceptions turned off, malformed text comes back as a discarded value instead of a
    // throw, so the next test must come before any other use of j.
    json j = json::parse(text, nullptr, false);
    if (j.is_discarded() || !j.is_object())
        return usage(path + " is not a JSON object", "--from-json takes a file in the form mst --json wifi get prints");
    // An object without "settings" is taken as the settings themselves. Assigning a child to its
    // own parent works because json's assignment takes its argument by value, so the copy exists
    // before j is replaced.
    if (j.contains("settings")) j = j["settings"];
    if (!j.is_object()) return usage(path + ": \"settings\" is not an object", "");
    return mergeJsonSettings(j, path, o);
}

std::optional<WifiRefusal> mergeJsonSettings(const nlohmann::json& j, const std::string& path, WifiSetOptions& o)
{
    const std::string detail = "values as mst --json wifi get prints them";
    auto wrong = [&](const std::string& name) { return usage(path + ": " + name + " has a value this command does not take", detail); };
    // Kept apart from o.channel because the choice needs both values, whatever order the keys come
    // in.
    std::optional<int> channel, channel5g;
    for (auto it = j.begin(); it != j.end(); ++it) {
        const std::string& name = it.key();
        const json& v = *it;
        // Null counts as not given. This comes before the name checks, so even an unknown name
        // passes with null.
        if (v.is_null()) continue;
        auto text = [&](std::optional<std::string>& target) -> bool {
            // The type is tested before looking at the target, so a wrong type is refused even
            // where the option is already set.
            if (!v.is_string()) return false;
            if (!target) target = v.get<std::string>();
            return true;
        };
        auto number = [&](auto& target) -> bool {
            // A whole number is required: 6 passes, 6.0 and "6" do not.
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
            // "(13 bytes)" is skipped as masked; a number or any other text is refused. The
            // message names the key, never its value.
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
            // The option holds text, and parseWifiEdit compares it with "on".
            if (ok && !o.dhcp) o.dhcp = v.get<bool>() ? "on" : "off";
        } else if (name == "IP") ok = text(o.ip);
        else if (name == "SUBNET") ok = text(o.netmask);
        else if (name == "GATEWAY") ok = text(o.gateway);
        else if (name == "DNS") ok = text(o.dns);
        else if (name == "TCPPORT") {
            // Only the type is checked here; 70000 gets through and is refused by the range check
            // in parseWifiEdit.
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
        // CHANNEL 6 with CHANNEL5G 36 gives 36; CHANNEL 6 with CHANNEL5G 6 gives 6.
        if (channel5g && *channel5g >= 36) o.channel = channel5g;
        else if (channel) o.channel = channel;
    }

    // The values of fixed sets, as the options check them.
    auto member = [&](const std::optional<std::string>& v, const std::vector<std::string>& names, const char* name)
        -> std::optional<WifiRefusal> {
        // An unset option passes. parseWifiEdit stores list positions without testing for -1, so
        // an unknown name has to stop here.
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
    // JSON values do not pass through the CLI range checks, so the same limits are repeated here.
    if (o.keyId && (*o.keyId < 1 || *o.keyId > 4)) return wrong("USEKEY");
    if (o.fastServers && (*o.fastServers < 1 || *o.fastServers > 255)) return wrong("FASTSERVERS");
    return std::nullopt;
}

} // namespace mst::cli
