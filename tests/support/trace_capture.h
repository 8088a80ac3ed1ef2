#pragma once
// Collects the trace lines written while it lives, at level Lines (or the level given), and
// puts the sink and the level back afterwards.
#include <string>
#include <string_view>
#include <vector>

#include "core/trace.h"

namespace mst::test {

class TraceCapture {
public:
    explicit TraceCapture(trace::Level level = trace::Level::Lines);
    ~TraceCapture();
    TraceCapture(const TraceCapture&) = delete;
    TraceCapture& operator=(const TraceCapture&) = delete;

    // True when a line equal to `text` was written.
    bool saw(std::string_view text) const;
    std::vector<std::string> lines;

private:
    trace::Level m_old;
};

} // namespace mst::test
