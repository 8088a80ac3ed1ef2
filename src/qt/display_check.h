#pragma once
// Whether the desktop program has a display to open its windows on. Qt ends a program with an
// abort (and a message about platform plugins) when it finds none, so the program asks first
// and says what to do instead.
#include <optional>
#include <string>

namespace mst::qt {

// Nothing when Qt can show windows; otherwise the reason, for the user. `platform` is the
// platform named on the command line (-platform), empty for QT_QPA_PLATFORM or Qt's default.
// Platforms without a display server (offscreen, vnc, linuxfb, ...) always pass.
std::optional<std::string> displayProblem(const std::string& platform);

} // namespace mst::qt
