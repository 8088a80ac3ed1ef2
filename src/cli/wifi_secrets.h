#pragma once
// The secrets file of `mst wifi set` and `mst net save`: key=value lines wep1..wep4, wpa and
// eap-password, read from a file or standard input (never from the command line). A line of
// the file is never repeated in a message (it may be a secret that lost its name): a refusal
// names the line's number, or the secret's name.
#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "cli/options.h"

namespace mst::cli {

// Why a change cannot be made: the window's own message where it has one (the validation
// texts, "Data Bits=7, Parity=NONE is not supported", ...), else one of this program; the
// English detail says what to do. Usage (2) unless a file could not be read (7).
struct WifiRefusal {
    std::string message;
    std::string detail;
    ExitCode code = ExitCode::Usage;
};

// The secrets of key=value lines: wep1 .. wep4, wpa, eap-password. Wiped when destroyed.
struct WifiSecrets {
    std::array<std::optional<std::string>, 4> wep;
    std::optional<std::string> wpa;
    std::optional<std::string> eapPassword;

    WifiSecrets() = default;
    WifiSecrets(const WifiSecrets&) = delete;
    WifiSecrets& operator=(const WifiSecrets&) = delete;
    WifiSecrets(WifiSecrets&& other) noexcept;
    WifiSecrets& operator=(WifiSecrets&& other) noexcept;
    ~WifiSecrets();
    bool any() const;
};

// Reads `path` ('-': standard input), at most 64 KiB. Blank lines and lines starting with '#'
// are skipped; a final CR of a line is not part of its value.
std::optional<WifiRefusal> readWifiSecrets(const std::string& path, WifiSecrets& out);
// The same on text already read.
std::optional<WifiRefusal> parseWifiSecrets(std::string_view text, WifiSecrets& out);

} // namespace mst::cli
