// mst emulation get | set: read the printer's command language, or switch it. A switch
// makes the printer restart, so the link is closed afterwards, as the main window does.
#include <cstdio>
#include <nlohmann/json.hpp>

#include "cli/command.h"
#include "cli/failure.h"
#include "cli/json_output.h"
#include "cli/printer_session.h"
#include "printer/emulation.h"

namespace mst::cli {
namespace {

// Opens the printer and reads its emulation; on failure the failure has been reported and
// its exit code is returned. An unknown code is not reported here: get and set tell it
// differently.
ExitCode readEmulation(const GlobalOptions& g, PrinterSession& session, EmulationKind& kind, bool& unknown)
{
    const UiLanguage lang = processUiLanguage();
    if (const ExitCode rc = session.open(g); rc != ExitCode::Ok) return rc;
    const EmulationQuery q = queryEmulation(session.link(), session.clock(), kind);
    if (q == EmulationQuery::NoReply) {
        session.close();
        return reportFailure(g, ExitCode::NoResponse, kNoResponseInPrinter.in(lang),
                             session.causeDetail(FailureCause::NoAnswer));
    }
    unknown = q == EmulationQuery::UnknownCode;
    return ExitCode::Ok;
}

ExitCode runGet(const GlobalOptions& g)
{
    PrinterSession session(SystemClock::instance());
    EmulationKind kind = EmulationKind::EscPos;
    bool unknown = false;
    if (const ExitCode rc = readEmulation(g, session, kind, unknown); rc != ExitCode::Ok) return rc;
    session.close();
    // The window shows this text for a code it does not know.
    if (unknown)
        return reportFailure(g, ExitCode::BadReply, kUnknownEmulationText, session.causeDetail(FailureCause::WrongAnswer));
    const std::string name(emulationName(kind));
    if (g.json) {
        nlohmann::ordered_json j;
        j["port"] = g.port;
        j["emulation"] = name;
        printJson(j);
    } else {
        std::printf("emulation: %s\n", name.c_str());
    }
    return ExitCode::Ok;
}

ExitCode runSet(const GlobalOptions& g, const std::string& target)
{
    const UiLanguage lang = processUiLanguage();
    const EmulationKind wanted = target == "cpcl" ? EmulationKind::Cpcl
                                 : target == "zpl" ? EmulationKind::Zpl
                                 : target == "epl" ? EmulationKind::Epl
                                                   : EmulationKind::EscPos;
    PrinterSession session(SystemClock::instance());
    EmulationKind current = EmulationKind::EscPos;
    bool unknown = false;
    if (const ExitCode rc = readEmulation(g, session, current, unknown); rc != ExitCode::Ok) return rc;
    if (unknown) {
        session.close();
        return reportFailure(g, ExitCode::BadReply, kFailedToReadEmulation.in(lang),
                             session.causeDetail(FailureCause::WrongAnswer));
    }
    if (!canSwitch(current, wanted)) {
        session.close();
        return reportFailure(g, ExitCode::Usage,
                             "a printer in " + std::string(emulationName(current)) + " cannot be switched to " +
                                 std::string(emulationName(wanted)),
                             "CPCL and ESC/POS printers switch between those two, ZPL and EPL printers between "
                             "those two; MPCL and DPL printers cannot be switched");
    }
    // No reply is awaited: the printer restarts in the new emulation.
    session.link().write(setEmulationCommand(wanted));
    session.close();
    if (g.json) {
        nlohmann::ordered_json j;
        j["port"] = g.port;
        j["previous"] = std::string(emulationName(current));
        j["emulation"] = std::string(emulationName(wanted));
        printJson(j);
    } else {
        std::printf("emulation: %s (was %s; the printer restarts, the port is closed)\n",
                    std::string(emulationName(wanted)).c_str(), std::string(emulationName(current)).c_str());
    }
    return ExitCode::Ok;
}

const RegisterCommand kRegisterEmulation("emulation", [](CLI::App& app, GlobalOptions& g, ExitCode& exitCode) {
    auto* cmd = app.add_subcommand("emulation", "read or switch the printer's command language");
    cmd->require_subcommand(1);
    auto* get = cmd->add_subcommand("get", "show the printer's emulation");
    get->callback([&g, &exitCode] { exitCode = runGet(g); });
    auto* set = cmd->add_subcommand("set", "switch the printer to another emulation (closes the port)");
    auto target = std::make_shared<std::string>();
    set->add_option("emulation", *target, "cpcl|escpos|zpl|epl")->required()->check(CLI::IsMember({"cpcl", "escpos", "zpl", "epl"}));
    set->callback([&g, &exitCode, target] { exitCode = runSet(g, *target); });
});

} // namespace
} // namespace mst::cli
