#include "cli/printer_session.h"

#include <cstdio>
#include <nlohmann/json.hpp>

#include "link/challenge.h"
#include "link/port_names.h"

namespace mst::cli {

int reportFailure(const GlobalOptions& g, int code, std::string_view message, std::string_view detail)
{
    if (g.json) {
        nlohmann::ordered_json j;
        j["error"] = std::string(message);
        if (!detail.empty()) j["detail"] = std::string(detail);
        j["code"] = code;
        std::printf("%s\n", j.dump().c_str());
    } else {
        std::fprintf(stderr, "%.*s\n", static_cast<int>(message.size()), message.data());
        if (!detail.empty()) std::fprintf(stderr, "%.*s\n", static_cast<int>(detail.size()), detail.data());
    }
    return code;
}

SerialLineSettings lineSettings(const GlobalOptions& g)
{
    SerialLineSettings s;
    s.baud = g.baud;
    s.parityIndex = g.parity == "odd" ? 1 : g.parity == "even" ? 2 : 0;
    s.dataBitsIndex = g.dataBits == 7 ? 0 : 1;
    s.stopBitsIndex = g.stopBits == 2 ? 1 : 0;
    s.flowIndex = g.flow == "xon-xoff" ? 1 : 0;
    return s;
}

int PrinterSession::open(const GlobalOptions& g)
{
    const UiLanguage lang = processUiLanguage();
    const ProtocolSettingsLoad load = loadProtocolSettings();
    if (!load.settings) return reportFailure(g, ExitSettings, load.error, {});
    m_settings = load.settings;

    const PortMapResult maps = buildPortMapFromEnvironment(g.maps);
    if (!maps.error.empty()) return reportFailure(g, ExitUsage, maps.error, {});
    const PortResolution resolved = resolvePort(g.port, maps.map);
    if (!resolved.port) return reportFailure(g, ExitUsage, resolved.error, {});

    // The kind is set before the open is tried and kept whatever the outcome.
    setActivePortKind(resolved.port->kind);
    m_port = makePortLink(*resolved.port, lineSettings(g), m_clock, m_settings->challengeMask);
    const Text failed = resolved.port->kind == PortKind::Serial ? kSerialPortOpenFailed
                        : resolved.port->kind == PortKind::Usb  ? kUsbPortOpenFailed
                                                                : kWifiPortOpenFailed;
    const int r = m_port.open();
    if (r != 0) {
        std::string detail = m_port.link->lastError();
        if (detail.empty()) detail = "cannot open " + resolved.port->describe();
        // The serial open includes the challenge exchange: 2 is a wrong or missing answer.
        const int code = resolved.port->kind == PortKind::Serial && r == 2 ? ExitChallenge : ExitOpenFailed;
        close();
        return reportFailure(g, code, failed.in(lang), detail);
    }
    if (resolved.port->kind != PortKind::Serial && m_port.link->verify() != 0 && m_port.link->verify() != 0) {
        const std::string detail = m_port.link->lastError();
        close();
        return reportFailure(g, ExitChallenge, failed.in(lang), detail.empty() ? "printer failed the challenge" : detail);
    }
    return ExitOk;
}

void PrinterSession::close()
{
    if (m_port.link) m_port.close();
}

} // namespace mst::cli
