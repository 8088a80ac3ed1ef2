#pragma once
// Looks at a window laid out by QtDialogView and lists what a user would see wrong: a text
// that does not fit its control (wrapped as the control wraps it, beside the icon of an icon
// button, a group caption within its frame, every item of a list), a line broken inside a
// word, controls on top of each other, a control outside its window or across a group frame.
#include <string>
#include <vector>

namespace mst::qt {

class QtDialogView;

std::vector<std::string> layoutProblems(const QtDialogView& view);

} // namespace mst::qt
