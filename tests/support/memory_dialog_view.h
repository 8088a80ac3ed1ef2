#pragma once
// A DialogView that keeps its controls in memory, for window tests. It also plays the
// operator: click, choose, type and enter an address, each refused (false) when a person
// could not do it because the control is disabled or hidden.
#include <map>
#include <string>
#include <vector>

#include "ui/dialog.h"
#include "ui/dialog_template.h"
#include "ui/dialog_view.h"

namespace mst::ui {

class MemoryDialogView final : public DialogView {
public:
    struct Control {
        ControlKind kind = ControlKind::Label;
        uint32_t style = 0;
        std::string text;
        bool enabled = true;
        bool visible = true;
        std::vector<std::string> items;
        int selection = -1;
        bool checked = false;
        int lengthLimit = 0;
        CharacterFilter filter = CharacterFilter::Any;
        Ipv4 ipv4{};
        int progressMin = 0;
        int progressMax = 100;
        int progress = 0;
        int icon = 0;
        GroupBoxLook look;
    };

    // Controls as the template creates them: English captions, hidden and disabled styles.
    explicit MemoryDialogView(const DialogTemplate& dialogTemplate);

    // Connects the window and runs its set-up.
    void attach(Dialog& dialog);
    void forgetDialog() { m_dialog = nullptr; }
    const Dialog* dialog() const { return m_dialog; }

    // The operator's actions.
    bool click(int id);
    bool choose(int id, int index);
    bool type(int id, std::string_view text);
    bool enterIpv4(int id, const Ipv4& address);
    bool pressCancel(); // the close box or the Escape key
    // Leaving edit `id` (the focus moves on): the window hears that the box is finished.
    bool leave(int id);
    // Enter in edit `id`: the box is finished, and the default button is pressed when the
    // window lets Enter in an edit box do that.
    bool pressEnter(int id);

    bool has(int id) const { return m_controls.count(id) != 0; }
    const Control& control(int id) const;
    std::vector<int> ids() const;
    bool closed() const { return m_closed; }
    int closeResult() const { return m_result; }
    int focus() const { return m_focus; }
    int repaints() const { return m_repaints; }

    void setText(int id, std::string_view text) override;
    std::string text(int id) const override;
    void setEnabled(int id, bool enabled) override;
    bool isEnabled(int id) const override;
    void setVisible(int id, bool visible) override;
    bool isVisible(int id) const override;
    void setItems(int id, const std::vector<std::string>& items) override;
    std::vector<std::string> items(int id) const override;
    void setSelection(int id, int index) override;
    int selection(int id) const override;
    void setChecked(int id, bool checked) override;
    bool isChecked(int id) const override;
    void setLengthLimit(int id, int limit) override;
    int lengthLimit(int id) const override;
    void setCharacterFilter(int id, CharacterFilter filter) override;
    CharacterFilter characterFilter(int id) const override;
    void setIpv4(int id, const Ipv4& address) override;
    Ipv4 ipv4(int id) const override;
    void setProgressRange(int id, int minimum, int maximum) override;
    void setProgress(int id, int value) override;
    int progress(int id) const override;
    void setIcon(int id, int icon) override;
    int icon(int id) const override;
    void setGroupBoxLook(int id, const GroupBoxLook& look) override;
    GroupBoxLook groupBoxLook(int id) const override;
    void setCaption(std::string_view caption) override { m_caption = caption; }
    std::string caption() const override { return m_caption; }
    void setFocus(int id) override { m_focus = id; }
    void repaint() override { ++m_repaints; }
    void setWindowVisible(bool visible) override { m_windowVisible = visible; }
    bool isWindowVisible() const override { return m_windowVisible; }
    void close(int result) override;

private:
    Control& at(int id);
    bool usable(int id) const;
    void uncheckGroupOf(int id);

    const DialogTemplate& m_template;
    std::map<int, Control> m_controls;
    Dialog* m_dialog = nullptr;
    std::string m_caption;
    int m_focus = 0;
    int m_repaints = 0;
    bool m_windowVisible = true;
    bool m_closed = false;
    int m_result = 0;
};

} // namespace mst::ui
