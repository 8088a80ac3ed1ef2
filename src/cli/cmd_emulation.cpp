// mst emulation get | set: read the printer's command language, or switch it. A switch
// makes the printer restart, so the link is closed afterwards, as the main window does.
#include <cstdio>
#include <nlohmann/json.hpp>

#include "cli/command.h"
#include "cli/printer_session.h"
#include "printer/emulation.h"

namespace mst::cli {
namespace {

// The text the window shows for a code it does not know.
constexpr std::string_view kUnknownEmulation = "Unkonwn Emulation";

// Which printers can be switched to which emulation: the two buttons of the main window
// switch between CPCL and ESC/POS, or between ZPL and EPL on printers that are in ZPL or
// EPL; MPCL and DPL printers cannot be switched.
bool sameFamily(EmulationKind from, EmulationKind to)
{
    const bool zplFamily = from == EmulationKind::Zpl || from == EmulationKind::Epl;
    const bool cpclFamily = from == EmulationKind::Cpcl || from == EmulationKind::EscPos;
    if (zplFamily) return to == EmulationKind::Zpl || to == EmulationKind::Epl;
    if (cpclFamily) return to == EmulationKind::Cpcl || to == EmulationKind::EscPos;
    return false;
}

// Opens the printer and reads its emulation; on failure the failure has been reported and
// its exit code is returned.
int readEmulation(const GlobalOptions& g, PrinterSession& session, EmulationKind& kind, bool& unknown)
{
    const UiLanguage lang = processUiLanguage();
    if (const int rc = session.open(g); rc != ExitOk) return rc;
    unknown = false;
    const int q = queryEmulation(session.link(), session.clock(), kind);
    if (q == -1) {
        session.close();
        return reportFailure(g, ExitNoResponse, kNoResponseInPrinter.in(lang), "no reply to the emulation query");
    }
    if (q != 0) unknown = true;
    return ExitOk;
}

int runGet(const GlobalOptions& g)
{
    PrinterSession session(SystemClock::instance());
    EmulationKind kind = EmulationKind::EscPos;
    bool unknown = false;
    if (const int rc = readEmulation(g, session, kind, unknown); rc != ExitOk) return rc;
    session.close();
    const std::string name(unknown ? kUnknownEmulation : emulationName(kind));
    if (g.json) {
        nlohmann::ordered_json j;
        j["port"] = g.port;
        j["emulation"] = unknown ? nlohmann::ordered_json() : nlohmann::ordered_json(name);
        if (unknown) j["error"] = name;
        std::printf("%s\n", j.dump().c_str());
    } else {
        std::printf("emulation: %s\n", name.c_str());
    }
    return unknown ? ExitBadReply : ExitOk;
}

int runSet(const GlobalOptions& g, const std::string& target)
{
    const UiLanguage lang = processUiLanguage();
    const EmulationKind wanted = target == "cpcl" ? EmulationKind::Cpcl
                                 : target == "zpl" ? EmulationKind::Zpl
                                 : target == "epl" ? EmulationKind::Epl
                                                   : EmulationKind::EscPos;
    PrinterSession session(SystemClock::instance());
    EmulationKind current = EmulationKind::EscPos;
    bool unknown = false;
    if (const int rc = readEmulation(g, session, current, unknown); rc != ExitOk) return rc;
    if (unknown) {
        session.close();
        return reportFailure(g, ExitBadReply, kFailedToReadEmulation.in(lang), "the printer answered an unknown emulation code");
    }
    if (!sameFamily(current, wanted)) {
        session.close();
        return reportFailure(g, ExitUsage,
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
        std::printf("%s\n", j.dump().c_str());
    } else {
        std::printf("emulation: %s (was %s; the printer restarts, the port is closed)\n",
                    std::string(emulationName(wanted)).c_str(), std::string(emulationName(current)).c_str());
    }
    return ExitOk;
}

const RegisterCommand registerEmulation([](CLI::App& app, GlobalOptions& g, int& exitCode) {
    auto* cmd = app.add_subcommand("emulation", "read or switch the printer's command language");
    cmd->require_subcommand(1);
    auto* get = cmd->add_subcommand("get", "show the printer's emulation");
    get->callback([&g, &exitCode] { exitCode = runGet(g); });
    auto* set = cmd->add_subcommand("set", "switch the printer to another emulation (closes the port)");
    static std::string target;
    set->add_option("emulation", target, "cpcl|escpos|zpl|epl")->required()->check(CLI::IsMember({"cpcl", "escpos", "zpl", "epl"}));
    set->callback([&g, &exitCode] { exitCode = runSet(g, target); });
});

} // namespace
} // namespace mst::cli
