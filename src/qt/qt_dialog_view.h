#pragma once
// The screen form of a window: real Qt widgets built from its DialogTemplate. The widgets hold
// the state; operator actions, timers and close requests go to the window's handlers.
#include <QDialog>
#include <QTimer>
#include <map>
#include <memory>
#include <set>

#include "ui/dialog.h"
#include "ui/dialog_view.h"

namespace mst::qt {

class QtDialogView final : public QDialog, public ui::DialogView {
public:
    // Builds the widgets; `dialog` is attached (its set-up runs) by attachDialog.
    QtDialogView(ui::Dialog& dialog, QWidget* parent);
    // For a modeless window the view owns its window logic.
    void takeOwnership(std::unique_ptr<ui::Dialog> dialog) { m_owned = std::move(dialog); }
    ~QtDialogView() override;

    void attachDialog();
    ui::Dialog& dialog() { return m_dialog; }
    QWidget* widget(int id) const;
    // The widget that holds the controls at the template's size times scale(); it scrolls
    // when the window would not fit on the screen.
    QWidget* page() const { return m_page; }
    bool scrolls() const { return m_scrolls; }
    // The templates are laid out for a font 14 pixels high (9-point DejaVu Sans at 96 dpi, Qt's
    // default on Debian); a larger font scales every position and size with it.
    static constexpr double kDesignFontHeight = 14.0;
    double scale() const { return m_scale; }

    void startWindowTimer(int timerId, uint32_t periodMs);
    void stopWindowTimer(int timerId);
    bool windowTimerRunning(int timerId) const;

    void setText(int id, std::string_view text) override;
    std::string text(int id) const override;
    void setEnabled(int id, bool enabled) override;
    bool isEnabled(int id) const override;
    void setVisible(int id, bool visible) override;
    using QDialog::setVisible; // the window's own, beside the controls'

    bool isVisible(int id) const override;
    void setItems(int id, const std::vector<std::string>& items) override;
    std::vector<std::string> items(int id) const override;
    void setSelection(int id, int index) override;
    int selection(int id) const override;
    void setChecked(int id, bool checked) override;
    bool isChecked(int id) const override;
    void setLengthLimit(int id, int limit) override;
    int lengthLimit(int id) const override;
    void setCharacterFilter(int id, ui::CharacterFilter filter) override;
    ui::CharacterFilter characterFilter(int id) const override;
    void setIpv4(int id, const ui::Ipv4& address) override;
    ui::Ipv4 ipv4(int id) const override;
    void setProgressRange(int id, int minimum, int maximum) override;
    void setProgress(int id, int value) override;
    int progress(int id) const override;
    void setIcon(int id, int icon) override;
    int icon(int id) const override;
    void setGroupBoxLook(int id, const ui::GroupBoxLook& look) override;
    ui::GroupBoxLook groupBoxLook(int id) const override;
    void setCaption(std::string_view caption) override;
    std::string caption() const override;
    void setFocus(int id) override;
    void repaint() override;
    void setWindowVisible(bool visible) override;
    bool isWindowVisible() const override;
    void close(int result) override;

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void reject() override;
    void accept() override;

private:
    struct Control {
        ui::ControlKind kind;
        QWidget* widget;
        int icon = 0;
        ui::GroupBoxLook look;
        int limit = 0;
        uint32_t style = 0;
        ui::CharacterFilter filter = ui::CharacterFilter::Any;
    };
    void build();
    QRect scaled(const ui::Geometry& g) const;
    void forward(int id, ui::Event event);
    void timerFired(int timerId);
    void deliverDeferred(int timerId);
    const Control* find(int id) const;

    ui::Dialog& m_dialog;
    std::unique_ptr<ui::Dialog> m_owned;
    QWidget* m_page = nullptr;
    double m_scale = 1.0;
    bool m_scrolls = false;
    std::map<int, Control> m_controls;
    std::map<int, QTimer*> m_timers;
    std::set<int> m_deferred;
    int m_updating = 0; // programmatic changes in progress: their signals are not events
    bool m_ended = false;
};

} // namespace mst::qt
