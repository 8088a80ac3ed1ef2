#pragma once
// The one place that decides the transport, for the main window as for mst: a port string
// ("COM3" (a serial port, mapped or /dev/ttyS2), "USB", a tty device path ("/dev/rfcomm0",
// a pseudo-terminal), or "tcp:HOST" / "tcp:HOST:PORT" (dotted IPv4, port 9100 unless
// given)) is resolved to a port, and openPort() opens that port's transport among the three
// links of its owner.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/clock.h"
#include "core/text.h"
#include "link/challenge.h"
#include "link/port_names.h"
#include "link/printer_link.h"
#include "link/serial_link.h"
#include "link/tcp_link.h"
#include "link/usb_link.h"

namespace mst {

struct ResolvedPort {
    PortKind kind = PortKind::None;
    std::string name;       // the port string as given ("COM1", "USB", "tcp:10.0.0.5")
    std::string devicePath; // Serial: the tty
    std::string host;       // Tcp: dotted IPv4 address
    uint16_t tcpPort = 0;   // Tcp
    // What the transport reaches, for messages ("/dev/ttyS0", "10.0.0.5:9100", "USB").
    std::string describe() const;
};

struct PortResolution {
    std::optional<ResolvedPort> port;
    // The transport the string's form names, also when the rest of it is bad ("tcp:" with a
    // bad address is Tcp); None when the form names none.
    PortKind kind = PortKind::None;
    std::string error; // why the string names no port
};

PortResolution resolvePort(std::string_view portString, const PortMap& map);

// "tcp:A.B.C.D:PORT", the port string of a printer's Wi-Fi interface.
std::string tcpPortString(const std::array<uint8_t, 4>& address, int port);

// The three transports of one owner, one object each: the main window owns one set for its
// life, an mst command makes one. The program uses SystemPortLinks; window tests put the
// in-process firmware model behind each.
class PortLinks {
public:
    virtual ~PortLinks() = default;
    virtual SerialOpen openSerial(const SerialLineSettings& settings) = 0;
    virtual UsbOpen openUsb() = 0;
    virtual TcpOpen openTcp(const std::string& address, uint16_t port) = 0;
    // The link of `kind` (Serial, Usb or Tcp); any other kind gives the serial link.
    virtual PrinterLink& link(PortKind kind) = 0;

    // The kind of the port openPort() last tried: Serial until then, kept after a close or a
    // failed open. The owner's printer operations (for the main window also those of the
    // windows it hands its link to) dispatch on it.
    PortKind activeKind() const { return m_activeKind; }
    void setActiveKind(PortKind kind) { m_activeKind = kind; }
    PrinterLink& active() { return link(m_activeKind); }

private:
    PortKind m_activeKind = PortKind::Serial;
};

// SerialLink (termios), UsbLink (usblp) and TcpLink, all on one clock.
class SystemPortLinks final : public PortLinks {
public:
    SystemPortLinks(Clock& clock, const ChallengeMask& mask);

    SerialOpen openSerial(const SerialLineSettings& settings) override { return m_serial.open(settings); }
    UsbOpen openUsb() override { return m_usb.open(); }
    TcpOpen openTcp(const std::string& address, uint16_t port) override { return m_tcp.open(address, port); }
    PrinterLink& link(PortKind kind) override;

private:
    SerialLink m_serial;
    UsbLink m_usb;
    TcpLink m_tcp;
};

// The result of opening a port, common to the three transports.
enum class PortOpen : int {
    Ok = 0,
    // The transport could not be opened (SerialOpen::Failed, UsbOpen::NotFound, any TcpOpen
    // but Ok): the device, the permissions, the network or the address. lastError() of the
    // link says which.
    OpenFailed = 1,
    // The transport opened but the printer did not answer the challenge correctly, for USB
    // and TCP also not at the second try: the printer's side, or a mask that differs from
    // the printer's. lastError() says whether it answered at all.
    ChallengeFailed = 2,
    // The port names no transport (PortKind::None): nothing was opened.
    NoTransport = 3,
};

PortOpen toPortOpen(SerialOpen r);
PortOpen toPortOpen(UsbOpen r);
PortOpen toPortOpen(TcpOpen r);

// Sets the active kind of `links` to the port's kind (before the open is tried; it is kept
// whatever the outcome), opens the port's transport among `links` with `line` for a serial port, and
// for USB and TCP checks the printer with the challenge exchange, retried once. A failed
// open or check leaves the link to the caller, who closes it.
PortOpen openPort(PortLinks& links, const ResolvedPort& port, const SerialLineSettings& line);
// The same for a resolution: one that names a transport but no port (a TCP port number out of
// range) sets the kind and gives OpenFailed, as a connection that cannot be made.
PortOpen openPort(PortLinks& links, const PortResolution& resolution, const SerialLineSettings& line);

// "Serial Port Open Failed", "USB Port Open Failed" or "Wi-Fi Port Open Failed": what the
// operator is told when a port of `kind` does not open, in the window and in mst.
const Text& portOpenFailedText(PortKind kind);

} // namespace mst
