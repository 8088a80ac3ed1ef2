// mst density -1|0|+1|+2|+3: the print density. The main window offers it for ESC/POS
// printers; the printer does not answer.
#include <cstdio>
#include <memory>
#include <nlohmann/json.hpp>

#include "cli/command.h"
#include "cli/failure.h"
#include "cli/json_output.h"
#include "cli/printer_command.h"
#include "printer/device_commands.h"
#include "printer/settings_texts.h"

namespace mst::cli {
namespace {

// The list position of "-1", "0", "+1", "+2", "+3" ("1" to "3" without the sign too).
std::optional<int> densityIndex(const std::string& value)
{
    // The whole text must match, so "+2" and "2" both give 3, while "+4", "02" or an empty value
    // match nothing.
    const std::pair<const char*, int> names[] = {{"-1", 0}, {"0", 1}, {"+0", 1}, {"-0", 1}, {"+1", 2}, {"1", 2},
                                                 {"+2", 3}, {"2", 3}, {"+3", 4}, {"3", 4}};
    for (const auto& [name, index] : names)
        if (value == name) return index;
    return std::nullopt;
}

// Checks the value before a session exists, so a mistyped density never opens the printer. No
// reply is read after the write, so Ok does not show that the printer applied the density.
ExitCode runDensity(const GlobalOptions& g, const std::string& value)
{
    const UiLanguage lang = processUiLanguage();
    const auto index = densityIndex(value);
    if (!index)
        return reportFailure(g, ExitCode::Usage, "mst density: " + value + " is not a density",
                             "the densities are -1, 0, +1, +2 and +3");
    PrinterSession session(SystemClock::instance());
    EmulationKind emulation = EmulationKind::EscPos;
    if (const ExitCode rc = openWithEmulation(g, session, emulation); rc != ExitCode::Ok) return rc;
    if (emulation != EmulationKind::EscPos)
        return refuseForEmulation(g, session, "The print density", emulation,
                                  "the density command is sent to ESC/POS printers only");
    // Dereferenced unchecked: densityIndex yields only 0 to 4, and densityCommand has to give a
    // command for each of these. A new entry in the names table must keep to that.
    const Bytes command = *densityCommand(*index);
    session.link().write(command);
    session.close();
    const std::string message = densityMessage(lang, *index);
    if (g.json) {
        nlohmann::ordered_json j;
        j["port"] = g.port;
        // Named by position, not by the typed text, so "2" and "+2" give the same output.
        j["density"] = std::string(kDensityNames[static_cast<std::size_t>(*index)]);
        // Taken from the last byte of the command itself, so it follows the bytes passed to the
        // link, not the list position.
        j["level"] = command.back();
        j["message"] = message;
        printJson(j);
    } else {
        std::printf("%s\n", message.c_str());
    }
    return ExitCode::Ok;
}

const RegisterCommand kRegisterDensity("density", [](CLI::App& app, GlobalOptions& g, ExitCode& exitCode) {
    // CLI11 fills this string while parsing, after this lambda has returned; the callback's copy
    // of the pointer keeps it alive until then.
    auto value = std::make_shared<std::string>();
    auto* cmd = app.add_subcommand("density", "set the print density (ESC/POS printers)");
    cmd->add_option("value", *value, "-1, 0, +1, +2 or +3")->required();
    cmd->callback([&g, &exitCode, value] { exitCode = runDensity(g, *value); });
});

} // namespace
} // namespace mst::cli
