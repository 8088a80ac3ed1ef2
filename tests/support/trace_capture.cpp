/*
 * Sends trace lines into `lines` through a sink that holds `this`, so the destructor must clear
 * that sink before the object goes.
 */
#include "support/trace_capture.h"

#include <algorithm>

namespace mst::test {

TraceCapture::TraceCapture(trace::Level level) : m_old(trace::level())
{
    trace::setLevel(level);
    trace::setSink([this](std::string_view l) { lines.emplace_back(l); });
}

TraceCapture::~TraceCapture()
{
    trace::setSink({});
    trace::setLevel(m_old);
}

bool TraceCapture::saw(std::string_view text) const
{
    return std::find(lines.begin(), lines.end(), text) != lines.end();
}

} // namespace mst::test
