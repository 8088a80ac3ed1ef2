#pragma once
// The one path by which every mst command reports a failure.
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "cli/options.h"

namespace mst::cli {

// Prints a failure and gives its exit code. Text: the message (in the UI language) on one
// line and the English detail on the next, both on standard error. --json: one object
// {"error": message, "detail": detail, "code": exit code} on standard output, and nothing
// else on standard output.
ExitCode reportFailure(bool json, ExitCode code, std::string_view message, std::string_view detail);
inline ExitCode reportFailure(const GlobalOptions& g, ExitCode code, std::string_view message, std::string_view detail)
{
    return reportFailure(g.json, code, message, detail);
}

// A failure as reportFailure() would have printed it.
struct Failure {
    ExitCode code = ExitCode::Failed;
    std::string message;
    std::string detail;
};

// While one exists, reportFailure() prints nothing and keeps the failure here instead: a
// command that works through several printers (mst profile apply --ports) reports each
// printer's failure in its own summary, with the same message, detail and code the single
// commands give. Not nested.
class FailureCapture {
public:
    FailureCapture();
    ~FailureCapture();
    FailureCapture(const FailureCapture&) = delete;
    FailureCapture& operator=(const FailureCapture&) = delete;
    // The last failure reported since construction (or since the last take()).
    std::optional<Failure> take();
};

// The printer went away on the way (a USB printer unplugged and not back in time): what to
// say instead of a failure that blames the printer's answer.
struct LostPrinter {
    std::string message; // in the UI language
    std::string detail;  // English
};
// While set (PrinterSession sets it while it holds a link), a failure reported as Challenge,
// NoResponse or BadReply is first checked: when the printer was lost, it is reported as that
// with exit code OpenFailed, since no printer was there to answer.
void setLostPrinterCheck(std::function<std::optional<LostPrinter>()> check);

} // namespace mst::cli
