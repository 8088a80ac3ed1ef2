#pragma once
// Base of every window's logic: the template, the view and host it talks through, the handler
// table that maps a control event to a member function, and the explicit transfer between
// members and controls ("take the texts from the window" / "refresh the displayed texts").
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "core/text.h"
#include "ui/dialog_template.h"
#include "ui/dialog_view.h"
#include "ui/host.h"

namespace mst::ui {

// EditFinished: the operator is done with an edit box, by leaving it or by pressing Enter in it.
enum class Event { Clicked, SelectionChanged, TextChanged, IpChanged, DoubleClicked, EditFinished };

// One row of a window's handler table.
template <class D>
struct Handler {
    int id;
    Event event;
    void (D::*fn)();
};

class Dialog {
public:
    Dialog(Host& host, const DialogTemplate& dialogTemplate);
    virtual ~Dialog();
    Dialog(const Dialog&) = delete;
    Dialog& operator=(const Dialog&) = delete;

    const DialogTemplate& dialogTemplate() const { return m_template; }
    Host& host() { return m_host; }

    // Called by the view once its controls exist: the window's set-up runs here.
    void attach(DialogView& view);
    // Called by the view when the window has ended (after close) or its view goes away.
    void detach();
    bool isAttached() const { return m_view != nullptr; }
    DialogView& view();

    // A control event from the view. Returns false when no handler takes it.
    bool dispatch(int id, Event event);
    // The close box or the cancel key; the default ends the window with IDCANCEL.
    virtual void onCancel() { endDialog(IDCANCEL); }
    // The default button when the table has no handler for IDOK.
    virtual void onOk() { endDialog(IDOK); }
    // Whether Enter in an edit box presses the default button as well as finishing the box.
    // A window whose default button ends it (or the program) says no, so that Enter typed to
    // finish a value does not end anything.
    virtual bool enterInEditPressesDefault() const { return true; }
    virtual void onTimer(int /*timerId*/) {}

    // Items the window adds to its system menu (the window menu of its frame), and the
    // command of one chosen there. Windows without items keep the platform's menu only.
    struct SystemMenuItem {
        int command;
        std::string text;
    };
    virtual std::vector<SystemMenuItem> systemMenuItems() const { return {}; }
    virtual void onSystemCommand(int /*command*/) {}

    void endDialog(int result);
    bool hasEnded() const { return m_ended; }
    int result() const { return m_result; }

protected:
    virtual void onInit() {}
    // Each window answers events from its own table (see dispatchTable).
    virtual bool handle(int id, Event event) = 0;

    template <class D>
    static bool dispatchTable(D* self, std::span<const Handler<D>> table, int id, Event event)
    {
        for (const auto& h : table) {
            if (h.id == id && h.event == event) {
                (self->*h.fn)();
                return true;
            }
        }
        return false;
    }

    // Every control that has a Korean caption in the template gets it, and the title too.
    void applyTemplateTexts(UiLanguage language);

    // Member <-> control transfer. Bindings are declared once in onInit (or the constructor)
    // and used by updateData.
    void bindText(int id, std::string& member);
    void bindInt(int id, int& member);
    void bindIpv4(int id, Ipv4& member);
    void bindSelection(int id, int& member);
    void bindChecked(int id, bool& member);
    // fromControls = true: take the texts from the window into the members; a number field
    // that does not hold a whole number is refused with a message and focused, and false is
    // returned (members before it are already taken). false: refresh the displayed texts.
    bool updateData(bool fromControls);
    // The same for the one control `id`; `quiet` takes a whole number without a message and
    // leaves the member as it is otherwise (a box being typed into).
    bool updateControl(int id, bool quiet = false);
    // The language of the messages the base shows ("Please enter an integer."); the program's
    // language unless the window sets its own.
    void setMessageLanguage(UiLanguage language) { m_messageLanguage = language; }

private:
    struct Binding {
        int id;
        std::function<bool(DialogView&)> take;
        std::function<void(DialogView&)> show;
    };

    Host& m_host;
    const DialogTemplate& m_template;
    DialogView* m_view = nullptr;
    std::vector<Binding> m_bindings;
    UiLanguage m_messageLanguage = processUiLanguage();
    bool m_ended = false;
    int m_result = 0;
};

} // namespace mst::ui
