// The printer's Wi-Fi module: which kind sits behind the printer, what it reports, and how it
// misbehaves on request. It is reached through the printer's serial port (the
// pseudo-terminal) and its USB port, never over TCP; --split cuts its answers as the
// printer's.
#include <cstdio>

#include "sim/sim_feature.h"
#include "sim/sim_printer.h"

namespace mst::sim {
namespace {

// "TT/II": an element address in hexadecimal (type and index), as the module's commands
// write it ("09/05", "20/00").
std::optional<std::pair<uint8_t, uint8_t>> elementAddress(const std::string& text)
{
    unsigned type = 0;
    unsigned index = 0;
    char end = 0;
    // The length and slash checks fix the frame, and %c catches what %2x leaves over: "09/05"
    // converts two values, while "09/5x" converts three and is refused.
    if (text.size() != 5 || text[2] != '/' || std::sscanf(text.c_str(), "%2x/%2x%c", &type, &index, &end) != 2)
        return std::nullopt;
    return std::pair{static_cast<uint8_t>(type), static_cast<uint8_t>(index)};
}

// Holds no state of its own: the options write into the firmware configuration of the shared
// SimPrinter. WifiModuleModel takes its options by value, so parsing has to be over before a model
// is constructed from them.
class WifiModuleFeature final : public Feature {
public:
    void addOptions(CLI::App& app) override
    {
        WifiModuleOptions& o = SimPrinter::instance().config().firmware.wifiModule;
        // The IsMember check runs before the callback, which is why the result can be dereferenced
        // untested. A new kind must be added to this list and to wifiModuleKindFromName().
        app.add_option_function<std::string>(
               "--wifi-module", [&o](const std::string& name) { o.kind = *wifiModuleKindFromName(name); },
               "the Wi-Fi module behind the printer (default element)")
            ->check(CLI::IsMember({"element", "quatech", "inc", "other"}))
            ->group("Wi-Fi module");
        // Replaces the built-in text of whichever kind is chosen; the kind's behaviour stays as it
        // is.
        app.add_option_function<std::string>(
               "--wifi-identification", [&o](const std::string& text) { o.identification = text + "\r\n"; },
               "the text the module answers the pass-through switch with (CR LF added)")
            ->group("Wi-Fi module");
        app.add_option_function<std::string>(
               "--wifi-firmware",
               [&o](const std::string& text) {
                   unsigned major = 0;
                   unsigned minor = 0;
                   char end = 0;
                   // "1.6" converts two values and passes; "1.6b" converts a third and is refused.
                   // So is "1.300", because each part is stored in one byte.
                   if (std::sscanf(text.c_str(), "%u.%u%c", &major, &minor, &end) != 2 || major > 255 || minor > 255)
                       throw CLI::ValidationError("--wifi-firmware", "takes MAJOR.MINOR, such as 1.6");
                   o.firmwareVersion = {static_cast<uint8_t>(major), static_cast<uint8_t>(minor)};
               },
               "element module: its firmware version MAJOR.MINOR (default 1.6)")
            ->group("Wi-Fi module");
        // The model applies this to element 09/05 alone: reads and writes of it get "702".
        app.add_flag("--wifi-without-wpa", o.withoutWpa, "element module: one without the WPA elements")
            ->group("Wi-Fi module");
        // Commands still take effect; just the answers are dropped, the identification among them.
        app.add_flag("--wifi-mute", o.mute, "the module takes pass-through but answers nothing")
            ->group("Misbehaviour");
        app.add_flag("--wifi-garbage", o.garbage, "the module answers everything with undecodable bytes")
            ->group("Misbehaviour");
        // With N = 2 the third command is swallowed: no answer and no effect. Switching
        // pass-through is not counted, and a module frame counts once however many commands it
        // carries.
        app.add_option_function<unsigned>(
               "--wifi-silent-after", [&o](unsigned n) { o.silentAfterCommands = n; },
               "the module stops answering after N commands")
            ->group("Misbehaviour");
        app.add_flag("--wifi-cut", o.cutReplies, "element and record answers end halfway")->group("Misbehaviour");
        app.add_flag("--wifi-overlong", o.overlongReplies, "element and record answers longer than any reply buffer")
            ->group("Misbehaviour");
        app.add_option_function<std::string>(
               "--wifi-refuse-element",
               [&o](const std::string& text) {
                   // "09/05" gives the pair {9, 5}, which the model compares with the address in
                   // each read and write command.
                   const auto address = elementAddress(text);
                   if (!address) throw CLI::ValidationError("--wifi-refuse-element", "takes TT/II in hexadecimal, such as 09/05");
                   o.refuseElement = *address;
               },
               "element module: refuse reads and writes of element TT/II with \"702\"")
            ->group("Misbehaviour");
    }

    // Nothing to run: the model acts on the options when bytes reach it.
    bool start(EventLoop&, std::string&) override { return true; }
};

const RegisterFeature kRegister([] { return std::make_unique<WifiModuleFeature>(); });

} // namespace
} // namespace mst::sim
