#pragma once
// Values that the printer firmware and the network modules share with this program: the
// challenge mask, the module guard words, the constant part of the configuration-record
// RC4 key, the wifiExtra default and the module password. They live in one settings file
// installed with the programs, never in the code, and none of them is ever traced, logged
// or put in a message.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace mst {

struct ProtocolSettings {
    std::array<uint8_t, 5> challengeMask{};
    std::array<uint16_t, 2> unlockGuard{};
    uint16_t loadGuard = 0;
    uint16_t flashWriteGuard = 0;
    std::array<uint8_t, 14> rc4KeyConstant{};
    std::array<char, 14> wifiExtraDefault{}; // 14 ASCII characters
    std::array<uint8_t, 10> modulePassword{};
};

struct ProtocolSettingsLoad {
    std::optional<ProtocolSettings> settings;
    std::string path;  // the file that was read (or looked for)
    std::string error; // empty on success; names the file and the key, never a value
};

// Parses "key = value" lines; '#' starts a comment. Every key must be present once.
ProtocolSettingsLoad parseProtocolSettings(std::string_view text);

// Reads the file named by MST_PROTOCOL_SETTINGS, else share/mobilesetuptool/protocol.conf
// beside the running program's bin/ folder, else /etc/mobilesetuptool/protocol.conf.
ProtocolSettingsLoad loadProtocolSettings();
ProtocolSettingsLoad loadProtocolSettingsFile(const std::string& path);

} // namespace mst
