// The advanced options window against the in-process firmware: the opening rules per
// emulation and model, "Get Information" and what it shows, the change check, the edits'
// empty-text rule, "Save Information" sending only what changed in its order, the
// completion notice, and the time-out. Expected frames are written out by hand.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "sim/firmware_link.h"
#include "sim/printer_firmware.h"
#include "support/programs.h"
#include "ui/advanced_options_dlg.h"
#include "ui/progress_notice_dlg.h"
#include "support/scripted_host.h"

namespace mst::ui {
namespace {

using C = CAdvancedOptionsDlg;
using sim::PrinterCode;

sim::PrinterCode codeOf(EmulationKind e)
{
    switch (e) {
    case EmulationKind::EscPos: return PrinterCode::EscPos;
    case EmulationKind::Cpcl: return PrinterCode::Cpcl;
    case EmulationKind::Mpcl: return PrinterCode::Mpcl;
    case EmulationKind::Zpl: return PrinterCode::Zpl;
    case EmulationKind::Epl: return PrinterCode::Epl;
    case EmulationKind::Dpl: return PrinterCode::Dpl;
    }
    return PrinterCode::EscPos;
}

// ESC '#' "vinta" L letter data.
Bytes packet(char letter, const Bytes& data)
{
    const Bytes head = {0x1B, '#', 'v', 'i', 'n', 't', 'a', static_cast<uint8_t>(data.size() + 1),
                        static_cast<uint8_t>(letter)};
    return cat({head, data});
}
const Bytes kRead = packet('R', {0x00});

// The window on an open TCP link to the firmware, as the main window hands it over.
struct Rig {
    explicit Rig(EmulationKind emulation, Bytes block = {0, 0, 0, 0, 0, 0, 0, 0, 0, 'N', 0, 0}, int model = 0,
                 UiLanguage lang = UiLanguage::English, void (*misbehave)(sim::FirmwareOptions&) = nullptr)
        : settings(test::protocolSettings()),
          firmware(settings, options(emulation, std::move(block), misbehave)),
          link(firmware, PortKind::Tcp, clock, settings.challengeMask),
          dlg(host, link, PortKind::Tcp, emulation, model, lang),
          view(attach())
    {
        // Every wait of the window, with or without the wait cursor over it.
        clock.setOnAdvance([this](uint64_t) { ++(host.waitCursor ? waitsShown : waitsUnshown); });
    }
    ~Rig() { clock.setOnAdvance({}); }
    Rig(const Rig&) = delete;
    Rig& operator=(const Rig&) = delete;
    static sim::FirmwareOptions options(EmulationKind e, Bytes block, void (*misbehave)(sim::FirmwareOptions&))
    {
        sim::FirmwareOptions o;
        o.emulation = codeOf(e);
        o.settings.block = std::move(block);
        if (misbehave) misbehave(o);
        return o;
    }
    MemoryDialogView& attach()
    {
        EXPECT_EQ(link.openTcp(), TcpOpen::Ok);
        link.clearReceived();
        return host.show(dlg);
    }
    const std::vector<Bytes>& sent() { return link.received(); }
    const Bytes& block() { return firmware.settings().block; }
    // Presses OK of the completion notice that a save shows next, and keeps its view.
    void acknowledgeNotice()
    {
        host.modalDrivers.push_back([](Dialog&, MemoryDialogView& v) { v.click(IDOK); });
    }

    ManualClock clock;
    int waitsShown = 0;   // sleeps while the wait cursor was up
    int waitsUnshown = 0; // sleeps without it
    ScriptedHost host{clock};
    ProtocolSettings settings;
    sim::PrinterFirmware firmware;
    sim::FirmwareLink link;
    CAdvancedOptionsDlg dlg;
    MemoryDialogView& view;
};

const std::vector<int> kValues = {C::kLeftMargin, C::kTopMargin, C::kTofMargin, C::kLanguage,
                                  C::kAutoErrorClear, C::kPeeler, C::kTone, C::kDirection};
const std::vector<int> kLanguageOption = {C::kGroupLanguage, C::kLanguageLabel, C::kLanguage};
const std::vector<int> kDirectionOption = {C::kGroupDirection, C::kDirectionLabel, C::kDirection};
const std::vector<int> kMarginsAndTone = {C::kLeftMargin, C::kTopMargin, C::kTofMargin, C::kTone,
                                          C::kGroupMargins, C::kLeftMarginLabel, C::kTopMarginLabel,
                                          C::kTofMarginLabel, C::kGroupTone, C::kToneLabel,
                                          C::kLeftRange, C::kTopRange, C::kTofRange, C::kToneRange};

std::set<int> shownAmong(const MemoryDialogView& v, std::initializer_list<std::vector<int>> lists)
{
    std::set<int> out;
    for (const auto& l : lists)
        for (int id : l)
            if (v.isVisible(id)) out.insert(id);
    return out;
}

TEST(AdvancedOptions, OpeningRulesByEmulationAndModel)
{
    struct Row {
        EmulationKind emulation;
        int model;
        bool language, direction, marginsAndTone;
    };
    const Row rows[] = {
        {EmulationKind::EscPos, 0, true, false, true}, {EmulationKind::Cpcl, 3, true, false, true},
        {EmulationKind::Zpl, 0, false, true, true},    {EmulationKind::Zpl, 5, false, false, false},
        {EmulationKind::EscPos, 5, true, false, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(emulationName(r.emulation)) + " model " + std::to_string(r.model));
        Rig rig(r.emulation, {}, r.model);
        auto& v = rig.view;
        std::set<int> expected;
        if (r.language) expected.insert(kLanguageOption.begin(), kLanguageOption.end());
        if (r.direction) expected.insert(kDirectionOption.begin(), kDirectionOption.end());
        if (r.marginsAndTone) expected.insert(kMarginsAndTone.begin(), kMarginsAndTone.end());
        EXPECT_EQ(shownAmong(v, {kLanguageOption, kDirectionOption, kMarginsAndTone}), expected);
        // The two options without controls of their own stay hidden and disabled.
        for (int id : {C::kAutoErrorClear, C::kPeeler, C::kGroupErrorClear, C::kGroupPeeler, C::kErrorClearLabel,
                       C::kPeelerLabel})
            EXPECT_FALSE(v.isVisible(id)) << id;
        EXPECT_TRUE(v.isEnabled(C::kGetInformation));
        EXPECT_FALSE(v.isEnabled(C::kSaveInformation));
        EXPECT_TRUE(v.isEnabled(C::kExit));
        for (int id : kValues) EXPECT_FALSE(v.isEnabled(id)) << id;
        EXPECT_EQ(v.items(C::kLanguage), (std::vector<std::string>{"English", "Korean", "Japanese", "GB2312", "BIG5"}));
        EXPECT_EQ(v.items(C::kAutoErrorClear), (std::vector<std::string>{"OFF", "ON"}));
        EXPECT_EQ(v.items(C::kPeeler), (std::vector<std::string>{"Using the peeler", "Not using the peeler"}));
        EXPECT_TRUE(rig.sent().empty()); // opening reads nothing
    }
}

TEST(AdvancedOptions, TextsInBothLanguagesAndTheLook)
{
    Rig en(EmulationKind::EscPos);
    EXPECT_EQ(en.view.caption(), "Advanced Options");
    EXPECT_EQ(en.view.text(C::kExit), "Options exit");
    EXPECT_EQ(en.view.text(C::kLeftMarginLabel), "Left margin : ");
    Rig ko(EmulationKind::EscPos, {}, 0, UiLanguage::Korean);
    auto& v = ko.view;
    EXPECT_EQ(v.caption(), "고급 옵션 설정");
    EXPECT_EQ(v.text(C::kGetInformation), "읽어오기");
    EXPECT_EQ(v.text(C::kSaveInformation), "저장하기");
    EXPECT_EQ(v.text(C::kExit), "옵션 종료");
    EXPECT_EQ(v.text(C::kLeftMarginLabel), "좌즉 마진 : ");
    EXPECT_EQ(v.text(C::kGroupTone), "인쇄 농도(톤) 설정");
    // The ranges have no Korean text.
    EXPECT_EQ(v.text(C::kLeftRange), "Range : [ -127 ~ 127 dot ] [8-dot = 1mm]");
    EXPECT_EQ(v.text(C::kToneRange), "Range : [ -127 ~ 127 ]");
    EXPECT_EQ(v.icon(C::kGetInformation), 173);
    EXPECT_EQ(v.icon(C::kSaveInformation), 174);
    EXPECT_EQ(v.icon(C::kExit), 132);
    EXPECT_EQ(v.groupBoxLook(C::kGroupOptions), (GroupBoxLook{0xE78C10, true, 1}));
    for (int id : {C::kGroupLanguage, C::kGroupMargins, C::kGroupTone, C::kGroupDirection})
        EXPECT_EQ(v.groupBoxLook(id), (GroupBoxLook{0xE78C10, true, 0})) << id;
}

TEST(AdvancedOptions, GetInformationShowsTheBlock)
{
    // Language 1, error clear 1, peeler 0, margins 200 / 128 / 127 (left, TOF, top), tone 0x85.
    Rig rig(EmulationKind::EscPos, {1, 1, 0, 200, 128, 127, 0x11, 0x22, 0x85, 'X'});
    auto& v = rig.view;
    ASSERT_TRUE(v.click(C::kGetInformation));
    EXPECT_EQ(rig.sent(), std::vector<Bytes>{kRead});
    EXPECT_TRUE(rig.host.messages.empty());
    EXPECT_EQ(v.text(C::kLanguage), "Korean");
    EXPECT_EQ(v.text(C::kAutoErrorClear), "ON");
    EXPECT_EQ(v.text(C::kPeeler), "Using the peeler");
    EXPECT_EQ(v.text(C::kLeftMargin), "-73");
    EXPECT_EQ(v.text(C::kTofMargin), "-1");
    EXPECT_EQ(v.text(C::kTopMargin), "127");
    EXPECT_EQ(v.text(C::kTone), "-6");
    // Not ZPL: the direction is not read (its list stays empty and hidden).
    EXPECT_TRUE(v.items(C::kDirection).empty());
    EXPECT_EQ(rig.dlg.readValues().direction, PrintDirection::Normal);
    EXPECT_FALSE(v.isEnabled(C::kGetInformation));
    for (int id : kValues) EXPECT_TRUE(v.isEnabled(id)) << id;
    EXPECT_FALSE(v.isEnabled(C::kSaveInformation)); // nothing changed yet
    EXPECT_FALSE(rig.host.waitCursor);
}

TEST(AdvancedOptions, ZplDirectionListAddsUnknownForAByteItDoesNotKnow)
{
    struct Row {
        uint8_t byte;
        std::vector<std::string> items;
        std::string shown;
    };
    const Row rows[] = {
        {'N', {"Normal", "Inverted"}, "Normal"},
        {'I', {"Normal", "Inverted"}, "Inverted"},
        {'X', {"Normal", "Inverted", "Unknown"}, "Unknown"},
    };
    for (const Row& r : rows) {
        Rig rig(EmulationKind::Zpl, {0, 0, 0, 0, 0, 0, 0, 0, 0, r.byte, 0, 0});
        ASSERT_TRUE(rig.view.click(C::kGetInformation));
        EXPECT_EQ(rig.view.items(C::kDirection), r.items) << r.byte;
        EXPECT_EQ(rig.view.text(C::kDirection), r.shown) << r.byte;
    }
}

TEST(AdvancedOptions, NoBlockEndsInTheTimeOutAndTheWindowStaysIdle)
{
    struct Row {
        const char* name;
        EmulationKind emulation;
        void (*misbehave)(sim::FirmwareOptions&);
        UiLanguage lang;
        std::vector<Bytes> sent;
        const char* message;
    };
    const Row rows[] = {
        // Not asked at all: these emulations take no settings packets.
        {"EPL", EmulationKind::Epl, nullptr, UiLanguage::English, {}, "Timeout error.\r\nPrinter is no response."},
        {"MPCL", EmulationKind::Mpcl, nullptr, UiLanguage::Korean, {}, "Timeout 에러.\r\n프린터 응답이 없습니다."},
        {"DPL", EmulationKind::Dpl, nullptr, UiLanguage::English, {}, "Timeout error.\r\nPrinter is no response."},
        // Asked, never answered, or answered with bytes that never form a reply.
        {"silent", EmulationKind::EscPos, [](sim::FirmwareOptions& o) { o.silent = true; }, UiLanguage::English,
         {kRead}, "Timeout error.\r\nPrinter is no response."},
        {"garbage", EmulationKind::Cpcl, [](sim::FirmwareOptions& o) { o.garbage = true; }, UiLanguage::English,
         {kRead}, "Timeout error.\r\nPrinter is no response."},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        Rig rig(r.emulation, {0, 0, 0, 0, 0, 0, 0, 0, 0, 'N'}, 0, r.lang, r.misbehave);
        const uint64_t start = rig.clock.nowMs();
        ASSERT_TRUE(rig.view.click(C::kGetInformation));
        EXPECT_EQ(rig.sent(), r.sent);
        ASSERT_EQ(rig.host.messages.size(), 1u);
        EXPECT_EQ(rig.host.messages[0].text, r.message);
        EXPECT_EQ(rig.host.messages[0].title, "MobileSetupTool");
        // 100 ms, then 62 polls, 50 ms after each empty one but the last (the garbage came on
        // one of them).
        EXPECT_LE(rig.clock.nowMs() - start, 100u + 61u * 50u);
        EXPECT_GE(rig.clock.nowMs() - start, 100u + 60u * 50u);
        // Every one of those waits under the wait cursor, and the cursor gone with them.
        EXPECT_GE(rig.waitsShown, 61);
        EXPECT_EQ(rig.waitsUnshown, 0);
        EXPECT_TRUE(rig.view.isEnabled(C::kGetInformation));
        for (int id : kValues) EXPECT_FALSE(rig.view.isEnabled(id)) << id;
        EXPECT_FALSE(rig.host.waitCursor);
    }
}

TEST(AdvancedOptions, ABlockTooShortForItsOptionsIsToldAndChangesNothing)
{
    Rig rig(EmulationKind::Zpl, {0, 0, 0, 0, 0, 0, 0, 0, 0}); // no direction byte
    ASSERT_TRUE(rig.view.click(C::kGetInformation));
    ASSERT_EQ(rig.host.messages.size(), 1u);
    EXPECT_EQ(rig.host.messages[0].text, "The printer's settings reply is too short.");
    EXPECT_TRUE(rig.view.isEnabled(C::kGetInformation));
    EXPECT_FALSE(rig.view.isEnabled(C::kLeftMargin));
}

TEST(AdvancedOptions, SaveSendsOnlyWhatChangedInItsOrderAndTheBlockReadsBack)
{
    Rig rig(EmulationKind::EscPos, {0, 1, 1, 0x03, 0x00, 0x05, 0, 0, 0x02, 'N', 0, 0});
    auto& v = rig.view;
    ASSERT_TRUE(v.click(C::kGetInformation));
    rig.link.clearReceived();
    ASSERT_TRUE(v.type(C::kLeftMargin, "-5"));
    EXPECT_TRUE(v.isEnabled(C::kSaveInformation));
    EXPECT_EQ(v.focus(), C::kLeftMargin);
    ASSERT_TRUE(v.type(C::kTone, "200")); // no range check: goes out as 200
    ASSERT_TRUE(v.choose(C::kLanguage, 2));
    rig.acknowledgeNotice();
    ASSERT_TRUE(v.click(C::kSaveInformation));
    // L, then one M with all three margins (-5 as 0x84), then T; nothing for E and P.
    EXPECT_EQ(rig.sent(), (std::vector<Bytes>{packet('L', {0x02}), packet('M', {0x84, 0x00, 0x05}),
                                             packet('T', {0xC8})}));
    EXPECT_EQ(rig.block(), (Bytes{2, 1, 1, 0x84, 0x00, 0x05, 0, 0, 0xC8, 'N', 0, 0}));
    EXPECT_EQ(rig.firmware.problemCount(), 0u);

    // The completion notice, then the idle state.
    ASSERT_EQ(rig.host.windows.back().dialogId, 106);
    const auto& notice = *rig.host.windows.back().view;
    EXPECT_EQ(notice.text(CProgressNoticeDlg::kMessage), "Save Completed !!!");
    EXPECT_EQ(notice.caption(), "Save Advanced options settings");
    EXPECT_TRUE(v.isEnabled(C::kGetInformation));
    EXPECT_FALSE(v.isEnabled(C::kSaveInformation));
    for (int id : kValues) EXPECT_FALSE(v.isEnabled(id)) << id;
    EXPECT_FALSE(rig.host.waitCursor);

    // A later read shows what the printer now holds: the tone byte 200 is -73.
    ASSERT_TRUE(v.click(C::kGetInformation));
    EXPECT_EQ(v.text(C::kLeftMargin), "-5");
    EXPECT_EQ(v.text(C::kTone), "-73");
    EXPECT_EQ(v.text(C::kLanguage), "Japanese");
}

TEST(AdvancedOptions, ChangingOnlyTheTopMarginSendsOneMWithAllThree)
{
    Rig rig(EmulationKind::Cpcl, {0, 0, 0, 0x01, 0x02, 0x03, 0, 0, 0, 'N', 0, 0});
    ASSERT_TRUE(rig.view.click(C::kGetInformation));
    rig.link.clearReceived();
    ASSERT_TRUE(rig.view.type(C::kTopMargin, "12ab")); // the leading integer counts
    rig.acknowledgeNotice();
    ASSERT_TRUE(rig.view.click(C::kSaveInformation));
    EXPECT_EQ(rig.sent(), std::vector<Bytes>{packet('M', {0x01, 0x02, 0x0C})});
}

TEST(AdvancedOptions, ChangeCheckFollowsEveryEditAndList)
{
    Rig rig(EmulationKind::Zpl, {0, 0, 0, 0x0A, 0, 0, 0, 0, 0, 'N', 0, 0});
    auto& v = rig.view;
    ASSERT_TRUE(v.click(C::kGetInformation));
    // A value typed back to what was read leaves nothing to save.
    ASSERT_TRUE(v.type(C::kLeftMargin, "11"));
    EXPECT_TRUE(v.isEnabled(C::kSaveInformation));
    ASSERT_TRUE(v.type(C::kLeftMargin, "10"));
    EXPECT_FALSE(v.isEnabled(C::kSaveInformation));
    // Text that holds no number is 0.
    ASSERT_TRUE(v.type(C::kLeftMargin, "abc"));
    EXPECT_EQ(rig.dlg.edited().leftMargin, 0);
    EXPECT_TRUE(v.isEnabled(C::kSaveInformation));
    ASSERT_TRUE(v.type(C::kLeftMargin, "10"));
    ASSERT_TRUE(v.choose(C::kDirection, 1));
    EXPECT_TRUE(v.isEnabled(C::kSaveInformation));
    ASSERT_TRUE(v.choose(C::kDirection, 0));
    EXPECT_FALSE(v.isEnabled(C::kSaveInformation));

    // An emptied edit: neither saving nor leaving until it holds text again.
    ASSERT_TRUE(v.type(C::kTone, ""));
    EXPECT_FALSE(v.isEnabled(C::kSaveInformation));
    EXPECT_FALSE(v.isEnabled(C::kExit));
    rig.dlg.onOk(); // the Enter key
    EXPECT_FALSE(v.closed());
    ASSERT_TRUE(v.type(C::kTone, "0"));
    EXPECT_TRUE(v.isEnabled(C::kExit));
    EXPECT_FALSE(v.isEnabled(C::kSaveInformation));
    EXPECT_TRUE(rig.host.messages.empty());
    ASSERT_TRUE(v.click(C::kExit));
    EXPECT_TRUE(v.closed());
    EXPECT_EQ(v.closeResult(), IDOK);
}

TEST(AdvancedOptions, ZplDirectionWritesTheWholeBlock)
{
    // Bytes 6, 7, 10 and 11 are the printer's own and go back as read.
    Rig rig(EmulationKind::Zpl, {0, 1, 0, 0x01, 0x02, 0x03, 0x66, 0x77, 0x04, 'N', 0xAA, 0xBB});
    auto& v = rig.view;
    ASSERT_TRUE(v.click(C::kGetInformation));
    rig.link.clearReceived();
    ASSERT_TRUE(v.type(C::kLeftMargin, "-5"));
    ASSERT_TRUE(v.choose(C::kDirection, 1));
    rig.acknowledgeNotice();
    ASSERT_TRUE(v.click(C::kSaveInformation));
    // M first, then w: -5 as 0xFB at position 3, the direction 'I' at position 9.
    EXPECT_EQ(rig.sent(), (std::vector<Bytes>{packet('M', {0x84, 0x02, 0x03}),
                                             packet('w', {0, 1, 0, 0xFB, 0x02, 0x03, 0x66, 0x77, 0x04, 'I', 0xAA,
                                                          0xBB})}));
    EXPECT_EQ(rig.firmware.problemCount(), 0u);
    ASSERT_TRUE(v.click(C::kGetInformation));
    EXPECT_EQ(v.text(C::kLeftMargin), "-5");
    EXPECT_EQ(v.text(C::kDirection), "Inverted");
}

TEST(AdvancedOptions, UnknownDirectionAndOutOfListIndices)
{
    // Language 7 is in no list: nothing is selected, so it counts as changed and goes out as 255.
    Rig rig(EmulationKind::Zpl, {7, 0, 0, 0, 0, 0, 0, 0, 0, 'X', 0, 0});
    auto& v = rig.view;
    ASSERT_TRUE(v.click(C::kGetInformation));
    EXPECT_EQ(v.selection(C::kLanguage), -1);
    rig.link.clearReceived();
    ASSERT_TRUE(v.type(C::kTone, "1"));
    EXPECT_TRUE(v.isEnabled(C::kSaveInformation));
    rig.acknowledgeNotice();
    ASSERT_TRUE(v.click(C::kSaveInformation));
    // "Unknown" still selected: no w.
    EXPECT_EQ(rig.sent(), (std::vector<Bytes>{packet('L', {0xFF}), packet('T', {0x01})}));

    // Choosing "Normal" writes the block with 'N'.
    ASSERT_TRUE(v.click(C::kGetInformation));
    rig.link.clearReceived();
    ASSERT_TRUE(v.choose(C::kDirection, 0));
    rig.acknowledgeNotice();
    ASSERT_TRUE(v.click(C::kSaveInformation));
    ASSERT_EQ(rig.sent().size(), 2u); // L (still no entry) and w
    EXPECT_EQ(rig.sent()[1], packet('w', {0xFF, 0, 0, 0, 0, 0, 0, 0, 1, 'N', 0, 0}));
}

TEST(AdvancedOptions, CompletionNoticeInKorean)
{
    Rig rig(EmulationKind::EscPos, {0, 0, 0, 0, 0, 0, 0, 0, 0, 'N'}, 0, UiLanguage::Korean);
    ASSERT_TRUE(rig.view.click(C::kGetInformation));
    ASSERT_TRUE(rig.view.type(C::kTone, "3"));
    rig.acknowledgeNotice();
    ASSERT_TRUE(rig.view.click(C::kSaveInformation));
    const auto& notice = *rig.host.windows.back().view;
    EXPECT_EQ(notice.text(CProgressNoticeDlg::kMessage), "프린터에 저장이 완료되었습니다.");
    EXPECT_EQ(notice.caption(), "빈타테크 고급 옵션 정보 저장");
    EXPECT_EQ(notice.text(IDOK), "확인");
}

} // namespace
} // namespace mst::ui
