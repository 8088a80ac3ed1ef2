#include "netcfg/settings_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <utility>
#include <vector>

#include "core/trace.h"
#include "core/unique_fd.h"
#include "netcfg/net_texts.h"

namespace mst::netcfg {

namespace {
constexpr std::size_t kMaxFileSize = 1 << 20;

std::string_view trim(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

bool sameName(std::string_view a, std::string_view b)
{
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
    return true;
}

// A value is one line: a line break in it would start a key of its own.
std::string oneLine(std::string_view v)
{
    std::string s;
    for (char c : v)
        if (c != '\r' && c != '\n') s += c;
    return s;
}

std::string octets(const wifi::Ipv4& a)
{
    return std::to_string(a[0]) + "." + std::to_string(a[1]) + "." + std::to_string(a[2]) + "." + std::to_string(a[3]);
}

std::optional<std::string> readSmallFile(const std::string& path)
{
    const UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd) return std::nullopt;
    std::string text;
    char buf[4096];
    for (;;) {
        const ssize_t n = ::read(fd.get(), buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return std::nullopt;
        if (n == 0) break;
        text.append(buf, static_cast<std::size_t>(n));
        if (text.size() > kMaxFileSize) return std::nullopt;
    }
    return text;
}

bool writeBack(const std::string& path, const std::string& text)
{
    // In place and never created: a file removed meanwhile stays removed.
    const UniqueFd fd(::open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC));
    if (!fd) return false;
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd.get(), text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}
} // namespace

std::string setProfileString(std::string_view ini, std::string_view section, std::string_view key,
                             std::string_view value)
{
    const std::string eol = ini.find("\r\n") != std::string_view::npos ? "\r\n" : "\n";
    std::vector<std::string> lines;
    for (std::size_t at = 0; at < ini.size();) {
        std::size_t nl = ini.find('\n', at);
        if (nl == std::string_view::npos) nl = ini.size();
        std::string_view line = ini.substr(at, nl - at);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.emplace_back(line);
        at = nl + 1;
    }
    const std::string entry = std::string(key) + "=" + oneLine(value);
    auto header = [](std::string_view line) -> std::optional<std::string_view> {
        const std::string_view t = trim(line);
        if (t.empty() || t.front() != '[') return std::nullopt;
        const auto close = t.find(']');
        return trim(t.substr(1, close == std::string_view::npos ? t.size() - 1 : close - 1));
    };

    std::optional<std::size_t> start;
    for (std::size_t i = 0; i < lines.size() && !start; ++i)
        if (auto name = header(lines[i]); name && sameName(*name, section)) start = i;
    if (!start) {
        lines.push_back("[" + std::string(section) + "]");
        lines.push_back(entry);
    } else {
        std::size_t last = *start; // the section's last line that is not empty
        bool replaced = false;
        for (std::size_t i = *start + 1; i < lines.size() && !header(lines[i]); ++i) {
            const std::string_view t = trim(lines[i]);
            if (t.empty()) continue;
            last = i;
            const auto eq = t.find('=');
            if (eq != std::string_view::npos && sameName(trim(t.substr(0, eq)), key)) {
                lines[i] = entry;
                replaced = true;
                break;
            }
        }
        if (!replaced) lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(last + 1), entry);
    }
    std::string out;
    for (const auto& l : lines) out += l + eol;
    return out;
}

SettingsFileUpdate updateSettingsFile(const std::string& path, wifi::ModuleKind kind, const SettingsFileValues& v)
{
    if (!wifi::isRecordModule(kind)) return SettingsFileUpdate::NotRecordModule;
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return SettingsFileUpdate::NoFile;
    auto text = readSmallFile(path);
    if (!text) return SettingsFileUpdate::Unreadable;

    std::string ini = std::move(*text);
    auto put = [&](std::string_view key, const std::string& value) {
        ini = setProfileString(ini, kSettingsSection, key, value);
    };
    put("Version", v.version);
    // Six colon-separated parts make the 12-digit MAC; anything else leaves the key as it is.
    std::vector<std::string> parts{""};
    for (char c : v.macText) {
        if (c == ':') parts.emplace_back();
        else parts.back() += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    if (parts.size() == 6) {
        std::string mac;
        for (const auto& p : parts) mac += p;
        put("MacAddress", mac);
    }
    put("SSID", v.ssid);
    put("DHCP", v.dhcp ? "1" : "0");
    put("IP", octets(v.ip));
    put("SUBNET", octets(v.subnet));
    put("GATEWAY", octets(v.gateway));
    put("DNS", octets(v.dns));
    put("MODE", std::to_string(v.modeIndex));
    char channel[16];
    std::snprintf(channel, sizeof channel, "%02d", v.channelIndex + 1);
    put("CHANNEL", channel);
    put("ENCRYPTION", std::to_string(v.encryptionIndex));
    put("AUTHENTICATION", std::to_string(v.authIndex));
    put("USEKEY", std::to_string(v.keyIndex + 1));

    SettingsFileUpdate stop = SettingsFileUpdate::Written;
    const int wep64 = static_cast<int>(wifi::EncryptionIndex::Wep64);
    const int wep128 = static_cast<int>(wifi::EncryptionIndex::Wep128);
    if (v.encryptionIndex == wep64 || v.encryptionIndex == wep128) {
        const std::size_t n = v.keyInUse.size();
        if (v.keyFormat == wifi::KeyFormat::Ascii && n > (v.encryptionIndex == wep64 ? 5u : 13u))
            stop = SettingsFileUpdate::KeyTooLong;
        else if (v.keyFormat == wifi::KeyFormat::Hex && n != (v.encryptionIndex == wep64 ? 10u : 26u))
            stop = SettingsFileUpdate::KeyNotMatched;
        else
            put("KEY" + std::to_string(std::clamp(v.keyIndex, 0, 3) + 1), ""); // the key itself is not stored
    } else if (v.encryptionIndex == static_cast<int>(wifi::EncryptionIndex::Wpa) && v.wpaKey.size() > 32) {
        stop = SettingsFileUpdate::WpaKeyTooLong;
    }
    if (stop == SettingsFileUpdate::Written) {
        put("WPA", std::to_string(v.wpaAuthIndex));
        put("WPAENC", std::to_string(v.wpaEncIndex));
        put("WPAKEY", ""); // not stored
        put("TCPPORT", std::to_string(std::strtol(v.tcpPortField.c_str(), nullptr, 16)));
    }
    if (!writeBack(path, ini)) {
        trace::line("settings file " + path + ": cannot be written back");
        return SettingsFileUpdate::WriteFailed;
    }
    return stop;
}

std::optional<Text> settingsFileMessage(SettingsFileUpdate update)
{
    switch (update) {
    case SettingsFileUpdate::KeyTooLong: return texts::kIniKeyTooLong;
    case SettingsFileUpdate::KeyNotMatched: return texts::kIniKeyNotMatched;
    case SettingsFileUpdate::WpaKeyTooLong: return texts::kWpaKeyNotLong;
    default: return std::nullopt;
    }
}

} // namespace mst::netcfg
