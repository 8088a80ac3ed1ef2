// The Wi-Fi settings window around its module operations: the template in both languages, the
// state it opens in, the port and line-setting rules, "Open Port" for every kind of module and
// every way it fails, "Close Port" and the close box, "Reset (Factory Settings)", "WPS", the
// wait cursor, the tables it keeps between openings, and "Start Wi-Fi Settings" in the main
// window.
#include <gtest/gtest.h>

#include "main_window_rig.h"
#include "ui/information_dlg.h"
#include "ui/progress_notice_dlg.h"
#include "wifi_window_rig.h"

namespace mst::ui {
namespace {

using testing::WifiWindowRig;
using testing::moduleOptions;
using sim::WifiModuleKind;
using W = CWiFiSettings;
using Items = std::vector<std::string>;

// ESC [ M 0 is a raw printer command, not a module frame. frameTexts() lists only writes that
// decode as frames, so the tests look for these bytes in the link's `written` list instead.
const Bytes kLeavePassThrough = {0x1B, '[', 'M', 0x00};

TEST(WifiWindowTemplate, IdsKindsAndTextsInBothLanguages)
{
    // The template is read straight from the class, so this test needs no window, module or clock.
    const DialogTemplate& t = W::resource();
    EXPECT_EQ(t.id, 103);
    EXPECT_EQ(t.title.en, "Wi-Fi Settings Dialog 2.76");
    EXPECT_EQ(t.title.ko, "Wi-Fi 설정 다이얼로그 2.76");
    struct Expect {
        int id;
        ControlKind kind;
        const char* en;
        const char* ko;
    };
    // An empty Korean text means the control has only an English caption. The Korean window then
    // shows the English one, as the WPS button does in KoreanCaptionsAndKeyList.
    const Expect expected[] = {
        {W::kOpenPort, ControlKind::Button, "Open Port", "포트 열기"},
        {W::kClosePort, ControlKind::Button, "Close Port", "포트 닫기"},
        {W::kGetInfo, ControlKind::Button, "Get Wi-Fi Information", "Wi-Fi 정보 읽어오기"},
        {W::kSaveInfo, ControlKind::Button, "Save Wi-Fi Information", "Wi-Fi 정보 저장하기"},
        {W::kExit, ControlKind::Button, "Exit", "Wi-Fi 종료"},
        {W::kReset, ControlKind::Button, "Reset (Factory Settings)", "초기화"},
        {W::kWps, ControlKind::Button, "WPS", ""},
        {W::kEnterprise, ControlKind::Button, "Enterprise\n\nSettings", ""},
        {W::kSearch, ControlKind::Button, "Wi-Fi Search...", "Wi-Fi 검색..."},
        {W::kNetworkSave, ControlKind::Button, "Save...", "저장..."},
        {W::kDeviceList, ControlKind::ListBox, "", ""},
        {W::kDhcp, ControlKind::CheckBox, "DHCP Settings", "자동으로 IP 주소 받기(DHCP)"},
        {W::kLpdEnable, ControlKind::CheckBox, "LPD Enable", ""},
        {W::kUsing80211a, ControlKind::CheckBox, "Using 802.11a 5GHz", ""},
        {W::kIp, ControlKind::IpAddress, "", ""},
        {W::kDns, ControlKind::IpAddress, "", ""},
        {W::kProgress, ControlKind::Progress, "", ""},
        {W::kModeLabel, ControlKind::Label, "Wi-Fi Mode : ", "Wi-Fi 모드 : "},
        {W::kEncryptionLabel, ControlKind::Label, "Wi-Fi Encryption : ", "Wi-Fi 데이터 암호화 : "},
        {W::kKeyIdLabel, ControlKind::Label, "Using KEY ID : ", "사용할 키 ID : "},
        {W::kKey3Label, ControlKind::Label, "KEY ID 3 : ", "키 ID 3 : "},
        {W::kWpaKeyLabel, ControlKind::Label, "WPA Key : ", "WPA 키 : "},
        {W::kProgressLabel, ControlKind::Label, "Progress : ", "진행율 : "},
        {W::kCountryLabel, ControlKind::Label, "Country Name : ", "국가 이름 : "},
        {W::kCountryChannelLabel, ControlKind::Label, "Wi-Fi Country Channel : ", "국가 지원 채널 : "},
        {W::kWpaNote, ControlKind::Label, "WPA Key is a write-only. The input range is 8 to 63 ASCII or 64 hex characters",
         "WPA 키는 8 ~ 64 문자입니다."},
        {W::kWepNote, ControlKind::Label, "WEP Key is a write-only.", ""},
        {W::kGroupPortWifi, ControlKind::GroupBox, "Port and Wi-Fi Information", "프린터 연결 포트 및 Wi-Fi 정보"},
        {W::kGroupPort, ControlKind::GroupBox, "Port Information", "프린터 연결 포트 정보"},
        {W::kGroupWifi, ControlKind::GroupBox, "Wi-Fi Information", "Wi-Fi 정보"},
        {W::kGroupWpa, ControlKind::GroupBox, "WPA Authentication", "WPA 정보"},
        {W::kGroup5Ghz, ControlKind::GroupBox, "Wi-Fi 5GHz Information", "Wi-Fi 5GHz 정보"},
    };
    // A missing control ends the whole test, because the checks after ASSERT_NE dereference the
    // pointer. A wrong kind or text is only recorded, and the loop goes on to the next row.
    for (const Expect& e : expected) {
        SCOPED_TRACE(e.id);
        const ControlTemplate* c = t.find(e.id);
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c->kind, e.kind);
        EXPECT_EQ(c->caption.en, e.en);
        EXPECT_EQ(c->caption.ko, e.ko);
    }
    // These controls carry user data rather than a fixed caption, so only their kind is compared.
    for (int id : {W::kKey1, W::kKey2, W::kKey3, W::kKey4, W::kSsid, W::kWpaKey, W::kTcpPort, W::kLpdQueue, W::kMac})
        EXPECT_EQ(t.find(id)->kind, ControlKind::Edit) << id;
    for (int id : {W::kPort, W::kBaudRate, W::kParity, W::kDataBits, W::kStopBits, W::kFlowControl, W::kMode,
                   W::kChannel, W::kEncryption, W::kAuthentication, W::kKeyId, W::kKeyFormat1, W::kKeyFormat2,
                   W::kKeyFormat3, W::kKeyFormat4, W::kWpaAuth, W::kWpaEnc, W::kBand, W::kCountry, W::kCountryChannel})
        EXPECT_EQ(t.find(id)->kind, ControlKind::ComboBox) << id;
}

TEST(WifiWindow, OpensOnUsbWithEverythingButOpenAndExitDisabled)
{
    WifiWindowRig rig;
    const MemoryDialogView& v = rig.view;
    EXPECT_EQ(v.caption(), "Wi-Fi Settings Dialog 2.76");
    // The position in this list is the number passed to choose(kPort, ...): COM1 is 0, so COM3 is
    // 2, USB is 9 and Network is 10. A port index is therefore one less than its COM number.
    EXPECT_EQ(v.items(W::kPort), (Items{"COM1", "COM2", "COM3", "COM4", "COM5", "COM6", "COM7", "COM8", "COM9", "USB", "Network"}));
    EXPECT_EQ(v.text(W::kPort), "USB");
    EXPECT_EQ(v.text(W::kBaudRate), "19200");
    EXPECT_EQ(v.text(W::kParity), "NONE");
    EXPECT_EQ(v.text(W::kDataBits), "8");
    EXPECT_EQ(v.text(W::kStopBits), "1");
    EXPECT_EQ(v.text(W::kFlowControl), "DTR/DSR");
    EXPECT_EQ(v.items(W::kKeyId), (Items{"KEY ID 1", "KEY ID 2", "KEY ID 3", "KEY ID 4"}));
    EXPECT_EQ(v.selection(W::kKeyId), 0);
    EXPECT_FALSE(rig.dlg.networkMode());

    // enabledAmong() looks only at the ids it is given. A control left out of this list is not
    // checked, so a new control that must start disabled has to be added here.
    const std::vector<int> all = {W::kOpenPort, W::kExit, W::kGetInfo, W::kSaveInfo, W::kClosePort, W::kTcpPort,
                                  W::kReset, W::kSsid, W::kIp, W::kNetmask, W::kGateway, W::kDns, W::kMode,
                                  W::kChannel, W::kEncryption, W::kKeyId, W::kAuthentication, W::kWpaAuth, W::kWpaEnc,
                                  W::kWpaKey, W::kKey1, W::kKey2, W::kKey3, W::kKey4, W::kKeyFormat1, W::kKeyFormat4,
                                  W::kDhcp, W::kNetworkSave, W::kEnterprise, W::kBaudRate, W::kParity, W::kDataBits,
                                  W::kStopBits, W::kFlowControl};
    // Comparing the whole set checks both directions at once: the two buttons must be enabled, and
    // every other id in the list must be disabled.
    EXPECT_EQ(rig.enabledAmong(all), (std::set<int>{W::kOpenPort, W::kExit}));
    // The serial line settings are shown (but disabled for USB); the network controls are not.
    for (int id : {W::kBaudRate, W::kBaudRateLabel, W::kFlowControl, W::kFlowControlLabel}) EXPECT_TRUE(v.isVisible(id));
    for (int id : {W::kSearch, W::kNetworkSave, W::kDeviceList, W::kReset, W::kWps, W::kDhcp, W::kUsing80211a,
                   W::kLpdEnable, W::kBand, W::kGroup5Ghz, W::kCountry})
        EXPECT_FALSE(v.isVisible(id)) << id;
    EXPECT_EQ(v.groupBoxLook(W::kGroupWifi), (GroupBoxLook{0xE78C10, true, 0}));
    EXPECT_EQ(v.icon(W::kOpenPort), 142);
    EXPECT_EQ(v.text(W::kTcpPort), "0");
}

TEST(WifiWindow, KoreanCaptionsAndKeyList)
{
    WifiWindowRig rig({}, UiLanguage::Korean);
    EXPECT_EQ(rig.view.caption(), "Wi-Fi 설정 다이얼로그 2.76");
    EXPECT_EQ(rig.view.text(W::kOpenPort), "포트 열기");
    EXPECT_EQ(rig.view.text(W::kExit), "Wi-Fi 종료");
    EXPECT_EQ(rig.view.text(W::kKey1Label), "키 ID 1 : ");
    EXPECT_EQ(rig.view.items(W::kKeyId), (Items{"키 ID 1", "키 ID 2", "키 ID 3", "키 ID 4"}));
    // English only where no Korean exists.
    EXPECT_EQ(rig.view.text(W::kWps), "WPS");
}

// The rule runs on each change of the port, so the test goes from USB to a COM port and back, and
// expects the line settings and the icon to follow both times.
TEST(WifiWindow, PortRuleEnablesTheSerialSettingsForComPorts)
{
    WifiWindowRig rig;
    ASSERT_TRUE(rig.view.choose(W::kPort, 2));
    for (int id : {W::kBaudRate, W::kDataBits, W::kParity, W::kStopBits, W::kFlowControl})
        EXPECT_TRUE(rig.view.isEnabled(id)) << id;
    // The icon on "Open Port" depends on the port: 130 for a COM port, 142 for USB.
    EXPECT_EQ(rig.view.icon(W::kOpenPort), 130);
    EXPECT_EQ(rig.view.icon(W::kClosePort), 135);
    ASSERT_TRUE(rig.view.choose(W::kPort, W::kUsbIndex));
    for (int id : {W::kBaudRate, W::kDataBits, W::kParity, W::kStopBits, W::kFlowControl})
        EXPECT_FALSE(rig.view.isEnabled(id)) << id;
    EXPECT_EQ(rig.view.icon(W::kOpenPort), 142);
}

// Seven data bits with no parity is refused whichever of the two lists brings it about, but the
// correction differs: a change of data bits is put back to 8, while a change of parity to NONE
// becomes ODD.
TEST(WifiWindow, SevenDataBitsWithoutParityIsCorrected)
{
    WifiWindowRig rig;
    ASSERT_TRUE(rig.view.choose(W::kPort, 0));
    // Entry 0 of the data bits list is 7. Parity still has its opening value NONE, so this choice
    // makes the refused pair.
    ASSERT_TRUE(rig.view.choose(W::kDataBits, 0));
    ASSERT_EQ(rig.host.messages.size(), 1u);
    EXPECT_EQ(rig.host.messages[0].text, "Data Bits=7, Parity=NONE is not supported");
    EXPECT_EQ(rig.host.messages[0].title, "ERROR");
    EXPECT_EQ(rig.view.text(W::kDataBits), "8");

    // Parity first, then 7 bits is allowed; going back to NONE selects ODD.
    ASSERT_TRUE(rig.view.choose(W::kParity, 2));
    // The messages are not cleared between steps, so the count stays at 1 here because this choice
    // adds none.
    ASSERT_TRUE(rig.view.choose(W::kDataBits, 0));
    EXPECT_EQ(rig.host.messages.size(), 1u);
    // Data bits are at 7 now, so entry 0 of the parity list, NONE, makes the refused pair from the
    // other side and adds the second message.
    ASSERT_TRUE(rig.view.choose(W::kParity, 0));
    EXPECT_EQ(rig.host.messages.size(), 2u);
    EXPECT_EQ(rig.view.text(W::kParity), "ODD");
}

// ---- Open Port

TEST(WifiWindowOpen, ElementModuleOnUsb)
{
    WifiWindowRig rig; // element module, version 1.6
    ASSERT_TRUE(rig.open());
    // The streamed text is evaluated only when the check fails, which means there is at least one
    // message. front() is thus not reached on an empty list.
    EXPECT_TRUE(rig.host.messages.empty()) << rig.messageTexts().front();
    EXPECT_TRUE(rig.dlg.portOpen());
    // The model calls this kind Element, while the window reports the same module as Sollae.
    EXPECT_EQ(rig.dlg.moduleKind(), wifi::ModuleKind::Sollae);
    EXPECT_EQ(rig.dlg.firmwareLevel(), wifi::ModuleFirmwareLevel::Level2);
    EXPECT_EQ(rig.links.usb.opens, 1);
    // Exactly one module frame goes out while opening. Raw printer commands do not decode as
    // frames and so do not appear in this list.
    EXPECT_EQ(rig.link().frameTexts(), (std::vector<std::string>{"c 0\r"}));

    // While the port is open, the port choice, the line settings and Exit are locked, so the link
    // cannot be changed or the window left by its button until "Close Port". Saving is still off
    // because nothing has been read yet.
    EXPECT_EQ(rig.enabledAmong({W::kOpenPort, W::kPort, W::kBaudRate, W::kParity, W::kDataBits, W::kStopBits, W::kExit,
                                W::kGetInfo, W::kClosePort, W::kSaveInfo, W::kReset}),
              (std::set<int>{W::kGetInfo, W::kClosePort, W::kReset}));
    EXPECT_TRUE(rig.view.isVisible(W::kReset));
    EXPECT_TRUE(rig.view.isVisible(W::kDhcp));
    EXPECT_FALSE(rig.view.isVisible(W::kEnterprise));
    EXPECT_EQ(rig.view.text(W::kWpaNote), "WPA Key is a read/writable. WPA Key is 8 to 64 ASCII characters.");
    EXPECT_EQ(rig.view.text(W::kWepNote), "WEP Key is a read/writable.");
    // The blocking handler held the wait cursor and gave it back.
    EXPECT_GE(rig.host.waitCursorChanges, 2);
    EXPECT_FALSE(rig.host.waitCursor);
    // Half a second before the pass-through request, one more second before its answer.
    EXPECT_GE(rig.clock.sleptMs(), 500u);
}

TEST(WifiWindowOpen, FirmwareLevelDecidesResetAndDhcp)
{
    struct Case {
        std::array<uint8_t, 2> version;
        wifi::ModuleFirmwareLevel level;
        bool reset;
        bool dhcp;
    };
    // DHCP does not simply arrive with newer firmware. Version 1.5 has neither control, 1.6 has
    // both, and 2.0 keeps the reset but hides DHCP again.
    for (const Case& c : {Case{{1, 5}, wifi::ModuleFirmwareLevel::Level1, false, false},
                          Case{{1, 6}, wifi::ModuleFirmwareLevel::Level2, true, true},
                          Case{{2, 0}, wifi::ModuleFirmwareLevel::Level3, true, false}}) {
        SCOPED_TRACE(int(c.level));
        sim::WifiModuleOptions o;
        o.firmwareVersion = c.version;
        WifiWindowRig rig(o, UiLanguage::Korean);
        ASSERT_TRUE(rig.open());
        EXPECT_EQ(rig.dlg.firmwareLevel(), c.level);
        // Visibility and the enabled state are checked apart, because a control can be shown and
        // still be disabled, as the line settings are on USB.
        EXPECT_EQ(rig.view.isVisible(W::kReset), c.reset);
        EXPECT_EQ(rig.view.isEnabled(W::kReset), c.reset);
        EXPECT_EQ(rig.view.isVisible(W::kDhcp), c.dhcp);
        EXPECT_EQ(rig.view.text(W::kWpaNote), "WPA 키는 읽기/쓰기 가능하고, 8 ~ 64 길이의 아스키 문자입니다.");
    }
}

TEST(WifiWindowOpen, RecordModulesOnAComPort)
{
    for (WifiModuleKind kind : {WifiModuleKind::Quatech, WifiModuleKind::Inc, WifiModuleKind::Other}) {
        SCOPED_TRACE(int(kind));
        // The map is keyed by COM number, not by list position: key 3 is COM3, which is entry 2 of
        // the port list chosen below. Passing null for the tables gives each rig fresh ones, so no
        // module kind carries over between rounds.
        WifiWindowRig rig(moduleOptions(kind), UiLanguage::English, nullptr, PortMap{{{3, "/dev/ttyFAKE3"}}});
        ASSERT_TRUE(rig.view.choose(W::kPort, 2));
        // Entry 0 is 115200. It differs from the opening value of 19200, so the check on the
        // recorded baud rate shows that the choice in the window reaches the link.
        ASSERT_TRUE(rig.view.choose(W::kBaudRate, 0));
        ASSERT_TRUE(rig.view.click(W::kOpenPort));
        EXPECT_TRUE(rig.host.messages.empty());
        EXPECT_TRUE(rig.dlg.portOpen());
        ASSERT_EQ(rig.links.serialOpens.size(), 1u);
        EXPECT_EQ(rig.links.serialOpens[0].device, "/dev/ttyFAKE3");
        EXPECT_EQ(rig.links.serialOpens[0].baud, 115200);
        // The printer queue check is asked about the mapped device name, once, and not about
        // "COM3".
        EXPECT_EQ(rig.conflictChecks, (std::vector<std::string>{"/dev/ttyFAKE3"}));
        // Only INC modules have WPS; nothing is asked beyond the identification.
        EXPECT_EQ(rig.view.isVisible(W::kWps), kind == WifiModuleKind::Inc);
        EXPECT_EQ(rig.view.isEnabled(W::kWps), kind == WifiModuleKind::Inc);
        EXPECT_TRUE(rig.link().frameTexts().empty());
        EXPECT_TRUE(rig.view.isVisible(W::kEnterprise));
    }
}

TEST(WifiWindowOpen, PrinterQueueOnTheComPortBlocksIt)
{
    WifiWindowRig rig({}, UiLanguage::English, nullptr, PortMap{{{3, "/dev/ttyS2"}}});
    // The answer holds the status, the name of the printer that owns the port, and the port as the
    // driver names it. The message must quote the last two.
    rig.conflictAnswer = {PortConflict::Status::Conflict, "Label", "serial:/dev/ttyS2"};
    ASSERT_TRUE(rig.open(2));
    ASSERT_EQ(rig.host.messages.size(), 1u);
    EXPECT_NE(rig.host.messages[0].text.find("The port(serial:/dev/ttyS2) is already occupied in windows printer "
                                              "driver(Label)"),
              std::string::npos);
    EXPECT_EQ(rig.host.messages[0].title, "ERROR");
    // The queue check comes before the port is touched: even a failed attempt would have counted
    // as an open here.
    EXPECT_EQ(rig.links.serial.opens, 0);
    EXPECT_FALSE(rig.dlg.portOpen());
    // The name of the blocking printer is kept in the device tables, which can outlive the window.
    // The next open that finds no conflict must clear it, or a stale name would stay behind.
    EXPECT_EQ(rig.tables->conflictPrinter, "Label");
    EXPECT_TRUE(rig.view.isEnabled(W::kOpenPort));

    // Another port opens; USB is not looked up at all.
    rig.conflictAnswer = {};
    // Entry 3 is COM4. open() chooses it first because the selection is still on COM3, then
    // presses the button again.
    ASSERT_TRUE(rig.open(3));
    EXPECT_TRUE(rig.dlg.portOpen());
    EXPECT_TRUE(rig.tables->conflictPrinter.empty());
}

TEST(WifiWindowOpen, FailuresSayWhichPortAndLeaveEverythingClosed)
{
    struct Case {
        int port;
        UiLanguage language;
        const char* message;
        const char* title;
    };
    for (const Case& c : {Case{W::kUsbIndex, UiLanguage::English, "Open USB Failed !!!", "ERROR"},
                          Case{W::kUsbIndex, UiLanguage::Korean, "USB 포트 열기 실패 !!!", "에러"},
                          Case{0, UiLanguage::English, "Open Port Failed !!!", "ERROR"},
                          Case{0, UiLanguage::Korean, "시리얼 포트 열기 실패 !!!", "에러"}}) {
        SCOPED_TRACE(c.message);
        WifiWindowRig rig({}, c.language);
        // An absent link counts the attempt and then refuses to open, so the link set reports "not
        // found" for USB and "failed" for serial. Both are made absent so that the same setup
        // serves every row.
        rig.links.usb.present = rig.links.serial.present = false;
        // A true result says only that the choice and the click were accepted, not that the port
        // opened. The outcome has to be read from the messages, portOpen() and the links.
        ASSERT_TRUE(rig.open(c.port));
        ASSERT_EQ(rig.host.messages.size(), 1u);
        EXPECT_EQ(rig.host.messages[0].text, c.message);
        EXPECT_EQ(rig.host.messages[0].title, c.title);
        EXPECT_FALSE(rig.dlg.portOpen());
        EXPECT_FALSE(rig.links.anyOpen());
        EXPECT_TRUE(rig.view.isEnabled(W::kOpenPort));
        EXPECT_FALSE(rig.view.isEnabled(W::kGetInfo));
    }
}

// The link itself opens here and only the module stays silent, so the failure comes after the port
// is open and the window has to undo that step itself.
TEST(WifiWindowOpen, SilentModuleIsIspModeSetFailed)
{
    sim::WifiModuleOptions o;
    o.mute = true;
    WifiWindowRig rig(o, UiLanguage::Korean);
    ASSERT_TRUE(rig.open());
    ASSERT_EQ(rig.host.messages.size(), 1u);
    // This message is in English even though the window is Korean.
    EXPECT_EQ(rig.host.messages[0].text, "ISP Mode Set Failed");
    EXPECT_EQ(rig.host.messages[0].title, "ERROR");
    EXPECT_FALSE(rig.dlg.portOpen());
    EXPECT_FALSE(rig.links.anyOpen());
    // The printer was asked to leave pass-through again; with no answer the module counts as "other".
    EXPECT_TRUE(rig.links.usb.wrote(kLeavePassThrough));
    EXPECT_EQ(rig.dlg.moduleKind(), wifi::ModuleKind::Other);
    EXPECT_TRUE(rig.view.isEnabled(W::kOpenPort));
    EXPECT_TRUE(rig.view.isEnabled(W::kExit));
}

// ---- Close Port and the close box

TEST(WifiWindowClose, ClosePortLeavesPassThroughAndRestoresTheClosedState)
{
    WifiWindowRig rig(moduleOptions(WifiModuleKind::Inc));
    // The module is read first so that the controls which a read fills are in use before closing.
    // On a port that was merely opened, finding them disabled would prove less.
    ASSERT_TRUE(rig.openAndRead());
    ASSERT_TRUE(rig.view.click(W::kClosePort));
    EXPECT_FALSE(rig.dlg.portOpen());
    EXPECT_FALSE(rig.links.anyOpen());
    // Closing a link drops its unread answers but keeps the list of writes, so the last bytes sent
    // can still be checked after the port is closed.
    EXPECT_EQ(rig.links.usb.written.back(), kLeavePassThrough);
    EXPECT_FALSE(rig.model.passThrough());
    // The port list is enabled again, but the baud rate is not: the selection is still USB, for
    // which the line settings stay disabled.
    EXPECT_EQ(rig.enabledAmong({W::kOpenPort, W::kExit, W::kPort, W::kGetInfo, W::kSaveInfo, W::kClosePort,
                                W::kTcpPort, W::kReset, W::kSsid, W::kIp, W::kMode, W::kChannel, W::kEncryption,
                                W::kKeyId, W::kAuthentication, W::kWpaEnc, W::kWpaAuth, W::kWpaKey, W::kKey1,
                                W::kEnterprise, W::kBand, W::kCountry, W::kCountryChannel, W::kWps, W::kBaudRate}),
              (std::set<int>{W::kOpenPort, W::kExit, W::kPort}));
    EXPECT_FALSE(rig.view.isVisible(W::kWps));
    EXPECT_FALSE(rig.view.isVisible(W::kReset));
    // It opens again.
    ASSERT_TRUE(rig.view.click(W::kOpenPort));
    EXPECT_TRUE(rig.dlg.portOpen());
}

TEST(WifiWindowClose, CloseBoxWithThePortOpenAsksThenClosesItFirst)
{
    for (UiLanguage lang : {UiLanguage::English, UiLanguage::Korean}) {
        WifiWindowRig rig(moduleOptions(WifiModuleKind::Element), lang);
        ASSERT_TRUE(rig.open());
        // No: the module link stays open and the window with it.
        rig.host.answers.push_back(Answer::No);
        // pressCancel() returning true means that the close box was handled. Whether the window
        // went away is told by closed(), which must be false after a No.
        ASSERT_TRUE(rig.view.pressCancel());
        EXPECT_FALSE(rig.view.closed());
        EXPECT_TRUE(rig.dlg.portOpen());
        EXPECT_TRUE(rig.model.passThrough());
        ASSERT_EQ(rig.host.messages.size(), 1u);
        EXPECT_EQ(rig.host.messages[0].text,
                  lang == UiLanguage::Korean
                      ? "프린터의 Wi-Fi 모듈과 연결되어 있습니다. 연결을 닫고 창을 닫으시겠습니까?"
                      : "The link to the printer's Wi-Fi module is open. Close it and leave the window?");
        EXPECT_EQ(rig.host.messages[0].buttons, MessageButtons::YesNo);
    }
    // This round queues no answer, so the scripted host gives its default to the question.
    WifiWindowRig rig;
    ASSERT_TRUE(rig.open());
    EXPECT_FALSE(rig.view.isEnabled(W::kExit));
    ASSERT_TRUE(rig.view.pressCancel()); // answered Yes
    EXPECT_TRUE(rig.view.closed());
    EXPECT_EQ(rig.view.closeResult(), IDCANCEL);
    EXPECT_FALSE(rig.links.anyOpen());
    // The leave command must be the last write before the link closes. After the close, writes are
    // refused and the printer would stay in pass-through, which the model would report on the next
    // line.
    EXPECT_EQ(rig.links.usb.written.back(), kLeavePassThrough);
    EXPECT_FALSE(rig.model.passThrough());
}

TEST(WifiWindowClose, ExitEndsTheWindowOnlyWhileEnabled)
{
    WifiWindowRig rig;
    ASSERT_TRUE(rig.open());
    // Exit is disabled while the port is open, but the Enter key reaches onOk() without going
    // through the button. The handler must therefore check the state itself.
    rig.dlg.onOk(); // the Enter key while the port is open
    EXPECT_FALSE(rig.view.closed());
    ASSERT_TRUE(rig.view.click(W::kClosePort));
    ASSERT_TRUE(rig.view.click(W::kExit));
    EXPECT_TRUE(rig.view.closed());
    // Exit ends the window with IDOK, while the close box ends it with IDCANCEL.
    EXPECT_EQ(rig.view.closeResult(), IDOK);
}

// ---- Reset and WPS

TEST(WifiWindowReset, ElementModuleRunsTheFactorySequence)
{
    WifiWindowRig rig;
    ASSERT_TRUE(rig.open());
    ASSERT_TRUE(rig.view.click(W::kReset));
    const auto texts = rig.links.usb.frameTexts();
    ASSERT_FALSE(texts.empty());
    EXPECT_EQ(texts.back().substr(0, 2), "u "); // unlock, erase, load and flash write in one frame
    // The commands in the frame are separated by carriage returns. Searching with one on each side
    // finds "e 4" only as a whole command, not as part of a longer one.
    EXPECT_NE(texts.back().find("\re 4\r"), std::string::npos);
    // The model's own counter shows that the frame was carried out and not just sent.
    EXPECT_GE(rig.model.flashWrites(), 1u);
    // The port is closed and the information box says so.
    EXPECT_FALSE(rig.links.anyOpen());
    EXPECT_TRUE(rig.view.isEnabled(W::kOpenPort));
    // 144 is the information box. childWindows() leaves out the Wi-Fi window itself, so this also
    // shows that no other window was opened.
    EXPECT_EQ(rig.childWindows(), (std::vector<int>{144}));
    EXPECT_EQ(rig.host.windows.back().view->text(CInformationDlg::kMessage), "Printer is reset to factory settings.");
}

TEST(WifiWindowReset, IncompleteFactorySequenceSaysSoAndKeepsThePort)
{
    WifiWindowRig rig;
    ASSERT_TRUE(rig.open());
    // The hook runs after the model has processed the write, so the module still carries out the
    // sequence and only its answer is lost. That is why the test looks at what the window says and
    // not at the flash.
    rig.links.usb.tamper = [](ByteView written, std::vector<Bytes>& answers) {
        // Writes that are not frames give an empty text, which never equals "u ", so everything
        // but the factory frame is answered as usual.
        if (testing::frameText(written).substr(0, 2) == "u ") answers.clear();
    };
    ASSERT_TRUE(rig.view.click(W::kReset));
    EXPECT_EQ(rig.messageTexts(), (std::vector<std::string>{"Fail to factory settings"}));
    EXPECT_EQ(rig.host.messages[0].title, "MobileSetupTool");
    // Unlike a completed reset, which closes the port, an unanswered one leaves it open so that
    // the user can try again.
    EXPECT_TRUE(rig.dlg.portOpen());
    EXPECT_TRUE(rig.childWindows().empty());
}

TEST(WifiWindowReset, RecordModulesGetTheResetCommand)
{
    for (WifiModuleKind kind : {WifiModuleKind::Quatech, WifiModuleKind::Inc}) {
        SCOPED_TRACE(int(kind));
        WifiWindowRig rig(moduleOptions(kind), UiLanguage::Korean);
        ASSERT_TRUE(rig.openAndRead());
        ASSERT_TRUE(rig.view.isEnabled(W::kReset));
        ASSERT_TRUE(rig.view.click(W::kReset));
        // Record modules are reset by a raw printer command, where the element module gets a
        // module frame, so the test searches the written bytes.
        EXPECT_TRUE(rig.links.usb.wrote(Bytes{0x1B, '[', 'D', 'S'}));
        EXPECT_EQ(rig.model.resets(), 1u);
        EXPECT_FALSE(rig.links.anyOpen());
        // The reset box is the last window shown. Earlier entries, such as the Wi-Fi window
        // itself, are still in the list.
        EXPECT_EQ(rig.host.windows.back().dialogId, 144);
        EXPECT_EQ(rig.host.windows.back().view->text(CInformationDlg::kMessage),
                  "프린터의 와이파이 값이 초기화 되었습니다.");
        // Comparing the text with an empty string, rather than testing a flag, makes a failure
        // print each problem the model noted, with its name and detail.
        EXPECT_EQ(rig.problems(), "");
    }
}

TEST(WifiWindowWps, IncModuleStartsWpsAndEndsWithThePortClosed)
{
    WifiWindowRig rig(moduleOptions(WifiModuleKind::Inc));
    ASSERT_TRUE(rig.openAndRead());
    // Clearing the list drops the Wi-Fi window and whatever the read showed, so the count below
    // covers only what the WPS button opens.
    rig.host.windows.clear();
    ASSERT_TRUE(rig.view.click(W::kWps));
    EXPECT_TRUE(rig.links.usb.wrote(Bytes{0x1B, '[', 'W', 'P'}));
    EXPECT_EQ(rig.model.wpsPresses(), 1u);
    ASSERT_EQ(rig.host.windows.size(), 1u);
    EXPECT_EQ(rig.host.windows[0].dialogId, 106);
    EXPECT_EQ(rig.host.windows[0].view->caption(), "Save Wi-Fi information");
    EXPECT_FALSE(rig.links.anyOpen());
    EXPECT_FALSE(rig.view.isVisible(W::kWps));
    EXPECT_FALSE(rig.view.isEnabled(W::kWps));
    EXPECT_EQ(rig.view.text(W::kSsid), "MST-SIM"); // refilled from the record
    EXPECT_EQ(rig.problems(), "");
}

// ---- Tables kept between openings

TEST(WifiWindowTables, RecordAndKeyFormatsOutliveTheWindow)
{
    // The test holds the tables itself and each rig shares them, so they are still there after the
    // first rig is destroyed at the end of the inner block.
    auto tables = std::make_shared<wifi::WifiDeviceTables>();
    {
        WifiWindowRig rig(moduleOptions(WifiModuleKind::Quatech), UiLanguage::English, tables);
        ASSERT_TRUE(rig.openAndRead());
        ASSERT_TRUE(rig.view.choose(W::kEncryption, 1));
        ASSERT_TRUE(rig.view.choose(W::kKeyFormat1, 1));
        // The port is still open, so the close box asks first. With no answer queued the host says
        // Yes, and the window closes the port and then itself.
        ASSERT_TRUE(rig.view.pressCancel());
    }
    EXPECT_EQ(tables->moduleKind, wifi::ModuleKind::Quatech);
    EXPECT_EQ(tables->printers[0].ssid(), "MST-SIM");
    // The first index is the printer and the second the key, so this is key 1 of printer 0. Entry
    // 1 of the format list is Ascii.
    EXPECT_EQ(tables->printerKeyFormats[0][0], wifi::KeyFormat::Ascii);

    // The next opening shows the record module's lists empty until it is read again.
    WifiWindowRig again(moduleOptions(WifiModuleKind::Quatech), UiLanguage::English, tables);
    // The tables still hold the earlier record, yet the lists must not be filled from it: they are
    // empty until this window has read its own module.
    for (int id : {W::kMode, W::kChannel, W::kEncryption, W::kAuthentication, W::kKeyId, W::kKeyFormat1, W::kWpaAuth,
                   W::kWpaEnc})
        EXPECT_TRUE(again.view.items(id).empty()) << id;
    ASSERT_TRUE(again.openAndRead());
    // The kept format is applied only when the read fills the lists, so the selection can be
    // checked no earlier than this.
    EXPECT_EQ(again.view.selection(W::kKeyFormat1), 1); // the key format chosen before
}

// ---- Network mode's place

TEST(WifiWindowNetworkMode, SwitchesTheControlsAndBack)
{
    WifiWindowRig rig({}, UiLanguage::Korean);
    // The port list's last entry is network mode.
    EXPECT_EQ(rig.view.items(W::kPort).back(), "네트워크");
    ASSERT_TRUE(rig.view.choose(W::kPort, W::kNetworkIndex));
    EXPECT_TRUE(rig.dlg.networkMode());
    // Network mode swaps two groups of controls, the search and device list against the serial
    // line settings. Both groups are checked on the way in and again on the way back, since a
    // control missed in either direction would stay on screen.
    for (int id : {W::kSearch, W::kNetworkSave, W::kDeviceList, W::kInterface}) EXPECT_TRUE(rig.view.isVisible(id));
    // The interfaces to search on: "All" first.
    ASSERT_FALSE(rig.view.items(W::kInterface).empty());
    EXPECT_EQ(rig.view.items(W::kInterface)[0], "All");
    EXPECT_EQ(rig.view.selection(W::kInterface), 0);
    for (int id : {W::kBaudRate, W::kBaudRateLabel, W::kFlowControl}) EXPECT_FALSE(rig.view.isVisible(id));
    EXPECT_FALSE(rig.view.isEnabled(W::kOpenPort));
    // The note follows the mode: up to 32 characters in network mode, and up to 64 again once a
    // COM port is chosen.
    EXPECT_EQ(rig.view.text(W::kWpaNote), "WPA 키는 8 ~ 32 문자입니다.");
    ASSERT_TRUE(rig.view.choose(W::kPort, 0));
    EXPECT_FALSE(rig.dlg.networkMode());
    EXPECT_TRUE(rig.view.isVisible(W::kBaudRate));
    EXPECT_FALSE(rig.view.isVisible(W::kSearch));
    EXPECT_FALSE(rig.view.isVisible(W::kInterface));
    EXPECT_EQ(rig.view.text(W::kWpaNote), "WPA 키는 8 ~ 64 문자입니다.");
}

// ---- The main window's "Start Wi-Fi Settings"

TEST(WifiWindowStart, MainWindowOpensItOnItsOwnLinks)
{
    testing::MainWindowRig main;
    ProtocolSettings settings = test::protocolSettings();
    sim::WifiModuleModel model(settings);
    testing::ModulePortLinks wifiLinks(model);
    wifi::WifiDeviceTables tables;
    auto status = SharedStatus::processPrivate();
    // The window gets its links, tables and status by address, so the test can look at the same
    // objects after the window has ended.
    main.dlg.setWifiWindowResources({&wifiLinks, &tables, status.get(), wifi::ModuleGuards::from(settings)});
    // The script has to be queued before the click on the start button. The Wi-Fi window is modal,
    // so by the time that click returns it has been opened, driven and ended. The port is closed
    // before Exit because Exit is disabled while it is open.
    main.host.modalDrivers.push_back([](Dialog&, MemoryDialogView& v) {
        EXPECT_TRUE(v.click(W::kOpenPort));
        EXPECT_TRUE(v.click(W::kClosePort));
        EXPECT_TRUE(v.click(W::kExit));
    });
    ASSERT_TRUE(main.view.click(CR27SerialSetDlg::kStartWifi));
    // Entry 0 is the main window and entry 1 the Wi-Fi window, so no further box, such as an
    // error, came up in between.
    ASSERT_EQ(main.host.windows.size(), 2u);
    EXPECT_EQ(main.host.windows[1].dialogId, 103);
    EXPECT_EQ(main.host.windows[1].result, IDOK);
    EXPECT_EQ(wifiLinks.usb.opens, 1);
    EXPECT_FALSE(main.links.anyOpen()); // the main window's links were never used
    EXPECT_EQ(tables.moduleKind, wifi::ModuleKind::Sollae);
}

} // namespace
} // namespace mst::ui
