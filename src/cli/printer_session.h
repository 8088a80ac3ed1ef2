#pragma once
// Shared by the mst commands that talk to a printer: load the protocol settings, resolve
// --port (with --map and MST_PORT_MAP), open the link with its challenge exchange, and turn
// every failure into the program's message, a detail line and a distinct exit code.
#include <optional>
#include <string>

#include "cli/command.h"
#include "core/clock.h"
#include "core/protocol_settings.h"
#include "core/text.h"
#include "link/link_factory.h"

namespace mst::cli {

// Messages shown when opening or querying the printer fails.
inline constexpr Text kSerialPortOpenFailed{"Serial Port Open Failed", "시리얼 포트 열기 실패 !!!"};
inline constexpr Text kUsbPortOpenFailed{"USB Port Open Failed", "USB 포트 열기 실패 !!!"};
inline constexpr Text kWifiPortOpenFailed{"Wi-Fi Port Open Failed", "Wi-Fi 포트 열기 실패 !!!"};
inline constexpr Text kNoResponseInPrinter{"No Response in printer", "프린터 응답이 없습니다. !!!"};
inline constexpr Text kFailedToReadEmulation{"Failed to read emulation", "Emulation 읽기 실패 !!!"};

// Prints a failure and gives its exit code. Text: the message in the UI language on one
// line, then the English detail (if any) on the next, both to stderr. --json: one object
// {"error": message, "detail": detail, "code": code} on stdout.
int reportFailure(const GlobalOptions& g, int code, std::string_view message, std::string_view detail);

// The serial line settings of the global options.
SerialLineSettings lineSettings(const GlobalOptions& g);

class PrinterSession {
public:
    explicit PrinterSession(Clock& clock) : m_clock(clock) {}
    ~PrinterSession() { close(); }
    PrinterSession(const PrinterSession&) = delete;
    PrinterSession& operator=(const PrinterSession&) = delete;

    // Loads the settings and opens the printer of g.port: the open, and for USB and TCP the
    // challenge exchange retried once. 0 when the link is open; otherwise the failure has been
    // reported, the link is closed and the exit code is returned.
    int open(const GlobalOptions& g);
    void close();

    PrinterLink& link() { return *m_port.link; }
    const ResolvedPort& port() const { return m_port.port; }
    const ProtocolSettings& settings() const { return *m_settings; }
    Clock& clock() { return m_clock; }

private:
    Clock& m_clock;
    std::optional<ProtocolSettings> m_settings;
    PortLink m_port;
};

} // namespace mst::cli
