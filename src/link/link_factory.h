#pragma once
// The one place that turns a port string into a transport: "COM3" (a serial port, mapped
// or /dev/ttyS2), "USB", a tty device path ("/dev/rfcomm0", a pseudo-terminal), or
// "tcp:HOST" / "tcp:HOST:PORT" (dotted IPv4, port 9100 unless given).
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/clock.h"
#include "link/challenge.h"
#include "link/port_names.h"
#include "link/printer_link.h"
#include "link/serial_link.h"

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
    std::string error; // why the string names no port
};

PortResolution resolvePort(std::string_view portString, const PortMap& map);

// A transport made for a resolved port, with its transport-specific open bound to the
// port's parameters. The serial line settings are used only for serial ports.
struct PortLink {
    ResolvedPort port;
    std::unique_ptr<PrinterLink> link;
    // The transport's own open and result codes (serial 0/-1/2, USB 0/1, TCP 0/-1/-2/8).
    std::function<int()> open;
    // USB close gives 3 when the link was not open; the others give 0.
    std::function<int()> close;
};

PortLink makePortLink(const ResolvedPort& port, const SerialLineSettings& line, Clock& clock,
                      const ChallengeMask& mask);

} // namespace mst
