/*
 * Turns key=value text into a WifiSecrets and overwrites secret strings before letting them go.
 * Reading a path fetches the text, checks its size, hands it to the parser and then zeroes the
 * buffer; the parser fills the slots of the caller's object line by line. Success is an empty
 * optional, and the first problem ends the work with a refusal. Slots filled before a refusal stay
 * filled, so the caller must not take them for a complete set.
 */
#include "cli/wifi_secrets.h"

#include <algorithm>

#include "cli/input_file.h"

namespace mst::cli {
namespace {

// The characters are zeroed first because reset() destroys the string, after which its buffer can
// no longer be reached. An empty optional is left alone.
void wipe(std::optional<std::string>& s)
{
    if (!s) return;
    std::fill(s->begin(), s->end(), '\0');
    s.reset();
}

WifiRefusal usage(std::string message, std::string detail) { return {std::move(message), std::move(detail), ExitCode::Usage}; }

} // namespace

WifiSecrets::WifiSecrets(WifiSecrets&& other) noexcept
    : wep(std::move(other.wep)), wpa(std::move(other.wpa)), eapPassword(std::move(other.eapPassword))
{
    // A moved-from optional still has a value, so without these resets other.any() would go on
    // reporting secrets.
    for (auto& k : other.wep) k.reset();
    other.wpa.reset();
    other.eapPassword.reset();
}

WifiSecrets& WifiSecrets::operator=(WifiSecrets&& other) noexcept
{
    if (this != &other) {
        // The old secrets are wiped before the moves replace them; the self-assignment test keeps
        // this from destroying the very values to be kept.
        for (auto& k : wep) wipe(k);
        wipe(wpa);
        wipe(eapPassword);
        wep = std::move(other.wep);
        wpa = std::move(other.wpa);
        eapPassword = std::move(other.eapPassword);
        for (auto& k : other.wep) k.reset();
        other.wpa.reset();
        other.eapPassword.reset();
    }
    return *this;
}

WifiSecrets::~WifiSecrets()
{
    for (auto& k : wep) wipe(k);
    wipe(wpa);
    wipe(eapPassword);
}

bool WifiSecrets::any() const
{
    return std::any_of(wep.begin(), wep.end(), [](const auto& k) { return k.has_value(); }) || wpa || eapPassword;
}

std::optional<WifiRefusal> parseWifiSecrets(std::string_view text, WifiSecrets& out)
{
    int lineNumber = 0;
    while (!text.empty()) {
        ++lineNumber;
        const auto nl = text.find('\n');
        std::string_view line = text.substr(0, nl);
        text.remove_prefix(nl == std::string_view::npos ? text.size() : nl + 1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.empty() || line.front() == '#') continue;
        const auto eq = line.find('=');
        // The line itself is never repeated: it may be a secret that lost its name.
        if (eq == std::string_view::npos)
            return usage("line " + std::to_string(lineNumber) + " of the secrets is not key=value",
                         "the secrets are lines wep1=... to wep4=..., wpa=... and eap-password=...");
        const std::string key(line.substr(0, eq));
        // Stays null for an unknown name. For "wep3" the digit gives '3' - '1' = 2, the third
        // entry of the array.
        std::optional<std::string>* slot = nullptr;
        if (key == "wpa") slot = &out.wpa;
        else if (key == "eap-password") slot = &out.eapPassword;
        else if (key.size() == 4 && key.rfind("wep", 0) == 0 && key[3] >= '1' && key[3] <= '4')
            slot = &out.wep[static_cast<std::size_t>(key[3] - '1')];
        if (!slot)
            return usage("line " + std::to_string(lineNumber) + " of the secrets names no secret this command takes",
                         "the names are wep1, wep2, wep3, wep4, wpa and eap-password");
        // An empty value, as in "wpa=", also fills its slot, so a second wpa line is refused.
        // Naming the key is harmless here: it has already matched a known name.
        if (slot->has_value())
            return usage("the secret " + key + " is given twice", "give each secret once");
        *slot = std::string(line.substr(eq + 1));
    }
    return std::nullopt;
}

std::optional<WifiRefusal> readWifiSecrets(const std::string& path, WifiSecrets& out)
{
    // A device or an endless pipe given as the file must not make us read forever.
    constexpr std::size_t kMax = 64 * 1024;
    std::optional<std::string> read = readBoundedInput(path, kMax);
    if (!read)
        return WifiRefusal{"cannot read the secrets file " + path,
                           "--secrets-file takes a readable file of key=value lines, or '-' for standard input",
                           ExitCode::File};
    std::string& text = *read;
    std::optional<WifiRefusal> refusal;
    // Text over the bound is refused unparsed, leaving `out` as it was.
    if (text.size() > kMax)
        refusal = usage("the secrets are longer than 64 KiB", "the secrets are a few key=value lines");
    else
        refusal = parseWifiSecrets(text, out);
    // Runs after parsing and after a refusal alike. The slots own copies, so zeroing this buffer
    // does not change them.
    std::fill(text.begin(), text.end(), '\0');
    return refusal;
}

} // namespace mst::cli
