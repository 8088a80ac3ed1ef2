/*
 * Turns a serial line description into what a printer takes, and reads the binary form back into a
 * description. One table of rates and code digits serves both directions. Sending checks the line
 * first, then chooses text lines or the binary command by emulation. No state is kept between
 * calls.
 */
#include "printer/serial_line_command.h"

#include "core/trace.h"

namespace mst {
namespace {

struct BaudCode {
    int baud;
    uint8_t code;
};
// The digits do not follow the order of the rates: 9600 to 115200 take 0 to 4, while 1200 to 4800
// take 5 to 7. Rates and digits must each stay unique, since the table is searched both ways.
constexpr std::array<BaudCode, 8> kBaudCodes = {{{1200, '5'},
                                                 {2400, '6'},
                                                 {4800, '7'},
                                                 {9600, '0'},
                                                 {19200, '1'},
                                                 {38400, '2'},
                                                 {57600, '3'},
                                                 {115200, '4'}}};

} // namespace

std::optional<uint8_t> baudCode(int baud)
{
    for (const auto& b : kBaudCodes)
        if (b.baud == baud) return b.code;
    return std::nullopt;
}

SerialLineCheck checkSerialLine(const SerialLine& line)
{
    // The rate comes first, so a line with both faults is reported as UnsupportedBaud.
    if (!baudCode(line.baud)) return SerialLineCheck::UnsupportedBaud;
    if (sevenBitsWithoutParity(line)) return SerialLineCheck::SevenBitsWithoutParity;
    return SerialLineCheck::Ok;
}

std::optional<Bytes> serialLineCommand(const SerialLine& line)
{
    // An Ok here also guarantees that baudCode has a value, which the dereference below relies on.
    if (checkSerialLine(line) != SerialLineCheck::Ok) return std::nullopt;
    // Data bits and parity go out as their enumerator values, so renumbering those enums would
    // change the command.
    const auto digit = [](int v) { return static_cast<uint8_t>('0' + v); };
    return Bytes{0x1D,
                 'S',
                 'C',
                 0x01,
                 *baudCode(line.baud),
                 digit(static_cast<int>(line.dataBits)),
                 digit(static_cast<int>(line.parity)),
                 line.stopBits == StopBits::Two ? uint8_t{'3'} : uint8_t{'1'},
                 line.flow == FlowControl::XonXoff ? uint8_t{'2'} : uint8_t{'1'}};
}

std::vector<std::string> cpclSerialLineCommands(const SerialLine& line)
{
    // Only the rate is checked, because the data bits do not appear in these lines.
    if (!baudCode(line.baud)) return {};
    const char* parity = line.parity == Parity::Odd ? "o" : line.parity == Parity::Even ? "e" : "n";
    return {
        "! U1 setvar \"comm.baud\" \"" + std::to_string(line.baud) + "\"\r\n",
        std::string("! U1 setvar \"comm.parity\" \"") + parity + "\"\r\n",
        std::string("! U1 setvar \"comm.stop_bits\" \"") + (line.stopBits == StopBits::Two ? "2" : "1") + "\"\r\n",
        "! U1 do \"comm.comm_apply\"\r\n",
    };
}

std::optional<SerialLine> decodeSerialLineCommand(ByteView command)
{
    // The exact size makes the indexes 4 to 8 below valid.
    if (command.size() != 9) return std::nullopt;
    SerialLine line;
    bool baudFound = false;
    for (const auto& b : kBaudCodes)
        if (b.code == command[4]) {
            line.baud = b.baud;
            baudFound = true;
        }
    if (!baudFound) return std::nullopt;
    switch (command[5]) {
    case '0': line.dataBits = DataBits::Seven; break;
    case '1': line.dataBits = DataBits::Eight; break;
    default: return std::nullopt;
    }
    switch (command[6]) {
    case '0': line.parity = Parity::None; break;
    case '1': line.parity = Parity::Odd; break;
    case '2': line.parity = Parity::Even; break;
    default: return std::nullopt;
    }
    // Two stop bits are '3' on the wire, so '2' is refused here like any other unknown digit.
    switch (command[7]) {
    case '1': line.stopBits = StopBits::One; break;
    case '3': line.stopBits = StopBits::Two; break;
    default: return std::nullopt;
    }
    switch (command[8]) {
    case '1': line.flow = FlowControl::DtrDsr; break;
    case '2': line.flow = FlowControl::XonXoff; break;
    default: return std::nullopt;
    }
    return line;
}

SerialLineCheck sendSerialLineSettings(PrinterLink& link, EmulationKind emulation, const SerialLine& line)
{
    const SerialLineCheck check = checkSerialLine(line);
    // This comes before the emulation is looked at, so 7 bits without parity stops a CPCL
    // printer's lines too.
    if (check != SerialLineCheck::Ok) return check;
    if (emulation == EmulationKind::Cpcl) {
        for (const std::string& text : cpclSerialLineCommands(line)) {
            // Each line ends in CR LF, so cutting two characters keeps the trace on one line and
            // cannot wrap below zero.
            trace::line("serial line: " + text.substr(0, text.size() - 2));
            link.write(bytesOf(text));
        }
    } else {
        // The dereference holds because the same check has passed above.
        const Bytes command = *serialLineCommand(line);
        trace::frame("serial line command", command);
        link.write(command);
    }
    return SerialLineCheck::Ok;
}

} // namespace mst
