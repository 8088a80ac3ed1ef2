#pragma once
// The only way a window's logic touches its controls: a view keyed by control id. The widgets
// (or, in tests, the memory controls) hold the state; a window keeps no second copy.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace mst::ui {

using Ipv4 = std::array<uint8_t, 4>;

// How a group box paints its caption: colour as 0xBBGGRR (blue in the high byte, red in the
// low: 0xE78C10 is red 0x10, green 0x8C, blue 0xE7), bold, and 0 left, 1 centre, 2 right.
// Which characters the operator may type into an edit (the character-filtering edit).
// Texts the window sets are never filtered.
enum class CharacterFilter {
    Any,       // every character
    HexDigits, // 0-9, a-f and A-F only: a key entered as hexadecimal text
};

struct GroupBoxLook {
    uint32_t textColor = 0;
    bool bold = false;
    int alignment = 0;
    bool operator==(const GroupBoxLook&) const = default;
};

class DialogView {
public:
    virtual ~DialogView() = default;

    virtual void setText(int id, std::string_view text) = 0;
    virtual std::string text(int id) const = 0;
    virtual void setEnabled(int id, bool enabled) = 0;
    virtual bool isEnabled(int id) const = 0;
    virtual void setVisible(int id, bool visible) = 0;
    virtual bool isVisible(int id) const = 0;

    // Drop-down lists and list boxes. Selection -1 is none.
    virtual void setItems(int id, const std::vector<std::string>& items) = 0;
    virtual std::vector<std::string> items(int id) const = 0;
    virtual void setSelection(int id, int index) = 0;
    virtual int selection(int id) const = 0;

    // Check boxes, radio buttons and check-mode icon buttons.
    virtual void setChecked(int id, bool checked) = 0;
    virtual bool isChecked(int id) const = 0;

    // Edits: the most characters the operator may type (0 = no limit).
    virtual void setLengthLimit(int id, int limit) = 0;
    virtual int lengthLimit(int id) const = 0;
    // Edits: what the operator may type from now on.
    virtual void setCharacterFilter(int id, CharacterFilter filter) = 0;
    virtual CharacterFilter characterFilter(int id) const = 0;

    virtual void setIpv4(int id, const Ipv4& address) = 0;
    virtual Ipv4 ipv4(int id) const = 0;

    virtual void setProgressRange(int id, int minimum, int maximum) = 0;
    virtual void setProgress(int id, int value) = 0;
    virtual int progress(int id) const = 0;

    // Icon number of an icon button or picture.
    virtual void setIcon(int id, int icon) = 0;
    virtual int icon(int id) const = 0;

    virtual void setGroupBoxLook(int id, const GroupBoxLook& look) = 0;
    virtual GroupBoxLook groupBoxLook(int id) const = 0;

    // The window's title.
    virtual void setCaption(std::string_view caption) = 0;
    virtual std::string caption() const = 0;

    virtual void setFocus(int id) = 0;
    // Paints the window now (during a long operation, when the event loop is not running).
    virtual void repaint() = 0;
    // Hides or shows the whole window without ending it.
    virtual void setWindowVisible(bool visible) = 0;
    virtual bool isWindowVisible() const = 0;
    // Ends the window with a result (IDOK, IDCANCEL, ...). A modal run returns it.
    virtual void close(int result) = 0;
};

} // namespace mst::ui
