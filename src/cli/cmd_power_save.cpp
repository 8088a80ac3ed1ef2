// mst power-save off|power-off|power-save [MINUTES]: the printer's power save mode and its
// delay. The printer restarts its power handling, so the link is closed afterwards, as the
// main window does.
#include <cstdio>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>

#include "cli/command.h"
#include "cli/failure.h"
#include "cli/json_output.h"
#include "cli/printer_command.h"
#include "printer/device_commands.h"
#include "printer/settings_texts.h"

namespace mst::cli {
namespace {

struct PowerSaveArgs {
    std::string mode;
    std::optional<int> minutes;
};

ExitCode runPowerSave(const GlobalOptions& g, const PowerSaveArgs& a)
{
    const UiLanguage lang = processUiLanguage();
    const PowerSaveMode mode = a.mode == "power-off"    ? PowerSaveMode::PowerOff
                               : a.mode == "power-save" ? PowerSaveMode::PowerSave
                                                        : PowerSaveMode::Off;
    // The window's minutes edit holds 0 to 99; without a delay a power mode would take the
    // printer's own reading of whatever byte came, so one is asked for.
    if (mode == PowerSaveMode::Off && a.minutes)
        return reportFailure(g, ExitCode::Usage, "mst power-save off takes no minutes",
                             "minutes are the delay of power-off and power-save");
    if (mode != PowerSaveMode::Off && !a.minutes)
        return reportFailure(g, ExitCode::Usage, "mst power-save " + a.mode + " needs MINUTES",
                             "give the delay in minutes, 0 to " + std::to_string(kPowerSaveMaxMinutes));
    const int minutes = a.minutes.value_or(0);
    if (minutes < 0 || minutes > kPowerSaveMaxMinutes)
        return reportFailure(g, ExitCode::Usage, "mst power-save: " + std::to_string(minutes) + " minutes is out of range",
                             "the delay is 0 to " + std::to_string(kPowerSaveMaxMinutes) + " minutes");

    PrinterSession session(SystemClock::instance());
    EmulationKind emulation = EmulationKind::EscPos;
    if (const ExitCode rc = openWithEmulation(g, session, emulation); rc != ExitCode::Ok) return rc;
    session.link().write(powerSaveCommand(mode, static_cast<uint8_t>(minutes)));
    session.close();

    const std::string message = powerSaveMessage(lang, static_cast<int>(mode), minutes);
    if (g.json) {
        nlohmann::ordered_json j;
        j["port"] = g.port;
        j["mode"] = a.mode;
        j["minutes"] = minutes;
        j["message"] = message;
        printJson(j);
    } else {
        std::printf("%s\n(the port is closed; the printer restarts its power handling)\n", message.c_str());
    }
    return ExitCode::Ok;
}

const RegisterCommand kRegisterPowerSave("power-save", [](CLI::App& app, GlobalOptions& g, ExitCode& exitCode) {
    auto args = std::make_shared<PowerSaveArgs>();
    auto* cmd = app.add_subcommand("power-save", "set the printer's power save mode (closes the port)");
    cmd->add_option("mode", args->mode, "off|power-off|power-save")
        ->required()
        ->check(CLI::IsMember({"off", "power-off", "power-save"}));
    cmd->add_option("minutes", args->minutes, "the delay of power-off and power-save, 0 to 99");
    cmd->callback([&g, &exitCode, args] { exitCode = runPowerSave(g, *args); });
});

} // namespace
} // namespace mst::cli
