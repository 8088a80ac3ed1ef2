/*
 * Carries a window's logic between the view, which owns the controls, and the members of a derived
 * class. attach hands over the view and runs onInit; control events then come in through dispatch,
 * which offers them to the derived class before the default OK and Cancel handling. updateData and
 * updateControl walk m_bindings, where each entry pairs a control id with closures that take a
 * value from the control or show it there. endDialog latches the result, and dispatch refuses
 * events from then until the next attach.
 */
#include "ui/dialog.h"

#include <charconv>
#include <cstdio>
#include <exception>

#include "core/trace.h"

namespace mst::ui {

Dialog::Dialog(Host& host, const DialogTemplate& dialogTemplate) : m_host(host), m_template(dialogTemplate) {}

// The derived part is already destroyed here, so the host may use the reference to identify the
// window but must not reach for derived behaviour such as handle, which is pure in this class.
Dialog::~Dialog()
{
    m_host.dialogDestroyed(*this);
}

void Dialog::attach(DialogView& view)
{
    // The view and the cleared end state must be in place before onInit, which may use view() or
    // even end the window. Clearing them here lets one object be opened again.
    m_view = &view;
    m_ended = false;
    m_result = 0;
    onInit();
}

void Dialog::detach()
{
    m_view = nullptr;
}

DialogView& Dialog::view()
{
    if (!m_view) {
        // A handler ran for a window that is not shown: a programming error, not an input.
        std::fprintf(stderr, "mobilesetuptool: window %d used without a view\n", m_template.id);
        std::terminate();
    }
    return *m_view;
}

bool Dialog::dispatch(int id, Event event)
{
    if (m_ended) return false;
    // The derived class comes first, so a table row for IDOK or IDCANCEL replaces onOk or
    // onCancel.
    if (handle(id, event)) return true;
    if (event == Event::Clicked && id == IDOK) {
        onOk();
        return true;
    }
    if (event == Event::Clicked && id == IDCANCEL) {
        onCancel();
        return true;
    }
    return false;
}

void Dialog::endDialog(int result)
{
    if (m_ended) return;
    // Set before close, so that a nested call coming back through the view returns early and the
    // first result stands.
    m_ended = true;
    m_result = result;
    if (m_view) m_view->close(result);
}

void Dialog::applyTemplateTexts(UiLanguage language)
{
    auto& v = view();
    v.setCaption(std::string(m_template.title.in(language)));
    for (const auto& c : m_template.controls) {
        // The Korean caption decides for both languages: a control without one keeps the text it
        // was built with, in English too.
        if (!c.caption.ko.empty()) v.setText(c.id, std::string(c.caption.in(language)));
    }
}

void Dialog::bindText(int id, std::string& member)
{
    // The id is copied but the member is held by reference, so it must live as long as the
    // binding. The other bind methods work the same way.
    m_bindings.push_back({id,
                          [id, &member](DialogView& v) {
                              member = v.text(id);
                              return true;
                          },
                          [id, &member](DialogView& v) { v.setText(id, member); }});
}

void Dialog::bindInt(int id, int& member)
{
    m_bindings.push_back({id,
                          [id, &member](DialogView& v) {
                              const std::string t = v.text(id);
                              // Blanks around the number are accepted: a number is what counts.
                              size_t b = t.find_first_not_of(' ');
                              // e is the last character that is not a blank, so the number ends at
                              // e + 1: " 42 " gives b = 1, e = 2 and parses two characters.
                              // Requiring p to reach that end refuses "4x" and "4 2", and a value
                              // too large for int fails through ec. The member changes only after
                              // every check has passed.
                              size_t e = t.find_last_not_of(' ');
                              if (b == std::string::npos) return false;
                              int value = 0;
                              auto [p, ec] = std::from_chars(t.data() + b, t.data() + e + 1, value);
                              if (ec != std::errc() || p != t.data() + e + 1) return false;
                              member = value;
                              return true;
                          },
                          [id, &member](DialogView& v) { v.setText(id, std::to_string(member)); }});
}

void Dialog::bindIpv4(int id, Ipv4& member)
{
    m_bindings.push_back({id,
                          [id, &member](DialogView& v) {
                              member = v.ipv4(id);
                              return true;
                          },
                          [id, &member](DialogView& v) { v.setIpv4(id, member); }});
}

void Dialog::bindSelection(int id, int& member)
{
    m_bindings.push_back({id,
                          [id, &member](DialogView& v) {
                              // With nothing selected the member becomes -1, and the transfer
                              // still counts as a success.
                              member = v.selection(id);
                              return true;
                          },
                          [id, &member](DialogView& v) { v.setSelection(id, member); }});
}

void Dialog::bindChecked(int id, bool& member)
{
    m_bindings.push_back({id,
                          [id, &member](DialogView& v) {
                              member = v.isChecked(id);
                              return true;
                          },
                          [id, &member](DialogView& v) { v.setChecked(id, member); }});
}

namespace {
constexpr Text kEnterAnInteger{"Please enter an integer.", "정수를 입력하십시오."};
} // namespace

bool Dialog::updateData(bool fromControls)
{
    auto& v = view();
    for (auto& b : m_bindings) {
        if (!fromControls) {
            b.show(v);
            continue;
        }
        if (!updateControl(b.id)) return false;
    }
    return true;
}

bool Dialog::updateControl(int id, bool quiet)
{
    auto& v = view();
    for (auto& b : m_bindings) {
        // The id is compared first, so take runs for the matching control alone. An id without a
        // binding therefore returns true.
        if (b.id != id || b.take(v)) continue;
        if (quiet) return false;
        trace::line("updateData: control " + std::to_string(b.id) + " holds no whole number");
        m_host.messageBox(kEnterAnInteger.in(m_messageLanguage), "MobileSetupTool", MessageButtons::Ok,
                          MessageIcon::Warning);
        v.setFocus(b.id);
        return false;
    }
    return true;
}

} // namespace mst::ui
