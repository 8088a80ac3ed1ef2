#pragma once
// The three printer links the main window owns, one per transport, with each transport's own
// open. The program uses the real transports; window tests put the in-process firmware
// model behind each, so the window's code runs unchanged against a printer without a device.
#include <cstdint>
#include <string>

#include "core/clock.h"
#include "link/challenge.h"
#include "link/printer_link.h"
#include "link/serial_link.h"
#include "link/tcp_link.h"
#include "link/usb_link.h"

namespace mst::ui {

class MainLinks {
public:
    virtual ~MainLinks() = default;
    // The transports' open results: serial 0 / -1 / 2 (wrong challenge answer), USB 0 / 1,
    // TCP 0 / -1 / -2 / 8 (see serial_link.h, usb_link.h, tcp_link.h).
    virtual int openSerial(const SerialLineSettings& settings) = 0;
    virtual int openUsb() = 0;
    virtual int openTcp(const std::string& address, uint16_t port) = 0;
    // The link of `kind` (Serial, Usb or Tcp); any other kind gives the serial link.
    virtual PrinterLink& link(PortKind kind) = 0;
};

// SerialLink (termios), UsbLink (usblp) and TcpLink, all on one clock.
class SystemMainLinks final : public MainLinks {
public:
    SystemMainLinks(Clock& clock, const ChallengeMask& mask);

    int openSerial(const SerialLineSettings& settings) override { return m_serial.open(settings); }
    int openUsb() override { return m_usb.open(); }
    int openTcp(const std::string& address, uint16_t port) override { return m_tcp.open(address, port); }
    PrinterLink& link(PortKind kind) override;

private:
    SerialLink m_serial;
    UsbLink m_usb;
    TcpLink m_tcp;
};

} // namespace mst::ui
