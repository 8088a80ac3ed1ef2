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

#include "core/replacing_write.h"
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

struct SmallFile {
    std::string text;
    mode_t mode = 0;
};

enum class FileOpen { Ok, Missing, Unreadable };

// The file at `path` when it is a regular file of at most kMaxFileSize bytes. A symlink is not
// followed (it is no settings file of ours: someone may have planted it to make the update
// read or overwrite another file), and a FIFO does not hold the open.
FileOpen readSmallFile(const std::string& path, SmallFile& out)
{
    const UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!fd) return errno == EACCES ? FileOpen::Unreadable : FileOpen::Missing;
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0) return FileOpen::Unreadable;
    if (!S_ISREG(st.st_mode)) return FileOpen::Missing;
    out.mode = st.st_mode;
    char buf[4096];
    for (;;) {
        const ssize_t n = ::read(fd.get(), buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return FileOpen::Unreadable;
        if (n == 0) break;
        out.text.append(buf, static_cast<std::size_t>(n));
        if (out.text.size() > kMaxFileSize) return FileOpen::Unreadable;
    }
    return FileOpen::Ok;
}

} // namespace

std::string setProfileString(std::string_view ini, std::string_view section, std::string_view key,
                             std::string_view value)
{
    // Each line keeps its own ending ("\r\n", "\n" or none at the end of the file): a file
    // whose lines mix them stays as it was but for the line set.
    struct Line {
        std::string text;
        std::string end;
    };
    std::vector<Line> lines;
    std::string firstEnd;
    for (std::size_t at = 0; at < ini.size();) {
        std::size_t nl = ini.find('\n', at);
        Line l;
        if (nl == std::string_view::npos) {
            l.text = ini.substr(at);
            at = ini.size();
        } else {
            l.text = ini.substr(at, nl - at);
            l.end = "\n";
            if (!l.text.empty() && l.text.back() == '\r') {
                l.text.pop_back();
                l.end = "\r\n";
            }
            at = nl + 1;
        }
        if (firstEnd.empty()) firstEnd = l.end;
        lines.push_back(std::move(l));
    }
    // A new line ends as the one before it does, or as the file's first line when that one has
    // no ending (the last line of the file), or with "\n" in a file without any.
    const std::string fileEnd = firstEnd.empty() ? "\n" : firstEnd;
    auto endAfter = [&](std::size_t i) { return lines[i].end.empty() ? fileEnd : lines[i].end; };
    auto insertAfter = [&](std::size_t i, std::string text) {
        const std::string end = endAfter(i);
        if (lines[i].end.empty()) lines[i].end = end; // the line that ended the file gets one
        lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(i + 1), Line{std::move(text), end});
    };

    const std::string entry = std::string(key) + "=" + oneLine(value);
    auto header = [](std::string_view line) -> std::optional<std::string_view> {
        const std::string_view t = trim(line);
        if (t.empty() || t.front() != '[') return std::nullopt;
        const auto close = t.find(']');
        return trim(t.substr(1, close == std::string_view::npos ? t.size() - 1 : close - 1));
    };

    std::optional<std::size_t> start;
    for (std::size_t i = 0; i < lines.size() && !start; ++i)
        if (auto name = header(lines[i].text); name && sameName(*name, section)) start = i;
    if (!start) {
        if (lines.empty()) {
            lines.push_back({"[" + std::string(section) + "]", fileEnd});
            lines.push_back({entry, fileEnd});
        } else {
            insertAfter(lines.size() - 1, "[" + std::string(section) + "]");
            insertAfter(lines.size() - 1, entry);
        }
    } else {
        std::size_t last = *start; // the section's last line that is not empty
        bool replaced = false;
        for (std::size_t i = *start + 1; i < lines.size() && !header(lines[i].text); ++i) {
            const std::string_view t = trim(lines[i].text);
            if (t.empty()) continue;
            last = i;
            const auto eq = t.find('=');
            if (eq != std::string_view::npos && sameName(trim(t.substr(0, eq)), key)) {
                lines[i].text = entry;
                replaced = true;
                break;
            }
        }
        if (!replaced) insertAfter(last, entry);
    }
    std::string out;
    for (const auto& l : lines) out += l.text + l.end;
    return out;
}

SettingsFileUpdate updateSettingsFile(const std::string& path, wifi::ModuleKind kind, const SettingsFileValues& v)
{
    if (!wifi::isRecordModule(kind)) return SettingsFileUpdate::NotRecordModule;
    SmallFile file;
    switch (readSmallFile(path, file)) {
    case FileOpen::Ok: break;
    case FileOpen::Missing: return SettingsFileUpdate::NoFile;
    case FileOpen::Unreadable: return SettingsFileUpdate::Unreadable;
    }

    std::string ini = std::move(file.text);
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
    // Beside it and renamed over it, with its mode: never through a symlink put in its place
    // meanwhile, and a crash leaves the old file whole.
    const ReplacingWrite written = writeReplacing(path, bytesOf(ini), &file.mode);
    if (!written.ok()) {
        trace::line("settings file " + path + ": cannot be written back (" + written.step + ": errno " +
                    std::to_string(written.error) + ")");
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
