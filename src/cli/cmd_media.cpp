// mst media gap|continuous, mst media black-mark lower|upper: how the printer senses its
// label media. Each emulation takes its own form; ESC/POS and DPL printers have none, and
// RX-B2 and RX-C3 printers print on gap or black-mark labels with the lower sensor only.
#include <cstdio>
#include <memory>
#include <nlohmann/json.hpp>

#include "cli/command.h"
#include "cli/failure.h"
#include "cli/json_output.h"
#include "cli/printer_command.h"
#include "printer/device_commands.h"
#include "printer/model.h"

namespace mst::cli {
namespace {

// Sets which kind of label media a printer senses, and registers the subcommands that ask for it.
// Each subcommand's callback hands runMedia a mode and a sensor; runMedia opens the printer and
// learns its emulation, turns away combinations that have no command, queries the model where it
// could matter, then sends the setting and prints the outcome. Every refusal comes before the
// send, so a refused call leaves the media setting as it was.
ExitCode runMedia(const GlobalOptions& g, MediaMode mode, SensorPosition sensor)
{
    PrinterSession session(SystemClock::instance());
    EmulationKind emulation = EmulationKind::EscPos;
    if (const ExitCode rc = openWithEmulation(g, session, emulation); rc != ExitCode::Ok) return rc;
    // Tested before the model query, so an emulation without a media command is turned away
    // without that exchange.
    if (!mediaCommand(emulation, mode, sensor))
        return refuseForEmulation(g, session, "Label media sensing", emulation,
                                  "ESC/POS and DPL printers take no media command");
    // Gap labels and lower-sensor black marks skip the model query; continuous paper, or black
    // marks on the upper sensor, make this true.
    const bool needsFullMedia = mode == MediaMode::Continuous || sensor == SensorPosition::Upper;
    int model = 0;
    // Refuses only on a definite answer: if the query does not end in Ok, the setting is sent
    // anyway. The order of the tests matters, since model is filled in by the query.
    if (needsFullMedia && queryModel(session.link(), session.clock(), emulation, model) == ModelQuery::Ok &&
        !modelHasContinuousMedia(model)) {
        session.close();
        return reportFailure(g, ExitCode::Usage,
                             std::string("An ") + std::string(kModelNames[static_cast<std::size_t>(model)]) +
                                 " printer has no " + (mode == MediaMode::Continuous ? "continuous media" : "upper sensor") +
                                 "; nothing was sent",
                             "RX-B2 and RX-C3 printers take gap labels, or black marks on the lower sensor");
    }
    sendMediaSetting(session.link(), emulation, mode, sensor);
    session.close();

    const char* modeName = mode == MediaMode::Gap ? "gap" : mode == MediaMode::BlackMark ? "black-mark" : "continuous";
    const char* sensorName = sensor == SensorPosition::Upper ? "upper" : "lower";
    if (g.json) {
        nlohmann::ordered_json j;
        j["port"] = g.port;
        j["emulation"] = std::string(emulationName(emulation));
        j["media"] = modeName;
        // null for gap and continuous, whose callbacks pass Lower merely to fill the parameter.
        j["sensor"] = mode == MediaMode::BlackMark ? nlohmann::ordered_json(sensorName) : nlohmann::ordered_json();
        printJson(j);
    } else if (mode == MediaMode::BlackMark) {
        std::printf("media: black-mark, %s sensor\n", sensorName);
    } else {
        std::printf("media: %s\n", modeName);
    }
    return ExitCode::Ok;
}

const RegisterCommand kRegisterMedia("media", [](CLI::App& app, GlobalOptions& g, ExitCode& exitCode) {
    auto* cmd = app.add_subcommand("media", "how the printer senses its label media");
    cmd->require_subcommand(1);
    cmd->add_subcommand("gap", "labels separated by gaps")
        ->callback([&g, &exitCode] { exitCode = runMedia(g, MediaMode::Gap, SensorPosition::Lower); });
    cmd->add_subcommand("continuous", "continuous paper")
        ->callback([&g, &exitCode] { exitCode = runMedia(g, MediaMode::Continuous, SensorPosition::Lower); });
    // Shared with the callback, because CLI11 writes the option and runs the callback after this
    // function has returned.
    auto sensor = std::make_shared<std::string>();
    auto* mark = cmd->add_subcommand("black-mark", "labels with black marks, read by the lower or upper sensor");
    mark->add_option("sensor", *sensor, "lower|upper")->required()->check(CLI::IsMember({"lower", "upper"}));
    mark->callback([&g, &exitCode, sensor] {
        exitCode = runMedia(g, MediaMode::BlackMark, *sensor == "upper" ? SensorPosition::Upper : SensorPosition::Lower);
    });
});

} // namespace
} // namespace mst::cli
