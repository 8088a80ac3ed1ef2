/*
 * Copies a dialog template into a map of in-memory controls and lets a test act on them as an
 * operator would. An action on a control first asks usable(), then stores any new state and
 * dispatches the matching event, so the window's handler already sees the change. The setters a
 * window calls change the same map but dispatch nothing. The template is held by reference and
 * must outlive the view, and operator actions return false until attach() has run and after
 * close().
 */
#include "support/memory_dialog_view.h"

#include <algorithm>
#include <stdexcept>

namespace mst::ui {

MemoryDialogView::MemoryDialogView(const DialogTemplate& dialogTemplate)
    : m_template(dialogTemplate), m_caption(dialogTemplate.title.en)
{
    for (const auto& c : dialogTemplate.controls) {
        Control control;
        control.kind = c.kind;
        control.style = c.style;
        control.text = std::string(c.caption.en);
        control.icon = c.icon;
        // Derived from the style once; setVisible and setEnabled later leave `style` as the
        // template gave it.
        control.visible = (c.style & StyleHidden) == 0;
        control.enabled = (c.style & StyleDisabled) == 0;
        // The map holds one control per id, so a repeated id keeps only its last template entry.
        m_controls[c.id] = control;
    }
}

void MemoryDialogView::attach(Dialog& dialog)
{
    // Set before the window's set-up runs, because usable() refuses every action while it is null.
    m_dialog = &dialog;
    dialog.attach(*this);
}

// Throws on an unknown id, where operator[] would quietly add a blank control and hide a wrong id
// in a test.
MemoryDialogView::Control& MemoryDialogView::at(int id)
{
    auto it = m_controls.find(id);
    if (it == m_controls.end())
        throw std::logic_error("window " + std::to_string(m_template.id) + " has no control " + std::to_string(id));
    return it->second;
}

const MemoryDialogView::Control& MemoryDialogView::control(int id) const
{
    auto it = m_controls.find(id);
    if (it == m_controls.end())
        throw std::logic_error("window " + std::to_string(m_template.id) + " has no control " + std::to_string(id));
    return it->second;
}

std::vector<int> MemoryDialogView::ids() const
{
    std::vector<int> out;
    for (const auto& [id, c] : m_controls) out.push_back(id);
    return out;
}

bool MemoryDialogView::usable(int id) const
{
    // Tested before the lookup: with no open window the answer is false even for an id that would
    // otherwise throw.
    if (m_closed || !m_dialog) return false;
    const auto& c = control(id);
    return c.enabled && c.visible;
}

void MemoryDialogView::uncheckGroupOf(int id)
{
    // A group of radio buttons runs from a group-start radio to the next control that is not
    // a radio or starts another group, in template order.
    const auto& controls = m_template.controls;
    auto self = std::find_if(controls.begin(), controls.end(), [id](const auto& c) { return c.id == id; });
    // Take radios 10 (group start), 11, 12 and 13 (group start). From 12 the walk back stops at
    // 10; the loop below then clears 10 and 11 and breaks at 13.
    auto first = self;
    while (first != controls.begin() && !(first->style & StyleGroupStart) &&
           std::prev(first)->kind == ControlKind::Radio)
        --first;
    for (auto it = first; it != controls.end() && it->kind == ControlKind::Radio; ++it) {
        if (it != first && (it->style & StyleGroupStart)) break;
        if (it->id != id) at(it->id).checked = false;
    }
}

bool MemoryDialogView::click(int id)
{
    if (!usable(id)) return false;
    auto& c = at(id);
    // These flip on each click, while a radio can only be turned on: clicking a checked one leaves
    // it checked and still sends Clicked.
    if (c.kind == ControlKind::CheckBox || (c.kind == ControlKind::Button && (c.style & StyleCheckMode)))
        c.checked = !c.checked;
    if (c.kind == ControlKind::Radio) {
        c.checked = true;
        uncheckGroupOf(id);
    }
    // Moved before the event, so a handler that sets the focus or disables this control has the
    // last word.
    m_focus = id;
    m_dialog->dispatch(id, Event::Clicked);
    return true;
}

bool MemoryDialogView::choose(int id, int index)
{
    if (!usable(id)) return false;
    auto& c = at(id);
    // An operator cannot pick "nothing", so -1 is refused here although setSelection accepts it.
    if (index < 0 || index >= static_cast<int>(c.items.size())) return false;
    c.selection = index;
    m_dialog->dispatch(id, Event::SelectionChanged);
    return true;
}

bool MemoryDialogView::type(int id, std::string_view text)
{
    if (!usable(id)) return false;
    auto& c = at(id);
    if (c.style & StyleReadOnly) return false;
    // One character that is not a digit refuses the whole text, whereas the filter below only
    // drops characters. An empty text passes and clears the box.
    if ((c.style & StyleNumber) && !std::all_of(text.begin(), text.end(), [](char ch) { return ch >= '0' && ch <= '9'; }))
        return false;
    std::string value;
    // A filtering edit refuses each keystroke it does not accept, so those characters are
    // missing from what arrives.
    for (char ch : text) {
        const bool hex = (ch >= '0' && ch <= '9') || (ch >= 'a' && ch <= 'f') || (ch >= 'A' && ch <= 'F');
        if (c.filter == CharacterFilter::Any || hex) value += ch;
    }
    // The edit takes no more characters than its limit (counted in bytes of UTF-8 here,
    // which is what the limits of these edits, all ASCII, mean).
    if (c.lengthLimit > 0 && static_cast<int>(value.size()) > c.lengthLimit) value.resize(c.lengthLimit);
    c.text = value;
    m_dialog->dispatch(id, Event::TextChanged);
    return true;
}

bool MemoryDialogView::enterIpv4(int id, const Ipv4& address)
{
    if (!usable(id)) return false;
    at(id).ipv4 = address;
    m_dialog->dispatch(id, Event::IpChanged);
    return true;
}

// Only sends the event; m_focus stays where it was.
bool MemoryDialogView::leave(int id)
{
    if (!usable(id) || at(id).kind != ControlKind::Edit) return false;
    m_dialog->dispatch(id, Event::EditFinished);
    return true;
}

bool MemoryDialogView::pressEnter(int id)
{
    if (!usable(id) || at(id).kind != ControlKind::Edit) return false;
    m_focus = id;
    m_dialog->dispatch(id, Event::EditFinished);
    // The EditFinished handler may have closed the window, so this is tested again before a button
    // is pressed. The result is still true, as the edit did take the Enter.
    if (m_closed || !m_dialog || !m_dialog->enterInEditPressesDefault()) return true;
    // The default button, as the dialog box presses it: only while it can be pressed.
    for (const auto& c : m_template.controls) {
        if (c.kind == ControlKind::Button && (c.style & StyleDefault)) {
            // Dispatched directly and not through click(), so the focus stays on the edit.
            if (usable(c.id)) m_dialog->dispatch(c.id, Event::Clicked);
            break;
        }
    }
    return true;
}

// True means the window was told, not that it closed: what follows is up to its onCancel().
bool MemoryDialogView::pressCancel()
{
    if (m_closed || !m_dialog) return false;
    m_dialog->onCancel();
    return true;
}

void MemoryDialogView::setText(int id, std::string_view text)
{
    auto& c = at(id);
    if (c.kind == ControlKind::ComboBox || c.kind == ControlKind::ListBox) {
        // A list shows one of its items: setting its text selects the item of that text.
        auto it = std::find(c.items.begin(), c.items.end(), text);
        // Of equal items the first is selected. A text not in the list clears the selection, and
        // text() then returns an empty string.
        c.selection = it == c.items.end() ? -1 : static_cast<int>(it - c.items.begin());
        return;
    }
    c.text = text;
}

std::string MemoryDialogView::text(int id) const
{
    const auto& c = control(id);
    // The index needs no upper check: setItems resets it to -1, and the other writers store only
    // positions inside `items` or -1.
    if (c.kind == ControlKind::ComboBox || c.kind == ControlKind::ListBox)
        return c.selection >= 0 ? c.items[static_cast<size_t>(c.selection)] : std::string();
    return c.text;
}

void MemoryDialogView::setEnabled(int id, bool enabled)
{
    auto& c = at(id);
    c.enabled = enabled;
    // A control that loses its ability to take input loses the focus too.
    if (!enabled && m_focus == id) m_focus = 0;
}
bool MemoryDialogView::isEnabled(int id) const { return control(id).enabled; }
// Unlike disabling, hiding leaves m_focus alone.
void MemoryDialogView::setVisible(int id, bool visible) { at(id).visible = visible; }
bool MemoryDialogView::isVisible(int id) const { return control(id).visible; }

void MemoryDialogView::setItems(int id, const std::vector<std::string>& items)
{
    auto& c = at(id);
    c.items = items;
    // The old index could lie past the end of the new list.
    c.selection = -1;
}
std::vector<std::string> MemoryDialogView::items(int id) const { return control(id).items; }

void MemoryDialogView::setSelection(int id, int index)
{
    auto& c = at(id);
    c.selection = (index >= 0 && index < static_cast<int>(c.items.size())) ? index : -1;
}
int MemoryDialogView::selection(int id) const { return control(id).selection; }
void MemoryDialogView::setChecked(int id, bool checked) { at(id).checked = checked; }
bool MemoryDialogView::isChecked(int id) const { return control(id).checked; }

void MemoryDialogView::setLengthLimit(int id, int limit)
{
    auto& c = at(id);
    // A negative limit becomes 0, which type() reads as unlimited. Text already in the control is
    // not shortened.
    c.lengthLimit = std::max(0, limit);
}
int MemoryDialogView::lengthLimit(int id) const { return control(id).lengthLimit; }

void MemoryDialogView::setCharacterFilter(int id, CharacterFilter filter) { at(id).filter = filter; }

CharacterFilter MemoryDialogView::characterFilter(int id) const { return control(id).filter; }
void MemoryDialogView::setIpv4(int id, const Ipv4& address) { at(id).ipv4 = address; }
Ipv4 MemoryDialogView::ipv4(int id) const { return control(id).ipv4; }

void MemoryDialogView::setProgressRange(int id, int minimum, int maximum)
{
    auto& c = at(id);
    c.progressMin = minimum;
    // std::clamp needs its low bound not above its high one, so a range of 10 to 5 becomes 10 to
    // 10 and progress moves to 10.
    c.progressMax = std::max(minimum, maximum);
    c.progress = std::clamp(c.progress, c.progressMin, c.progressMax);
}
void MemoryDialogView::setProgress(int id, int value)
{
    auto& c = at(id);
    c.progress = std::clamp(value, c.progressMin, c.progressMax);
}
int MemoryDialogView::progress(int id) const { return control(id).progress; }
void MemoryDialogView::setIcon(int id, int icon) { at(id).icon = icon; }
int MemoryDialogView::icon(int id) const { return control(id).icon; }
void MemoryDialogView::setGroupBoxLook(int id, const GroupBoxLook& look) { at(id).look = look; }
GroupBoxLook MemoryDialogView::groupBoxLook(int id) const { return control(id).look; }

void MemoryDialogView::close(int result)
{
    // The first close decides the result; later calls change nothing.
    if (m_closed) return;
    m_closed = true;
    m_result = result;
    m_windowVisible = false;
}

} // namespace mst::ui
