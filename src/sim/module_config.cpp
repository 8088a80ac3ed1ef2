/*
 * Turns "key = value" text into a module's DeviceConfig. loadModuleConfig reads the file within a
 * size limit and passes its text to parseModuleConfig, which cuts it into lines and hands each
 * pair to apply(). The result of apply() either lets the walk go on or becomes a fault with the
 * line number, to which the loader adds the path. Settings are written straight into the caller's
 * config as they are read, so after a fault the lines before it have already taken effect.
 */
#include "sim/module_config.h"

#include <cstring>

#include "core/bounded_file.h"
#include "core/bytes.h"
#include "core/parse.h"

namespace mst::sim {

namespace {

constexpr std::size_t kMaxConfigFile = 64 * 1024;

std::string trim(std::string_view s) { return std::string(mst::trim(s)); }

bool parseAddress(const std::string& text, uint32_t& out)
{
    const auto a = parseIpv4Number(text);
    if (a) out = *a;
    return a.has_value();
}

bool parseNumber(const std::string& text, unsigned long max, unsigned long& out)
{
    const auto n = parseUnsigned(text, max, 0);
    if (n) out = static_cast<unsigned long>(*n);
    return n.has_value();
}

// Text of exactly N bytes fits and then has no terminating zero, so readers must go by the field's
// size. Clearing first keeps the tail of a longer earlier value from showing behind a shorter one.
template <std::size_t N>
bool putText(std::array<uint8_t, N>& field, const std::string& text)
{
    if (text.size() > N) return false;
    field.fill(0);
    std::memcpy(field.data(), text.data(), text.size());
    return true;
}

enum class Applied { Ok, BadValue, UnknownKey };

// Keys match exactly, case included. A key given twice is no fault: the later line overwrites the
// earlier.
Applied apply(const std::string& key, const std::string& value, netcfg::DeviceConfig& c)
{
    unsigned long n = 0;
    // `max` must fit the target's type, since the cast would silently drop higher bits.
    auto number = [&](unsigned long max, auto& target) {
        if (!parseNumber(value, max, n)) return Applied::BadValue;
        target = static_cast<std::remove_reference_t<decltype(target)>>(n);
        return Applied::Ok;
    };
    auto ok = [](bool good) { return good ? Applied::Ok : Applied::BadValue; };
    if (key == "product") return number(0xFFFF, c.productCode);
    if (key == "product_ext") return number(0xFFFF, c.productCodeExt);
    if (key == "ip") return ok(parseAddress(value, c.localIp));
    if (key == "mask") return ok(parseAddress(value, c.subnetMask));
    if (key == "gateway") return ok(parseAddress(value, c.gateway));
    if (key == "dns") return ok(parseAddress(value, c.dnsServer));
    if (key == "options") return number(0xFFFFFFFF, c.options);
    if (key == "wifi_flags") return number(0xFFFFFFFF, c.wifiFlags);
    if (key == "ssid") return ok(putText(c.ssid, value));
    if (key == "wpa_passphrase") return ok(putText(c.wpaPassphrase, value));
    if (key == "password") {
        const auto hex = fromHex(value);
        // The decoded length must equal the field's; a shorter password is refused, not padded.
        if (!hex || hex->size() != c.password.size()) return Applied::BadValue;
        std::copy(hex->begin(), hex->end(), c.password.begin());
        return Applied::Ok;
    }
    // More than six characters means that key[4] and key[5] exist and something follows the
    // underscore. "port2_mode" picks ports[2] and leaves "mode"; "port4_mode" falls through to
    // UnknownKey.
    if (key.size() > 6 && key.rfind("port", 0) == 0 && key[4] >= '0' && key[4] <= '3' && key[5] == '_') {
        auto& p = c.ports[static_cast<std::size_t>(key[4] - '0')];
        const std::string what = key.substr(6);
        if (what == "local_port") {
            if (!parseNumber(value, 0xFFFF, n)) return Applied::BadValue;
            // Either port key marks the port as present, but only once its value has parsed.
            p.present = true;
            p.setLocalPort(static_cast<uint16_t>(n));
            return Applied::Ok;
        }
        if (what == "mode") {
            if (!parseNumber(value, 0xFF, n)) return Applied::BadValue;
            p.present = true;
            p.netSettings[12] = static_cast<uint8_t>(n);
            return Applied::Ok;
        }
    }
    return Applied::UnknownKey;
}

} // namespace

std::optional<std::string> parseModuleConfig(std::string_view text, netcfg::DeviceConfig& config)
{
    int lineNo = 0;
    for (std::size_t at = 0; at < text.size();) {
        std::size_t nl = text.find('\n', at);
        if (nl == std::string_view::npos) nl = text.size();
        std::string_view line = text.substr(at, nl - at);
        // Steps past the newline. A last line without one has nl at text.size(), so `at` ends
        // beyond the text and the loop stops. Counting comes before the blank-line check so that
        // fault numbers match the file.
        at = nl + 1;
        ++lineNo;
        // The comment is cut before '=' is sought, so no value can contain '#': "ssid = a#b" sets
        // "a".
        if (const auto hash = line.find('#'); hash != std::string_view::npos) line = line.substr(0, hash);
        if (trim(line).empty()) continue;
        // The first '=' splits the line, so a value may hold more of them: "ssid = a=b" sets
        // "a=b".
        const auto eq = line.find('=');
        const std::string where = "line " + std::to_string(lineNo);
        if (eq == std::string_view::npos) return where + ": not a key = value line";
        const std::string key = trim(line.substr(0, eq));
        const std::string value = trim(line.substr(eq + 1));
        switch (apply(key, value, config)) {
        case Applied::Ok: break;
        case Applied::BadValue: return where + ": bad value for '" + key + "'";
        case Applied::UnknownKey: return where + ": unknown setting";
        }
    }
    return std::nullopt;
}

bool loadModuleConfig(const std::string& path, netcfg::DeviceConfig& config, std::string& error)
{
    const BoundedFile file = readBoundedFile(path, kMaxConfigFile);
    if (file.result != FileRead::Ok) {
        error = "--netmod-config " + path + " " + boundedFileProblem(file, kMaxConfigFile);
        return false;
    }
    if (auto fault = parseModuleConfig(file.text, config)) {
        error = path + ": " + *fault;
        return false;
    }
    return true;
}

} // namespace mst::sim
