/*
 * Turns the global options into an open printer link, in stages that stop at the first failure:
 * line settings, protocol settings, port map, port resolution, then the open itself. On the way
 * open() fills m_settings, m_port and m_links, and the accessors and causeDetail() read them
 * afterwards, so they need an open() that got that far. The lost-printer check set by the
 * constructor reads the same state for as long as the session lives.
 */
#include "cli/printer_session.h"

#include "cli/failure.h"
#include "link/failure_cause.h"
#include "link/port_diagnosis.h"
#include "link/port_names.h"
#include "platform/printer_queues.h"

namespace mst::cli {

SerialLineSettings lineSettings(const GlobalOptions& g)
{
    SerialLineSettings s;
    s.baud = g.baud;
    // Unmatched values fall to the last choice: parity "even" with 7 data bits gives Even and
    // Seven, while a parity other than "odd" or "even" gives None.
    s.parity = g.parity == "odd" ? Parity::Odd : g.parity == "even" ? Parity::Even : Parity::None;
    s.dataBits = g.dataBits == 7 ? DataBits::Seven : DataBits::Eight;
    s.stopBits = g.stopBits == 2 ? StopBits::Two : StopBits::One;
    s.flow = g.flow == "xon-xoff" ? FlowControl::XonXoff : FlowControl::DtrDsr;
    return s;
}

std::optional<ExitCode> refuseLineSettings(const GlobalOptions& g)
{
    if (!sevenBitsWithoutParity(lineSettings(g))) return std::nullopt;
    return reportFailure(g, ExitCode::Usage, kSevenBitsNoParity.in(processUiLanguage()),
                         "--data-bits 7 takes --parity odd or even");
}

PrinterSession::PrinterSession(Clock& clock) : m_clock(clock)
{
    // A USB printer unplugged for good, or a network printer that closed the connection, makes
    // every later step find no answer: say that instead.
    setLostPrinterCheck([this]() -> std::optional<LostPrinter> {
        // m_links stays null until open() has resolved a port, and link() dereferences it, so this
        // test must come first.
        if (!m_links || (m_port.kind != PortKind::Usb && m_port.kind != PortKind::Tcp)) return std::nullopt;
        const PrinterLink& l = link();
        const FailureCause cause = l.lastCause();
        if (l.isOpen() || (cause != FailureCause::Unplugged && cause != FailureCause::Closed)) return std::nullopt;
        return LostPrinter{failureCauseText(cause, m_port.kind, m_port.describe(), processUiLanguage()), l.lastError()};
    });
}

PrinterSession::~PrinterSession()
{
    // The check captures this, so it is removed before the members it reads are destroyed.
    setLostPrinterCheck({});
    close();
}

ExitCode PrinterSession::open(const GlobalOptions& g)
{
    const UiLanguage lang = processUiLanguage();
    if (auto rc = refuseLineSettings(g)) return *rc;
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

    // link() picks the link by m_port.kind, so the port is stored before anything below calls
    // link().
    m_port = *resolved.port;
    m_links = std::make_unique<SystemPortLinks>(m_clock, m_settings->challengeMask);
    const PortOpen opened = openPort(*m_links, m_port, lineSettings(g));
    if (opened == PortOpen::Ok) return ExitCode::Ok;
    // The detail is in English, as every mst detail; the window says the same in its language.
    // A port held by a printer queue is named by the scheduler's listing.
    const PortDiagnosis diagnosis = diagnosePort(
        link().lastCause(), m_port.kind, m_port.devicePath, DeviceRoots::fromEnvironment(), [](std::string_view device) {
            const PortConflict conflict = findPortConflict(device);
            return conflict.status == PortConflict::Status::Conflict ? conflict.printerName : std::string();
        });
    // The detail is built from the link as the failed open left it, so it is collected before
    // close().
    std::string detail = failureDetail(link(), m_port.describe(), UiLanguage::English, m_port.name, diagnosis);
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
    // Does nothing before the first open() has made the links. They are kept after closing, so
    // link() can still be asked for its last cause and error.
    if (m_links) link().close();
}

} // namespace mst::cli
