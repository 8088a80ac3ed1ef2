/*
 * Gives the About box its fixed layout and leaves every control event, OK included, to the base
 * dialog.
 */
#include "ui/about_dlg.h"

namespace mst::ui {

const DialogTemplate& CAboutDlg::resource()
{
    // Built on the first call and kept, so the reference passed to Dialog stays valid.
    static const DialogTemplate kTemplate{
        100,
        {"About MobileSetupTool", ""},
        360,
        130,
        0,
        {
            {kIcon, ControlKind::Picture, {"", ""}, 128, StyleNone, {20, 20, 48, 48}},
            {kVersion, ControlKind::Label, {"MobileSetupTool Version 2.76", ""}, 0, StyleNone, {84, 32, 250, 24}},
            {IDOK, ControlKind::Button, {"OK", ""}, 0, StyleDefault, {250, 80, 90, 32}},
        }};
    return kTemplate;
}

CAboutDlg::CAboutDlg(Host& host) : Dialog(host, resource()) {}

bool CAboutDlg::handle(int, Event)
{
    return false; // OK closes it
}

} // namespace mst::ui
