#pragma once
// Everything a window needs from the platform: message boxes, other windows, timers, the wait
// cursor, file and folder choosers, the shell and the clock. The Qt front end implements it
// with real widgets; tests use ScriptedHost.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/clock.h"

namespace mst::ui {

class Dialog;

enum class MessageButtons { Ok, OkCancel, YesNo, YesNoCancel, RetryCancel };
enum class MessageIcon { None, Information, Warning, Error, Question };
// Each answer has a fixed number, which windows may compare or store.
enum class Answer : int { Ok = 1, Cancel = 2, Retry = 4, Yes = 6, No = 7 };

class Host {
public:
    virtual ~Host() = default;

    // `detail` says why, under the text, where there is more to say than the message itself
    // (the cause of a failure and what to do about it); empty for none.
    virtual Answer messageBox(std::string_view text, std::string_view title,
                              MessageButtons buttons = MessageButtons::Ok, MessageIcon icon = MessageIcon::None,
                              std::string_view detail = {}) = 0;

    // Shows `child` modally over `parent` (null: no owner) and returns its end result.
    virtual int runModal(Dialog& child, Dialog* parent) = 0;
    // Shows `child` without blocking; the host owns it from now on and destroys it when it
    // ends. Returns the window while it lives (valid until it ends).
    virtual Dialog* showModeless(std::unique_ptr<Dialog> child, Dialog* parent) = 0;

    // A window timer: `dialog.onTimer(timerId)` every `periodMs` until stopped or the window
    // ends. Starting a running timer again restarts it with the new period.
    virtual void startTimer(Dialog& dialog, int timerId, uint32_t periodMs) = 0;
    virtual void stopTimer(Dialog& dialog, int timerId) = 0;

    // The wait cursor over the whole program; setting the current state again does nothing.
    virtual void setWaitCursor(bool on) = 0;

    virtual std::optional<std::string> openFileDialog(std::string_view title, std::string_view filter) = 0;
    virtual std::optional<std::string> saveFileDialog(std::string_view title, std::string_view defaultName,
                                                      std::string_view filter) = 0;
    virtual std::optional<std::string> folderDialog(std::string_view title) = 0;
    // Opens a document or address with the desktop's default program; false when none could.
    virtual bool shellOpen(std::string_view target) = 0;

    virtual Clock& clock() = 0;

    // Told by every window as it is destroyed, so that no timer or record points to it.
    virtual void dialogDestroyed(Dialog& /*dialog*/) {}

    // Socket notifications: `onReadable` runs on the windows' thread, from the event loop,
    // each time `fd` has data to read, until unwatchReadable(fd) (which a callback may call).
    // Not during a blocking exchange: the sleeps that repaint take no socket notifications,
    // so they arrive after the handler returns, in order. The descriptor stays the caller's;
    // watching it again replaces the callback.
    virtual void watchReadable(int fd, std::function<void()> onReadable) = 0;
    virtual void unwatchReadable(int fd) = 0;
};

} // namespace mst::ui
