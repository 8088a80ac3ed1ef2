// The main window's "Open File" and "Download" against the in-process printer: the choice made
// through the two font windows, the .tfd written and what the printer received (byte for byte
// and chunk by chunk, with the progress bar on the way), the confirmation, cancelling each
// window, the size limits, files that are missing or cannot be written, a printer that goes
// away during the download, and the Korean texts.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

#include "font_rig.h"
#include "main_window_rig.h"
#include "ui/font_download_dlg.h"
#include "ui/font_id_dlg.h"
#include "ui/font_selection_dlg.h"
#include "ui/information_dlg.h"

namespace mst::ui {
namespace {

using testing::firmwareOptions;
using testing::FontFolder;
using testing::MainWindowRig;
using C = CR27SerialSetDlg;
using F = CFontSelectionDlg;
using sim::PrinterCode;

constexpr int kCom1 = 0;
constexpr int kWifi = C::kWifiIndex;

// The stream written out by hand: 0x1D "{W,n,A,F|R,N," then the 32-byte header (04 20, the
// number, the name zero-filled to 16 bytes, 00 01 00 00, N and 32 little-endian), the font's
// bytes and "}".
Bytes expectedStream(int number, char target, const std::string& name, const Bytes& font)
{
    const uint32_t n = static_cast<uint32_t>(32 + font.size());
    Bytes s = bytesOf("\x1D{W," + std::to_string(number) + ",A," + target + "," + std::to_string(n) + ",");
    Bytes header(32, 0);
    header[0] = 0x04;
    header[1] = 0x20;
    header[2] = static_cast<uint8_t>(number);
    for (std::size_t i = 0; i < name.size() && i < 16; ++i) header[4 + i] = static_cast<uint8_t>(name[i]);
    header[21] = 1;
    for (int i = 0; i < 4; ++i) header[24 + i] = static_cast<uint8_t>(n >> (8 * i));
    header[28] = 32;
    s.insert(s.end(), header.begin(), header.end());
    s.insert(s.end(), font.begin(), font.end());
    s.push_back('}');
    return s;
}

Bytes readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

Bytes joined(const std::vector<Bytes>& chunks)
{
    Bytes all;
    for (const Bytes& c : chunks) all.insert(all.end(), c.begin(), c.end());
    return all;
}

// A main window connected to a printer of `emulation` on `port`, and a fonts folder.
struct FontRig {
    explicit FontRig(PrinterCode emulation = PrinterCode::Zpl, int port = kCom1, UiLanguage language = UiLanguage::English)
        : rig(firmwareOptions(emulation), language), kind(port == kWifi ? PortKind::Tcp : PortKind::Serial)
    {
        connected = rig.connect(port) && rig.links.anyOpen();
        // What the clock's zero-length sleeps (one after each chunk that moved the bar) see:
        // each new position of the bar.
        rig.clock.setOnAdvance([this](uint64_t) {
            if (!rig.view.isVisible(C::kFontProgress)) return;
            const int at = rig.view.progress(C::kFontProgress);
            if (progressSeen.empty() ? at != 0 : at != progressSeen.back()) progressSeen.push_back(at);
        });
    }
    ~FontRig() { rig.clock.setOnAdvance({}); }

    // "Open File": the font selection window picks `file` of the fonts folder, the font number
    // window number `number` (each may be cancelled instead).
    void openFile(const std::string& file, int number, bool cancelSelection = false, bool cancelNumber = false)
    {
        rig.host.modalDrivers.push_back([=](Dialog&, MemoryDialogView& v) {
            if (cancelSelection) {
                EXPECT_TRUE(v.pressCancel());
                return;
            }
            const auto files = v.items(F::kFontFiles);
            const auto at = std::find(files.begin(), files.end(), file);
            ASSERT_NE(at, files.end()) << file;
            EXPECT_TRUE(v.choose(F::kFontFiles, static_cast<int>(at - files.begin())));
            EXPECT_TRUE(v.click(F::kSelect));
        });
        if (!cancelSelection) {
            rig.host.modalDrivers.push_back([=](Dialog&, MemoryDialogView& v) {
                EXPECT_TRUE(v.choose(CFontIdDlg::kFontNumber, number - 1));
                EXPECT_TRUE(cancelNumber ? v.pressCancel() : v.click(CFontIdDlg::kOk));
            });
        }
        EXPECT_TRUE(rig.view.click(C::kOpenFile));
        EXPECT_TRUE(rig.host.modalDrivers.empty());
    }

    // "Download" with the save dialog's answer and the confirmation's. The progress window,
    // when it opens, is left to send (its timer runs on virtual time) until it ends, or until
    // `operatorActs` (when set) has acted as the operator, with the chunks sent so far in hand.
    // The printer's writes while it was open are kept apart.
    using Operator = std::function<void(Dialog& progress, MemoryDialogView& view)>;
    void download(std::optional<std::string> saveAs, Answer confirm = Answer::Yes, Operator operatorActs = {})
    {
        rig.links.fw(kind).clearReceived();
        rig.host.fileAnswers.push_back(std::move(saveAs));
        rig.host.answers.push_back(confirm);
        progressSeen.clear();
        chunks.clear();
        progressShown = false;
        rig.host.modalDrivers.push_back([this, operatorActs](Dialog& d, MemoryDialogView& v) {
            ASSERT_EQ(d.dialogTemplate().id, CFontDownloadDlg::resource().id);
            progressShown = true;
            if (operatorActs) operatorActs(d, v);
            for (int tick = 0; tick < 100000 && !d.hasEnded(); ++tick) rig.host.advance(1);
            chunks = rig.links.fw(kind).received();
        });
        const std::size_t drivers = rig.host.modalDrivers.size();
        EXPECT_TRUE(rig.view.click(C::kDownload));
        // No progress window came: its driver is not left for the next window.
        if (rig.host.modalDrivers.size() == drivers) rig.host.modalDrivers.pop_back();
    }
    // Lets the progress window send `count` more chunks.
    void sendChunks(int count)
    {
        const std::size_t before = rig.links.fw(kind).received().size();
        for (int tick = 0; tick < 1000 && rig.links.fw(kind).received().size() < before + count; ++tick)
            rig.host.advance(1);
    }

    // The chunks written while the progress window was open.
    const std::vector<Bytes>& sent() { return chunks; }
    bool infoBoxShown() const
    {
        return std::any_of(rig.host.windows.begin(), rig.host.windows.end(),
                           [](const auto& w) { return w.dialogId == 144; });
    }
    std::string lastMessage() const
    {
        return rig.host.messages.empty() ? "" : rig.host.messages.back().text + " | " + rig.host.messages.back().title;
    }
    // The window at rest after a download: bar hidden at 0, "Open File" on, "Download" off.
    void expectAtRest(const char* what) const
    {
        EXPECT_FALSE(rig.view.isVisible(C::kFontProgress)) << what;
        EXPECT_EQ(rig.view.progress(C::kFontProgress), 0) << what;
        EXPECT_TRUE(rig.view.isEnabled(C::kOpenFile)) << what;
        EXPECT_FALSE(rig.view.isEnabled(C::kDownload)) << what;
        EXPECT_FALSE(rig.host.waitCursor) << what;
    }

    FontFolder folder;
    MainWindowRig rig;
    PortKind kind;
    bool connected = false;
    std::vector<int> progressSeen;
    std::vector<Bytes> chunks;
    bool progressShown = false;
};

TEST(MainWindowFonts, DownloadWithATfdSendsWhatTheFileHolds)
{
    FontRig f(PrinterCode::Zpl, kCom1);
    ASSERT_TRUE(f.connected);
    const Bytes font = FontFolder::content(10000);
    f.folder.add("MyFont.ttf", font.size());
    EXPECT_TRUE(f.rig.view.isEnabled(C::kOpenFile));
    EXPECT_FALSE(f.rig.view.isEnabled(C::kDownload));
    f.openFile("MyFont.ttf", 3);
    EXPECT_TRUE(f.rig.view.isEnabled(C::kDownload));
    EXPECT_EQ(f.rig.dlg.fontSelection().fontPath, f.folder.folder() + "MyFont.ttf");

    const std::string saveAs = f.folder.root() + "/myfont";
    const std::size_t repaints = f.rig.view.repaints();
    f.download(saveAs);

    const Bytes expected = expectedStream(3, 'F', "MyFont", font);
    ASSERT_EQ(expected.size(), 10049u);
    EXPECT_EQ(readFile(saveAs + ".tfd"), expected);
    // T = 10,049: ten chunks of 1,004 and one of 9, and nothing else.
    std::vector<std::size_t> sizes;
    for (const Bytes& chunk : f.sent()) sizes.push_back(chunk.size());
    EXPECT_EQ(sizes, (std::vector<std::size_t>{1004, 1004, 1004, 1004, 1004, 1004, 1004, 1004, 1004, 1004, 9}));
    EXPECT_EQ(joined(f.sent()), expected);
    // The bar moved after every chunk: offset * 100 / T.
    EXPECT_EQ(f.progressSeen, (std::vector<int>{9, 19, 29, 39, 49, 59, 69, 79, 89, 99, 100}));
    EXPECT_GE(f.rig.view.repaints(), repaints + 11);

    ASSERT_FALSE(f.rig.host.messages.empty());
    const auto& question = f.rig.host.messages.back();
    EXPECT_EQ(question.text, "Download font to printer ?");
    EXPECT_EQ(question.title, "Download Font");
    EXPECT_EQ(question.buttons, MessageButtons::YesNo);
    EXPECT_EQ(question.icon, MessageIcon::Question);
    EXPECT_TRUE(f.infoBoxShown());
    f.expectAtRest("after the download");
    // The printer stored it and lists it.
    ASSERT_EQ(f.rig.firmware->fonts().flashFonts().size(), 1u);
    EXPECT_EQ(f.rig.firmware->fonts().flashFonts()[0], (sim::StoredFont{3, "MyFont", 10000}));
    EXPECT_TRUE(f.rig.firmware->fontProblems().empty());
}

TEST(MainWindowFonts, CancellingTheSaveDialogDownloadsTheSameBytes)
{
    for (int port : {kCom1, kWifi}) {
        FontRig f(PrinterCode::Cpcl, port);
        ASSERT_TRUE(f.connected);
        const Bytes font = FontFolder::content(5000);
        f.folder.add("Gothic.ttf", font.size());
        f.openFile("Gothic.ttf", 9);
        f.download(std::nullopt);
        EXPECT_EQ(joined(f.sent()), expectedStream(9, 'F', "Gothic", font)) << port;
        EXPECT_TRUE(f.infoBoxShown());
        f.expectAtRest("cancelled save dialog");
        EXPECT_FALSE(std::filesystem::exists(f.folder.root() + "/Gothic.tfd"));
    }
}

TEST(MainWindowFonts, AnsweringNoKeepsTheTfdAndSendsNothing)
{
    FontRig f;
    const Bytes font = FontFolder::content(800);
    f.folder.add("Serif.ttf", font.size());
    f.openFile("Serif.ttf", 2);
    // A name with ".tfd" anywhere in it is used as it is.
    const std::string saveAs = f.folder.root() + "/a.tfd.bak";
    f.download(saveAs, Answer::No);
    EXPECT_EQ(readFile(saveAs), expectedStream(2, 'F', "Serif", font));
    EXPECT_TRUE(f.sent().empty());
    EXPECT_FALSE(f.infoBoxShown());
    // Nothing was started: the font is still ready to download.
    EXPECT_TRUE(f.rig.view.isEnabled(C::kDownload));
    EXPECT_FALSE(f.rig.view.isVisible(C::kFontProgress));
}

TEST(MainWindowFonts, CancellingTheWindowsOfOpenFile)
{
    FontRig f;
    f.folder.add("One.ttf", 300);
    f.folder.add("Two.ttf", 400);
    // The font selection cancelled: nothing to download.
    f.openFile("One.ttf", 1, true);
    EXPECT_FALSE(f.rig.view.isEnabled(C::kDownload));
    f.openFile("One.ttf", 4);
    EXPECT_TRUE(f.rig.view.isEnabled(C::kDownload));
    // The number window cancelled: the earlier choice stays and can still be downloaded.
    f.openFile("Two.ttf", 7, false, true);
    EXPECT_TRUE(f.rig.view.isEnabled(C::kDownload));
    EXPECT_EQ(f.rig.dlg.fontSelection().fileName, "One.ttf");
    EXPECT_EQ(f.rig.dlg.fontSelection().fontNumber, 4);
    f.download(std::nullopt);
    EXPECT_EQ(joined(f.sent()), expectedStream(4, 'F', "One", FontFolder::content(300)));
    // And the selection cancelled once more: "Download" goes off.
    f.openFile("One.ttf", 1);
    f.openFile("One.ttf", 1, true);
    EXPECT_FALSE(f.rig.view.isEnabled(C::kDownload));
}

TEST(MainWindowFonts, TheNumberWindowRemembersTheTarget)
{
    FontRig f;
    f.folder.add("Ram.ttf", 300);
    // RAM is disabled in the number window; enabled here to see the choice carried through.
    f.rig.host.modalDrivers.push_back([](Dialog&, MemoryDialogView& v) {
        EXPECT_TRUE(v.choose(F::kFontFiles, 0));
        EXPECT_TRUE(v.click(F::kSelect));
    });
    f.rig.host.modalDrivers.push_back([](Dialog&, MemoryDialogView& v) {
        EXPECT_TRUE(v.isChecked(CFontIdDlg::kFlash)); // the first time: Flash
        v.setEnabled(CFontIdDlg::kRam, true);
        EXPECT_TRUE(v.click(CFontIdDlg::kRam));
        EXPECT_TRUE(v.click(CFontIdDlg::kOk));
    });
    ASSERT_TRUE(f.rig.view.click(C::kOpenFile));
    EXPECT_TRUE(f.rig.dlg.fontSelection().askedBefore);
    EXPECT_FALSE(f.rig.dlg.fontSelection().toFlash);
    f.download(std::nullopt);
    EXPECT_EQ(joined(f.sent()), expectedStream(1, 'R', "Ram", FontFolder::content(300)));

    // The next time the window offers RAM again.
    bool ramShown = false;
    f.rig.host.modalDrivers.push_back([](Dialog&, MemoryDialogView& v) {
        EXPECT_TRUE(v.choose(F::kFontFiles, 0));
        EXPECT_TRUE(v.click(F::kSelect));
    });
    f.rig.host.modalDrivers.push_back([&](Dialog&, MemoryDialogView& v) {
        ramShown = v.isChecked(CFontIdDlg::kRam);
        EXPECT_TRUE(v.click(CFontIdDlg::kOk));
    });
    ASSERT_TRUE(f.rig.view.click(C::kOpenFile));
    EXPECT_TRUE(ramShown);
}

TEST(MainWindowFonts, FontFilesOutsideTheSizeLimits)
{
    struct Case {
        std::size_t size;
        bool accepted;
    } cases[] = {{224, false}, {225, true}, {4'194'272, true}, {4'194'273, false}};
    for (const Case& c : cases) {
        FontRig f;
        f.folder.add("Sized.ttf", c.size);
        f.openFile("Sized.ttf", 1);
        const std::string saveAs = f.folder.root() + "/sized.tfd";
        f.download(saveAs);
        if (c.accepted) {
            const Bytes expected = expectedStream(1, 'F', "Sized", FontFolder::content(c.size));
            EXPECT_EQ(readFile(saveAs), expected) << c.size;
            EXPECT_TRUE(joined(f.sent()) == expected) << c.size;
            EXPECT_TRUE(f.infoBoxShown()) << c.size;
            continue;
        }
        ASSERT_EQ(f.rig.host.messages.size(), 1u) << c.size; // no confirmation was asked
        const auto& m = f.rig.host.messages.back();
        EXPECT_EQ(m.text, "Please, check the file size") << c.size;
        EXPECT_EQ(m.title, "ERROR") << c.size;
        EXPECT_EQ(m.buttons, MessageButtons::YesNo) << c.size;
        EXPECT_EQ(m.icon, MessageIcon::Question) << c.size;
        EXPECT_TRUE(f.sent().empty()) << c.size;
        EXPECT_FALSE(std::filesystem::exists(saveAs)) << c.size;
        // Nothing changed: the buttons keep their state.
        EXPECT_TRUE(f.rig.view.isEnabled(C::kOpenFile)) << c.size;
        EXPECT_TRUE(f.rig.view.isEnabled(C::kDownload)) << c.size;
        EXPECT_FALSE(f.rig.view.isVisible(C::kFontProgress)) << c.size;
    }
}

TEST(MainWindowFonts, AFontFileThatIsGoneOrNoFileSaysSo)
{
    FontRig f;
    const std::string path = f.folder.add("Gone.ttf", 500);
    f.openFile("Gone.ttf", 1);
    std::filesystem::remove(path);
    f.download(std::nullopt);
    EXPECT_EQ(f.lastMessage(), path + " file is not exist | Error");
    // A folder where the file was: it exists but cannot be read as a font.
    std::filesystem::create_directories(path);
    f.download(std::nullopt);
    EXPECT_EQ(f.lastMessage(), "Cannot read " + path + " | Error");
    EXPECT_TRUE(f.sent().empty());
    EXPECT_EQ(f.rig.host.messages.size(), 2u);
    EXPECT_TRUE(f.rig.view.isEnabled(C::kDownload));
}

TEST(MainWindowFonts, ATfdThatCannotBeWrittenIsReportedAndTheFontStillGoes)
{
    FontRig f;
    const Bytes font = FontFolder::content(600);
    f.folder.add("Mono.ttf", font.size());
    // A folder that does not exist: the .tfd cannot be created there.
    const std::string saveAs = f.folder.root() + "/no-such-folder/mono";
    f.openFile("Mono.ttf", 5);
    f.download(saveAs);
    ASSERT_GE(f.rig.host.messages.size(), 2u);
    const auto& failed = f.rig.host.messages[f.rig.host.messages.size() - 2];
    EXPECT_EQ(failed.text, "Write Open Failed");
    EXPECT_EQ(failed.title, "Error");
    EXPECT_EQ(f.rig.host.messages.back().text, "Download font to printer ?");
    EXPECT_EQ(joined(f.sent()), expectedStream(5, 'F', "Mono", font));
    EXPECT_TRUE(f.infoBoxShown());
    f.expectAtRest("after an unwritable .tfd");
}

TEST(MainWindowFonts, APrinterThatGoesAwayMidDownload)
{
    for (int port : {kCom1, kWifi}) {
        FontRig f(PrinterCode::Zpl, port);
        ASSERT_TRUE(f.connected);
        f.folder.add("Big.ttf", 20000);
        f.openFile("Big.ttf", 2);
        f.rig.links.fw(f.kind).vanishAfterWrites(3);
        f.download(std::nullopt);
        EXPECT_EQ(f.sent().size(), 3u) << port;
        EXPECT_EQ(f.lastMessage(), "Sending ERROR | MobileSetupTool") << port;
        EXPECT_FALSE(f.infoBoxShown()) << port;
        f.expectAtRest("after the printer went away");
        // The bar had moved before the printer went.
        EXPECT_FALSE(f.progressSeen.empty()) << port;
        EXPECT_TRUE(f.rig.firmware->fonts().flashFonts().empty()) << port;
    }
}

TEST(MainWindowFonts, CancelStopsBeforeTheNextChunkAndThePortStaysOpen)
{
    FontRig f(PrinterCode::Zpl, kCom1);
    ASSERT_TRUE(f.connected);
    f.folder.add("Slow.ttf", 20000); // 20,049 bytes in chunks of 1,004
    f.openFile("Slow.ttf", 4);
    f.download(std::nullopt, Answer::Yes, [&](Dialog&, MemoryDialogView& v) {
        EXPECT_EQ(v.text(CFontDownloadDlg::kMessage), "Sending the font Slow to the printer...");
        f.sendChunks(3);
        EXPECT_EQ(v.progress(CFontDownloadDlg::kProgress), 3 * 1004 * 100 / 20049);
        // Asked first, as Escape and the close box do; the answer is yes.
        f.rig.host.answers.push_back(Answer::Yes);
        EXPECT_TRUE(v.click(CFontDownloadDlg::kCancel));
        EXPECT_EQ(f.rig.host.messages.back().text, "Stop the font download? The printer will hold an incomplete font.");
    });
    ASSERT_TRUE(f.progressShown);
    // Nothing after the third chunk; the printer holds part of a stream.
    EXPECT_EQ(f.sent().size(), 3u);
    EXPECT_EQ(f.lastMessage(),
              "The font download was stopped. The printer holds an incomplete font: download it again or delete it. | "
              "Download Font");
    EXPECT_FALSE(f.infoBoxShown());
    f.expectAtRest("after Cancel");
    // The port stays open and the window connected.
    EXPECT_TRUE(f.rig.links.serial.isOpen());
    EXPECT_TRUE(f.rig.view.isEnabled(C::kClosePort));
    EXPECT_TRUE(f.rig.firmware->fonts().flashFonts().empty());
}

TEST(MainWindowFonts, EscapeAndTheCloseBoxAskBeforeStoppingAsCancelDoes)
{
    for (UiLanguage lang : {UiLanguage::English, UiLanguage::Korean}) {
        FontRig f(PrinterCode::Cpcl, kWifi, lang);
        ASSERT_TRUE(f.connected);
        f.folder.add("Ask.ttf", 20000);
        f.openFile("Ask.ttf", 1);
        std::size_t sentWhileAsked = 0;
        f.download(std::nullopt, Answer::Yes, [&](Dialog&, MemoryDialogView& v) {
            f.sendChunks(2);
            // No: the download goes on.
            f.rig.host.answers.push_back(Answer::No);
            EXPECT_TRUE(v.pressCancel());
            EXPECT_FALSE(v.closed());
            ASSERT_FALSE(f.rig.host.messages.empty());
            const auto& question = f.rig.host.messages.back();
            EXPECT_EQ(question.text, lang == UiLanguage::Korean
                                         ? "폰트 다운로드를 중지하시겠습니까? 프린터에 완전하지 않은 폰트가 남습니다."
                                         : "Stop the font download? The printer will hold an incomplete font.");
            EXPECT_EQ(question.buttons, MessageButtons::YesNo);
            f.sendChunks(2);
            // Yes: stopped there.
            sentWhileAsked = f.rig.links.fw(f.kind).received().size();
            f.rig.host.answers.push_back(Answer::Yes);
            EXPECT_TRUE(v.pressCancel());
            EXPECT_TRUE(v.closed());
        });
        EXPECT_EQ(f.sent().size(), 4u);
        EXPECT_EQ(sentWhileAsked, 4u);
        EXPECT_EQ(f.rig.host.messages.back().text,
                  lang == UiLanguage::Korean
                      ? "폰트 다운로드가 중지되었습니다. 프린터에 완전하지 않은 폰트가 남아 있으니 다시 다운로드하거나 삭제하십시오."
                      : "The font download was stopped. The printer holds an incomplete font: download it again or "
                        "delete it.");
        EXPECT_TRUE(f.rig.links.tcp.isOpen());
    }
}

TEST(MainWindowFonts, AFontThePrinterDidNotStoreIsReported)
{
    // A full flash: the printer takes the stream and stores nothing. Its font list says so.
    auto options = firmwareOptions(PrinterCode::Cpcl);
    FontRig f(PrinterCode::Cpcl, kCom1);
    ASSERT_TRUE(f.connected);
    options.flashBytes = 4000;
    f.rig.replaceFirmware(options);
    f.folder.add("Wide Font.ttf", 5000);
    f.openFile("Wide Font.ttf", 2);
    f.download(std::nullopt);
    EXPECT_FALSE(f.infoBoxShown());
    ASSERT_FALSE(f.rig.host.messages.empty());
    const auto& m = f.rig.host.messages.back();
    EXPECT_EQ(m.text, "The printer does not hold the font Wide_Font that was sent. Download it again.");
    EXPECT_EQ(m.detail, "The printer's font list holds no font Wide_Font. A printer switched off or unplugged on the "
                        "way loses the start of the font.");
    f.expectAtRest("after a font that was not stored");

    // Room enough: the font is listed with its size and the information box follows. The name
    // from the file name has its blank as '_' in the stream and in the printer's list.
    options.flashBytes = 1 << 20;
    f.rig.replaceFirmware(options);
    f.rig.links.fw(f.kind).clearReceived();
    f.openFile("Wide Font.ttf", 2);
    f.download(std::nullopt);
    EXPECT_EQ(joined(f.sent()), expectedStream(2, 'F', "Wide_Font", FontFolder::content(5000)));
    EXPECT_TRUE(f.infoBoxShown());
    ASSERT_EQ(f.rig.firmware->fonts().flashFonts().size(), 1u);
    EXPECT_EQ(f.rig.firmware->fonts().flashFonts()[0].name, "Wide_Font");
}

TEST(MainWindowFonts, KoreanTexts)
{
    FontRig f(PrinterCode::Cpcl, kCom1, UiLanguage::Korean);
    f.folder.add("Small.ttf", 100);
    f.folder.add("Fine.ttf", 400);
    EXPECT_EQ(f.rig.view.text(C::kOpenFile), "파일 열기");
    EXPECT_EQ(f.rig.view.text(C::kDownload), "다운로드");
    EXPECT_EQ(f.rig.view.text(C::kGroupFont), "트루 타입 폰트 다운로드");
    f.openFile("Small.ttf", 1);
    f.download(std::nullopt);
    EXPECT_EQ(f.lastMessage(), "파일 크기가 너무 큽니다. | 에러");
    f.openFile("Fine.ttf", 1);
    f.download(f.folder.root() + "/no-such-folder/fine");
    ASSERT_GE(f.rig.host.messages.size(), 2u);
    EXPECT_EQ(f.rig.host.messages[f.rig.host.messages.size() - 2].text, "Write Open Failed");
    EXPECT_EQ(f.lastMessage(), "프린터로 폰트를 다운로드 하시겠습니까 ? | 폰트 다운로드");
    f.rig.links.fw(f.kind).vanishAfterWrites(0);
    f.openFile("Fine.ttf", 1);
    f.download(std::nullopt);
    EXPECT_EQ(f.lastMessage(), "전송 에러 | MobileSetupTool");
}

} // namespace
} // namespace mst::ui
