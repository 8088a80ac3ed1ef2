#include "cli/printer_session.h"

#include "cli/failure.h"
#include "link/failure_cause.h"
#include "link/port_names.h"

namespace mst::cli {

SerialLineSettings lineSettings(const GlobalOptions& g)
{
    SerialLineSettings s;
    s.baud = g.baud;
    s.parity = g.parity == "odd" ? Parity::Odd : g.parity == "even" ? Parity::Even : Parity::None;
    s.dataBits = g.dataBits == 7 ? DataBits::Seven : DataBits::Eight;
    s.stopBits = g.stopBits == 2 ? StopBits::Two : StopBits::One;
    s.flow = g.flow == "xon-xoff" ? FlowControl::XonXoff : FlowControl::DtrDsr;
    return s;
}

PrinterSession::PrinterSession(Clock& clock) : m_clock(clock)
{
    // A USB printer unplugged for good makes every later step find no answer: say the unplug.
    setLostPrinterCheck([this]() -> std::optional<LostPrinter> {
        if (!m_links || m_port.kind != PortKind::Usb) return std::nullopt;
        const PrinterLink& l = link();
        if (l.isOpen() || l.lastCause() != FailureCause::Unplugged) return std::nullopt;
        return LostPrinter{failureCauseText(FailureCause::Unplugged, m_port.kind, m_port.describe(), processUiLanguage()),
                           l.lastError()};
    });
}

PrinterSession::~PrinterSession()
{
    setLostPrinterCheck({});
    close();
}

ExitCode PrinterSession::open(const GlobalOptions& g)
{
    const UiLanguage lang = processUiLanguage();
    const ProtocolSettingsLoad load = loadProtocolSettings();
    if (!load.settings)
        return reportFailure(g, ExitCode::Settings, load.error, "the protocol settings are needed to talk to a printer");
    m_settings = load.settings;

    const PortMapResult maps = buildPortMapFromEnvironment(g.maps);
    if (!maps.error.empty())
        return reportFailure(g, ExitCode::Usage, maps.error, "--map and MST_PORT_MAP take COMn=/path/to/tty");
    const PortResolution resolved = resolvePort(g.port, maps.map);
    if (!resolved.port)
        return reportFailure(g, ExitCode::Usage, resolved.error,
                             "--port takes COM1..COM9, USB, a tty path or tcp:HOST[:PORT]");

    m_port = *resolved.port;
    m_links = std::make_unique<SystemPortLinks>(m_clock, m_settings->challengeMask);
    const PortOpen opened = openPort(*m_links, m_port, lineSettings(g));
    if (opened == PortOpen::Ok) return ExitCode::Ok;
    // The detail is in English, as every mst detail; the window says the same in its language.
    std::string detail = failureDetail(link(), m_port.describe(), UiLanguage::English, m_port.name);
    if (detail.empty()) detail = "cannot open " + m_port.describe();
    close();
    return reportFailure(g, opened == PortOpen::ChallengeFailed ? ExitCode::Challenge : ExitCode::OpenFailed,
                         portOpenFailedText(m_port.kind).in(lang), detail);
}

std::string PrinterSession::causeDetail(FailureCause cause) const
{
    return failureCauseText(cause, m_port.kind, m_port.describe(), UiLanguage::English);
}

void PrinterSession::close()
{
    if (m_links) link().close();
}

} // namespace mst::cli
