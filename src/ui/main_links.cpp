/*
 * Hands out references to its own three link members, so a caller must not keep one past this
 * object's lifetime.
 */
#include "ui/main_links.h"

namespace mst::ui {

SystemMainLinks::SystemMainLinks(Clock& clock, const ChallengeMask& mask)
    : m_serial(clock, mask), m_usb(clock, mask), m_tcp(clock, mask)
{
}

PrinterLink& SystemMainLinks::link(PortKind kind)
{
    switch (kind) {
    case PortKind::Usb: return m_usb;
    case PortKind::Tcp: return m_tcp;
    default: return m_serial;
    }
}

} // namespace mst::ui
