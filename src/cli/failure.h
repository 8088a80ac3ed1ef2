#pragma once
// The one path by which every mst command reports a failure.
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

} // namespace mst::cli
