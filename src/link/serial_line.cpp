/*
 * Repairs a refused pair of data bits and parity in a by-value copy, leaving the caller's line
 * untouched.
 */
#include "link/serial_line.h"

namespace mst {

std::optional<SerialLine> refuseSevenBitsWithoutParity(SerialLine line, LineList changed)
{
    if (!sevenBitsWithoutParity(line)) return std::nullopt;
    if (changed == LineList::DataBits) line.dataBits = DataBits::Eight;
    else line.parity = Parity::Odd;
    return line;
}

} // namespace mst
