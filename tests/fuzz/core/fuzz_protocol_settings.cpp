// Any text as the protocol settings file. The parser must never read past the text, and its
// message must never repeat the value side of a line (the values are secrets): every message
// is one of the parser's own sentences, with nothing from the file in it but a key name and a
// line number.
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <string_view>

#include "core/protocol_settings.h"

namespace {

// Runs of digits as one '#': line numbers and the counts of the forms alike.
std::string shape(std::string_view text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (std::isdigit(static_cast<unsigned char>(text[i]))) {
            if (out.empty() || out.back() != '#') out += '#';
        } else {
            out += text[i];
        }
    }
    return out;
}

const std::set<std::string>& sentences()
{
    static const std::set<std::string> all = [] {
        const std::string_view keys[] = {"challenge_mask",   "unlock_guard",       "load_guard",     "flash_write_guard",
                                         "rc4_key_constant", "wifi_extra_default", "module_password"};
        const std::string_view forms[] = {"5 bytes in hexadecimal", "two words of 4 hexadecimal digits",
                                          "4 hexadecimal digits", "14 bytes in hexadecimal", "14 ASCII characters",
                                          "10 bytes in hexadecimal"};
        std::set<std::string> s{shape("line 1 is not \"key = value\""), shape("the key of line 1 appears twice")};
        for (std::string_view k : keys) {
            const std::string quoted = "key \"" + std::string(k) + "\"";
            s.insert(shape(quoted + " appears twice"));
            s.insert(shape(quoted + " is missing"));
            for (std::string_view f : forms) s.insert(shape(quoted + " must be " + std::string(f)));
        }
        return s;
    }();
    return all;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    const mst::ProtocolSettingsLoad r = mst::parseProtocolSettings(text);
    if (r.settings.has_value() == !r.error.empty()) std::abort();
    if (!r.error.empty() && !sentences().count(shape(r.error))) std::abort();
    return 0;
}
