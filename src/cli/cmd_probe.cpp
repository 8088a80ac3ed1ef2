// mst probe: open the printer (with the challenge exchange), ask for its emulation and, for
// the emulations that have one, its model, then close.
#include <cstdio>
#include <nlohmann/json.hpp>

#include "cli/command.h"
#include "cli/failure.h"
#include "cli/json_output.h"
#include "cli/model_output.h"
#include "cli/printer_session.h"
#include "printer/emulation.h"
#include "printer/model.h"

namespace mst::cli {
namespace {

// Asks two questions over one session: the emulation, which must be answered, and then the model,
// whose absence still ends in Ok.
ExitCode runProbe(const GlobalOptions& g)
{
    Clock& clock = SystemClock::instance();
    const UiLanguage lang = processUiLanguage();
    PrinterSession session(clock);
    if (const ExitCode rc = session.open(g); rc != ExitCode::Ok) return rc;

    // The starting value is only a placeholder: both failure cases below return, so later code
    // sees the emulation that the query set.
    EmulationKind emulation = EmulationKind::EscPos;
    switch (queryEmulation(session.link(), clock, emulation)) {
    case EmulationQuery::Ok: break;
    // Silence and an unknown code get different exit codes, NoResponse and BadReply, so a script
    // can tell them apart. Both close the port before reporting.
    case EmulationQuery::NoReply:
        session.close();
        return reportFailure(g, ExitCode::NoResponse, kNoResponseInPrinter.in(lang),
                             session.causeDetail(FailureCause::NoAnswer));
    case EmulationQuery::UnknownCode:
        session.close();
        return reportFailure(g, ExitCode::BadReply, kFailedToReadEmulation.in(lang),
                             session.causeDetail(FailureCause::WrongAnswer));
    }

    const ModelReply model = askModel(session.link(), clock, emulation);
    // Nothing after this line talks to the printer; the output uses only the reply held in model.
    session.close();
    const ModelQuery modelQuery = model.result;
    const bool haveModel = modelQuery == ModelQuery::Ok;

    if (g.json) {
        nlohmann::ordered_json j;
        j["port"] = g.port;
        j["emulation"] = std::string(emulationName(emulation));
        j["model"] = modelJson(model);
        // Null when no model was read, so the key is present either way.
        j["modelIndex"] = haveModel ? nlohmann::ordered_json(model.index) : nlohmann::ordered_json();
        // The reply's own text is added only when it came without a name index; otherwise this key
        // is absent, not null.
        if (haveModel && !model.nameIndex) j["modelReply"] = model.text;
        printJson(j);
    } else {
        std::printf("port: %s\n", g.port.c_str());
        std::printf("emulation: %s\n", std::string(emulationName(emulation)).c_str());
        if (haveModel) {
            std::printf("model: %s\n", modelLine(model).c_str());
        } else {
            // Reached for every result but Ok; all those other than NoReply are shown as an
            // emulation without a model query.
            std::printf("model: %s\n", modelQuery == ModelQuery::NoReply ? "no reply" : "no model query for this emulation");
        }
    }
    // Not a failure: the emulation is what the probe is for.
    if (modelQuery == ModelQuery::NoReply) std::fprintf(stderr, "the printer did not answer the model query\n");
    return ExitCode::Ok;
}

const RegisterCommand kRegisterProbe("probe", [](CLI::App& app, GlobalOptions& g, ExitCode& exitCode) {
    auto* cmd = app.add_subcommand("probe", "open the printer and show its emulation and model");
    // g is captured by reference because the port and the other global options are filled in by
    // parsing, after this registration has run.
    cmd->callback([&g, &exitCode] { exitCode = runProbe(g); });
});

} // namespace
} // namespace mst::cli
