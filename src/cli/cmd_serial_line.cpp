// mst serial-line set BAUD FORMAT FLOW: the printer's own serial line. CPCL printers take it
// as "! U1" text lines (baud rate, parity, stop bits), the others as one binary command. The
// printer applies it at once and does not answer, so the link is closed afterwards; the
// next command reaches the printer with the new line settings.
#include <cctype>
#include <cstdio>
#include <memory>
#include <nlohmann/json.hpp>

#include "cli/command.h"
#include "cli/failure.h"
#include "cli/json_output.h"
#include "cli/printer_command.h"
#include "printer/serial_line_command.h"
#include "printer/settings_texts.h"

namespace mst::cli {
namespace {

struct SerialLineArgs {
    int baud = 0;
    std::string format; // 8N1, 7E1, 8O2 ...
    std::string flow;   // dtr-dsr | xon-xoff
};

// Data bits, parity and stop bits in the usual notation; nothing when it is not one.
std::optional<SerialLine> parseFormat(const std::string& format)
{
    if (format.size() != 3) return std::nullopt;
    SerialLine line;
    switch (format[0]) {
    case '7': line.dataBits = DataBits::Seven; break;
    case '8': line.dataBits = DataBits::Eight; break;
    default: return std::nullopt;
    }
    switch (std::toupper(static_cast<unsigned char>(format[1]))) {
    case 'N': line.parity = Parity::None; break;
    case 'O': line.parity = Parity::Odd; break;
    case 'E': line.parity = Parity::Even; break;
    default: return std::nullopt;
    }
    switch (format[2]) {
    case '1': line.stopBits = StopBits::One; break;
    case '2': line.stopBits = StopBits::Two; break;
    default: return std::nullopt;
    }
    return line;
}

ExitCode runSet(const GlobalOptions& g, const SerialLineArgs& a)
{
    const UiLanguage lang = processUiLanguage();
    auto line = parseFormat(a.format);
    if (!line)
        return reportFailure(g, ExitCode::Usage, "mst serial-line set: " + a.format + " is not a line format",
                             "FORMAT is data bits (7 or 8), parity (N, O or E) and stop bits (1 or 2): 8N1, 7E1, 8O2");
    line->baud = a.baud;
    line->flow = a.flow == "xon-xoff" ? FlowControl::XonXoff : FlowControl::DtrDsr;
    // Refused before the printer is asked anything, as the window refuses the choice.
    if (checkSerialLine(*line) == SerialLineCheck::SevenBitsWithoutParity)
        return reportFailure(g, ExitCode::Usage, kSevenBitsNoParity.in(lang), "choose a parity for 7 data bits");

    PrinterSession session(SystemClock::instance());
    EmulationKind emulation = EmulationKind::EscPos;
    if (const ExitCode rc = openWithEmulation(g, session, emulation); rc != ExitCode::Ok) return rc;
    if (emulation == EmulationKind::Mpcl || emulation == EmulationKind::Dpl)
        return refuseForEmulation(g, session, "The serial line", emulation,
                                  "the serial line is set on ESC/POS, CPCL, ZPL and EPL printers");
    // CPCL printers take no data bits or flow control: asking for them could only be ignored.
    if (emulation == EmulationKind::Cpcl && (line->dataBits != DataBits::Eight || line->flow != FlowControl::DtrDsr))
        return refuseForEmulation(g, session, "7 data bits or Xon/Xoff", emulation,
                                  "CPCL printers take the baud rate, parity and stop bits only: give 8 data bits "
                                  "and dtr-dsr");
    sendSerialLineSettings(session.link(), emulation, *line);
    session.close();

    if (g.json) {
        nlohmann::ordered_json j;
        j["port"] = g.port;
        j["emulation"] = std::string(emulationName(emulation));
        j["baud"] = a.baud;
        j["format"] = a.format;
        j["flow"] = a.flow;
        printJson(j);
    } else {
        std::printf("serial line: %d %s %s (%s); the printer uses it now, the port is closed\n", a.baud,
                    a.format.c_str(), a.flow.c_str(),
                    emulation == EmulationKind::Cpcl ? "CPCL text lines" : "binary command");
    }
    return ExitCode::Ok;
}

const RegisterCommand kRegisterSerialLine("serial-line", [](CLI::App& app, GlobalOptions& g, ExitCode& exitCode) {
    auto* cmd = app.add_subcommand("serial-line", "the printer's own serial line");
    cmd->require_subcommand(1);
    auto* set = cmd->add_subcommand("set", "set the printer's baud rate, line format and flow control (closes the port)");
    auto args = std::make_shared<SerialLineArgs>();
    std::vector<int> rates(kPrinterBaudRates.begin(), kPrinterBaudRates.end());
    set->add_option("baud", args->baud, "115200, 57600, 38400, 19200, 9600, 4800, 2400 or 1200")
        ->required()
        ->check(CLI::IsMember(rates));
    set->add_option("format", args->format, "data bits, parity, stop bits: 8N1, 7E1, 8O2 ...")->required();
    set->add_option("flow", args->flow, "dtr-dsr|xon-xoff")->required()->check(CLI::IsMember({"dtr-dsr", "xon-xoff"}));
    set->callback([&g, &exitCode, args] { exitCode = runSet(g, *args); });
});

} // namespace
} // namespace mst::cli
