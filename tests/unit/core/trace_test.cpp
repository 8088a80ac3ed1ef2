/*
 * Checks which trace calls produce output at each level and how fixed lines are written. Both
 * tests compare the complete list of captured lines, so an unwanted extra line fails as well.
 */
#include <gtest/gtest.h>

#include <cerrno>

#include "core/fixed_traces.h"
#include "core/trace.h"
#include "support/trace_capture.h"

using namespace mst;

TEST(Trace, OffByDefaultAndFramesOnlyAtLevelTwo)
{
    test::TraceCapture capture(trace::Level::Off);
    trace::line("hidden");
    // Fixed lines obey the level too: nothing from this call is captured.
    trace::fixedLine(trace::fixed::kSetCommState, EINVAL);
    trace::setLevel(trace::Level::Lines);
    trace::line("shown");
    trace::frame("tx", Bytes{1, 2});
    trace::setLevel(trace::Level::Frames);
    trace::frame("tx", Bytes{0x1C, 0x45});
    EXPECT_EQ(capture.lines, (std::vector<std::string>{"shown", "tx [2] 1C 45"}));
}

TEST(Trace, FixedLinesStandAloneWithTheErrnoAfter)
{
    test::TraceCapture capture;
    trace::fixedLine(trace::fixed::kConnectFailed, ECONNREFUSED);
    // Without an errno only the text is written; the call above yields two lines.
    trace::fixedLine(trace::fixed::kElementCrc);
    EXPECT_EQ(capture.lines, (std::vector<std::string>{"FD_ISSET Failed Time", "errno 111: Connection refused",
                                                       "CRC fail..."}));
}
