#pragma once
// What "Open File" of the main window chose for the next "Download": the font file, its font
// number and the memory it goes to.
#include <string>

namespace mst::ui {

struct FontSelection {
    std::string fontPath; // the chosen folder (ending in '/') followed by the file name
    std::string fileName; // as listed, extension included; the font name is derived from it
    int fontNumber = 1;   // 1..9
    bool toFlash = true;  // false: RAM
    // Whether the font number window has been shown since the main window opened: it then
    // offers the target chosen before instead of Flash.
    bool askedBefore = false;
};

} // namespace mst::ui
