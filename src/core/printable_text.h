#pragma once
// Text that came from a device, the network or a file, made safe for a terminal. A printer's
// name or an SSID may hold any bytes: an escape sequence could retitle the terminal, move the
// cursor, or a line feed print a line that passes for one of the program's own. Every control
// character (C0, DEL and the C1 controls U+0080..U+009F) and every byte that is not part of
// valid UTF-8 is written as \xHH, and a backslash as \\, so the text stays unambiguous;
// everything else (printable ASCII, valid UTF-8 letters) is kept as it is.
#include <string>
#include <string_view>

namespace mst {

std::string printableText(std::string_view text);

} // namespace mst
