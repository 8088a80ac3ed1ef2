#pragma once
// The Host of the desktop program: Qt message boxes, windows run modally or modeless on
// QtDialogView, window timers, the wait cursor, file and folder choosers, the desktop's
// default program for documents, and the system clock.
#include <map>

#include "ui/host.h"

class QSocketNotifier;
class QWidget;

namespace mst::qt {

class QtDialogView;

class QtHost final : public ui::Host {
public:
    QtHost() = default;
    ~QtHost() override;

    // The detail is the box's informative text, shown under the message.
    ui::Answer messageBox(std::string_view text, std::string_view title,
                          ui::MessageButtons buttons = ui::MessageButtons::Ok,
                          ui::MessageIcon icon = ui::MessageIcon::None, std::string_view detail = {}) override;
    int runModal(ui::Dialog& child, ui::Dialog* parent) override;
    ui::Dialog* showModeless(std::unique_ptr<ui::Dialog> child, ui::Dialog* parent) override;
    void startTimer(ui::Dialog& dialog, int timerId, uint32_t periodMs) override;
    void stopTimer(ui::Dialog& dialog, int timerId) override;
    void setWaitCursor(bool on) override;
    std::optional<std::string> openFileDialog(std::string_view title, std::string_view filter) override;
    std::optional<std::string> saveFileDialog(std::string_view title, std::string_view defaultName,
                                              std::string_view filter) override;
    std::optional<std::string> folderDialog(std::string_view title) override;
    bool shellOpen(std::string_view target) override;
    Clock& clock() override;
    void dialogDestroyed(ui::Dialog& dialog) override;
    void watchReadable(int fd, std::function<void()> onReadable) override;
    void unwatchReadable(int fd) override;

    // The view showing `dialog`, or null when it is not shown.
    QtDialogView* viewOf(const ui::Dialog& dialog) const;
    bool waitCursor() const { return m_waitCursor; }

private:
    QWidget* ownerFor(ui::Dialog* parent) const;
    void resumeWatch(int fd, QSocketNotifier* notifier);

    std::map<const ui::Dialog*, QtDialogView*> m_views;
    std::map<int, QSocketNotifier*> m_notifiers;
    bool m_waitCursor = false;
};

} // namespace mst::qt
