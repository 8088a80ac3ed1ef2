#pragma once
// The one diagnostic trace sink. Off unless MST_TRACE is set: MST_TRACE=1 writes trace
// lines, MST_TRACE=2 also hex dumps of frames. Nothing secret is ever passed here: callers
// trace the kind of a frame, never the bytes of a key, passphrase, PSK, password, mask or
// guard word (frames that carry those are traced by length only).
#include <functional>
#include <string_view>

#include "core/bytes.h"

namespace mst::trace {

enum Level { Off = 0, Lines = 1, Frames = 2 };

int level();
void setLevel(int level);
// Replaces the sink (stderr by default); an empty function restores stderr.
void setSink(std::function<void(std::string_view)> sink);

void line(std::string_view text);
// A labelled hex dump, written only at level Frames.
void frame(std::string_view label, ByteView bytes);

} // namespace mst::trace
