#pragma once
// What the printer settings commands share: opening the printer and asking for its
// emulation first (as the main window's connect does), refusing a setting the printer's
// emulation has no command for, and the on|off argument.
#include <string>
#include <string_view>

#include "cli/options.h"
#include "cli/printer_session.h"
#include "printer/emulation.h"

namespace mst::cli {

// Opens the printer of --port and asks for its emulation. Ok with `emulation` set; otherwise
// the failure (open, challenge, no reply: exit 5, unknown code: exit 6) has been reported,
// the link is closed and the exit code is returned.
ExitCode openWithEmulation(const GlobalOptions& g, PrinterSession& session, EmulationKind& emulation);

// The window offers no such setting for this emulation and sends nothing: the command is
// refused as a usage error (exit 2), the link closed. `what` names the setting.
ExitCode refuseForEmulation(const GlobalOptions& g, PrinterSession& session, std::string_view what,
                            EmulationKind emulation, std::string_view detail);

// "on" or "off" (as the command lines take them).
bool isOn(const std::string& onOff);

} // namespace mst::cli
