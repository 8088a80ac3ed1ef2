#include "link/printer_link.h"

#include <atomic>

namespace mst {
namespace {
std::atomic<PortKind> g_activePortKind{PortKind::Serial};
} // namespace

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

PortKind activePortKind() { return g_activePortKind.load(); }
void setActivePortKind(PortKind kind) { g_activePortKind = kind; }

} // namespace mst
