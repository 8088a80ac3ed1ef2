// The virtual printer's font memory: how much flash it has for fonts and which fonts are in
// it when it starts. Downloads, lists and deletes then work on it over every transport.
#include <charconv>
#include <limits>

#include "sim/sim_feature.h"
#include "sim/sim_printer.h"

namespace mst::sim {
namespace {

// Succeeds only if the number takes up the whole text: from_chars stops at the first character it
// can't use, so "12x" is rejected because end falls short of the text's end. Empty text and a
// leading blank or '+' fail too.
template <class T>
bool parseNumber(std::string_view text, T& value)
{
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return ec == std::errc() && end == text.data() + text.size();
}

// NUMBER:NAME:SIZE, such as 1:GOTHIC:12000.
std::string parseFlashFont(const std::string& text, StoredFont& font)
{
    const auto first = text.find(':');
    // The outer colons split the text, so a name may hold colons itself: "1:A:B:500" is font 1,
    // name "A:B", size 500. With a single colon both searches find the same place, which the next
    // check refuses.
    const auto last = text.rfind(':');
    if (first == std::string::npos || first == last) return "--flash-font takes NUMBER:NAME:SIZE, such as 1:GOTHIC:12000";
    const std::string_view all(text);
    if (!parseNumber(all.substr(0, first), font.number) || font.number < 0)
        return "--flash-font: the font number must be a whole number of 0 or more";
    font.name = text.substr(first + 1, last - first - 1);
    if (font.name.empty()) return "--flash-font: the name must not be empty";
    if (!parseNumber(all.substr(last + 1), font.size)) return "--flash-font: the size must be a whole number of bytes";
    return {};
}

class FontOptionsFeature final : public Feature {
public:
    void addOptions(CLI::App& app) override
    {
        // The reference is to the printer's own configuration, not to a local, so the callback can
        // still use it when parsing runs it after addOptions has returned.
        FirmwareOptions& f = SimPrinter::instance().config().firmware;
        app.add_option_function<std::vector<std::string>>(
               "--flash-font",
               [&f](const std::vector<std::string>& fonts) {
                   for (const std::string& text : fonts) {
                       StoredFont font;
                       // CLI11 reports the thrown error and main returns before any feature
                       // starts, so fonts already added from earlier values never come into use.
                       if (std::string error = parseFlashFont(text, font); !error.empty())
                           throw CLI::ValidationError(error);
                       f.flashFonts.push_back(std::move(font));
                   }
               },
               "a font in the printer's flash at start, NUMBER:NAME:SIZE (repeatable); CPCL lists it by name, "
               "ZPL by number and name")
            ->group("Printer");
        app.add_option("--flash-size", f.flashBytes, "bytes of flash memory for fonts (default 8388608)")
            ->check(CLI::Range(uint64_t{0}, std::numeric_limits<uint64_t>::max() / 2))
            ->group("Printer");
    }

    // Parsing has already written the options into the configuration; true lets main go on to the
    // next feature.
    bool start(EventLoop&, std::string&) override { return true; }
};

const RegisterFeature kRegister([] { return std::make_unique<FontOptionsFeature>(); });

} // namespace
} // namespace mst::sim
