#include "link/link_factory.h"

#include <arpa/inet.h>

#include "link/tcp_link.h"
#include "link/usb_link.h"

namespace mst {

std::string ResolvedPort::describe() const
{
    switch (kind) {
    case PortKind::Serial: return devicePath;
    case PortKind::Tcp: return host + ":" + std::to_string(tcpPort);
    case PortKind::Usb: return "USB";
    default: return name;
    }
}

PortResolution resolvePort(std::string_view s, const PortMap& map)
{
    PortResolution r;
    ResolvedPort p;
    p.name = std::string(s);
    if (auto n = comNumber(s)) {
        p.kind = PortKind::Serial;
        p.devicePath = comDevicePath(*n, map);
    } else if (s == "USB" || s == "usb") {
        p.kind = PortKind::Usb;
    } else if (!s.empty() && s.front() == '/') {
        p.kind = PortKind::Serial;
        p.devicePath = std::string(s);
    } else if (s.substr(0, 4) == "tcp:") {
        std::string_view rest = s.substr(4);
        const auto colon = rest.find(':');
        std::string_view host = rest.substr(0, colon);
        unsigned port = TcpLink::kDefaultPort;
        if (colon != std::string_view::npos) {
            const std::string_view digits = rest.substr(colon + 1);
            port = 0;
            bool ok = !digits.empty() && digits.size() <= 5;
            for (char c : digits) {
                if (c < '0' || c > '9') ok = false;
                else port = port * 10 + static_cast<unsigned>(c - '0');
            }
            if (!ok || port == 0 || port > 65535) {
                r.error = "bad TCP port in \"" + std::string(s) + "\"";
                return r;
            }
        }
        in_addr addr{};
        const std::string hostText(host);
        if (::inet_pton(AF_INET, hostText.c_str(), &addr) != 1) {
            r.error = "\"" + hostText + "\" is not a dotted IPv4 address";
            return r;
        }
        p.kind = PortKind::Tcp;
        p.host = hostText;
        p.tcpPort = static_cast<uint16_t>(port);
    } else {
        r.error = "unknown port \"" + std::string(s) + "\": use COM1..COM9, USB, a tty path or tcp:HOST[:PORT]";
        return r;
    }
    r.port = std::move(p);
    return r;
}

PortLink makePortLink(const ResolvedPort& port, const SerialLineSettings& line, Clock& clock,
                      const ChallengeMask& mask)
{
    PortLink pl;
    pl.port = port;
    switch (port.kind) {
    case PortKind::Serial: {
        auto link = std::make_unique<SerialLink>(clock, mask);
        SerialLineSettings settings = line;
        settings.device = port.devicePath;
        SerialLink* raw = link.get();
        pl.open = [raw, settings] { return raw->open(settings); };
        pl.close = [raw] { raw->close(); return 0; };
        pl.link = std::move(link);
        break;
    }
    case PortKind::Usb: {
        auto link = std::make_unique<UsbLink>(clock, mask);
        UsbLink* raw = link.get();
        pl.open = [raw] { return raw->open(); };
        pl.close = [raw] { return raw->closeLink(); };
        pl.link = std::move(link);
        break;
    }
    case PortKind::Tcp: {
        auto link = std::make_unique<TcpLink>(clock, mask);
        TcpLink* raw = link.get();
        const std::string host = port.host;
        const uint16_t tcpPort = port.tcpPort;
        pl.open = [raw, host, tcpPort] { return raw->open(host, tcpPort); };
        pl.close = [raw] { raw->close(); return 0; };
        pl.link = std::move(link);
        break;
    }
    default:
        break;
    }
    return pl;
}

} // namespace mst
