// Every window of the program laid out offscreen on a 1280 x 800 screen, in English and in
// Korean, with the texts of its template and the texts its logic sets while it runs: every
// text fits its control, no control lies on another or across a frame, and no window needs
// to scroll. CTest runs this program at 100 % and again at 125 % (QT_FONT_DPI=120).
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QScreen>
#include <QTimer>

#include "core/clock.h"
#include "gui_test_main.h"
#include "layout_check.h"
#include "main_window_rig.h"
#include "printer/device_commands.h"
#include "wifi_window_rig.h"
#include "qt/qt_dialog_view.h"
#include "qt/qt_host.h"
#include "sim/firmware_link.h"
#include "sim/network_printer.h"
#include "ui/about_dlg.h"
#include "ui/enterprise_settings_dlg.h"
#include "ui/advanced_options_dlg.h"
#include "ui/font_id_dlg.h"
#include "ui/font_selection_dlg.h"
#include "ui/information_dlg.h"
#include "ui/main_dlg.h"
#include "ui/progress_notice_dlg.h"
#include "ui/wifi_settings_dlg.h"
#include "ui/enterprise_settings_dlg.h"

namespace mst::qt {
namespace {

using ui::CR27SerialSetDlg;

// Every window of the program: one line each.
const std::pair<const char*, const ui::DialogTemplate& (*)()> kWindowTemplates[] = {
    {"main", &CR27SerialSetDlg::resource},
    {"about", &ui::CAboutDlg::resource},
    {"information", &ui::CInformationDlg::resource},
    {"progress", &ui::CProgressNoticeDlg::resource},
    {"enterprise", &ui::CEnterpriseSettingsDlg::resource},
    {"advanced options", &ui::CAdvancedOptionsDlg::resource},
    {"font selection", &ui::CFontSelectionDlg::resource},
    {"font id", &ui::CFontIdDlg::resource},
    {"wifi", &ui::CWiFiSettings::resource},
};

// A window with nothing but its template's texts in one language.
class TemplateOnly final : public ui::Dialog {
public:
    TemplateOnly(ui::Host& host, const ui::DialogTemplate& t, UiLanguage language)
        : Dialog(host, t), m_language(language)
    {
    }

protected:
    // The texts are put in at initialisation, in the language given to the constructor; changing
    // the language therefore takes a new dialog.
    void onInit() override { applyTemplateTexts(m_language); }
    bool handle(int, ui::Event) override { return false; }

private:
    UiLanguage m_language;
};

const char* name(UiLanguage l)
{
    return l == UiLanguage::Korean ? "Korean" : "English";
}

// Lays the window out as the program shows it, then looks at it.
class Shown {
public:
    // The view works on the caller's dialog, which must outlive it. The tests declare the dialog
    // first and Shown after it, so the view is destroyed before the dialog.
    Shown(ui::Dialog& dialog) : m_view(dialog, nullptr)
    {
        m_view.attachDialog();
        m_view.show();
        // Showing a window leaves resize and layout events in the queue. They are worked off here,
        // so that the geometry read afterwards is the final one.
        QApplication::processEvents();
    }
    ~Shown() { m_view.hide(); }
    QtDialogView& view() { return m_view; }

private:
    QtDialogView m_view;
};

// May be called repeatedly on one view, after each change of its state; `what` names that state in
// the failure output.
void expectLaidOut(QtDialogView& view, const std::string& what)
{
    SCOPED_TRACE(what);
    // ADD_FAILURE does not stop the test, so one run lists the faults of a window together instead
    // of only the first.
    for (const std::string& p : layoutProblems(view)) ADD_FAILURE() << p;
    // The whole window on the screen, with room for its frame: nothing to scroll.
    EXPECT_FALSE(view.scrolls()) << "window of " << view.page()->width() << " x " << view.page()->height()
                                 << " on a screen of " << view.screen()->availableGeometry().width() << " x "
                                 << view.screen()->availableGeometry().height();
}

// A window with one fault of each kind, and one control of each kind that is right.
const ui::DialogTemplate& faultyTemplate()
{
    using ui::ControlKind;
    // Rectangles are x, y, width and height. Button 30 ends before x = 360 while 31 starts at 340,
    // so they overlap; 42 starts at 450 and is 100 wide, so it passes the edge of frame 41 at 500;
    // 60 reaches 660 in a window 600 wide. The controls are looked up by number in the test below,
    // so changing a rectangle can change what is expected there.
    static const ui::DialogTemplate t{
        990,
        {"Faults", ""},
        600,
        400,
        0,
        {
            {10, ControlKind::Button, {"Configuration", ""}, 130, ui::StyleNone, {10, 10, 90, 38}},
            {11, ControlKind::Button, {"OK", ""}, 130, ui::StyleNone, {10, 60, 90, 38}},
            {12, ControlKind::Button, {"Save Serial Port Configuration", ""}, 130, ui::StyleNone, {10, 110, 150, 30}},
            {13, ControlKind::Button, {"ESC/POS/ESC/POS", ""}, 130, ui::StyleNone, {10, 160, 100, 38}},
            {14, ControlKind::Button, {"자동 연결 기능 설정", ""}, 130, ui::StyleNone, {10, 200, 150, 38}},
            {20, ControlKind::Label, {"A label longer than its room", ""}, 0, ui::StyleNone, {150, 10, 60, 24}},
            {21, ControlKind::Label, {"Fits", ""}, 0, ui::StyleNone, {150, 40, 60, 24}},
            {30, ControlKind::Button, {"A", ""}, 0, ui::StyleNone, {300, 10, 60, 30}},
            {31, ControlKind::Button, {"B", ""}, 0, ui::StyleNone, {340, 20, 60, 30}},
            {40, ControlKind::GroupBox, {"A caption much wider than its frame", ""}, 0, ui::StyleNone, {150, 100, 90, 80}},
            {41, ControlKind::GroupBox, {"Frame", ""}, 0, ui::StyleNone, {300, 100, 200, 100}},
            {42, ControlKind::Button, {"Across", ""}, 0, ui::StyleNone, {450, 150, 100, 30}},
            {43, ControlKind::Button, {"Inside", ""}, 0, ui::StyleNone, {320, 130, 100, 30}},
            {44, ControlKind::Button, {"On caption", ""}, 0, ui::StyleNone, {320, 100, 100, 10}},
            {50, ControlKind::ComboBox, {"", ""}, 0, ui::StyleNone, {10, 250, 80, 24}},
            {60, ControlKind::Button, {"Outside", ""}, 0, ui::StyleNone, {560, 380, 100, 30}},
        }};
    return t;
}

// Proves the checker itself: each planted fault must be found under its own control number, and
// the correct controls must draw no message. Without it, a checker that finds nothing would let
// the layout tests below pass.
TEST(LayoutCheck, FindsWhatAUserWouldSeeWrong)
{
    testApp();
    QtHost host;
    struct Faulty final : ui::Dialog {
        using Dialog::Dialog;
        // The template carries no list items, so the list is filled here. The second item is much
        // too wide for a box of 80.
        void onInit() override { view().setItems(50, {"COM1", "A much longer list item"}); }
        bool handle(int, ui::Event) override { return false; }
    } dlg(host, faultyTemplate());
    // The local struct inherits the Dialog constructors, so the host and the faulty template go
    // straight to the base class.
    Shown shown(dlg);
    const std::vector<std::string> problems = layoutProblems(shown.view());
    // Joins the messages reported for one control, or returns an empty string when there are none,
    // which is what the list of correct controls relies on.
    auto about = [&](int id) {
        std::string all;
        const std::string key = "control " + std::to_string(id);
        for (const auto& p : problems) {
            const size_t at = p.find(key);
            // The character after the number must be the blank before a caption or the colon. In
            // "control 30 "A": overlaps control 31" the 31 stands at the end of the text, so the
            // message counts for 30 and not for 31.
            if (at != std::string::npos && (p[at + key.size()] == ' ' || p[at + key.size()] == ':')) all += p + "\n";
        }
        return all;
    };
    EXPECT_NE(about(10).find("pixels wide"), std::string::npos) << about(10);   // a word wider than the room
    EXPECT_NE(about(12).find("pixels of lines"), std::string::npos) << about(12); // two lines in a one-line button
    // The caption has no blank to wrap at, so a break can only fall next to a slash, which counts
    // as inside a word.
    EXPECT_NE(about(13).find("inside a word"), std::string::npos) << about(13);
    EXPECT_NE(about(20).find("pixels wide"), std::string::npos) << about(20);
    EXPECT_NE(about(30).find("overlaps control 31"), std::string::npos) << about(30);
    EXPECT_NE(about(40).find("caption"), std::string::npos) << about(40);
    EXPECT_NE(about(42).find("crosses the frame"), std::string::npos) << about(42);
    // This button lies within the outer rectangle of frame 41 but at its very top, where the
    // caption is. It shows that the caption row is not counted as room for controls.
    EXPECT_NE(about(44).find("crosses the frame"), std::string::npos) << about(44);
    EXPECT_NE(about(50).find("A much longer list item"), std::string::npos) << about(50);
    EXPECT_NE(about(60).find("outside"), std::string::npos) << about(60);
    // Control 14 checks that a Korean caption wrapped at its blanks is accepted. Frame 41 stays
    // without a message although 42 and 44 cross it, since a crossing is reported for the inner
    // control and names the frame as "group 41".
    for (int fine : {11, 14, 21, 41, 43}) EXPECT_EQ(about(fine), "") << fine;
}

TEST(Layout, TheTestScreenIsALaptopScreen)
{
    testApp();
    const QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    // geometry() is in device independent pixels; multiplying by the ratio gives the real pixels,
    // so the check does not depend on the scale factor.
    const QSize pixels = screen->geometry().size() * screen->devicePixelRatio();
    EXPECT_EQ(pixels, QSize(1280, 800)) << "run with the screen configuration of this folder";
}

TEST(Layout, EveryWindowTemplateInBothLanguages)
{
    testApp();
    QtHost host;
    for (const auto& [window, resource] : kWindowTemplates) {
        for (UiLanguage lang : {UiLanguage::English, UiLanguage::Korean}) {
            // A new dialog and view are made for each language, so no text or size is left over
            // from the previous round.
            TemplateOnly dlg(host, resource(), lang);
            Shown shown(dlg);
            expectLaidOut(shown.view(), std::string(window) + " in " + name(lang));
        }
    }
}

TEST(Layout, InformationBoxWithEveryMessage)
{
    testApp();
    QtHost host;
    struct Case {
        int kind;
        int mode;
        int index;
    };
    // One entry for each message to show. The lists are walked by their own size, so a code page
    // or density added to a table is laid out here without a change to this test.
    std::vector<Case> cases;
    for (int mode = 0; mode <= 2; ++mode) cases.push_back({ui::CInformationDlg::PowerSave, mode, 0});
    for (size_t i = 0; i < kEscPosCodePages.size(); ++i) cases.push_back({ui::CInformationDlg::CodePage, 0, int(i)});
    for (size_t i = 0; i < kEplCodePages.size(); ++i) cases.push_back({ui::CInformationDlg::EplCodePage, 0, int(i)});
    for (size_t i = 0; i < kDensityNames.size(); ++i) cases.push_back({ui::CInformationDlg::Density, 0, int(i)});
    cases.push_back({ui::CInformationDlg::FactoryReset, 0, 0});
    cases.push_back({ui::CInformationDlg::FontDownload, 0, 0});
    for (UiLanguage lang : {UiLanguage::English, UiLanguage::Korean}) {
        for (const Case& c : cases) {
            ui::CInformationDlg dlg(host, lang);
            // Kind and values are set before Shown is made, because its constructor lays out the
            // window that is then measured.
            dlg.setKind(c.kind);
            dlg.setPowerSave(c.mode, 99);
            dlg.setCodePage(c.index);
            dlg.setDensity(c.index);
            Shown shown(dlg);
            // The text carries kind, mode, entry and language, since a failure would otherwise not
            // tell which of the many messages is too long.
            expectLaidOut(shown.view(), "information kind " + std::to_string(c.kind) + " mode " +
                                            std::to_string(c.mode) + " entry " + std::to_string(c.index) + " in " +
                                            name(lang));
        }
    }
}

TEST(Layout, ProgressWindowWithEveryNoticeAndResult)
{
    testApp();
    QtHost host;
    using ui::NoticePurpose;
    for (UiLanguage lang : {UiLanguage::English, UiLanguage::Korean}) {
        for (NoticePurpose p : {NoticePurpose::Search, NoticePurpose::Save, NoticePurpose::ModuleSaved,
                                NoticePurpose::WifiRead, NoticePurpose::WifiSaved, NoticePurpose::WifiSaving,
                                NoticePurpose::AdvancedOptionsSaved}) {
            auto status = SharedStatus::processPrivate();
            ui::CProgressNoticeDlg dlg(host, *status, lang);
            dlg.setPurpose(p);
            // The purpose is set before the window is shown. This first layout is the notice as it
            // opens; the search and save windows then go through a second one with their result.
            Shown shown(dlg);
            const std::string what = "progress " + std::to_string(int(p)) + " in " + name(lang);
            expectLaidOut(shown.view(), what);
            if (p == NoticePurpose::Search) {
                // Nothing found: the longest notice, on two lines.
                status->markSearchStart(SystemClock::instance().nowMs() - 2000);
                // The start is put two seconds back and the search marked as done before the tick,
                // so the window meets a finished search without the test having to wait for one.
                status->set(SharedStatus::SearchDone, 1);
                // The timer handler is called directly, which makes the window look at the status
                // at once instead of when its timer runs out.
                dlg.onTimer(ui::CProgressNoticeDlg::kTimer);
                expectLaidOut(shown.view(), what + ", nothing found");
            } else if (p == NoticePurpose::Save) {
                // No confirmation within its ticks: the save error.
                for (int i = 0; i < 8; ++i) dlg.onTimer(ui::CProgressNoticeDlg::kTimer);
                // The eight ticks above run without a pause between them, so the window reaches
                // its error text without real waiting.
                expectLaidOut(shown.view(), what + ", save error");
            }
            // One host serves all windows of this test, so a wait cursor must not be carried over
            // into the next round.
            host.setWaitCursor(false);
        }
    }
}

TEST(Layout, AboutBox)
{
    testApp();
    QtHost host;
    ui::CAboutDlg about(host);
    Shown shown(about);
    expectLaidOut(shown.view(), "about");
}

// The main window closed, with Wi-Fi chosen, and connected to a printer of each emulation
// family (the button texts, lists and shown groups differ between them).
TEST(Layout, MainWindowInEveryState)
{
    testApp();
    const ProtocolSettings settings = ui::testing::protocolSettings();
    for (UiLanguage lang : {UiLanguage::English, UiLanguage::Korean}) {
        for (sim::PrinterCode printer : {sim::PrinterCode::EscPos, sim::PrinterCode::Cpcl, sim::PrinterCode::Zpl,
                                         sim::PrinterCode::Epl, sim::PrinterCode::Mpcl}) {
            const std::string what = std::string(sim::printerCodeName(printer)) + " printer, " + name(lang);
            QtHost host;
            // Firmware, links and dialog are made in this order because each uses the one before;
            // being locals, they are destroyed in reverse. The firmware and the links take their
            // values from the same settings.
            sim::PrinterFirmware firmware(settings, ui::testing::firmwareOptions(printer));
            ui::testing::FirmwarePortLinks links(firmware, SystemClock::instance(), settings.challengeMask);
            // The lookup for port conflicts always returns an empty PortConflict here, so the
            // result does not depend on what runs on the test machine.
            CR27SerialSetDlg dlg(host, links, [](std::string_view) { return PortConflict{}; }, {}, lang);
            Shown shown(dlg);
            QtDialogView& v = shown.view();
            auto* ports = qobject_cast<QComboBox*>(v.widget(CR27SerialSetDlg::kPort));
            ASSERT_NE(ports, nullptr);
            expectLaidOut(v, "closed, " + what);
            // The choice is made on the combo box itself, so it reaches the dialog through the
            // view, as a user's choice would.
            ports->setCurrentIndex(CR27SerialSetDlg::kWifiIndex);
            expectLaidOut(v, "Wi-Fi chosen, " + what);
            ports->setCurrentIndex(0);
            qobject_cast<QAbstractButton*>(v.widget(CR27SerialSetDlg::kOpenPort))->click();
            // Fatal on purpose: without a connection, the check below would judge the closed
            // window again and pass under the name "connected".
            ASSERT_TRUE(links.anyOpen()) << what;
            expectLaidOut(v, "connected, " + what);
            // Closes the port through the window while the dialog, the links and the firmware
            // still exist.
            qobject_cast<QAbstractButton*>(v.widget(CR27SerialSetDlg::kClosePort))->click();
        }
    }
}

// The advanced options window after "Get Information": the lists filled (the direction list
// with "Unknown", the hidden peeler list with its longest entry) and the numbers shown.
TEST(Layout, AdvancedOptionsWithTheirValues)
{
    testApp();
    const ProtocolSettings settings = ui::testing::protocolSettings();
    for (UiLanguage lang : {UiLanguage::English, UiLanguage::Korean}) {
        for (sim::PrinterCode printer : {sim::PrinterCode::Zpl, sim::PrinterCode::EscPos}) {
            const std::string what = std::string(sim::printerCodeName(printer)) + " printer, " + name(lang);
            QtHost host;
            auto options = ui::testing::firmwareOptions(printer);
            options.settings.block = {4, 1, 1, 0x81, 0xFE, 0x7F, 0, 0, 0xFE, 'X', 0, 0};
            sim::PrinterFirmware firmware(settings, options);
            sim::FirmwareLink link(firmware, PortKind::Tcp, SystemClock::instance(), settings.challengeMask);
            ASSERT_EQ(link.openTcp(), TcpOpen::Ok);
            // The dialog is told the emulation rather than finding it out, so it must match the
            // simulated printer chosen above.
            const EmulationKind emulation = printer == sim::PrinterCode::Zpl ? EmulationKind::Zpl : EmulationKind::EscPos;
            ui::CAdvancedOptionsDlg dlg(host, link, PortKind::Tcp, emulation, 0, lang);
            Shown shown(dlg);
            QtDialogView& v = shown.view();
            // Runs the read over the simulated link; the values and list entries checked below
            // come from the answer.
            qobject_cast<QAbstractButton*>(v.widget(ui::CAdvancedOptionsDlg::kGetInformation))->click();
            auto* peeler = qobject_cast<QComboBox*>(v.widget(ui::CAdvancedOptionsDlg::kPeeler));
            ASSERT_NE(peeler, nullptr);
            // Two entries show that the read has filled this list. An empty list would pass the
            // layout check without having measured anything.
            ASSERT_EQ(peeler->count(), 2) << what;
            expectLaidOut(v, "read, " + what);
        }
    }
}

// Answers every message box and ends every window run modally over `owner` while it lives
// (the notices after a read or a save), so that the window's operations run through.
class ModalAnswerer {
public:
    explicit ModalAnswerer(const ui::Dialog& owner) : m_owner(owner)
    {
        // A modal window runs its own event loop and would hold the test inside the click that
        // opened it. The timer keeps firing in that loop and can end the window from there. The
        // timer is a member, so the connection ends with this object.
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            // Null while no modal window is open; both casts below then give null and the tick
            // does nothing.
            QWidget* w = QApplication::activeModalWidget();
            if (auto* box = qobject_cast<QMessageBox*>(w)) {
                box->done(QMessageBox::Ok);
            } else if (auto* view = dynamic_cast<QtDialogView*>(w); view && &view->dialog() != &m_owner) {
                // The owner is left out, because it is the window under test and must stay open
                // even when it is the active modal one.
                view->dialog().endDialog(ui::IDOK);
            }
        });
        // Every 20 ms, so several windows opened one after another are each ended by a later tick.
        m_timer.start(20);
    }

private:
    const ui::Dialog& m_owner;
    QTimer m_timer;
};

// The Wi-Fi settings window closed, in network mode, and with each kind of module opened and
// read (the notes, lists and 5 GHz controls its logic fills).
TEST(Layout, WifiWindowInEveryState)
{
    testApp();
    using ui::CWiFiSettings;
    using W = CWiFiSettings;
    const ProtocolSettings settings = ui::testing::protocolSettings();
    auto click = [](QtDialogView& v, int id) { qobject_cast<QAbstractButton*>(v.widget(id))->click(); };
    auto choose = [](QtDialogView& v, int id, int index) { qobject_cast<QComboBox*>(v.widget(id))->setCurrentIndex(index); };
    struct Case {
        sim::WifiModuleKind kind;
        // False ends the case once the port is open. The element module is read in English only;
        // its Korean round stops after the "port open" layout.
        bool read;
        const char* name;
    };
    for (UiLanguage lang : {UiLanguage::English, UiLanguage::Korean}) {
        for (const Case& c : {Case{sim::WifiModuleKind::Element, lang == UiLanguage::English, "element module"},
                              Case{sim::WifiModuleKind::Quatech, true, "QUATECH module"},
                              Case{sim::WifiModuleKind::Inc, true, "INC module on 5 GHz"},
                              Case{sim::WifiModuleKind::Other, true, "other module"}}) {
            const std::string what = std::string(c.name) + ", " + name(lang);
            QtHost host;
            sim::WifiModuleModel model(settings, ui::testing::moduleOptions(c.kind));
            if (c.kind == sim::WifiModuleKind::Inc) {
                // The longest country name of the list selected, in a soft access point.
                wifi::WifiSettings r = model.record();
                r.setDigit(wifi::field::MODE, 2);
                r.setBand('7');
                r.setCountry("SK");
                r.setChannel5g(36, wifi::WifiSettings::Align::Left);
                // The changes above were made to the local r; only this call gives them to the
                // module. It comes before the port is opened, so the read returns the changed
                // record.
                model.setRecord(r);
            }
            ui::testing::ModulePortLinks links(model);
            auto tables = std::make_unique<wifi::WifiDeviceTables>();
            auto status = SharedStatus::processPrivate();
            // Tables and status are handed over by dereferencing their owners, which are declared
            // first and so are still there when the dialog is destroyed.
            CWiFiSettings dlg(host,
                              {links, *tables, *status, wifi::ModuleGuards::from(settings),
                               [](std::string_view) { return PortConflict{}; }, {}},
                              lang);
            Shown shown(dlg);
            QtDialogView& v = shown.view();
            // Made before the first click, since opening the port or reading may bring up a modal
            // window that nobody else would close.
            ModalAnswerer answerer(dlg);
            if (c.kind == sim::WifiModuleKind::Element) {
                expectLaidOut(v, "closed, " + what);
                // Network mode is walked through with the element case only, once in each
                // language; the other cases go straight to opening the port.
                dlg.enterNetworkMode();
                expectLaidOut(v, "network mode, " + what);
                {
                    // What a search lists: two modules and a printer, the first module shown.
                    std::vector<netcfg::FoundModule> found(2);
                    found[0].config.mac = {0x00, 0x30, 0xF9, 0x12, 0x34, 0x56};
                    found[1].config.mac = {0x00, 0x30, 0xF9, 0x12, 0x34, 0x57};
                    for (auto& m : found) m.config.wifiFlags = 0x00040061;
                    dlg.network().devices().listModules(found, *status);
                    // The printer is appended after the two modules, so it takes index 2, the
                    // entry selected below.
                    dlg.network().devices().appendPrinter(sim::simulatedPrinterRecord(7), 0x7F000001, *status);
                    dlg.showFoundDevices();
                    expectLaidOut(v, "network mode with devices, " + what);
                    v.setSelection(W::kDeviceList, 2); // the list box, as the operator's click does
                    // The event is sent by hand after the selection is set, so that the dialog
                    // reacts to the new entry before the layout is checked.
                    dlg.dispatch(W::kDeviceList, ui::Event::SelectionChanged);
                    expectLaidOut(v, "network mode, a printer selected, " + what);
                    // The printer's record brings its WPA key: the box holds it for the save but
                    // never shows it to whoever looks at the screen.
                    auto* wpaKey = qobject_cast<QLineEdit*>(v.widget(W::kWpaKey));
                    ASSERT_NE(wpaKey, nullptr);
                    // Must hold for the next check to mean anything: every text contains the empty
                    // one, so an empty key could not show whether the box hides it.
                    EXPECT_FALSE(wpaKey->text().isEmpty()) << what;
                    // text() is what the box holds and displayText() what it paints, so the two
                    // together show that the key is present but masked.
                    EXPECT_FALSE(wpaKey->displayText().contains(wpaKey->text())) << what;
                    // The four key boxes are checked by their echo mode, which works whether or
                    // not they hold a key at this point.
                    for (int id : {W::kKey1, W::kKey2, W::kKey3, W::kKey4})
                        EXPECT_EQ(qobject_cast<QLineEdit*>(v.widget(id))->echoMode(), QLineEdit::Password) << what;
                }
                // Element modules over COM1 (see the window tests for why not USB).
                choose(v, W::kPort, 0);
            }
            click(v, W::kOpenPort);
            ASSERT_TRUE(dlg.portOpen()) << what;
            expectLaidOut(v, "port open, " + what);
            if (!c.read) continue;
            click(v, W::kGetInfo);
            // A read button that is disabled after the click is taken as the sign that the read
            // went through. Were it still enabled, the layout below would show a window without
            // the module's values.
            ASSERT_FALSE(v.isEnabled(W::kGetInfo)) << what;
            // Every key and its format shown as they can be.
            choose(v, W::kEncryption, 2);
            // Each of the four keys has its own format list, so all four are switched before the
            // window is measured.
            for (int id : {W::kKeyFormat1, W::kKeyFormat2, W::kKeyFormat3, W::kKeyFormat4}) choose(v, id, 1);
            expectLaidOut(v, "read, " + what);
            click(v, W::kClosePort);
        }
    }
}

// The main window after "Get Bluetooth Information" from a module that cannot be renamed.
TEST(Layout, MainWindowWithBluetoothInformation)
{
    testApp();
    const ProtocolSettings settings = ui::testing::protocolSettings();
    for (UiLanguage lang : {UiLanguage::English, UiLanguage::Korean}) {
        QtHost host;
        auto options = ui::testing::firmwareOptions(sim::PrinterCode::Cpcl);
        // The name is set in the options before the firmware is built from them, so it is already
        // there when the window asks for it.
        options.settings.deviceName = "KELDA";
        sim::PrinterFirmware firmware(settings, options);
        ui::testing::FirmwarePortLinks links(firmware, SystemClock::instance(), settings.challengeMask);
        CR27SerialSetDlg dlg(host, links, [](std::string_view) { return PortConflict{}; }, {}, lang);
        Shown shown(dlg);
        QtDialogView& v = shown.view();
        qobject_cast<QAbstractButton*>(v.widget(CR27SerialSetDlg::kOpenPort))->click();
        ASSERT_TRUE(links.anyOpen());
        // Needs the open port from the step above; the assertion in between stops the test if
        // there is none, so that the layout is not checked without Bluetooth values.
        qobject_cast<QAbstractButton*>(v.widget(CR27SerialSetDlg::kGetBluetooth))->click();
        expectLaidOut(v, std::string("Bluetooth read, ") + name(lang));
        qobject_cast<QAbstractButton*>(v.widget(CR27SerialSetDlg::kClosePort))->click();
    }
}

} // namespace
} // namespace mst::qt
