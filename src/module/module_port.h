#pragma once
// Which link the Wi-Fi settings window (and mst wifi) opens to reach the module behind the
// printer, and its open. The module is reached through the printer's serial or USB port only:
// a port text naming a serial port ("COM3", or for mst a tty path) opens the serial link with
// the printer's challenge exchange; "USB" opens the USB link; anything else opens nothing and
// the channel then sends and receives nothing. The open never touches the active kind of the
// main window's links: this is a link set of its own.
#include <string>
#include <string_view>

#include "link/link_factory.h"

namespace mst::wifi {

// Serial, Usb, Tcp (a "tcp:" text, which the module cannot be reached by) or None.
PortKind moduleLinkKindOf(std::string_view portText, const PortMap& map);

enum class ModuleOpen {
    Ok,          // the link of `kind` is open (for None: nothing was opened, as intended)
    OpenFailed,  // the device could not be opened, or the printer failed the serial challenge:
                 // `detail` says which (the device, the permissions or the printer's side)
    NotReachable // a TCP port text: the module is not reached over TCP (the caller's fault)
};

struct ModulePortOpen {
    ModuleOpen result = ModuleOpen::OpenFailed;
    PortKind kind = PortKind::None;
    std::string detail; // English, for the operator; empty on success
};

// Opens the module's link among `links` (the window's own, process-wide set). A link that
// failed to open is closed again before returning.
ModulePortOpen openModulePort(PortLinks& links, std::string_view portText, const PortMap& map,
                              const SerialLineSettings& line);

} // namespace mst::wifi
