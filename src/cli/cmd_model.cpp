// mst model: the printer's model, as the main window asks for it after connecting (ESC/POS,
// CPCL and ZPL printers answer a model query; the others have none).
#include <cstdio>
#include <nlohmann/json.hpp>

#include "cli/command.h"
#include "cli/failure.h"
#include "cli/json_output.h"
#include "cli/printer_command.h"
#include "printer/model.h"

namespace mst::cli {
namespace {

ExitCode runModel(const GlobalOptions& g)
{
    PrinterSession session(SystemClock::instance());
    EmulationKind emulation = EmulationKind::EscPos;
    if (const ExitCode rc = openWithEmulation(g, session, emulation); rc != ExitCode::Ok) return rc;
    int index = 0;
    const ModelQuery q = queryModel(session.link(), session.clock(), emulation, index);
    if (q == ModelQuery::NoQuery)
        return refuseForEmulation(g, session, "The model query", emulation,
                                  "ESC/POS, CPCL and ZPL printers answer the model query");
    session.close();
    if (q == ModelQuery::NoReply)
        return reportFailure(g, ExitCode::NoResponse, "The printer did not answer the model query",
                             "no reply within " + std::to_string(kModelPolls.polls) + " reads");
    const std::string model(kModelNames[static_cast<std::size_t>(index)]);
    if (g.json) {
        nlohmann::ordered_json j;
        j["port"] = g.port;
        j["model"] = model;
        j["modelIndex"] = index;
        printJson(j);
    } else {
        std::printf("model: %s (index %d)\n", model.c_str(), index);
    }
    return ExitCode::Ok;
}

const RegisterCommand kRegisterModel("model", [](CLI::App& app, GlobalOptions& g, ExitCode& exitCode) {
    app.add_subcommand("model", "show the printer's model")->callback([&g, &exitCode] { exitCode = runModel(g); });
});

} // namespace
} // namespace mst::cli
