// The font number window and the font manager window against the in-process firmware: the
// number and the remembered target memory, the folder listing, "Select font ?", reading the
// printer's fonts in the CPCL and ZPL forms, deletes that move the entries up and update the
// figures, every failure with its message, cancelling, and the Korean texts.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "font_rig.h"
#include "main_window_rig.h"
#include "sim/firmware_link.h"
#include "ui/font_id_dlg.h"
#include "ui/font_selection_dlg.h"
#include "support/scripted_host.h"

namespace mst::ui {
namespace {

using testing::FontFolder;
using F = CFontSelectionDlg;

// ---------------------------------------------------------------------------------------------
// Font number and target memory

struct FontIdRun {
    // The clock must stay above the host, since members are built in declaration order and the
    // host's initialiser takes the clock.
    ManualClock clock;
    ScriptedHost host{clock};
};

// Checks that the number handed back is the list index plus one: index 8 gives 9, index 3 gives 4.
// With no choice made, the preselected index 0 gives 1.
TEST(FontIdDlg, NumberAndTargetOnOk)
{
    struct Case {
        const char* what;
        int choose; // list index, -1 for none
        int number;
    } cases[] = {{"OK at once", -1, 1}, {"choosing 9", 8, 9}, {"choosing 4", 3, 4}};
    for (const Case& c : cases) {
        // A fresh host and dialog for each case, so a number or target left by one case cannot
        // make the next one pass.
        FontIdRun run;
        CFontIdDlg dlg(run.host, UiLanguage::English);
        // The driver has to be queued before runModal, which returns only once the window is
        // closed. It plays the user, and it may capture c by reference because runModal ends
        // within the same loop pass.
        run.host.modalDrivers.push_back([&](Dialog&, MemoryDialogView& v) {
            EXPECT_EQ(v.items(CFontIdDlg::kFontNumber),
                      (std::vector<std::string>{"1", "2", "3", "4", "5", "6", "7", "8", "9"}));
            EXPECT_EQ(v.selection(CFontIdDlg::kFontNumber), 0);
            EXPECT_TRUE(v.isChecked(CFontIdDlg::kFlash));
            EXPECT_FALSE(v.isChecked(CFontIdDlg::kRam));
            EXPECT_FALSE(v.isEnabled(CFontIdDlg::kRam)); // every download goes to flash
            if (c.choose >= 0) {
                EXPECT_TRUE(v.choose(CFontIdDlg::kFontNumber, c.choose));
            }
            EXPECT_TRUE(v.click(CFontIdDlg::kOk));
        });
        EXPECT_EQ(run.host.runModal(dlg, nullptr), IDOK) << c.what;
        EXPECT_EQ(dlg.fontNumber(), c.number) << c.what;
        EXPECT_TRUE(dlg.toFlash()) << c.what;
    }
}

// One dialog object is opened three times here, because the target survives in the object between
// openings. A new dialog per opening would test nothing but the defaults.
TEST(FontIdDlg, TheTargetIsRememberedAndTheNumberStartsAtOne)
{
    FontIdRun run;
    CFontIdDlg dlg(run.host, UiLanguage::English);
    // First use: Flash, whatever was there. RAM is disabled in the window; it is enabled
    // here to see that a choice made once is what the next opening shows.
    run.host.modalDrivers.push_back([](Dialog&, MemoryDialogView& v) {
        EXPECT_TRUE(v.isChecked(CFontIdDlg::kFlash));
        v.setEnabled(CFontIdDlg::kRam, true);
        EXPECT_TRUE(v.click(CFontIdDlg::kRam));
        // Index 6 is font number 7. Choosing something other than the default matters: the second
        // opening can then show that the number goes back to 1 while the target stays.
        EXPECT_TRUE(v.choose(CFontIdDlg::kFontNumber, 6));
        EXPECT_TRUE(v.click(CFontIdDlg::kOk));
    });
    ASSERT_EQ(run.host.runModal(dlg, nullptr), IDOK);
    EXPECT_EQ(dlg.fontNumber(), 7);
    EXPECT_FALSE(dlg.toFlash());
    EXPECT_EQ(dlg.target(), FontTarget::Ram);

    // The flag comes from the caller, not from a finished run of the dialog. With it set, the next
    // opening keeps the RAM choice; the number list still starts at index 0.
    dlg.setAskedBefore(true);
    run.host.modalDrivers.push_back([](Dialog&, MemoryDialogView& v) {
        EXPECT_TRUE(v.isChecked(CFontIdDlg::kRam));
        EXPECT_FALSE(v.isChecked(CFontIdDlg::kFlash));
        EXPECT_EQ(v.selection(CFontIdDlg::kFontNumber), 0);
        EXPECT_TRUE(v.click(CFontIdDlg::kOk));
    });
    ASSERT_EQ(run.host.runModal(dlg, nullptr), IDOK);
    EXPECT_EQ(dlg.fontNumber(), 1);
    EXPECT_FALSE(dlg.toFlash());

    // Not asked before (a new main window): back to Flash.
    dlg.setAskedBefore(false);
    // The object still holds RAM from the second run, so a checked Flash button here proves that
    // the cleared flag overrides the stored target.
    run.host.modalDrivers.push_back([](Dialog&, MemoryDialogView& v) {
        EXPECT_TRUE(v.isChecked(CFontIdDlg::kFlash));
        EXPECT_TRUE(v.click(CFontIdDlg::kOk));
    });
    ASSERT_EQ(run.host.runModal(dlg, nullptr), IDOK);
    EXPECT_TRUE(dlg.toFlash());
}

// Index 4 would give number 5 if the choice were taken over at once. A result of 1 shows that a
// selection in the list does not reach fontNumber() when the window is cancelled.
TEST(FontIdDlg, ClosingItOtherwiseIsACancel)
{
    FontIdRun run;
    CFontIdDlg dlg(run.host, UiLanguage::English);
    run.host.modalDrivers.push_back([](Dialog&, MemoryDialogView& v) {
        EXPECT_TRUE(v.choose(CFontIdDlg::kFontNumber, 4));
        EXPECT_TRUE(v.pressCancel());
    });
    EXPECT_EQ(run.host.runModal(dlg, nullptr), IDCANCEL);
    EXPECT_EQ(dlg.fontNumber(), 1); // OK never set it
}

TEST(FontIdDlg, LookAndKoreanTexts)
{
    for (UiLanguage lang : {UiLanguage::English, UiLanguage::Korean}) {
        FontIdRun run;
        CFontIdDlg dlg(run.host, lang);
        // The window is shown without runModal, so its texts can be read straight from the view
        // and no driver is needed to close it.
        MemoryDialogView& v = run.host.show(dlg);
        const bool ko = lang == UiLanguage::Korean;
        EXPECT_EQ(v.caption(), ko ? "저장할 매체 및 폰트 아이디(ID) 선택" : "Select Font ID and Target Memory");
        EXPECT_EQ(v.text(CFontIdDlg::kGroupFontId), ko ? "폰트 아이디(ID)" : "Font ID");
        EXPECT_EQ(v.text(CFontIdDlg::kGroupTarget), ko ? "저장할 매체" : "Target Memory");
        EXPECT_EQ(v.text(CFontIdDlg::kOk), ko ? "확인" : "OK");
        EXPECT_EQ(v.text(CFontIdDlg::kRam), "  RAM");
        EXPECT_EQ(v.text(CFontIdDlg::kFlash), "  Flash");
        EXPECT_EQ(v.icon(CFontIdDlg::kOk), 145);
        for (int g : {CFontIdDlg::kGroupFontId, CFontIdDlg::kGroupTarget})
            EXPECT_EQ(v.groupBoxLook(g), (GroupBoxLook{0xE78C10, true, 0}));
    }
}

// ---------------------------------------------------------------------------------------------
// The font manager window

// The window over a FirmwareLink to the in-process printer, on virtual time.
struct FontManager {
    // Builds printer, link and window for one printer language. The flash argument is the total
    // size, so the free figure a test expects is this value less the sizes of the fonts passed in.
    explicit FontManager(sim::PrinterCode emulation, std::vector<sim::StoredFont> fonts = {},
                         uint64_t flash = 2'000'000, UiLanguage language = UiLanguage::English)
        : settings(test::protocolSettings()),
          firmware(settings, options(emulation, std::move(fonts), flash)),
          link(firmware, PortKind::Tcp, clock, settings.challengeMask),
          dlg(host, link,
              emulation == sim::PrinterCode::Cpcl ? EmulationKind::Cpcl
              : emulation == sim::PrinterCode::Zpl ? EmulationKind::Zpl
                                                   : EmulationKind::EscPos,
              language)
    {
        // The link is opened before the advance callback is installed, so time spent on opening it
        // is not counted as a wait of the window.
        link.openTcp();
        link.setReplyDelayMs(30);
        // Every wait of the window, with or without the wait cursor over it.
        clock.setOnAdvance([this](uint64_t) { ++(host.waitCursor ? waitsShown : waitsUnshown); });
    }
    // The callback captures this and reads host, and host is destroyed before clock because it is
    // declared later. Clearing the callback first keeps an advance during teardown from touching a
    // dead member.
    ~FontManager() { clock.setOnAdvance({}); }
    // Copying is ruled out because the callback holds the address of this object; a copied clock
    // would go on counting into the original.
    FontManager(const FontManager&) = delete;
    FontManager& operator=(const FontManager&) = delete;
    // Static, so the constructor can call it while members are still being built, and the failure
    // test can use it to set up a second firmware with the same fonts and size.
    static sim::FirmwareOptions options(sim::PrinterCode emulation, std::vector<sim::StoredFont> fonts, uint64_t flash)
    {
        sim::FirmwareOptions o;
        o.emulation = emulation;
        o.flashFonts = std::move(fonts);
        o.flashBytes = flash;
        return o;
    }
    MemoryDialogView& show() { return host.show(dlg); }
    // The last message box as "text | title".
    std::string lastMessage() const
    {
        return host.messages.empty() ? "" : host.messages.back().text + " | " + host.messages.back().title;
    }
    // The order is size of the selected font, free, used. The expected lists in the tests below
    // depend on it.
    std::vector<std::string> figures(const MemoryDialogView& v) const
    {
        return {v.text(F::kFileSize), v.text(F::kFree), v.text(F::kUsed)};
    }

    // Must remain the first member: its constructor redirects XDG_DATA_HOME, and the dialog, built
    // last, has to find the temporary fonts folder and not the real user's. Being first, it is
    // also destroyed last.
    FontFolder folder;
    ManualClock clock;
    int waitsShown = 0;   // sleeps while the wait cursor was up
    int waitsUnshown = 0; // sleeps without it
    ScriptedHost host{clock};
    ProtocolSettings settings;
    sim::PrinterFirmware firmware;
    sim::FirmwareLink link;
    CFontSelectionDlg dlg;
};

using Lines = std::vector<std::string>;
using Figures = std::vector<std::string>;

// The files are added after the dialog was constructed but before show(), so the test also relies
// on the folder being listed no earlier than the opening.
TEST(FontSelectionDlg, OpensOnTheUsersFontsFolder)
{
    FontManager m(sim::PrinterCode::Cpcl);
    m.folder.add("Zeta.ttf", 300);
    // The mixed case is deliberate. Plain byte order would put "alpha.TTF" after "Zeta.ttf",
    // because lower-case letters follow upper-case ones; the expected list has it first.
    m.folder.add("alpha.TTF", 300);
    m.folder.add("Beta.Ttf", 300);
    m.folder.add("notes.txt", 300);
    // Contains ".ttf" but does not end in it, so a filter that merely searched the name would
    // wrongly list it.
    m.folder.add("Gothic.ttf.bak", 300);
    std::filesystem::create_directories(m.folder.folder() + "sub.ttf");
    std::filesystem::create_symlink(m.folder.folder() + "Zeta.ttf", m.folder.folder() + "Link.ttf");
    MemoryDialogView& v = m.show();
    EXPECT_EQ(v.text(F::kFolder), m.folder.folder());
    // .ttf in any case, sorted without regard to case; no folders, links to files count.
    EXPECT_EQ(v.items(F::kFontFiles), (Lines{"alpha.TTF", "Beta.Ttf", "Link.ttf", "Zeta.ttf"}));
    EXPECT_FALSE(v.isEnabled(F::kSelect));
    EXPECT_FALSE(v.isEnabled(F::kDeleteFont));
    EXPECT_TRUE(v.items(F::kPrinterFonts).empty());
    // The figures describe the printer, which has not been asked yet, so they stay at zero until
    // its fonts are read.
    EXPECT_EQ(m.figures(v), (Figures{"0", "0", "0"}));
    EXPECT_EQ(v.caption(), "Download Font Selection Dialog");
    EXPECT_EQ(v.text(F::kPrinterFontsHeading), "Font #         Name        Size(Bytes)");
    // The first entry is spelled std::pair so that the element type of the list can be deduced;
    // the bare braces after it could not supply one.
    for (auto [id, icon] : {std::pair{F::kOpenFolder, 155}, {F::kSelect, 145}, {F::kCancel, 132},
                            {F::kReadFonts, 175}, {F::kDeleteFont, 176}})
        EXPECT_EQ(v.icon(id), icon) << id;
}

// The select button is disabled until a file is chosen, so a click cannot reach the case of no
// selection. The test calls onOk() directly for it.
TEST(FontSelectionDlg, SelectToDownloadNeedsAFile)
{
    FontManager m(sim::PrinterCode::Cpcl);
    m.folder.add("Gothic.ttf", 300);
    m.folder.add("Serif.ttf", 300);
    MemoryDialogView& v = m.show();
    // Enter with nothing selected: asked, and the window stays.
    m.dlg.onOk();
    EXPECT_EQ(m.lastMessage(), "Select font ? | MobileSetupTool");
    EXPECT_FALSE(v.closed());
    // The list is sorted, so index 1 is "Serif.ttf".
    ASSERT_TRUE(v.choose(F::kFontFiles, 1));
    EXPECT_TRUE(v.isEnabled(F::kSelect));
    ASSERT_TRUE(v.click(F::kSelect));
    EXPECT_TRUE(v.closed());
    EXPECT_EQ(v.closeResult(), IDOK);
    // Joining the two strings works without a separator because folder() ends in a slash.
    EXPECT_EQ(m.dlg.folder() + m.dlg.chosenFile(), m.folder.folder() + "Serif.ttf");
}

TEST(FontSelectionDlg, OpenFolder)
{
    FontManager m(sim::PrinterCode::Cpcl);
    m.folder.add("Gothic.ttf", 300);
    const std::string other = m.folder.root() + "/other";
    m.folder.add("Mono.ttf", 300, "other");
    std::filesystem::create_directories(m.folder.root() + "/empty");
    MemoryDialogView& v = m.show();
    // This choice enables the select button. The check after the folder change, that the button
    // stays enabled with nothing selected, depends on it.
    ASSERT_TRUE(v.choose(F::kFontFiles, 0));

    // A folder chosen without its trailing slash gets one.
    m.host.fileAnswers.push_back(other);
    ASSERT_TRUE(v.click(F::kOpenFolder));
    EXPECT_EQ(v.text(F::kFolder), other + "/");
    EXPECT_EQ(v.items(F::kFontFiles), (Lines{"Mono.ttf"}));
    EXPECT_EQ(v.selection(F::kFontFiles), -1);
    // The list is not empty, so "Select to download" stays as the earlier choice left it; with
    // nothing selected it asks.
    EXPECT_TRUE(v.isEnabled(F::kSelect));
    ASSERT_TRUE(v.click(F::kSelect));
    EXPECT_EQ(m.lastMessage(), "Select font ? | MobileSetupTool");

    // Cancelling the browser lists the current folder again.
    m.folder.add("Added.ttf", 300, "other");
    // An empty optional stands for a cancelled browser. "Added.ttf" was created just before, so
    // its appearance proves the folder was read again and not just left on screen.
    m.host.fileAnswers.push_back(std::nullopt);
    ASSERT_TRUE(v.click(F::kOpenFolder));
    EXPECT_EQ(v.text(F::kFolder), other + "/");
    EXPECT_EQ(v.items(F::kFontFiles), (Lines{"Added.ttf", "Mono.ttf"}));

    // An empty folder: nothing to select.
    m.host.fileAnswers.push_back(m.folder.root() + "/empty/");
    ASSERT_TRUE(v.click(F::kOpenFolder));
    EXPECT_TRUE(v.items(F::kFontFiles).empty());
    EXPECT_FALSE(v.isEnabled(F::kSelect));
    ASSERT_TRUE(v.pressCancel());
    EXPECT_EQ(v.closeResult(), IDCANCEL);
    // A file was highlighted in the first folder, yet the choice is reported only when the window
    // ends with OK.
    EXPECT_TRUE(m.dlg.chosenFile().empty());
}

TEST(FontSelectionDlg, ReadsACpclPrintersFonts)
{
    // The flash size is picked to give round figures: 2017000 less 12000 and 5000 leaves 2000000
    // free and 17000 used. The CPCL fonts here have the number 0, so the name tells them apart.
    FontManager m(sim::PrinterCode::Cpcl, {{0, "GOTHIC.FNT", 12000}, {0, "MYFONT", 5000}}, 2'017'000);
    MemoryDialogView& v = m.show();
    const uint64_t before = m.clock.nowMs();
    ASSERT_TRUE(v.click(F::kReadFonts));
    // Numbers, names and sizes are right-aligned, ending at columns 3, 20 and 31. The spaces in
    // these strings are part of the check.
    EXPECT_EQ(v.items(F::kPrinterFonts), (Lines{"  0       GOTHIC.FNT      12000", "  0           MYFONT       5000"}));
    EXPECT_EQ(v.selection(F::kPrinterFonts), 0);
    EXPECT_TRUE(v.isEnabled(F::kDeleteFont));
    EXPECT_EQ(m.figures(v), (Figures{"12000", "2000000", "17000"}));
    EXPECT_EQ(m.lastMessage(), "Reading success | MobileSetupTool");
    // The request went out once; the reply was complete after 21 quiet polls of 100 ms.
    EXPECT_EQ(m.link.received().back(), bytesOf("\x1D{W,0,H,F}"));
    EXPECT_GE(m.clock.nowMs() - before, 2100u);
    EXPECT_FALSE(m.host.waitCursor);
    // Two changes mean the wait cursor went up once and came down once for the whole read.
    EXPECT_EQ(m.host.waitCursorChanges, 2);

    // Another selection changes only the size figure; free and used belong to the printer as a
    // whole.
    ASSERT_TRUE(v.choose(F::kPrinterFonts, 1));
    EXPECT_EQ(m.figures(v), (Figures{"5000", "2000000", "17000"}));
}

// The ZPL form needs two requests, memory first and then the font list. Free memory is 3017000
// less 17000.
TEST(FontSelectionDlg, ReadsAZplPrintersFontsAndMemory)
{
    FontManager m(sim::PrinterCode::Zpl, {{1, "GOTHIC", 12000}, {2, "MYFONT", 5000}}, 3'017'000);
    MemoryDialogView& v = m.show();
    ASSERT_TRUE(v.click(F::kReadFonts));
    EXPECT_EQ(v.items(F::kPrinterFonts), (Lines{"  1           GOTHIC      12000", "  2           MYFONT       5000"}));
    EXPECT_EQ(m.figures(v), (Figures{"12000", "3000000", "17000"}));
    EXPECT_EQ(m.lastMessage(), "Reading success | MobileSetupTool");
    const auto& sent = m.link.received();
    // Guards the index below: size() is unsigned, so subtracting 2 from a shorter list would wrap
    // to a huge index.
    ASSERT_GE(sent.size(), 2u);
    EXPECT_EQ(sent[sent.size() - 2], bytesOf("\x1D{W,0,M,F}"));
    EXPECT_EQ(sent.back(), bytesOf("\x1D{W,0,H,Z}"));
}

// The two languages address a font differently: CPCL deletes it by name, ZPL by number. That is
// why the expected command is spelled out per case.
struct DeleteCase {
    sim::PrinterCode emulation;
    std::vector<sim::StoredFont> fonts;
    Bytes deleteSecond;    // the command that deletes the second font
    Lines afterFirstDelete;
};

TEST(FontSelectionDlg, DeletesMoveTheEntriesUpAndUpdateTheFigures)
{
    const DeleteCase cases[] = {
        {sim::PrinterCode::Cpcl,
         {{0, "A.FNT", 1000}, {0, "B.FNT", 2000}, {0, "C.FNT", 4000}},
         bytesOf("! U1 DEL B.FNT\r\n"),
         {"  0            A.FNT       1000", "  0            C.FNT       4000"}},
        {sim::PrinterCode::Zpl,
         {{3, "A", 1000}, {5, "B", 2000}, {7, "C", 4000}},
         bytesOf("\x1D{W,5,C,F}"),
         {"  3                A       1000", "  7                C       4000"}},
    };
    for (const DeleteCase& c : cases) {
        // The three sizes add up to 7000, so a flash of 107000 starts with 100000 free.
        FontManager m(c.emulation, c.fonts, 107'000);
        MemoryDialogView& v = m.show();
        ASSERT_TRUE(v.click(F::kReadFonts));
        ASSERT_EQ(m.figures(v), (Figures{"1000", "100000", "7000"}));

        ASSERT_TRUE(v.choose(F::kPrinterFonts, 1));
        ASSERT_TRUE(v.click(F::kDeleteFont));
        EXPECT_EQ(m.link.received().back(), c.deleteSecond);
        EXPECT_EQ(m.lastMessage(), "Delete success | MobileSetupTool");
        EXPECT_EQ(v.items(F::kPrinterFonts), c.afterFirstDelete);
        EXPECT_EQ(v.selection(F::kPrinterFonts), 0);
        // The first line is selected: its size is shown; free and used moved by 2000.
        EXPECT_EQ(m.figures(v), (Figures{"1000", "102000", "5000"}));
        // The printer agrees.
        EXPECT_EQ(m.firmware.fonts().flashFonts().size(), 2u);

        // No new choice is needed, since each delete leaves the first remaining line selected.
        // Removing 1000 and then 4000 takes free from 102000 to 107000 and used from 5000 to 0.
        ASSERT_TRUE(v.click(F::kDeleteFont));
        ASSERT_TRUE(v.click(F::kDeleteFont));
        EXPECT_TRUE(v.items(F::kPrinterFonts).empty());
        EXPECT_FALSE(v.isEnabled(F::kDeleteFont));
        EXPECT_EQ(m.figures(v), (Figures{"0", "107000", "0"}));
        EXPECT_TRUE(m.firmware.fonts().flashFonts().empty());
        EXPECT_TRUE(m.firmware.fontProblems().empty());
    }
}

// Each case first reads successfully, so there are old figures to keep, and then reads again with
// a fault in place. The list is emptied by the failed read, while the figures change only if a
// memory reply arrived.
TEST(FontSelectionDlg, FailuresKeepTheFiguresAndLeaveTheListEmpty)
{
    // The first two faults are behaviours of a replacement firmware; the last two make the link
    // fail after a set number of writes.
    enum class Fault { Silent, Garbage, Gone, GoneAfterTheMemoryReply };
    struct Case {
        const char* what;
        sim::PrinterCode emulation;
        Fault fault;
        const char* message;
        Figures figures;
    };
    const Case cases[] = {
        {"CPCL silent", sim::PrinterCode::Cpcl, Fault::Silent, "Printer is no response | Timeout Error",
         {"1000", "8000", "2000"}},
        {"CPCL garbage", sim::PrinterCode::Cpcl, Fault::Garbage, "Invalid Syntax ??? | Receive Error",
         {"1000", "8000", "2000"}},
        {"CPCL gone", sim::PrinterCode::Cpcl, Fault::Gone, "Sending ERROR | MobileSetupTool", {"1000", "8000", "2000"}},
        {"ZPL silent", sim::PrinterCode::Zpl, Fault::Silent, "Printer is no response | Timeout Error",
         {"1000", "8000", "2000"}},
        // The memory reply came (after a font was deleted meanwhile): its figures stand, though
        // the list request then fails.
        {"ZPL list request refused", sim::PrinterCode::Zpl, Fault::GoneAfterTheMemoryReply,
         "Sending ERROR | MobileSetupTool", {"1000", "9000", "1000"}},
    };
    for (const Case& c : cases) {
        // One font list serves both languages: the CPCL delete names B, the ZPL delete uses its
        // number 2.
        const std::vector<sim::StoredFont> fonts = {{1, "A", 1000}, {2, "B", 1000}};
        std::unique_ptr<sim::PrinterFirmware> other; // outlives the window's link
        FontManager m(c.emulation, fonts, 10'000);
        MemoryDialogView& v = m.show();
        ASSERT_TRUE(v.click(F::kReadFonts)) << c.what;
        ASSERT_EQ(m.figures(v), (Figures{"1000", "8000", "2000"})) << c.what;
        // Font B goes away through another door; then the printer misbehaves.
        m.firmware.receive(bytesOf(c.emulation == sim::PrinterCode::Cpcl ? "! U1 DEL B\r\n" : "\x1D{W,2,C,F}"),
                           sim::Transport::Usb);
        // With B gone the true figures are 9000 free and 1000 used, against 8000 and 2000 in the
        // window. That difference tells kept figures from fresh ones in the checks below.
        ASSERT_EQ(m.firmware.fonts().flashFonts().size(), 1u) << c.what;
        switch (c.fault) {
        case Fault::Silent:
        case Fault::Garbage: {
            sim::FirmwareOptions o = FontManager::options(c.emulation, fonts, 10'000);
            o.silent = c.fault == Fault::Silent;
            o.garbage = c.fault == Fault::Garbage;
            other = std::make_unique<sim::PrinterFirmware>(m.settings, o);
            // The link now leads to the faulty printer, while the window and the figures it shows
            // stay as they were.
            m.link.setFirmware(*other);
            break;
        }
        case Fault::Gone: m.link.vanishAfterWrites(0); break;
        // One write is let through, the memory request, so the failure falls on the second write,
        // the list request.
        case Fault::GoneAfterTheMemoryReply: m.link.vanishAfterWrites(1); break;
        }
        // The first, successful read also waited, so the silent case is measured as a difference
        // from this count.
        const int shown = m.waitsShown;
        ASSERT_TRUE(v.click(F::kReadFonts)) << c.what;
        // The wait for the reply under the wait cursor: a silent printer's 41 empty polls.
        if (c.fault == Fault::Silent) {
            EXPECT_GE(m.waitsShown - shown, 41) << c.what;
        }
        // An absolute count, unlike the one above: it covers both reads, so a single wait without
        // the cursor in either fails the case.
        EXPECT_EQ(m.waitsUnshown, 0) << c.what;
        EXPECT_EQ(m.lastMessage(), c.message) << c.what;
        EXPECT_TRUE(v.items(F::kPrinterFonts).empty()) << c.what;
        EXPECT_FALSE(v.isEnabled(F::kDeleteFont)) << c.what;
        EXPECT_EQ(m.figures(v), c.figures) << c.what;
        // The cursor must come down on the failing paths too, not just after a successful read.
        EXPECT_FALSE(m.host.waitCursor) << c.what;
    }
}

// No font files are added, so the list is empty and onOk() must ask for a font. The later steps
// then go through read, delete and send failure to see each message in Korean; the title is the
// same in both languages.
TEST(FontSelectionDlg, KoreanTexts)
{
    FontManager m(sim::PrinterCode::Cpcl, {{0, "A", 1000}}, 100'000, UiLanguage::Korean);
    MemoryDialogView& v = m.show();
    EXPECT_EQ(v.caption(), "다운로드 폰트 선택");
    EXPECT_EQ(v.text(F::kOpenFolder), "폴더 열기...");
    EXPECT_EQ(v.text(F::kFolderLabel), "True-Type 폰트 디렉토리 : ");
    EXPECT_EQ(v.text(F::kFontListLabel), "True-Type 폰트 리스트");
    EXPECT_EQ(v.text(F::kSelect), "파일 선택");
    EXPECT_EQ(v.text(F::kCancel), "종료");
    EXPECT_EQ(v.text(F::kReadFonts), "폰트 읽어오기");
    EXPECT_EQ(v.text(F::kDeleteFont), "폰트 삭제");
    // The fixed labels stay English.
    EXPECT_EQ(v.text(F::kPrinterFontsLabel), "Font files in printer");
    EXPECT_EQ(v.text(F::kFreeLabel), "Free : ");
    EXPECT_EQ(v.text(F::kUsedUnit), "- bytes");

    m.dlg.onOk();
    EXPECT_EQ(m.lastMessage(), "폰트 선택 ? | MobileSetupTool");
    ASSERT_TRUE(v.click(F::kReadFonts));
    EXPECT_EQ(m.lastMessage(), "읽어오기 완료 | MobileSetupTool");
    ASSERT_TRUE(v.click(F::kDeleteFont));
    EXPECT_EQ(m.lastMessage(), "삭제 완료 | MobileSetupTool");
    // Set only after the read and the delete have succeeded, because from here on the next write
    // fails.
    m.link.vanishAfterWrites(0);
    ASSERT_TRUE(v.click(F::kReadFonts));
    EXPECT_EQ(m.lastMessage(), "전송 에러 | MobileSetupTool");
}

} // namespace
} // namespace mst::ui
