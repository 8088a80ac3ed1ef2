// mst codepage list | set NAME|CODE | print: the printer's character code page. ESC/POS
// printers take the first list (the code is the position), EPL printers the second (the
// code is the position + 1); the test print is for ESC/POS printers, as in the main window.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <memory>
#include <nlohmann/json.hpp>

#include "cli/command.h"
#include "cli/failure.h"
#include "cli/json_output.h"
#include "cli/printer_command.h"
#include "core/clock.h"
#include "printer/device_commands.h"
#include "printer/settings_texts.h"

namespace mst::cli {
namespace {

// The pause after the command, before anything else reaches the printer.
constexpr uint32_t kCodePageSettleMs = 100;

// On Ok the session is open and the emulation is one that has code pages, so callers need not test
// it again. Any other exit code is the command's final result.
ExitCode openForCodePages(const GlobalOptions& g, PrinterSession& session, EmulationKind& emulation)
{
    if (const ExitCode rc = openWithEmulation(g, session, emulation); rc != ExitCode::Ok) return rc;
    if (!hasCodePages(emulation))
        return refuseForEmulation(g, session, "The code page", emulation,
                                  "code pages are set on ESC/POS and EPL printers only");
    return ExitCode::Ok;
}

// Sends no code page command, but still needs the printer: its emulation decides which list is
// shown.
ExitCode runList(const GlobalOptions& g)
{
    PrinterSession session(SystemClock::instance());
    EmulationKind emulation = EmulationKind::EscPos;
    if (const ExitCode rc = openForCodePages(g, session, emulation); rc != ExitCode::Ok) return rc;
    // The rest works from the built-in tables, so the port is released before anything is printed.
    session.close();
    const auto list = codePageList(emulation);
    if (g.json) {
        nlohmann::ordered_json j;
        j["port"] = g.port;
        j["emulation"] = std::string(emulationName(emulation));
        j["codePages"] = nlohmann::ordered_json::array();
        // The shown code is not always the row number: the first row has code 0 on ESC/POS and
        // code 1 on EPL. The dereference relies on codePageCode knowing every position of the
        // list.
        for (std::size_t i = 0; i < list.size(); ++i)
            j["codePages"].push_back({{"name", std::string(list[i])}, {"code", *codePageCode(emulation, int(i))}});
        printJson(j);
    } else {
        for (std::size_t i = 0; i < list.size(); ++i)
            std::printf("%3d  %s\n", *codePageCode(emulation, static_cast<int>(i)), std::string(list[i]).c_str());
    }
    return ExitCode::Ok;
}

// The list position of a name (as listed, or in any case) or of a code.
std::optional<int> findCodePage(EmulationKind emulation, const std::string& nameOrCode)
{
    // One to three digits count as a code, so "850" is looked up as code 850 and not as CP_850.
    // The length limit keeps std::stoi at 999 or less, and the empty test is needed because all_of
    // is true for an empty string, on which std::stoi throws.
    if (!nameOrCode.empty() && nameOrCode.size() <= 3 &&
        std::all_of(nameOrCode.begin(), nameOrCode.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return codePageIndexByCode(emulation, std::stoi(nameOrCode));
    // The spelling as given is tried first, so a listed name with small letters can still match;
    // only then does "cp_850" become "CP_850".
    if (auto exact = codePageIndexByName(emulation, nameOrCode)) return exact;
    std::string upper = nameOrCode;
    // The cast to unsigned char is required: std::toupper is undefined for negative values, which
    // bytes of non-ASCII text can have as plain char.
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return codePageIndexByName(emulation, upper);
}

// The argument can be resolved only after the open, since the same code means different positions:
// 1 is the second entry on ESC/POS and the first on EPL.
ExitCode runSet(const GlobalOptions& g, const std::string& nameOrCode)
{
    const UiLanguage lang = processUiLanguage();
    PrinterSession session(SystemClock::instance());
    EmulationKind emulation = EmulationKind::EscPos;
    if (const ExitCode rc = openForCodePages(g, session, emulation); rc != ExitCode::Ok) return rc;
    const auto index = findCodePage(emulation, nameOrCode);
    if (!index) {
        session.close();
        return reportFailure(g, ExitCode::Usage,
                             "mst codepage set: " + nameOrCode + " is not a code page of " +
                                 std::string(emulationName(emulation)) + " printers; nothing was sent",
                             "mst codepage list shows their names and codes");
    }
    const uint8_t code = *codePageCode(emulation, *index);
    session.link().write(codePageCommand(code));
    // The pause comes before the close, so the link stays open while the printer takes in the
    // command.
    session.clock().sleepMs(kCodePageSettleMs);
    session.close();
    // Takes the list position, not the code; on EPL the two differ by one.
    const std::string message = codePageMessage(lang, emulation == EmulationKind::Epl, *index);
    if (g.json) {
        nlohmann::ordered_json j;
        j["port"] = g.port;
        j["emulation"] = std::string(emulationName(emulation));
        j["codePage"] = std::string(codePageList(emulation)[static_cast<std::size_t>(*index)]);
        j["code"] = code;
        j["message"] = message;
        printJson(j);
    } else {
        std::printf("%s\n", message.c_str());
    }
    return ExitCode::Ok;
}

// Uses openWithEmulation directly because openForCodePages would also let EPL printers through,
// and those have no test print.
ExitCode runPrint(const GlobalOptions& g)
{
    PrinterSession session(SystemClock::instance());
    EmulationKind emulation = EmulationKind::EscPos;
    if (const ExitCode rc = openWithEmulation(g, session, emulation); rc != ExitCode::Ok) return rc;
    if (emulation != EmulationKind::EscPos)
        return refuseForEmulation(g, session, "The code page test print", emulation,
                                  "the code page table is printed by ESC/POS printers only");
    printCodePage(session.link());
    session.close();
    if (g.json) {
        nlohmann::ordered_json j;
        j["port"] = g.port;
        j["emulation"] = std::string(emulationName(emulation));
        // Tells that the table was sent; no reply from the printer is read here.
        j["printed"] = true;
        printJson(j);
    } else {
        std::printf("code page table sent to the printer\n");
    }
    return ExitCode::Ok;
}

const RegisterCommand kRegisterCodePage("codepage", [](CLI::App& app, GlobalOptions& g, ExitCode& exitCode) {
    auto* cmd = app.add_subcommand("codepage", "the printer's character code page");
    // A bare "mst codepage" is refused by the parser instead of falling back to one of the
    // actions.
    cmd->require_subcommand(1);
    cmd->add_subcommand("list", "list the code pages of the printer's emulation with their codes")
        ->callback([&g, &exitCode] { exitCode = runList(g); });
    // Shared with the callback below, because the parser fills it in after this lambda has ended.
    auto target = std::make_shared<std::string>();
    auto* set = cmd->add_subcommand("set", "set the code page by name or code");
    set->add_option("codepage", *target, "a name of mst codepage list (CP_850) or its code")->required();
    set->callback([&g, &exitCode, target] { exitCode = runSet(g, *target); });
    cmd->add_subcommand("print", "print the character table of the code page (ESC/POS printers)")
        ->callback([&g, &exitCode] { exitCode = runPrint(g); });
});

} // namespace
} // namespace mst::cli
