#pragma once
// The trace lines whose text is fixed: operators and support scripts search the trace for
// them as they stand, so each is written here once, used by name, and traced alone on its
// line with trace::fixedLine(). Beside each: when this system on Linux writes it, and the
// errno that fixedLine() puts on the next line.
#include <string_view>

namespace mst::trace::fixed {

// Serial open: the tty did not take the line settings. tcgetattr or tcsetattr failed with
// ENOTTY (the path is no tty), EINVAL (a setting the driver refuses) or EIO (the device went
// away).
inline constexpr std::string_view kSetCommState = "SetCommState";

// TCP open: no connection. The 3-second poll for the connect ended without it (no errno),
// or the socket reported ECONNREFUSED, EHOSTUNREACH, ENETUNREACH or ETIMEDOUT.
inline constexpr std::string_view kConnectFailed = "FD_ISSET Failed Time";

// Network-module element stream: an element runs past the end of the body or has an
// impossible length. The bytes are wrong; there is no errno.
inline constexpr std::string_view kElementOverrun = "What ENV???";

// Network-module element stream: an element's CRC differs (a damaged datagram, or one
// enciphered with another key). No errno.
inline constexpr std::string_view kElementCrc = "CRC fail...";

} // namespace mst::trace::fixed
