/*
 * Parses a port string into a resolved port, then opens that port on one of the owner's links.
 * Parsing touches no device: a string that names no port comes back as an error text. Opening
 * records the active kind first, picks the transport by kind, and folds each transport's own
 * result into one common enumeration. Serial settles the challenge inside its open, while USB and
 * TCP need a separate exchange afterwards.
 */
#include "link/link_factory.h"

#include "core/parse.h"
#include "link/exchange.h"

namespace mst {

namespace {

constexpr Text kSerialPortOpenFailed{"Serial Port Open Failed", "시리얼 포트 열기 실패 !!!"};
constexpr Text kUsbPortOpenFailed{"USB Port Open Failed", "USB 포트 열기 실패 !!!"};
constexpr Text kWifiPortOpenFailed{"Wi-Fi Port Open Failed", "Wi-Fi 포트 열기 실패 !!!"};

} // namespace

std::string ResolvedPort::describe() const
{
    switch (kind) {
    case PortKind::Serial: return devicePath;
    case PortKind::Tcp: return host + ":" + std::to_string(tcpPort);
    case PortKind::Usb: return "USB";
    case PortKind::None: break;
    }
    return name;
}

PortResolution resolvePort(std::string_view s, const PortMap& map)
{
    PortResolution r;
    ResolvedPort p;
    p.name = std::string(s);
    // COM names match in any letter case, but USB only as "USB" or "usb": "Usb" falls through to
    // the unknown port error.
    if (auto n = comNumber(s)) {
        p.kind = PortKind::Serial;
        p.devicePath = comDevicePath(*n, map);
    } else if (s == "USB" || s == "usb") {
        p.kind = PortKind::Usb;
    } else if (!s.empty() && s.front() == '/') {
        p.kind = PortKind::Serial;
        p.devicePath = std::string(s);
    } else if (s.substr(0, 4) == "tcp:") {
        // Set before the rest is parsed, so that the error returns below still say Tcp and
        // openPort() gives OpenFailed, not NoTransport.
        r.kind = PortKind::Tcp;
        std::string_view rest = s.substr(4);
        const auto colon = rest.find(':');
        const std::string hostText(rest.substr(0, colon));
        std::optional<uint64_t> port = TcpLink::kDefaultPort;
        // The bound of 65535 keeps the cast to uint16_t below lossless.
        if (colon != std::string_view::npos) port = parseUnsigned(rest.substr(colon + 1), 65535);
        if (!port || *port == 0) {
            r.error = "bad TCP port in \"" + std::string(s) + "\"";
            return r;
        }
        if (!parseIpv4Octets(hostText)) {
            r.error = "\"" + hostText + "\" is not a dotted IPv4 address";
            return r;
        }
        p.kind = PortKind::Tcp;
        p.host = hostText;
        p.tcpPort = static_cast<uint16_t>(*port);
    } else {
        r.error = "unknown port \"" + std::string(s) + "\": use COM1..COM9, USB, a tty path or tcp:HOST[:PORT]";
        return r;
    }
    r.kind = p.kind;
    r.port = std::move(p);
    return r;
}

std::string tcpPortString(const std::array<uint8_t, 4>& a, int port)
{
    return "tcp:" + std::to_string(a[0]) + "." + std::to_string(a[1]) + "." + std::to_string(a[2]) + "." +
           std::to_string(a[3]) + ":" + std::to_string(port);
}

SystemPortLinks::SystemPortLinks(Clock& clock, const ChallengeMask& mask)
    : m_serial(clock, mask), m_usb(clock, mask), m_tcp(clock, mask)
{
}

PrinterLink& SystemPortLinks::link(PortKind kind)
{
    switch (kind) {
    case PortKind::Usb: return m_usb;
    case PortKind::Tcp: return m_tcp;
    // None lands here too, so active() has a link to return whatever the kind.
    default: return m_serial;
    }
}

PortOpen toPortOpen(SerialOpen r)
{
    switch (r) {
    case SerialOpen::Ok: return PortOpen::Ok;
    case SerialOpen::ChallengeFailed: return PortOpen::ChallengeFailed;
    case SerialOpen::Failed: break;
    }
    return PortOpen::OpenFailed;
}

PortOpen toPortOpen(UsbOpen r) { return r == UsbOpen::Ok ? PortOpen::Ok : PortOpen::OpenFailed; }

PortOpen toPortOpen(TcpOpen r) { return r == TcpOpen::Ok ? PortOpen::Ok : PortOpen::OpenFailed; }

PortOpen openPort(PortLinks& links, const ResolvedPort& port, const SerialLineSettings& line)
{
    // Set before the open, so that after a failure active() is the link that was tried and its
    // lastError() fits.
    links.setActiveKind(port.kind);
    PortOpen opened = PortOpen::NoTransport;
    switch (port.kind) {
    case PortKind::Serial: {
        // The caller's settings are const; the copy takes the device from the port, whatever
        // `line` named.
        SerialLineSettings settings = line;
        settings.device = port.devicePath;
        // The serial open makes the challenge exchange itself.
        return toPortOpen(links.openSerial(settings));
    }
    case PortKind::Usb: opened = toPortOpen(links.openUsb()); break;
    case PortKind::Tcp: opened = toPortOpen(links.openTcp(port.host, port.tcpPort)); break;
    case PortKind::None: return PortOpen::NoTransport;
    }
    if (opened != PortOpen::Ok) return opened;
    // NoAnswer and WrongAnswer both become ChallengeFailed here; the link's lastCause() can still
    // tell them apart.
    return verifyWithRetry(links.link(port.kind)) == Verify::Ok ? PortOpen::Ok : PortOpen::ChallengeFailed;
}

PortOpen openPort(PortLinks& links, const PortResolution& resolution, const SerialLineSettings& line)
{
    if (resolution.port) return openPort(links, *resolution.port, line);
    links.setActiveKind(resolution.kind);
    return resolution.kind == PortKind::None ? PortOpen::NoTransport : PortOpen::OpenFailed;
}

const Text& portOpenFailedText(PortKind kind)
{
    switch (kind) {
    case PortKind::Usb: return kUsbPortOpenFailed;
    case PortKind::Tcp: return kWifiPortOpenFailed;
    default: return kSerialPortOpenFailed;
    }
}

} // namespace mst
