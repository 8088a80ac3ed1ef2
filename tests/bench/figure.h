#pragma once
// The one line a benchmark program prints for each figure it measures, which scripts/bench.sh
// collects from every program into one table:
//
//   figure<TAB>NAME<TAB>VALUE<TAB>GOAL<TAB>VERDICT
//
// NAME says what was measured and in which unit (psk_ratio, mst_peak_rss_MiB); VALUE is the
// figure as printed (a number, or "-" when it could not be measured); GOAL is "<= 1.05",
// ">= 0.8" or "-" for a figure shown for scale; VERDICT is "met", "missed", "-" (no goal) or
// "failed" (the measurement did not succeed; the program says why on standard error). A
// program may print anything else on other lines. Programs print verdicts, never fail on
// them: a benchmark is not a test.
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

namespace mst::bench {

struct Goal {
    enum class Kind { None, AtMost, AtLeast };
    Kind kind = Kind::None;
    double limit = 0;
};
inline Goal atMost(double limit) { return {Goal::Kind::AtMost, limit}; }
inline Goal atLeast(double limit) { return {Goal::Kind::AtLeast, limit}; }

inline std::string goalText(const Goal& goal)
{
    if (goal.kind == Goal::Kind::None) return "-";
    char text[64];
    std::snprintf(text, sizeof text, "%s %g", goal.kind == Goal::Kind::AtMost ? "<=" : ">=", goal.limit);
    return text;
}

// Prints the figure's line; `value` empty means the measurement failed. `decimals` is how
// the value is printed, and the verdict compares the printed value, so the table never shows
// "1.05 missed" against "<= 1.05".
inline void printFigure(const std::string& name, std::optional<double> value, const Goal& goal = {}, int decimals = 3)
{
    std::string shown = "-";
    const char* verdict = "failed";
    if (value) {
        char text[64];
        std::snprintf(text, sizeof text, "%.*f", decimals, *value);
        shown = text;
        const double printed = std::strtod(text, nullptr);
        switch (goal.kind) {
        case Goal::Kind::None: verdict = "-"; break;
        case Goal::Kind::AtMost: verdict = printed <= goal.limit ? "met" : "missed"; break;
        case Goal::Kind::AtLeast: verdict = printed >= goal.limit ? "met" : "missed"; break;
        }
    }
    std::printf("figure\t%s\t%s\t%s\t%s\n", name.c_str(), shown.c_str(), goalText(goal).c_str(), verdict);
    std::fflush(stdout);
}

} // namespace mst::bench
