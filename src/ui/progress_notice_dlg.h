#pragma once
// The progress and completion notice (dialog 106). For a search and a printer save it polls
// the shared status once a second and turns itself into the result; for the other purposes
// it is a plain notice with an OK button.
#include <functional>
#include <optional>
#include <string>

#include "core/text.h"
#include "platform/shared_status.h"
#include "ui/dialog.h"

namespace mst::ui {

enum class NoticePurpose : int {
    Search = 0,
    Save = 1,
    ModuleSaved = 101,
    WifiRead = 102,
    WifiSaved = 103,
    WifiSaving = 104,
    AdvancedOptionsSaved = 105,
};

class CProgressNoticeDlg final : public Dialog {
public:
    static constexpr int kMessage = 1165;
    static constexpr int kTimer = 1;
    static constexpr uint32_t kTimerPeriodMs = 1000;

    CProgressNoticeDlg(Host& host, SharedStatus& status, UiLanguage language = processUiLanguage());

    void setPurpose(NoticePurpose purpose) { m_purpose = purpose; }
    // A search: asked when the search is complete for a line to add to "Searching Completed
    // !!!" (devices that answered but are not listed). With a line the notice stays open with
    // its OK button, so that the operator reads it.
    void setCompletionNote(std::function<std::optional<std::string>()> note) { m_completionNote = std::move(note); }
    NoticePurpose purpose() const { return m_purpose; }
    int ticks() const { return m_ticks; }

    static const DialogTemplate& resource();

    void onTimer(int timerId) override;
    // Ending the window also ends the wait cursor it showed.
    void onOk() override;
    void onCancel() override;

protected:
    void onInit() override;
    bool handle(int id, Event event) override;

private:
    void show(const Text& message, const Text& caption);
    void showOk();
    void searchTick();
    void saveTick();

    SharedStatus& m_status;
    UiLanguage m_language;
    NoticePurpose m_purpose = NoticePurpose::Search;
    int m_ticks = 0;
    bool m_resultShown = false;
    std::function<std::optional<std::string>()> m_completionNote;
};

} // namespace mst::ui
