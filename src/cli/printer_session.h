#pragma once
// Shared by the mst commands that talk to a printer: load the protocol settings, resolve
// --port (with --map and MST_PORT_MAP), open the link with its challenge exchange, and turn
// every failure into the program's message, a detail line and a distinct exit code.
#include <memory>
#include <optional>
#include <string>

#include "cli/options.h"
#include "core/clock.h"
#include "core/protocol_settings.h"
#include "link/link_factory.h"

namespace mst::cli {

// The serial line settings of the global options.
SerialLineSettings lineSettings(const GlobalOptions& g);
// Checked before any port is opened: the line settings the windows refuse as they are chosen
// (7 data bits without parity) are refused, with the windows' message (exit 2).
std::optional<ExitCode> refuseLineSettings(const GlobalOptions& g);

class PrinterSession {
public:
    explicit PrinterSession(Clock& clock);
    ~PrinterSession();
    PrinterSession(const PrinterSession&) = delete;
    PrinterSession& operator=(const PrinterSession&) = delete;

    // Loads the settings and opens the printer of g.port (openPort of link_factory.h: the
    // open, and for USB and TCP the challenge exchange retried once). Ok when the link is
    // open; otherwise the failure has been reported, the link is closed and the exit code is
    // returned.
    ExitCode open(const GlobalOptions& g);
    void close();

    PrinterLink& link() { return m_links->link(m_port.kind); }
    // The English detail line for `cause` on this port, as the window words it.
    std::string causeDetail(FailureCause cause) const;
    const ResolvedPort& port() const { return m_port; }
    const ProtocolSettings& settings() const { return *m_settings; }
    Clock& clock() { return m_clock; }

private:
    Clock& m_clock;
    std::optional<ProtocolSettings> m_settings;
    std::unique_ptr<SystemPortLinks> m_links;
    ResolvedPort m_port;
};

} // namespace mst::cli
