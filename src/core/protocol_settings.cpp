/*
 * Turns a small "key = value" file into a ProtocolSettings, or into a message about the first
 * problem found. The load functions choose the path and read the file with a size limit; the
 * parser then works in two passes, collecting every line in a map and afterwards taking the seven
 * known keys out of it in a fixed order, checking the form of each. Settings are handed out only
 * when all keys passed, so a caller gets a full set or an error text. The messages built here hold
 * key names, line numbers, paths and expected forms, not values.
 */
#include "core/protocol_settings.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>

#include "core/bounded_file.h"
#include "core/bytes.h"

namespace mst {
namespace {

// The file holds seven short lines and comments; anything near this size is not it.
constexpr std::size_t kMaxFileBytes = 64 * 1024;

// The names of the settings. Only these are ever repeated in a message: whatever else stands
// left of '=' may be a value written in the wrong place.
constexpr std::string_view kKeys[] = {"challenge_mask",   "unlock_guard",       "load_guard",     "flash_write_guard",
                                      "rc4_key_constant", "wifi_extra_default", "module_password"};

bool knownKey(std::string_view key)
{
    return std::find(std::begin(kKeys), std::end(kKeys), key) != std::end(kKeys);
}

// Also strips the carriage return that a CRLF file leaves before each line feed. The result is a
// view into the caller's text and must not outlive it.
std::string_view trim(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

// Accepts only a value that decodes to exactly N bytes; on failure `out` keeps what it had.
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
    // The text itself must also be four characters long, so a value that decodes to two bytes from
    // a longer spelling is refused.
    if (!bytes || bytes->size() != 2 || value.size() != 4) return false;
    // The first two digits are the high byte: "0A1B" decodes to 0x0A and 0x1B and gives 0x0A1B.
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
        // The last line may lack a line feed; the rest is then set to empty, which ends the loop.
        text = nl == std::string_view::npos ? std::string_view{} : text.substr(nl + 1);
        ++lineNo;
        // The comment is cut before the line is split, so '#' ends the line even inside a value.
        if (auto hash = line.find('#'); hash != std::string_view::npos) line = line.substr(0, hash);
        line = trim(line);
        if (line.empty()) continue;
        // The first '=' splits the line; any later one belongs to the value.
        auto eq = line.find('=');
        if (eq == std::string_view::npos) {
            result.error = "line " + std::to_string(lineNo) + " is not \"key = value\"";
            return result;
        }
        std::string key(trim(line.substr(0, eq)));
        // emplace() never overwrites, so a false `second` means the key came before. An unknown
        // key is stored too but not looked up later, so it is an error only when repeated.
        if (!values.emplace(key, std::string(trim(line.substr(eq + 1)))).second) {
            result.error = knownKey(key) ? "key \"" + key + "\" appears twice"
                                         : "the key of line " + std::to_string(lineNo) + " appears twice";
            return result;
        }
    }

    ProtocolSettings s;
    // The view returned points into the map's own string, which stays valid because the map is not
    // changed after the loop above.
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
        // The split is at the first blank and the second half is trimmed again, so "0102  0A0B"
        // with two blanks still gives 0x0102 and 0x0A0B.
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
    // The length is checked first because the loop below reads indexes 0 to 13 without looking at
    // the size.
    if (v->size() != 14) return bad("wifi_extra_default", "14 ASCII characters");
    for (std::size_t i = 0; i < 14; ++i) {
        unsigned char c = static_cast<unsigned char>((*v)[i]);
        if (c < 0x20 || c > 0x7E) return bad("wifi_extra_default", "14 ASCII characters");
        s.wifiExtraDefault[i] = static_cast<char>(c);
    }
    if (!(v = need("module_password"))) return result;
    if (!hexInto(*v, s.modulePassword)) return bad("module_password", "10 bytes in hexadecimal");

    // The only place where `settings` is filled; each return above leaves it empty.
    result.settings = s;
    return result;
}

ProtocolSettingsLoad loadProtocolSettingsFile(const std::string& path)
{
    ProtocolSettingsLoad result;
    const BoundedFile file = readBoundedFile(path, kMaxFileBytes);
    if (file.result != FileRead::Ok) {
        result.path = path;
        result.error = file.result == FileRead::CannotOpen
                           ? "cannot read the protocol settings file " + path
                           : "the protocol settings file " + path + " " + boundedFileProblem(file, kMaxFileBytes);
        return result;
    }
    result = parseProtocolSettings(file.text);
    // Set after the parse, because assigning the parser's result replaces the whole struct, path
    // included.
    result.path = path;
    if (!result.error.empty()) result.error = "protocol settings file " + path + ": " + result.error;
    return result;
}

ProtocolSettingsLoad loadProtocolSettings()
{
    // An empty variable counts as unset. A variable that is set decides alone: if its file cannot
    // be read, the result is an error and the other places are not tried.
    if (const char* env = std::getenv("MST_PROTOCOL_SETTINGS"); env && *env) return loadProtocolSettingsFile(env);
    std::error_code ec;
    auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (!ec) {
        // Two parents up from the program: /usr/bin/tool gives
        // /usr/share/mobilesetuptool/protocol.conf.
        auto candidate = exe.parent_path().parent_path() / "share" / "mobilesetuptool" / "protocol.conf";
        // Only existence is tested here, so a file that is present but malformed is reported and
        // does not fall through to /etc.
        if (std::filesystem::exists(candidate, ec)) return loadProtocolSettingsFile(candidate.string());
    }
    return loadProtocolSettingsFile("/etc/mobilesetuptool/protocol.conf");
}

} // namespace mst
