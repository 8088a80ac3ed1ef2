#pragma once
// The About box (dialog 100), shown from the main window's system menu.
#include "ui/dialog.h"

namespace mst::ui {

class CAboutDlg final : public Dialog {
public:
    static constexpr int kIcon = 1001;
    static constexpr int kVersion = 1002;
    // The system menu item that opens it, and its command number; commands 16 to 31 open it.
    static constexpr const char* kMenuText = "&About VINTA TECH Mobile Label Setup Utiltiy...";
    static constexpr int kMenuCommand = 16;
    static bool opensAbout(int systemCommand) { return systemCommand >= 16 && systemCommand <= 31; }

    explicit CAboutDlg(Host& host);
    static const DialogTemplate& resource();

protected:
    bool handle(int id, Event event) override;
};

} // namespace mst::ui
