#pragma once
// A Host for window tests: records every message box and answers from a queue, runs child
// windows on memory views (optionally driven by a test function while they are shown), keeps
// window timers on a ManualClock and fires them as virtual time advances.
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/clock.h"
#include "netcfg/readable_watch.h"
#include "ui/dialog.h"
#include "ui/host.h"
#include "support/memory_dialog_view.h"

namespace mst::ui {

class ScriptedHost final : public Host {
public:
    struct MessageRecord {
        std::string text;
        std::string title;
        MessageButtons buttons;
        MessageIcon icon;
        Answer answer;
        std::string detail;
    };
    struct WindowRecord {
        int dialogId;
        bool modal;
        std::shared_ptr<MemoryDialogView> view; // stays readable after the window ended
        int result = 0;                         // modal windows: what runModal returned
        bool endedByHost = false;               // the driver left it open, the host cancelled it
    };
    // Runs while a modal child is shown; it may read the view and act as the operator.
    using Driver = std::function<void(Dialog& child, MemoryDialogView& view)>;

    explicit ScriptedHost(ManualClock& clock) : m_clock(clock) {}
    ~ScriptedHost() override;

    // Answers for the next message boxes, in order; with none queued a box is answered with
    // its first button (OK, Yes or Retry).
    std::deque<Answer> answers;
    std::vector<MessageRecord> messages;
    std::vector<WindowRecord> windows;
    std::deque<Driver> modalDrivers;
    std::deque<std::optional<std::string>> fileAnswers;   // open, save and folder dialogs
    std::vector<std::string> shellOpened;
    bool waitCursor = false;
    int waitCursorChanges = 0;

    // Shows a top-level window (as the program's start does) on a memory view it keeps.
    MemoryDialogView& show(Dialog& dialog);

    // Moves virtual time on by `ms`, firing every window timer that falls due on the way, in
    // time order; windows shown modeless that ended meanwhile are destroyed.
    void advance(uint64_t ms);
    bool timerRunning(const Dialog& dialog, int timerId) const;
    // Modeless windows that are still open.
    std::vector<Dialog*> openModeless() const;

    Answer messageBox(std::string_view text, std::string_view title, MessageButtons buttons = MessageButtons::Ok,
                      MessageIcon icon = MessageIcon::None, std::string_view detail = {}) override;
    int runModal(Dialog& child, Dialog* parent) override;
    Dialog* showModeless(std::unique_ptr<Dialog> child, Dialog* parent) override;
    void startTimer(Dialog& dialog, int timerId, uint32_t periodMs) override;
    void stopTimer(Dialog& dialog, int timerId) override;
    void setWaitCursor(bool on) override;
    std::optional<std::string> openFileDialog(std::string_view title, std::string_view filter) override;
    std::optional<std::string> saveFileDialog(std::string_view title, std::string_view defaultName,
                                              std::string_view filter) override;
    std::optional<std::string> folderDialog(std::string_view title) override;
    bool shellOpen(std::string_view target) override;
    Clock& clock() override { return m_clock; }
    void dialogDestroyed(Dialog& dialog) override;
    void watchReadable(int fd, std::function<void()> onReadable) override;
    void unwatchReadable(int fd) override;

    // Runs the event loop's socket notifications: calls back every watched descriptor that is
    // readable, again while any is (at most `maxCalls`). Returns the number of calls.
    std::size_t deliverReadable(std::size_t maxCalls = 100000);
    bool watchingReadable(int fd) const { return m_readable.watching(fd); }

private:
    struct Timer {
        Dialog* dialog;
        int id;
        uint32_t period;
        uint64_t due;
        uint64_t order;
    };
    struct Modeless {
        std::unique_ptr<Dialog> dialog;
        std::shared_ptr<MemoryDialogView> view;
    };
    std::optional<std::string> nextFileAnswer();
    void destroyEndedModeless();

    ManualClock& m_clock;
    std::vector<Timer> m_timers;
    uint64_t m_timerOrder = 0;
    std::vector<Modeless> m_modeless;
    std::vector<std::shared_ptr<MemoryDialogView>> m_topLevel;
    netcfg::PolledWatch m_readable; // the descriptors polled when a test delivers
};

} // namespace mst::ui
