/*
 * Opens the session, then asks for the emulation over its link, so a settings command goes on with
 * an open link only after Ok. Once the link is open, each failure closes it before reporting,
 * which leaves the caller just an exit code to return.
 */
#include "cli/printer_command.h"

#include "cli/failure.h"

namespace mst::cli {

ExitCode openWithEmulation(const GlobalOptions& g, PrinterSession& session, EmulationKind& emulation)
{
    const UiLanguage lang = processUiLanguage();
    // The failed open has already reported itself, so its code passes through without a second
    // report.
    if (const ExitCode rc = session.open(g); rc != ExitCode::Ok) return rc;
    switch (queryEmulation(session.link(), session.clock(), emulation)) {
    case EmulationQuery::Ok: return ExitCode::Ok;
    case EmulationQuery::NoReply:
        session.close();
        return reportFailure(g, ExitCode::NoResponse, kNoResponseInPrinter.in(lang), "no reply to the emulation query");
    case EmulationQuery::UnknownCode: break;
    }
    session.close();
    return reportFailure(g, ExitCode::BadReply, kFailedToReadEmulation.in(lang),
                         "the printer answered an unknown emulation code");
}

ExitCode refuseForEmulation(const GlobalOptions& g, PrinterSession& session, std::string_view what,
                            EmulationKind emulation, std::string_view detail)
{
    session.close();
    return reportFailure(g, ExitCode::Usage,
                         std::string(what) + ": not available in " + std::string(emulationName(emulation)) +
                             "; nothing was sent",
                         detail);
}

// Exact match: "off", "ON" and an empty string all give false.
bool isOn(const std::string& onOff) { return onOff == "on"; }

} // namespace mst::cli
