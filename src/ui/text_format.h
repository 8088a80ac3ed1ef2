#pragma once
// The windows fill their message patterns with fillText (core/text.h), which the texts below
// the windows use as well.
#include "core/text.h"

namespace mst::ui {

using mst::fillText;

} // namespace mst::ui
