#pragma once
// A serial line's parameters: the line the serial link opens with, the line the printer is
// told to use from now on, and the one rule both windows and mst apply while the operator
// chooses them (7 data bits need a parity bit). The values of each enum are the positions of
// the windows' lists ("NONE", "ODD", "EVEN"; "7", "8"; "1", "2"; "DTR/DSR", "Xon/Xoff").
#include <optional>
#include <string>

#include "core/text.h"

namespace mst {

enum class Parity : int { None = 0, Odd = 1, Even = 2 };
enum class DataBits : int { Seven = 0, Eight = 1 };
enum class StopBits : int { One = 0, Two = 1 };
enum class FlowControl : int {
    DtrDsr = 0,  // DTR asserted, no flow control: Linux has no DSR handshake
    XonXoff = 1, // software flow control both ways, XON 0x11, XOFF 0x13
};

// The baud rates a serial link takes; any other makes its open fail.
inline constexpr int kSerialBaudRates[] = {1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200};

struct SerialLine {
    int baud = 19200;
    DataBits dataBits = DataBits::Eight;
    Parity parity = Parity::None;
    StopBits stopBits = StopBits::One;
    FlowControl flow = FlowControl::DtrDsr;

    bool operator==(const SerialLine&) const = default;
};

// The line a serial link opens: the parameters and the tty (a COM name is resolved by
// port_names.h first).
struct SerialLineSettings : SerialLine {
    std::string device;
};

// 7 data bits without a parity bit: neither the printers nor their modules take it, and the
// windows refuse the choice as it is made.
constexpr bool sevenBitsWithoutParity(const SerialLine& line)
{
    return line.dataBits == DataBits::Seven && line.parity == Parity::None;
}

// What the windows show when the choice is made (title kSevenBitsNoParityTitle), and mst
// when it is given.
inline constexpr Text kSevenBitsNoParity{"Data Bits=7, Parity=NONE is not supported", ""};
inline constexpr Text kSevenBitsNoParityTitle{"ERROR", ""};

// The list the operator just changed.
enum class LineList { DataBits, Parity };
// The line after `changed` was set to a value that makes 7 data bits without parity: the
// changed list moves away from it (data bits to 8, parity to ODD). Nothing when the line is
// one the printers take.
std::optional<SerialLine> refuseSevenBitsWithoutParity(SerialLine line, LineList changed);

} // namespace mst
