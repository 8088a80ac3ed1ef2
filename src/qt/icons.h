#pragma once
// Pictures for the icon numbers the windows name. They are SVG files shipped in the program
// (data/icons, compiled in as resources) and rendered at the size asked for.
#include <QIcon>
#include <QPixmap>

namespace mst::qt {

// The picture of `number` at `size` device-independent pixels; a neutral numbered tile for a
// number without a picture of its own, so that a missing picture never hides a button.
QPixmap iconPixmap(int number, int size = 32, qreal devicePixelRatio = 1.0);
QIcon iconFor(int number);
bool hasIcon(int number);

} // namespace mst::qt
