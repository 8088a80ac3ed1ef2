#pragma once
// The one diagnostic trace sink. Off unless MST_TRACE is set: MST_TRACE=1 writes trace
// lines, MST_TRACE=2 also hex dumps of frames. Nothing secret is ever passed here: callers
// trace the kind of a frame, never the bytes of a key, passphrase, PSK, password, mask or
// guard word (frames that carry those are traced by length only).
//
// Lines whose text is fixed (operators and support scripts search for them as they stand)
// live in core/fixed_traces.h and are written with fixedLine().
#include <functional>
#include <string_view>

#include "core/bytes.h"

namespace mst::trace {

enum class Level : int {
    Off = 0,    // nothing is written
    Lines = 1,  // trace lines
    Frames = 2, // trace lines and hex dumps of frames
};

Level level();
void setLevel(Level level);
// Replaces the sink (stderr by default); an empty function restores stderr.
void setSink(std::function<void(std::string_view)> sink);

void line(std::string_view text);
// A labelled hex dump, written only at level Frames.
void frame(std::string_view label, ByteView bytes);
// A fixed text alone on its line, then, when `linuxErrno` is not 0, the Linux cause on a
// line of its own ("errno 111: Connection refused").
void fixedLine(std::string_view fixedText, int linuxErrno = 0);

} // namespace mst::trace
