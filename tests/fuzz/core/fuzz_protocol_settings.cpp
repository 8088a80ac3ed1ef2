// Any text as the protocol settings file. The parser must never read past the text, and its
// message must never repeat the value side of a line (the values are secrets).
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "core/protocol_settings.h"

namespace {
// What the messages say of their own: the key names and the forms. A value that is part of
// one of them (say "lock_gu") is found in a message without having been repeated from the line.
constexpr std::string_view kMessageWords[] = {
    "challenge_mask", "unlock_guard", "load_guard", "flash_write_guard", "rc4_key_constant", "wifi_extra_default",
    "module_password", "is not \"key = value\"", "the key of line ", " appears twice", " is missing", " must be ",
    "5 bytes in hexadecimal", "two words of 4 hexadecimal digits", "14 bytes in hexadecimal", "14 ASCII characters",
    "10 bytes in hexadecimal"};

bool partOfTheMessageWords(std::string_view value)
{
    for (std::string_view w : kMessageWords)
        if (w.find(value) != std::string_view::npos) return true;
    return false;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    const mst::ProtocolSettingsLoad r = mst::parseProtocolSettings(text);
    if (r.settings.has_value() == !r.error.empty()) std::abort();
    if (r.error.empty()) return 0;
    std::string_view rest = text;
    while (!rest.empty()) {
        const auto nl = rest.find('\n');
        std::string_view line = rest.substr(0, nl);
        rest = nl == std::string_view::npos ? std::string_view{} : rest.substr(nl + 1);
        if (const auto hash = line.find('#'); hash != std::string_view::npos) line = line.substr(0, hash);
        const auto eq = line.find('=');
        if (eq == std::string_view::npos) continue;
        std::string_view value = line.substr(eq + 1);
        while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
        while (!value.empty() && (value.back() == ' ' || value.back() == '\t' || value.back() == '\r')) value.remove_suffix(1);
        // Short values are common words of the messages; a secret is longer.
        if (value.size() >= 6 && r.error.find(value) != std::string::npos && !partOfTheMessageWords(value)) std::abort();
    }
    return 0;
}
