#pragma once
// "Select Font ID and Target Memory" (dialog 160): the font number (1 to 9) a downloaded font
// is stored under and the memory it goes to. The main window keeps one object for its whole
// life, so the target chosen once is offered again at the next opening; the number starts at
// 1 every time.
#include "core/text.h"
#include "printer/font_download.h"
#include "ui/dialog.h"

namespace mst::ui {

class CFontIdDlg final : public Dialog {
public:
    enum Control : int {
        kFontNumber = 1168,
        kGroupFontId = 1169,
        kGroupTarget = 1170,
        kRam = 1171,
        kFlash = 1172,
        kOk = IDOK,
    };

    explicit CFontIdDlg(Host& host, UiLanguage language = processUiLanguage());
    static const DialogTemplate& resource();

    // Before showing: false on the first use since the main window opened (the target then
    // starts at Flash), true afterwards (the target last chosen is shown).
    void setAskedBefore(bool asked) { m_askedBefore = asked; }
    // After OK: 1 to 9, and where the font goes.
    int fontNumber() const { return m_fontNumber; }
    bool toFlash() const { return m_toFlash; }
    FontTarget target() const { return m_toFlash ? FontTarget::Flash : FontTarget::Ram; }

    void onOk() override;

protected:
    void onInit() override;
    bool handle(int id, Event event) override;

private:
    void onNumberChanged();
    void onRam() { m_toFlash = false; }
    void onFlash() { m_toFlash = true; }

    UiLanguage m_language;
    int m_numberIndex = 0;
    int m_fontNumber = 1;
    bool m_askedBefore = false;
    bool m_toFlash = true;
};

} // namespace mst::ui
