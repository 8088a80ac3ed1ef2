#include "qt/display_check.h"

#include <cstdlib>
#include <string_view>

#ifdef MST_HAVE_XCB
#include <xcb/xcb.h>
#endif

namespace mst::qt {

namespace {

std::string env(const char* name)
{
    const char* v = std::getenv(name);
    return v ? v : "";
}

// What to do without a display; the same advice for every reason.
constexpr std::string_view kAdvice =
    "The desktop application needs an X11 or Wayland display. Without one, every printer operation is "
    "available from the command line program mst (see mst --help); to open the window on a virtual "
    "display, run it under xvfb-run.";

bool canOpenX11(const std::string& display)
{
#ifdef MST_HAVE_XCB
    // The same connection Qt's X11 platform opens first.
    xcb_connection_t* c = xcb_connect(display.c_str(), nullptr);
    const bool ok = c && xcb_connection_has_error(c) == 0;
    if (c) xcb_disconnect(c);
    return ok;
#else
    (void)display;
    return true; // Qt finds out
#endif
}

} // namespace

std::optional<std::string> displayProblem(const std::string& platform)
{
    std::string name = platform.empty() ? env("QT_QPA_PLATFORM") : platform;
    name = name.substr(0, name.find_first_of(";:")); // the first choice, without its options
    const bool x11 = name.empty() || name == "xcb";
    const bool wayland = name.empty() || name.rfind("wayland", 0) == 0;
    if (!x11 && !wayland) return std::nullopt;

    const std::string display = env("DISPLAY");
    const std::string waylandDisplay = env("WAYLAND_DISPLAY");
    if (wayland && !waylandDisplay.empty()) return std::nullopt; // Qt's Wayland platform judges that one
    if (x11 && !display.empty()) {
        if (canOpenX11(display)) return std::nullopt;
        return "cannot open the X11 display \"" + display + "\" (DISPLAY).\n" + std::string(kAdvice);
    }
    const std::string which = x11 && wayland ? "DISPLAY and WAYLAND_DISPLAY are empty"
                              : x11          ? "DISPLAY is empty"
                                             : "WAYLAND_DISPLAY is empty";
    return "no display to show the window on (" + which + ").\n" + std::string(kAdvice);
}

} // namespace mst::qt
