/*
 * Plays the host for window tests without a real event loop: windows run on memory views, answers
 * come from queues the test fills beforehand, and timers fire only inside advance(). Each window
 * shown leaves a record in `windows` that shares its view, so a test can read it after the dialog
 * is gone. Timers hold plain Dialog pointers, so a dialog's timers must be removed before it is
 * destroyed.
 */
#include "support/scripted_host.h"

#include <algorithm>

namespace mst::ui {

ScriptedHost::~ScriptedHost()
{
    // Destroying the windows calls back dialogDestroyed, which edits m_modeless: move them out.
    auto modeless = std::move(m_modeless);
    // A moved-from vector has unspecified contents, so it is emptied explicitly.
    m_modeless.clear();
    modeless.clear();
}

MemoryDialogView& ScriptedHost::show(Dialog& dialog)
{
    auto view = std::make_shared<MemoryDialogView>(dialog.dialogTemplate());
    m_topLevel.push_back(view);
    windows.push_back({dialog.dialogTemplate().id, false, view});
    // Comes after the record, so windows opened by the set-up follow this one in `windows`.
    view->attach(dialog);
    return *view;
}

Answer ScriptedHost::messageBox(std::string_view text, std::string_view title, MessageButtons buttons,
                                MessageIcon icon, std::string_view detail)
{
    Answer answer = Answer::Ok;
    if (!answers.empty()) {
        // A queued answer is used as it is, without checking that the box has such a button.
        answer = answers.front();
        answers.pop_front();
    } else if (buttons == MessageButtons::YesNo || buttons == MessageButtons::YesNoCancel) {
        answer = Answer::Yes;
    } else if (buttons == MessageButtons::RetryCancel) {
        answer = Answer::Retry;
    }
    messages.push_back({std::string(text), std::string(title), buttons, icon, answer, std::string(detail)});
    return answer;
}

int ScriptedHost::runModal(Dialog& child, Dialog*)
{
    auto view = std::make_shared<MemoryDialogView>(child.dialogTemplate());
    windows.push_back({child.dialogTemplate().id, true, view});
    // An index and not a reference: a nested window adds to `windows`, which may move its
    // elements.
    const size_t record = windows.size() - 1;
    view->attach(child);
    if (!modalDrivers.empty()) {
        // Taken off the queue before it runs, so a nested runModal gets the next driver.
        Driver driver = std::move(modalDrivers.front());
        modalDrivers.pop_front();
        driver(child, *view);
    }
    // Nothing here waits for input, so a child left open by its driver, or given none, is
    // cancelled at once.
    if (!child.hasEnded()) {
        windows[record].endedByHost = true;
        child.endDialog(IDCANCEL);
    }
    // The window's timers end with it.
    std::erase_if(m_timers, [&](const Timer& t) { return t.dialog == &child; });
    child.detach();
    // The record keeps the view, while the caller may destroy the child after this returns.
    view->forgetDialog();
    windows[record].result = child.result();
    return child.result();
}

Dialog* ScriptedHost::showModeless(std::unique_ptr<Dialog> child, Dialog*)
{
    auto view = std::make_shared<MemoryDialogView>(child->dialogTemplate());
    windows.push_back({child->dialogTemplate().id, false, view});
    // Stays valid after the move, since only the owning pointer changes place.
    Dialog* raw = child.get();
    m_modeless.push_back({std::move(child), view});
    view->attach(*raw);
    return raw;
}

std::vector<Dialog*> ScriptedHost::openModeless() const
{
    std::vector<Dialog*> out;
    for (const auto& m : m_modeless)
        if (!m.dialog->hasEnded()) out.push_back(m.dialog.get());
    return out;
}

void ScriptedHost::startTimer(Dialog& dialog, int timerId, uint32_t periodMs)
{
    stopTimer(dialog, timerId);
    // A period of 0 would never move `due` forward, and advance() would loop for ever.
    const uint32_t period = std::max<uint32_t>(1, periodMs);
    m_timers.push_back({&dialog, timerId, period, m_clock.nowMs() + period, m_timerOrder++});
}

void ScriptedHost::stopTimer(Dialog& dialog, int timerId)
{
    std::erase_if(m_timers, [&](const Timer& t) { return t.dialog == &dialog && t.id == timerId; });
}

bool ScriptedHost::timerRunning(const Dialog& dialog, int timerId) const
{
    return std::any_of(m_timers.begin(), m_timers.end(),
                       [&](const Timer& t) { return t.dialog == &dialog && t.id == timerId; });
}

// From time 0 with timers of 30 and 50 ms, advance(100) fires at 30, 50, 60, 90 and 100. Timers
// due at the same moment fire in the order they were started.
void ScriptedHost::advance(uint64_t ms)
{
    const uint64_t target = m_clock.nowMs() + ms;
    for (;;) {
        std::erase_if(m_timers, [](const Timer& t) { return t.dialog->hasEnded(); });
        auto next = std::min_element(m_timers.begin(), m_timers.end(), [](const Timer& a, const Timer& b) {
            return a.due != b.due ? a.due < b.due : a.order < b.order;
        });
        if (next == m_timers.end() || next->due > target) break;
        // The handler reads its own due time from the clock. The test guards the unsigned
        // subtraction in case an earlier handler already moved the clock past it.
        if (next->due > m_clock.nowMs()) m_clock.advance(next->due - m_clock.nowMs());
        Dialog* dialog = next->dialog;
        const int id = next->id;
        // Rescheduled and copied out before the call, because a handler that starts or stops a
        // timer changes m_timers and invalidates `next`.
        next->due += next->period;
        dialog->onTimer(id);
        destroyEndedModeless();
    }
    if (target > m_clock.nowMs()) m_clock.advance(target - m_clock.nowMs());
    destroyEndedModeless();
}

void ScriptedHost::destroyEndedModeless()
{
    std::vector<std::unique_ptr<Dialog>> ended;
    for (auto& m : m_modeless) {
        if (m.dialog->hasEnded()) {
            m.view->forgetDialog();
            ended.push_back(std::move(m.dialog));
        }
    }
    std::erase_if(m_modeless, [](const Modeless& m) { return !m.dialog; });
    // Destroyed only once m_modeless no longer lists them, so a destructor that calls back finds
    // no emptied entries.
    ended.clear();
}

void ScriptedHost::setWaitCursor(bool on)
{
    if (on == waitCursor) return;
    waitCursor = on;
    ++waitCursorChanges;
}

std::optional<std::string> ScriptedHost::nextFileAnswer()
{
    // One queue serves all three dialogs in call order; an empty queue gives the same result as a
    // queued nullopt.
    if (fileAnswers.empty()) return std::nullopt;
    auto a = std::move(fileAnswers.front());
    fileAnswers.pop_front();
    return a;
}

std::optional<std::string> ScriptedHost::openFileDialog(std::string_view, std::string_view)
{
    return nextFileAnswer();
}

std::optional<std::string> ScriptedHost::saveFileDialog(std::string_view, std::string_view, std::string_view)
{
    return nextFileAnswer();
}

std::optional<std::string> ScriptedHost::folderDialog(std::string_view)
{
    return nextFileAnswer();
}

// Only records the target; nothing is opened.
bool ScriptedHost::shellOpen(std::string_view target)
{
    shellOpened.emplace_back(target);
    return true;
}

void ScriptedHost::watchReadable(int fd, std::function<void()> onReadable)
{
    m_readable.watchReadable(fd, std::move(onReadable));
}

void ScriptedHost::unwatchReadable(int fd)
{
    m_readable.unwatchReadable(fd);
}

std::size_t ScriptedHost::deliverReadable(std::size_t maxCalls)
{
    return m_readable.pumpReady(maxCalls);
}

void ScriptedHost::dialogDestroyed(Dialog& dialog)
{
    std::erase_if(m_timers, [&](const Timer& t) { return t.dialog == &dialog; });
    // Only top-level views are handled here; runModal and destroyEndedModeless disconnect the
    // views of the windows they end.
    for (auto& view : m_topLevel)
        if (view->dialog() == &dialog) view->forgetDialog();
}

} // namespace mst::ui
