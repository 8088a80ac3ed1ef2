// mst probe: open the printer (with the challenge exchange), ask for its emulation and, for
// the emulations that have one, its model, then close.
#include <cstdio>
#include <nlohmann/json.hpp>

#include "cli/command.h"
#include "cli/printer_session.h"
#include "printer/emulation.h"
#include "printer/model.h"

namespace mst::cli {
namespace {

int runProbe(const GlobalOptions& g)
{
    Clock& clock = SystemClock::instance();
    const UiLanguage lang = processUiLanguage();
    PrinterSession session(clock);
    if (const int rc = session.open(g); rc != ExitOk) return rc;

    EmulationKind emulation = EmulationKind::EscPos;
    const int q = queryEmulation(session.link(), clock, emulation);
    if (q == -1) {
        session.close();
        return reportFailure(g, ExitNoResponse, kNoResponseInPrinter.in(lang), "no reply to the emulation query");
    }
    if (q != 0) {
        session.close();
        return reportFailure(g, ExitBadReply, kFailedToReadEmulation.in(lang), "the printer answered an unknown emulation code");
    }

    std::optional<int> model;
    bool modelUnanswered = false;
    if (modelQueryCommand(emulation)) {
        int index = 0;
        if (queryModel(session.link(), clock, emulation, index) == 0) {
            model = index;
        } else {
            modelUnanswered = true;
        }
    }
    session.close();

    if (g.json) {
        nlohmann::ordered_json j;
        j["port"] = g.port;
        j["emulation"] = std::string(emulationName(emulation));
        j["model"] = model ? nlohmann::ordered_json(std::string(kModelNames[static_cast<std::size_t>(*model)])) : nlohmann::ordered_json();
        j["modelIndex"] = model ? nlohmann::ordered_json(*model) : nlohmann::ordered_json();
        std::printf("%s\n", j.dump().c_str());
    } else {
        std::printf("port: %s\n", g.port.c_str());
        std::printf("emulation: %s\n", std::string(emulationName(emulation)).c_str());
        if (model) {
            std::printf("model: %s (index %d)\n", std::string(kModelNames[static_cast<std::size_t>(*model)]).c_str(), *model);
        } else {
            std::printf("model: %s\n", modelUnanswered ? "no reply" : "no model query for this emulation");
        }
    }
    if (modelUnanswered) std::fprintf(stderr, "the printer did not answer the model query\n");
    return ExitOk;
}

const RegisterCommand registerProbe([](CLI::App& app, GlobalOptions& g, int& exitCode) {
    auto* cmd = app.add_subcommand("probe", "open the printer and show its emulation and model");
    cmd->callback([&g, &exitCode] { exitCode = runProbe(g); });
});

} // namespace
} // namespace mst::cli
