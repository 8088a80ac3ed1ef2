#pragma once
// The fixed description of a window: its controls with their ids, kinds, captions in both
// languages, icon numbers, styles and positions. Windows declare one; the Qt view builds real
// widgets from it and the memory view builds test controls from it.
#include <cstdint>
#include <string_view>
#include <vector>

#include "core/text.h"

namespace mst::ui {

// Control ids shared by every window: the default button and the cancel key.
inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;

enum class ControlKind {
    Button,     // push button drawn as an icon button
    CheckBox,
    Radio,
    GroupBox,   // drawn as the rounded, coloured group box
    Label,
    Edit,
    ComboBox,   // drop-down list (no free text)
    ListBox,
    IpAddress,  // four fields 0..255
    Progress,
    Picture,    // a static icon
};

// Style bits; several may be combined.
enum Style : uint32_t {
    StyleNone = 0,
    StyleDefault = 1u << 0,     // button: the default push button (Enter presses it)
    StyleReadOnly = 1u << 1,    // edit; read-only and disabled together: a field to read
    StyleNumber = 1u << 2,      // edit: digits only
    StylePassword = 1u << 3,    // edit: characters hidden
    StyleCentre = 1u << 4,      // label: centred text
    StyleMultiLine = 1u << 5,   // edit, label
    StyleGroupStart = 1u << 6,  // radio: first of a group of exclusive radio buttons
    StyleHidden = 1u << 7,      // not shown when the window opens
    StyleDisabled = 1u << 8,    // disabled when the window opens
    StyleCheckMode = 1u << 9,   // icon button: every click toggles it
    StyleRight = 1u << 10,      // label: right aligned
    StyleFixedPitch = 1u << 11, // label, list box: a fixed-pitch font, so columns line up
};

struct Geometry {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

struct ControlTemplate {
    int id = 0;
    ControlKind kind = ControlKind::Label;
    Text caption;       // the resource text; its Korean form replaces it in Korean
    int icon = 0;       // icon number (buttons, pictures), 0 for none
    uint32_t style = StyleNone;
    Geometry geometry;
};

struct DialogTemplate {
    int id = 0;             // dialog number
    Text title;             // the resource title
    int width = 0;
    int height = 0;
    int icon = 0;           // window icon number, 0 for the program's icon
    std::vector<ControlTemplate> controls;
    // The program's main window: a top-level window with a minimise box, not a dialog box.
    bool mainWindow = false;

    const ControlTemplate* find(int controlId) const
    {
        for (const auto& c : controls)
            if (c.id == controlId) return &c;
        return nullptr;
    }
};

} // namespace mst::ui
