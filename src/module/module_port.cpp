/*
 * Turns a port text into an open link for the Wi-Fi module, or into a result with a readable
 * reason. resolvePort picks the kind, PortLinks opens serial or USB, and failures of both leave
 * the switch for the shared block below it.
 */
#include "module/module_port.h"

namespace mst::wifi {

PortKind moduleLinkKindOf(std::string_view portText, const PortMap& map)
{
    return resolvePort(portText, map).kind;
}

ModulePortOpen openModulePort(PortLinks& links, std::string_view portText, const PortMap& map,
                              const SerialLineSettings& line)
{
    const PortResolution resolution = resolvePort(portText, map);
    ModulePortOpen out;
    out.kind = resolution.kind;
    switch (resolution.kind) {
    // No port counts as success with nothing opened, so callers must check `kind` before using a
    // link.
    case PortKind::None:
        out.result = ModuleOpen::Ok;
        return out;
    case PortKind::Tcp:
        out.result = ModuleOpen::NotReachable;
        out.detail = "the Wi-Fi module is reached through the printer's serial or USB port, not over TCP";
        return out;
    case PortKind::Serial: {
        if (!resolution.port) break;
        SerialLineSettings settings = line;
        settings.device = resolution.port->devicePath;
        if (links.openSerial(settings) == SerialOpen::Ok) {
            out.result = ModuleOpen::Ok;
            return out;
        }
        break;
    }
    case PortKind::Usb:
        if (links.openUsb() == UsbOpen::Ok) {
            out.result = ModuleOpen::Ok;
            return out;
        }
        break;
    }
    out.result = ModuleOpen::OpenFailed;
    if (resolution.port) {
        // The link's own reason is taken before the close, so it does not depend on what closing
        // does to it.
        PrinterLink& link = links.link(resolution.kind);
        out.detail = link.lastError();
        link.close();
    } else {
        out.detail = resolution.error;
    }
    return out;
}

} // namespace mst::wifi
