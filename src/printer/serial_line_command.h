#pragma once
// The printer's own serial line (baud rate, data bits, parity, stop bits, flow control):
// one 9-byte binary command, or for CPCL printers four "! U1" text lines. The printer
// applies them at once and does not answer, so the caller closes the link afterwards.
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "core/bytes.h"
#include "link/printer_link.h"
#include "link/serial_line.h"
#include "printer/emulation.h"

namespace mst {

// The baud rates the printer takes, in list order.
inline constexpr std::array<int, 8> kPrinterBaudRates = {115200, 57600, 38400, 19200, 9600, 4800, 2400, 1200};

enum class SerialLineCheck {
    Ok,
    UnsupportedBaud,        // not one of kPrinterBaudRates (the caller's fault)
    SevenBitsWithoutParity, // 7 data bits with no parity (sevenBitsWithoutParity): the printer
                            // does not support it
};
SerialLineCheck checkSerialLine(const SerialLine& line);

// The ASCII digit of each field: baud "4" 115200, "3" 57600, "2" 38400, "1" 19200, "0" 9600,
// "7" 4800, "6" 2400, "5" 1200; data bits "0" 7, "1" 8; parity "0" none, "1" odd, "2" even;
// stop bits "1" one, "3" two; flow "1" DTR/DSR, "2" Xon/Xoff.
std::optional<uint8_t> baudCode(int baud);

// 0x1D 'S' 'C' 0x01 and the five codes. Nothing unless checkSerialLine gives Ok.
std::optional<Bytes> serialLineCommand(const SerialLine& line);
// The CPCL lines, each ending in CR LF: baud, parity, stop bits, then the apply line. Data
// bits and flow control are not sent to CPCL printers. Empty for an unsupported baud rate.
std::vector<std::string> cpclSerialLineCommands(const SerialLine& line);

// The far side: the line a 9-byte binary command asks for (the first four bytes are not
// examined); nothing when a code is not one of the above.
std::optional<SerialLine> decodeSerialLineCommand(ByteView command);

// CPCL: each text line with its own write (and a trace line); otherwise the binary command.
// Nothing is sent unless the line checks Ok; the result says why not.
SerialLineCheck sendSerialLineSettings(PrinterLink& link, EmulationKind emulation, const SerialLine& line);

} // namespace mst
