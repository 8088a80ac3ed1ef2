// The information window: title, message and button for every kind, in both languages.
#include <gtest/gtest.h>

#include "ui/information_dlg.h"
#include "support/scripted_host.h"

namespace mst::ui {
namespace {

// Checks the wording of the information window from a table with one row per case. Each row
// becomes a test that gives the dialog its kind and values, runs it modally under a scripted host,
// and lets a queued driver read the texts and press OK while the window is open. The record the
// host keeps of the window is then checked for how it was shown and ended. A separate test covers
// closing without OK.
struct InfoCase {
    const char* name;
    UiLanguage language;
    // Kinds 1 and 5 both report a code page but read different lists: index 1 is CP_KATAKANA for
    // kind 1 and CP_850 for kind 5.
    int kind;
    int a; // mode, code page index or density index
    // Appears in the message only for power save modes 1 and 2; the other rows carry a value that
    // must not show.
    int b; // minutes
    const char* title;
    const char* message;
    const char* button;
};

// Texts are compared exactly, so a change of wording in the dialog has to be made here too.
// Density indexes are offset from the level shown: index 0 reads [-1] and index 4 reads [+3]. Code
// page index 28 is the last entry for kind 1, which makes 29 the first one outside.
const InfoCase kCases[] = {
    {"PowerOffEn", UiLanguage::English, 0, 0, 0, "Power Save Mode Setting Information",
     "Printer does not support the power save mode.", "OK"},
    {"PowerOffAfterEn", UiLanguage::English, 0, 1, 30, "Power Save Mode Setting Information",
     "The printer power will be off after 30 minute.", "OK"},
    {"PowerSaveAfterEn", UiLanguage::English, 0, 2, 5, "Power Save Mode Setting Information",
     "The printer goes into power save mode after 5 minute.", "OK"},
    {"PowerBadModeEn", UiLanguage::English, 0, 3, 5, "Power Save Mode Setting Information", "", "OK"},
    {"CodePageEn", UiLanguage::English, 1, 1, 0, "Code Page Setting Information", "Code Page changed to CP_KATAKANA.",
     "OK"},
    {"CodePageLastEn", UiLanguage::English, 1, 28, 0, "Code Page Setting Information",
     "Code Page changed to ISO_8859_1.", "OK"},
    {"EplCodePageEn", UiLanguage::English, 5, 1, 0, "Code Page Setting Information", "Code Page changed to CP_850.",
     "OK"},
    {"EplCodePageLastEn", UiLanguage::English, 5, 19, 0, "Code Page Setting Information",
     "Code Page changed to CP_1255.", "OK"},
    {"ResetEn", UiLanguage::English, 2, 0, 0, "Factory settting completed", "Printer is reset to factory settings.",
     "OK"},
    {"DensityEn", UiLanguage::English, 3, 0, 0, "Printer Density Setting Information",
     "Printer Density changed to DENSITY [-1].", "OK"},
    {"FontEn", UiLanguage::English, 4, 0, 0, "Font download Information", "Font download is success.", "OK"},
    {"PowerOffKo", UiLanguage::Korean, 0, 0, 0, "파워 저장 모드 설정 정보", "프린터 파워 저장 기능을 사용하지 않습니다.",
     "확인"},
    {"PowerOffAfterKo", UiLanguage::Korean, 0, 1, 30, "파워 저장 모드 설정 정보",
     "30분 후에 프린터 전원이 자동으로 끄집니다.", "확인"},
    {"PowerSaveAfterKo", UiLanguage::Korean, 0, 2, 7, "파워 저장 모드 설정 정보",
     "7분 후에 프린터가 자동으로 파워 절약 모드가 됩니다.", "확인"},
    {"CodePageKo", UiLanguage::Korean, 1, 0, 0, "코드 페이지 설정 정보", "코드 페이지가 CP_437로 변경되었습니다.", "확인"},
    {"EplCodePageKo", UiLanguage::Korean, 5, 2, 0, "코드 페이지 설정 정보", "코드 페이지가 CP_852로 변경되었습니다.",
     "확인"},
    {"ResetKo", UiLanguage::Korean, 2, 0, 0, "프린터 초기화 완료", "프린터의 와이파이 값이 초기화 되었습니다.", "확인"},
    {"DensityKo", UiLanguage::Korean, 3, 4, 0, "프린터 인쇄 농도 설정 정보",
     "프린터의 인쇄 농도가 DENSITY [+3]로 변경되었습니다.", "확인"},
    {"FontKo", UiLanguage::Korean, 4, 0, 0, "프린터 폰트 저장 정보", "프린터로 폰트 저장이 완료되었습니다.", "확인"},
    // An unknown kind changes nothing: the resource title, label and button stay.
    {"UnknownKindKo", UiLanguage::Korean, 6, 0, 0, "Information", "Static", "OK"},
    {"NegativeKindEn", UiLanguage::English, -1, 0, 0, "Information", "Static", "OK"},
    // An index outside the list shows no entry rather than reading past it.
    {"CodePageOutOfRange", UiLanguage::English, 1, 29, 0, "Code Page Setting Information", "Code Page changed to .",
     "OK"},
    {"DensityNegative", UiLanguage::English, 3, -1, 0, "Printer Density Setting Information",
     "Printer Density changed to .", "OK"},
};

class InformationDlgTest : public testing::TestWithParam<InfoCase> {};

TEST_P(InformationDlgTest, WordsTitleMessageAndButton)
{
    const InfoCase& c = GetParam();
    ManualClock clock;
    ScriptedHost host(clock);
    CInformationDlg dlg(host, c.language);
    // The setters return 1 for every row, including unknown kinds and indexes outside the lists; a
    // bad value shows only in the wording.
    EXPECT_EQ(dlg.setKind(c.kind), 1);
    // All three value setters run whatever the kind, so a row also proves that the kind alone
    // decides which value reaches the message.
    EXPECT_EQ(dlg.setPowerSave(c.a, c.b), 1);
    EXPECT_EQ(dlg.setCodePage(c.a), 1);
    EXPECT_EQ(dlg.setDensity(c.a), 1);

    // Queued before runModal, which calls it while the window is open. Capturing by reference
    // works because the call happens before this test body returns.
    host.modalDrivers.push_back([&](Dialog&, MemoryDialogView& v) {
        EXPECT_EQ(v.caption(), c.title);
        EXPECT_EQ(v.text(CInformationDlg::kMessage), c.message);
        EXPECT_EQ(v.text(IDOK), c.button);
        EXPECT_EQ(v.icon(IDOK), 145);
        // This click is what ends the modal run with IDOK.
        EXPECT_TRUE(v.click(IDOK));
    });
    EXPECT_EQ(host.runModal(dlg, nullptr), IDOK);
    ASSERT_EQ(host.windows.size(), 1u);
    EXPECT_EQ(host.windows[0].dialogId, 144);
    EXPECT_TRUE(host.windows[0].modal);
    // The window ended through the driver's click, not because the host had to close it.
    EXPECT_FALSE(host.windows[0].endedByHost);
    EXPECT_TRUE(host.messages.empty());
}

// The row name becomes part of the test name, so it must be unique and hold only letters, digits
// or underscores.
INSTANTIATE_TEST_SUITE_P(Kinds, InformationDlgTest, testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(InformationDlg, CloseBoxEndsWithCancel)
{
    ManualClock clock;
    ScriptedHost host(clock);
    CInformationDlg dlg(host, UiLanguage::English);
    dlg.setKind(CInformationDlg::FontDownload);
    host.modalDrivers.push_back([](Dialog&, MemoryDialogView& v) { EXPECT_TRUE(v.pressCancel()); });
    EXPECT_EQ(host.runModal(dlg, nullptr), IDCANCEL);
    // The host also returns IDCANCEL for a window it ends itself, so the result alone would not
    // prove that the close box worked.
    EXPECT_FALSE(host.windows[0].endedByHost);
}

} // namespace
} // namespace mst::ui
