#pragma once
// wpa_passphrase (Debian's wpasupplicant) as the independent reference for WPA PSKs. The
// passphrase goes to it on standard input, never on a command line.
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <optional>
#include <string>

#include "support/child_process.h"

namespace mst::test {

inline const char* kWpaPassphrase = "/usr/bin/wpa_passphrase";

inline bool haveWpaPassphrase() { return ::access(kWpaPassphrase, X_OK) == 0; }

inline std::string lowerHex(std::string s)
{
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

// The 64 lower-case hex digits wpa_passphrase prints for `input` (read as its first line), or
// nothing when it is not installed or refuses the input.
inline std::optional<std::string> wpaPassphraseReference(const std::string& ssid, const std::string& input)
{
    if (!haveWpaPassphrase()) return std::nullopt;
    auto r = runWithInput(kWpaPassphrase, {ssid}, input + "\n");
    const auto at = r.out.find("\tpsk=");
    if (r.exitCode != 0 || at == std::string::npos || r.out.size() < at + 5 + 64) return std::nullopt;
    return lowerHex(r.out.substr(at + 5, 64));
}

} // namespace mst::test
