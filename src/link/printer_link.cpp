/*
 * Gives each transport kind a fixed lowercase name, with "none" also for values outside the
 * enumeration.
 */
#include "link/printer_link.h"

namespace mst {

std::string_view portKindName(PortKind kind)
{
    switch (kind) {
    case PortKind::Serial: return "serial";
    case PortKind::None: return "none";
    case PortKind::Usb: return "usb";
    case PortKind::Tcp: return "tcp";
    }
    return "none";
}

} // namespace mst
