// Any text as the protocol settings file. The parser must never read past the text, and its
// message must never repeat the value side of a line (the values are secrets).
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "core/protocol_settings.h"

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
        if (value.size() >= 6 && r.error.find(value) != std::string::npos) std::abort();
    }
    return 0;
}
