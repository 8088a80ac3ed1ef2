// mst model: the printer's model, as the main window asks for it after connecting (ESC/POS,
// CPCL and ZPL printers answer a model query; the others have none).
#include <cstdio>
#include <nlohmann/json.hpp>

#include "cli/command.h"
#include "cli/failure.h"
#include "cli/json_output.h"
#include "cli/model_output.h"
#include "cli/printer_command.h"
#include "printer/model.h"

namespace mst::cli {
namespace {

// Asks a connected printer which model it is and prints the answer as a line or as JSON. runModel
// opens the session, learns the emulation, and sorts askModel's reply into three outcomes: no
// query for this emulation, no reply, or a model to show.
ExitCode runModel(const GlobalOptions& g)
{
    PrinterSession session(SystemClock::instance());
    EmulationKind emulation = EmulationKind::EscPos;
    if (const ExitCode rc = openWithEmulation(g, session, emulation); rc != ExitCode::Ok) return rc;
    const ModelReply model = askModel(session.link(), session.clock(), emulation);
    if (model.result == ModelQuery::NoQuery)
        return refuseForEmulation(g, session, "The model query", emulation,
                                  "ESC/POS, CPCL and ZPL printers answer the model query");
    // The reply is already held in model, so the port can be released before either remaining
    // outcome is reported.
    session.close();
    if (model.result == ModelQuery::NoReply)
        return reportFailure(g, ExitCode::NoResponse, "The printer did not answer the model query",
                             "no reply within " + std::to_string(kModelPolls) + " reads");
    if (g.json) {
        nlohmann::ordered_json j;
        j["port"] = g.port;
        j["model"] = modelJson(model);
        j["modelIndex"] = model.index;
        // The reply's own text is added only when it has no name index, so a script can still see
        // what the printer said.
        if (!model.nameIndex) j["modelReply"] = model.text;
        printJson(j);
    } else {
        std::printf("model: %s\n", modelLine(model).c_str());
    }
    return ExitCode::Ok;
}

const RegisterCommand kRegisterModel("model", [](CLI::App& app, GlobalOptions& g, ExitCode& exitCode) {
    app.add_subcommand("model", "show the printer's model")->callback([&g, &exitCode] { exitCode = runModel(g); });
});

} // namespace
} // namespace mst::cli
