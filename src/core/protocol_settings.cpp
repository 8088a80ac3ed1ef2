#include "core/protocol_settings.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "core/bytes.h"

namespace mst {
namespace {

std::string_view trim(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

template <std::size_t N>
bool hexInto(std::string_view value, std::array<uint8_t, N>& out)
{
    auto bytes = fromHex(value);
    if (!bytes || bytes->size() != N) return false;
    std::copy(bytes->begin(), bytes->end(), out.begin());
    return true;
}

bool wordInto(std::string_view value, uint16_t& out)
{
    auto bytes = fromHex(value);
    if (!bytes || bytes->size() != 2 || value.size() != 4) return false;
    out = static_cast<uint16_t>((*bytes)[0] << 8 | (*bytes)[1]);
    return true;
}

} // namespace

ProtocolSettingsLoad parseProtocolSettings(std::string_view text)
{
    ProtocolSettingsLoad result;
    std::map<std::string, std::string, std::less<>> values;
    std::size_t lineNo = 0;
    while (!text.empty()) {
        auto nl = text.find('\n');
        std::string_view line = text.substr(0, nl);
        text = nl == std::string_view::npos ? std::string_view{} : text.substr(nl + 1);
        ++lineNo;
        if (auto hash = line.find('#'); hash != std::string_view::npos) line = line.substr(0, hash);
        line = trim(line);
        if (line.empty()) continue;
        auto eq = line.find('=');
        if (eq == std::string_view::npos) {
            result.error = "line " + std::to_string(lineNo) + " is not \"key = value\"";
            return result;
        }
        std::string key(trim(line.substr(0, eq)));
        if (!values.emplace(key, std::string(trim(line.substr(eq + 1)))).second) {
            result.error = "key \"" + key + "\" appears twice";
            return result;
        }
    }

    ProtocolSettings s;
    auto need = [&](const char* key) -> std::optional<std::string_view> {
        auto it = values.find(key);
        if (it == values.end()) {
            result.error = std::string("key \"") + key + "\" is missing";
            return std::nullopt;
        }
        return std::string_view(it->second);
    };
    auto bad = [&](const char* key, const char* form) {
        result.error = std::string("key \"") + key + "\" must be " + form;
        return result;
    };

    auto v = need("challenge_mask");
    if (!v) return result;
    if (!hexInto(*v, s.challengeMask)) return bad("challenge_mask", "5 bytes in hexadecimal");

    if (!(v = need("unlock_guard"))) return result;
    {
        auto sp = v->find(' ');
        if (sp == std::string_view::npos || !wordInto(trim(v->substr(0, sp)), s.unlockGuard[0]) ||
            !wordInto(trim(v->substr(sp + 1)), s.unlockGuard[1]))
            return bad("unlock_guard", "two words of 4 hexadecimal digits");
    }
    if (!(v = need("load_guard"))) return result;
    if (!wordInto(*v, s.loadGuard)) return bad("load_guard", "4 hexadecimal digits");
    if (!(v = need("flash_write_guard"))) return result;
    if (!wordInto(*v, s.flashWriteGuard)) return bad("flash_write_guard", "4 hexadecimal digits");
    if (!(v = need("rc4_key_constant"))) return result;
    if (!hexInto(*v, s.rc4KeyConstant)) return bad("rc4_key_constant", "14 bytes in hexadecimal");
    if (!(v = need("wifi_extra_default"))) return result;
    if (v->size() != 14) return bad("wifi_extra_default", "14 ASCII characters");
    for (std::size_t i = 0; i < 14; ++i) {
        unsigned char c = static_cast<unsigned char>((*v)[i]);
        if (c < 0x20 || c > 0x7E) return bad("wifi_extra_default", "14 ASCII characters");
        s.wifiExtraDefault[i] = static_cast<char>(c);
    }
    if (!(v = need("module_password"))) return result;
    if (!hexInto(*v, s.modulePassword)) return bad("module_password", "10 bytes in hexadecimal");

    result.settings = s;
    return result;
}

ProtocolSettingsLoad loadProtocolSettingsFile(const std::string& path)
{
    ProtocolSettingsLoad result;
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        result.path = path;
        result.error = "cannot read the protocol settings file " + path;
        return result;
    }
    std::ostringstream text;
    text << in.rdbuf();
    result = parseProtocolSettings(text.str());
    result.path = path;
    if (!result.error.empty()) result.error = "protocol settings file " + path + ": " + result.error;
    return result;
}

ProtocolSettingsLoad loadProtocolSettings()
{
    if (const char* env = std::getenv("MST_PROTOCOL_SETTINGS"); env && *env) return loadProtocolSettingsFile(env);
    std::error_code ec;
    auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (!ec) {
        auto candidate = exe.parent_path().parent_path() / "share" / "mobilesetuptool" / "protocol.conf";
        if (std::filesystem::exists(candidate, ec)) return loadProtocolSettingsFile(candidate.string());
    }
    return loadProtocolSettingsFile("/etc/mobilesetuptool/protocol.conf");
}

} // namespace mst
