#pragma once
// Where the font manager window looks for TrueType files: the user's own fonts folder, and
// the .ttf files of one folder.
#include <string>
#include <vector>

namespace mst {

// The folder the user's TrueType fonts are installed in: $XDG_DATA_HOME/fonts/, or
// ~/.local/share/fonts/ when XDG_DATA_HOME is unset or not an absolute path (the XDG base
// directory rule). Desktop font installers put the fonts a user adds there and fontconfig
// reads it; the fonts of Debian's packages lie in one subfolder per package under
// /usr/share/fonts/truetype/. Always ends in '/'; the folder need not exist.
std::string userFontFolder();

// The names of the TrueType files in `folder` (not its subfolders): regular files, or links
// to them, whose name ends in ".ttf" in any case, sorted without regard to case. Empty when
// the folder cannot be read.
std::vector<std::string> listTrueTypeFiles(const std::string& folder);

} // namespace mst
