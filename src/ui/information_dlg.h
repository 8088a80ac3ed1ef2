#pragma once
// "Information" (dialog 144): confirms a completed printer setting. The caller sets the kind
// and its parameters, then runs it modally; the window words its title, message and button.
#include "core/text.h"
#include "ui/dialog.h"

namespace mst::ui {

class CInformationDlg final : public Dialog {
public:
    enum Kind : int { PowerSave = 0, CodePage = 1, FactoryReset = 2, Density = 3, FontDownload = 4, EplCodePage = 5 };
    static constexpr int kMessage = 1136;

    explicit CInformationDlg(Host& host, UiLanguage language = processUiLanguage());

    // Each stores its values and returns 1.
    int setKind(int kind);
    int setPowerSave(int mode, int minutes);
    int setCodePage(int index);
    int setDensity(int index);

    static const DialogTemplate& resource();

protected:
    void onInit() override;
    bool handle(int id, Event event) override;

private:
    UiLanguage m_language;
    int m_kind = -1;
    int m_powerMode = 0;
    int m_minutes = 0;
    int m_codePage = 0;
    int m_density = 0;
};

} // namespace mst::ui
