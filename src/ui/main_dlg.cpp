/*
 * Connects to a printer over a COM port, USB or Wi-Fi, asks for its emulation and shapes the main
 * window to the answer. onOpenPort goes from the chosen port through the conflict check, the open
 * and the emulation query to applyEmulationControls, which sets up the connected state.
 * onClosePort, switchEmulation and closeAfterLostPrinter lead back through closeActive,
 * enterClosedState and showClearedTexts. These paths share m_emulation, which has to be current
 * before the controls are switched. A USB printer lost during a handler is flagged by onUsbWait
 * and dealt with by handle once that handler has returned.
 */
#include "ui/main_dlg.h"

#include <array>
#include <cstdlib>
#include <memory>

#include "core/trace.h"
#include "link/device_tree.h"
#include "link/exchange.h"
#include "link/failure_cause.h"
#include "link/usb_link.h"
#include "printer/device_commands.h"
#include "printer/model.h"
#include "ui/about_dlg.h"
#include "ui/port_conflict_notice.h"
#include "ui/usb_wait_dlg.h"
#include "ui/wait_cursor.h"
#include "ui/wifi_settings_dlg.h"

namespace mst::ui {

namespace {

using C = CR27SerialSetDlg;

constexpr Text kErrorTitle{"Error", "에러"};
constexpr Text kSetCpclText{"Set CPCL", "CPCL 설정"};
constexpr Text kSetEscPosText{"Set ESC/POS", "ESC/POS 설정"};
constexpr Text kSetZplText{"Set ZPL", "ZPL 설정"};
constexpr Text kSetEplText{"Set EPL", "EPL 설정"};

// The controls that the closed state disables (the set-up disables the same ones).
constexpr std::array kClosedDisabled = {
    C::kClosePort,     C::kSaveSerial,     C::kGetEmulation,   C::kSetCpcl,       C::kSetEscPos,
    C::kSetGap,        C::kSetBlackMark,   C::kSetContinuous,  C::kSensorPosition, C::kDensity,
    C::kSaveDensity,   C::kDownload,       C::kGetBluetooth,   C::kSavePin,       C::kSaveDiscoverable,
    C::kPinCode,       C::kDiscoverOn,     C::kDiscoverOff,    C::kPowerSaveMode, C::kMinutes,
    C::kSavePowerSave, C::kCodePage,       C::kSaveCodePage,   C::kPrintCodePage, C::kDeviceName,
    C::kSetBluetooth,  C::kEnableAuto,     C::kDisableAuto,    C::kAdvancedOptions, C::kEnableBle,
    C::kDisableBle,    C::kEnableNumeric,  C::kDisableNumeric};

constexpr std::array kGroupBoxes = {C::kGroupConnection, C::kGroupEmulation, C::kGroupBluetooth, C::kGroupPin,
                                    C::kGroupDiscoverable, C::kGroupWifi,     C::kGroupFont,      C::kGroupBtInfo,
                                    C::kGroupIos,          C::kGroupBle,      C::kGroupNumeric,   C::kGroupPowerSave,
                                    C::kGroupCodePage,     C::kGroupDensity,  C::kGroupMedia};
// A subset of kGroupBoxes. onInit styles these boxes a second time, so a box listed here but not
// above would still get its look from the second pass.
constexpr std::array kCentredGroupBoxes = {C::kGroupBluetooth, C::kGroupPin, C::kGroupDiscoverable,
                                           C::kGroupIos,       C::kGroupBle, C::kGroupNumeric};
constexpr uint32_t kGroupCaptionColour = 0xE78C10;

// Copies the views into owned strings and keeps their order, so an index in the filled list is
// also an index in the table of names.
std::vector<std::string> toStrings(std::span<const std::string_view> list)
{
    return {list.begin(), list.end()};
}

// Buttons and groups of the three columns; see resource().
ControlTemplate button(int id, Text text, int icon, Geometry g, uint32_t style = StyleNone)
{
    return {id, ControlKind::Button, text, icon, style, g};
}

} // namespace

// The template is built at the first call and shared by later windows. The columns leave an
// 8-pixel margin and gap: 8 + 310 = 318, then 326 + 340 = 666, then 674 + 318 = 992 of 1000.
// Paired buttons line up with full-width ones in the same way: 165 + 143 and 18 + 290 both end at
// 308. Moving one control usually means checking these sums again.
const DialogTemplate& CR27SerialSetDlg::resource()
{
    using K = ControlKind;
    // Three columns in 1000 x 560 pixels, so that the window with its frame fits a 1280 x 800
    // screen at 125 % (1024 x 640 in these pixels). Buttons are 38 high: a 32-pixel icon, or
    // two lines of text beside it.
    static const DialogTemplate kTemplate{
        102,
        {"VINTA TECH Mobile Label Printer Utiltiy 2.76", "빈타테크 라벨 프린터 설정 유틸리티 2.76"},
        1000,
        560,
        128,
        {
            // Left column: connection, emulation, Wi-Fi, then Advanced Options and the end.
            {kGroupConnection, K::GroupBox, {"Printer Connnection Settings", "프린터 연결 정보"}, 0, StyleNone, {8, 4, 310, 279}},
            {kPortLabel, K::Label, {"Port : ", ""}, 0, StyleNone, {20, 26, 102, 24}},
            {kPort, K::ComboBox, {"", ""}, 0, StyleNone, {124, 26, 184, 24}},
            {kBaudRateLabel, K::Label, {"BaudRate : ", ""}, 0, StyleNone, {20, 54, 102, 24}},
            {kBaudRate, K::ComboBox, {"", ""}, 0, StyleNone, {124, 54, 184, 24}},
            {kDataBitsLabel, K::Label, {"Data Bits : ", ""}, 0, StyleNone, {20, 82, 102, 24}},
            {kDataBits, K::ComboBox, {"", ""}, 0, StyleNone, {124, 82, 184, 24}},
            {kParityLabel, K::Label, {"Parity : ", ""}, 0, StyleNone, {20, 110, 102, 24}},
            {kParity, K::ComboBox, {"", ""}, 0, StyleNone, {124, 110, 184, 24}},
            {kStopBitsLabel, K::Label, {"Stop Bits : ", ""}, 0, StyleNone, {20, 138, 102, 24}},
            {kStopBits, K::ComboBox, {"", ""}, 0, StyleNone, {124, 138, 184, 24}},
            {kFlowControlLabel, K::Label, {"Flow Control : ", ""}, 0, StyleNone, {20, 166, 102, 24}},
            {kFlowControl, K::ComboBox, {"", ""}, 0, StyleNone, {124, 166, 184, 24}},
            // The printer's address for Wi-Fi takes the place of the serial lists.
            {kIpLabel, K::Label, {"Printer's IP : ", ""}, 0, StyleHidden, {20, 54, 102, 24}},
            {kIpAddress, K::IpAddress, {"", ""}, 0, StyleHidden, {124, 54, 184, 24}},
            {kTcpPortLabel, K::Label, {"TCP Port : ", ""}, 0, StyleHidden, {20, 82, 102, 24}},
            {kTcpPort, K::Edit, {"", ""}, 0, StyleHidden | StyleNumber, {124, 82, 184, 24}},
            button(kOpenPort, {"Open Port", "포트 열기"}, 130, {18, 196, 143, 38}),
            button(kClosePort, {"Close Port", "포트 닫기"}, 135, {165, 196, 143, 38}),
            button(kSaveSerial, {"Save Serial Port Configuration", "시리얼 포트 설정 저장"}, 133, {18, 238, 290, 38}),

            {kGroupEmulation, K::GroupBox, {"Emulation Settings", "Emulation 설정 정보"}, 0, StyleNone, {8, 288, 310, 109}},
            button(kGetEmulation, {"Get Emulation", "Emulation 읽기"}, 138, {18, 310, 143, 38}),
            {kEmulationText, K::Edit, {"", ""}, 0, StyleReadOnly | StyleDisabled, {165, 317, 143, 24}},
            button(kSetCpcl, {"Set CPCL", "CPCL 설정"}, 136, {18, 352, 143, 38}),
            button(kSetEscPos, {"Set ESC/POS", "ESC/POS 설정"}, 137, {165, 352, 143, 38}),

            {kGroupWifi, K::GroupBox, {"Wi-Fi Settings", "Wi-Fi 정보"}, 0, StyleNone, {8, 402, 310, 67}},
            button(kStartWifi, {"Start Wi-Fi Settings", "Wi-Fi 설정 시작"}, 139, {18, 424, 290, 38}),

            button(kAdvancedOptions, {"Advanced Options", "고급 옵션"}, 171, {8, 478, 153, 76}, StyleHidden),
            button(kExit, {"E&xit", "프로그램\n\n종  료"}, 132, {165, 478, 153, 76}, StyleDefault),

            // Middle column: Bluetooth.
            {kGroupBluetooth, K::GroupBox, {"Bluetooth Settings", "블루투스 정보"}, 0, StyleNone, {326, 4, 340, 550}},
            button(kGetBluetooth, {"Get Bluetooth Information", "블루투스 정보 읽어오기"}, 131, {334, 26, 324, 38}),
            {kBtAddressLabel, K::Label, {"BT Address : ", "블루투스 주소 : "}, 0, StyleNone, {336, 69, 120, 24}},
            {kBtAddress, K::Edit, {"", ""}, 0, StyleDisabled, {458, 69, 200, 24}},
            {kGroupBtInfo, K::GroupBox, {"Bluetooth Information ", "블루투스 장치 이름(ID)"}, 0, StyleNone, {332, 98, 328, 90}},
            {kDeviceNameLabel, K::Label, {"Bluetooth device name(Bluetooth ID)", "블루투스 장치 이름(ID)"}, 0, StyleNone, {340, 120, 312, 20}},
            {kDeviceName, K::Edit, {"", ""}, 0, StyleNone, {340, 150, 150, 24}},
            button(kSetBluetooth, {"Set Bluetooth Information", "블루투스 정보 저장하기"}, 165, {494, 143, 158, 38}),
            {kGroupPin, K::GroupBox, {"PIN Code Information", "핀코드 정보"}, 0, StyleNone, {332, 193, 328, 67}},
            {kPinLabel, K::Label, {"PIN Code : ", "핀코드 : "}, 0, StyleNone, {340, 222, 72, 24}},
            {kPinCode, K::Edit, {"", ""}, 0, StyleNone, {414, 222, 78, 24}},
            button(kSavePin, {"Save Bluetooth PIN Code", "핀코드 저장"}, 133, {496, 215, 156, 38}),
            {kGroupDiscoverable, K::GroupBox, {"Discoverable Mode Information", "검색 모드 정보"}, 0, StyleNone, {332, 265, 328, 67}},
            {kDiscoverOn, K::Radio, {"ON", ""}, 0, StyleGroupStart, {344, 294, 56, 24}},
            {kDiscoverOff, K::Radio, {"OFF", ""}, 0, StyleNone, {404, 294, 62, 24}},
            button(kSaveDiscoverable, {"Save Discoverable Mode", "검색 모드 저장"}, 133, {470, 287, 182, 38}),
            {kGroupIos, K::GroupBox, {"iOS auto connection Settings", "iOS 자동 연결 기능"}, 0, StyleNone, {332, 337, 328, 67}},
            button(kEnableAuto, {"Enable auto connection", "자동 연결 기능 설정"}, 167, {340, 359, 154, 38}),
            button(kDisableAuto, {"Disable auto connection", "자동 연결 기능 해제"}, 168, {498, 359, 154, 38}),
            {kGroupBle, K::GroupBox, {"BLE(Bluetooth Low Energy) Settings", "BLE(Bluetooth Low Energy) 설정"}, 0, StyleNone, {332, 409, 328, 67}},
            button(kEnableBle, {"Enable BLE", "BLE 설정"}, 178, {340, 431, 154, 38}),
            button(kDisableBle, {"Disable BLE", "BLE 해제"}, 179, {498, 431, 154, 38}),
            {kGroupNumeric, K::GroupBox, {"Numeric Comparison Settings", ""}, 0, StyleNone, {332, 481, 328, 67}},
            button(kEnableNumeric, {"Enable", "설정"}, 180, {340, 503, 154, 38}),
            button(kDisableNumeric, {"Disable", "해제"}, 181, {498, 503, 154, 38}),

            // Right column: device settings and fonts.
            {kGroupPowerSave, K::GroupBox, {"Power Save Mode", "파워 절약 모드"}, 0, StyleNone, {674, 4, 318, 96}},
            {kPowerSaveMode, K::ComboBox, {"", ""}, 0, StyleNone, {682, 26, 160, 24}},
            {kMinutes, K::Edit, {"", ""}, 0, StyleNumber, {846, 26, 44, 24}},
            {kMinuteLabel, K::Label, {"Minute", "분"}, 0, StyleNone, {894, 26, 90, 24}},
            button(kSavePowerSave, {"Save Power Save Mode", "파워 절약 모드 설정"}, 141, {682, 55, 302, 38}),
            {kGroupCodePage, K::GroupBox, {"Code Page Setting", "코드 페이지 설정"}, 0, StyleNone, {674, 105, 318, 96}},
            {kCodePageLabel, K::Label, {"Code Page", "코드 페이지 : "}, 0, StyleNone, {682, 127, 96, 24}},
            {kCodePage, K::ComboBox, {"", ""}, 0, StyleNone, {780, 127, 204, 24}},
            button(kSaveCodePage, {"Save Code Page", "코드 페이지 저장"}, 133, {682, 156, 149, 38}),
            button(kPrintCodePage, {"Print Code Page", "코드 페이지 인쇄"}, 134, {835, 156, 149, 38}),
            {kGroupDensity, K::GroupBox, {"Density Settings", "인쇄 농도 설정"}, 0, StyleNone, {674, 206, 318, 96}},
            {kDensityLabel, K::Label, {"Density : ", "인쇄 농도 값 : "}, 0, StyleNone, {682, 228, 110, 24}},
            {kDensity, K::ComboBox, {"", ""}, 0, StyleNone, {794, 228, 190, 24}},
            button(kSaveDensity, {"Save Density", "인쇄 농도 저장"}, 152, {682, 257, 302, 38}),
            {kGroupMedia, K::GroupBox, {"Label Media Settings", "인쇄 매체 설정 정보"}, 0, StyleNone, {674, 307, 318, 139}},
            button(kSetGap, {"Set Gap", "GAP 설정"}, 149, {682, 329, 149, 38}),
            button(kSetBlackMark, {"Set Black mark", "Black mark 설정"}, 150, {835, 329, 149, 38}),
            button(kSetContinuous, {"Set Continuous", "Continuous 설정"}, 166, {682, 372, 149, 38}),
            {kSensorLabel, K::Label, {"Using sensor position : ", "센서 사용 위치 : "}, 0, StyleNone, {682, 415, 150, 24}},
            {kSensorPosition, K::ComboBox, {"", ""}, 0, StyleNone, {834, 415, 150, 24}},
            {kGroupFont, K::GroupBox, {"True-Type Font Download", "트루 타입 폰트 다운로드"}, 0, StyleHidden, {674, 451, 318, 86}},
            button(kOpenFile, {"Open File", "파일 열기"}, 155, {682, 473, 149, 38}, StyleHidden),
            button(kDownload, {"Download", "다운로드"}, 156, {835, 473, 149, 38}, StyleHidden),
            {kFontProgress, K::Progress, {"", ""}, 0, StyleHidden, {682, 516, 302, 14}},
        },
        true};
    return kTemplate;
}

// The order is a contract: indexes 0 to 8 are COM1 to COM9, 9 is USB and 10 is Wi-Fi. kUsbIndex
// and kWifiIndex have to agree with it, and portString looks names up by the selected index.
std::vector<std::string> CR27SerialSetDlg::portNames()
{
    std::vector<std::string> ports;
    for (int i = 1; i <= 9; ++i) ports.push_back("COM" + std::to_string(i));
    ports.push_back("USB");
    ports.push_back("Wi-Fi");
    return ports;
}

// Adds the device behind each COM name for display, so COM3, at index 2, also shows its path. The
// list keeps the length and order of portNames, which lets portString turn a selection back into
// the plain name without parsing the shown text.
std::vector<std::string> CR27SerialSetDlg::portItems(const PortMap& map)
{
    std::vector<std::string> items = portNames();
    for (int n = 1; n <= 9; ++n)
        items[static_cast<std::size_t>(n - 1)] += " \u2014 " + realDevicePath(comDevicePath(n, map));
    return items;
}

CR27SerialSetDlg::CR27SerialSetDlg(Host& host, PortLinks& links, PortConflictCheck conflictCheck, PortMap portMap,
                                   UiLanguage language)
    : Dialog(host, resource()),
      m_links(links),
      m_conflictCheck(std::move(conflictCheck)),
      m_portMap(std::move(portMap)),
      m_language(language)
{
    // Ties the members to their controls, so that updateData and updateControl can move values
    // between them. Assigning a member alone does not change what the window shows.
    bindText(kEmulationText, m_emulationText);
    bindText(kBtAddress, m_btAddress);
    bindText(kPinCode, m_pinCode);
    bindText(kMinutes, m_minutes);
    bindText(kDeviceName, m_deviceName);
    bindInt(kTcpPort, m_tcpPort);
    setMessageLanguage(language);
    // The callback captures this window, so it must be removed before the window goes, which the
    // destructor does. A USB link of another type has no reconnect watch and is left alone.
    if (auto* usb = dynamic_cast<UsbLink*>(&m_links.link(PortKind::Usb)))
        usb->setReconnectWatch(
            [this](uint64_t waited, uint64_t limit, bool ended) { onUsbWait(waited, limit, ended); });
}

// Replaces the callback with an empty one; without this, a later reconnect wait would call into a
// destroyed window.
CR27SerialSetDlg::~CR27SerialSetDlg()
{
    // The links outlive the window.
    if (auto* usb = dynamic_cast<UsbLink*>(&m_links.link(PortKind::Usb))) usb->setReconnectWatch({});
}

// Called repeatedly while the USB link waits for its printer, and once more with ended set. The
// first call opens the notice, later ones update it, and the last one closes it and looks at
// whether the link came back.
void CR27SerialSetDlg::onUsbWait(uint64_t waitedMs, uint64_t limitMs, bool ended)
{
    if (!ended) {
        if (!m_usbNotice) {
            auto notice = std::make_unique<CUsbWaitDlg>(host(), m_language);
            // The plain pointer has to be taken before the move, as the unique_ptr is empty
            // afterwards. From then on the host owns the notice, and m_usbNotice just refers to
            // it.
            CUsbWaitDlg* shown = notice.get();
            // The pointer is kept only when the host returns a window. Otherwise the next call
            // tries again, and the wait goes on without a notice.
            if (host().showModeless(std::move(notice), this)) m_usbNotice = shown;
        }
        if (m_usbNotice) m_usbNotice->showWaited(waitedMs, limitMs);
        return;
    }
    if (m_usbNotice) {
        m_usbNotice->showWaited(waitedMs, limitMs);
        m_usbNotice->endDialog(IDOK);
    }
    // The host destroys the notice once it ends, so the pointer must not outlive this call.
    m_usbNotice = nullptr;
    // A link that is still closed after the wait means the printer did not return. This sets just
    // a flag, because the controls and the port are put in order by handle after the current
    // handler is done with them.
    if (!m_links.link(PortKind::Usb).isOpen()) {
        trace::line("main window: the USB printer did not come back");
        m_printerLost = true;
    }
}

// Gives the reason to put in a handler's own error box, or an empty string when no printer was
// lost. It also notes that the operator has been told, so call it only when the text will really
// be shown: closeAfterLostPrinter then stays silent.
std::string CR27SerialSetDlg::lostPrinterDetail()
{
    if (!m_printerLost) return {};
    m_lossTold = true;
    return failureCauseText(FailureCause::Unplugged, PortKind::Usb, m_portWhere, m_language);
}

void CR27SerialSetDlg::closeAfterLostPrinter()
{
    // The port is gone: the window must not look connected. The operator reconnects once the
    // printer is back. A handler that ended in the closed state has said why already.
    const bool told = m_lossTold || !view().isEnabled(kClosePort);
    // The value of told is taken before this point because enterClosedState disables kClosePort,
    // which would make the loss look reported. Clearing the flags before the message box keeps an
    // event that arrives while the box is open from starting the same clean-up again.
    m_printerLost = false;
    m_lossTold = false;
    closeActive();
    enterClosedState();
    showClearedTexts();
    // The port is closed and the window is in its closed state before the box opens, so the
    // operator reads the message over a window that already matches it.
    if (!told)
        host().messageBox(portOpenFailedText(PortKind::Usb).in(m_language), kErrorTitle.in(m_language),
                          MessageButtons::Ok, MessageIcon::Error,
                          failureCauseText(FailureCause::Unplugged, PortKind::Usb, m_portWhere, m_language));
}

bool CR27SerialSetDlg::handle(int id, Event event)
{
    static constexpr Handler<CR27SerialSetDlg> kTable[] = {
        {kPort, Event::SelectionChanged, &CR27SerialSetDlg::onPortChanged},
        {kOpenPort, Event::Clicked, &CR27SerialSetDlg::onOpenPort},
        {kClosePort, Event::Clicked, &CR27SerialSetDlg::onClosePort},
        {kGetEmulation, Event::Clicked, &CR27SerialSetDlg::onGetEmulation},
        {kSetCpcl, Event::Clicked, &CR27SerialSetDlg::onSetCpcl},
        {kSetEscPos, Event::Clicked, &CR27SerialSetDlg::onSetEscPos},
        {kTcpPort, Event::TextChanged, &CR27SerialSetDlg::onTcpPortChanged},
        {kTcpPort, Event::EditFinished, &CR27SerialSetDlg::onTcpPortFinished},
        {kSaveSerial, Event::Clicked, &CR27SerialSetDlg::onSaveSerial},
        {kDataBits, Event::SelectionChanged, &CR27SerialSetDlg::onDataBitsChanged},
        {kParity, Event::SelectionChanged, &CR27SerialSetDlg::onParityChanged},
        {kGetBluetooth, Event::Clicked, &CR27SerialSetDlg::onGetBluetooth},
        {kPinCode, Event::TextChanged, &CR27SerialSetDlg::onPinChanged},
        {kSavePin, Event::Clicked, &CR27SerialSetDlg::onSavePin},
        {kDiscoverOn, Event::Clicked, &CR27SerialSetDlg::onDiscoverOn},
        {kDiscoverOff, Event::Clicked, &CR27SerialSetDlg::onDiscoverOff},
        {kSaveDiscoverable, Event::Clicked, &CR27SerialSetDlg::onSaveDiscoverable},
        {kSetBluetooth, Event::Clicked, &CR27SerialSetDlg::onSetBluetooth},
        {kEnableAuto, Event::Clicked, &CR27SerialSetDlg::onEnableAuto},
        {kDisableAuto, Event::Clicked, &CR27SerialSetDlg::onDisableAuto},
        {kEnableBle, Event::Clicked, &CR27SerialSetDlg::onEnableBle},
        {kDisableBle, Event::Clicked, &CR27SerialSetDlg::onDisableBle},
        {kEnableNumeric, Event::Clicked, &CR27SerialSetDlg::onEnableNumeric},
        {kDisableNumeric, Event::Clicked, &CR27SerialSetDlg::onDisableNumeric},
        {kPowerSaveMode, Event::SelectionChanged, &CR27SerialSetDlg::onPowerSaveModeChanged},
        {kSavePowerSave, Event::Clicked, &CR27SerialSetDlg::onSavePowerSave},
        {kSaveCodePage, Event::Clicked, &CR27SerialSetDlg::onSaveCodePage},
        {kPrintCodePage, Event::Clicked, &CR27SerialSetDlg::onPrintCodePage},
        {kSaveDensity, Event::Clicked, &CR27SerialSetDlg::onSaveDensity},
        {kSetGap, Event::Clicked, &CR27SerialSetDlg::onSetGap},
        {kSetBlackMark, Event::Clicked, &CR27SerialSetDlg::onSetBlackMark},
        {kSetContinuous, Event::Clicked, &CR27SerialSetDlg::onSetContinuous},
        {kAdvancedOptions, Event::Clicked, &CR27SerialSetDlg::onAdvancedOptions},
        {kOpenFile, Event::Clicked, &CR27SerialSetDlg::onOpenFile},
        {kDownload, Event::Clicked, &CR27SerialSetDlg::onDownload},
        {kStartWifi, Event::Clicked, &CR27SerialSetDlg::onStartWifi},
    };
    // The result is kept while the lost printer is dealt with, so the caller still learns whether
    // the event had a handler.
    const bool handled = dispatchTable<CR27SerialSetDlg>(this, kTable, id, event);
    // The handler has returned here and no longer uses the link or the controls. It may also have
    // ended the window, in which case there is no view left to update.
    if (m_printerLost && isAttached() && !hasEnded()) closeAfterLostPrinter();
    return handled;
}

std::vector<Dialog::SystemMenuItem> CR27SerialSetDlg::systemMenuItems() const
{
    return {{CAboutDlg::kMenuCommand, CAboutDlg::kMenuText}};
}

void CR27SerialSetDlg::onSystemCommand(int command)
{
    // Other system commands are left without effect here.
    if (!CAboutDlg::opensAbout(command)) return;
    CAboutDlg about(host());
    host().runModal(about, this);
}

void CR27SerialSetDlg::enableAll(std::initializer_list<int> ids, bool enabled)
{
    for (int id : ids) view().setEnabled(id, enabled);
}

void CR27SerialSetDlg::showAll(std::initializer_list<int> ids, bool visible)
{
    for (int id : ids) view().setVisible(id, visible);
}

void CR27SerialSetDlg::onInit()
{
    auto& v = view();
    // The limits cap what can be typed: 10 characters for the PIN, 2 for the minutes, so 99 at
    // most, and 18 for the device name.
    v.setLengthLimit(kPinCode, 10);
    v.setLengthLimit(kMinutes, 2);
    v.setLengthLimit(kDeviceName, 18);

    v.setItems(kPort, portItems(m_portMap));
    v.setSelection(kPort, 0);
    v.setItems(kBaudRate, {"115200", "57600", "38400", "19200", "9600", "4800", "2400", "1200"});
    // Index 3 is 19200. With the selections below, the serial line starts at 19200 baud, no
    // parity, 8 data bits, 1 stop bit and DTR/DSR flow control.
    v.setSelection(kBaudRate, 3);
    v.setItems(kParity, {"NONE", "ODD", "EVEN"});
    v.setSelection(kParity, 0);
    v.setItems(kDataBits, {"7", "8"});
    v.setSelection(kDataBits, 1);
    v.setItems(kStopBits, {"1", "2"});
    v.setSelection(kStopBits, 0);
    v.setItems(kFlowControl, {"DTR/DSR", "Xon/Xoff"});
    v.setSelection(kFlowControl, 0);

    enableAll({kPort, kOpenPort, kStartWifi, kExit}, true);
    // The same list is used by enterClosedState, so the window starts in the state that closing a
    // port brings back. A new control that needs a connection belongs in that list.
    for (int id : kClosedDisabled) v.setEnabled(id, false);
    v.setVisible(kAdvancedOptions, false);

    for (const auto& c : resource().controls)
        if (c.icon) v.setIcon(c.id, c.icon);
    for (int id : kGroupBoxes) v.setGroupBoxLook(id, {kGroupCaptionColour, true, 0});
    // Must follow the loop above: these boxes are in both lists, and the later look, with 1 as its
    // last value, is the one that stays.
    for (int id : kCentredGroupBoxes) v.setGroupBoxLook(id, {kGroupCaptionColour, true, 1});

    applyTemplateTexts(m_language);

    showAll({kFontProgress, kGroupFont, kOpenFile, kDownload}, false);
    v.setIpv4(kIpAddress, {192, 168, 10, 222});
    // The member and the edit are both set by hand, so they agree before the operator types
    // anything.
    m_tcpPort = 9100;
    v.setText(kTcpPort, "9100");
}

void CR27SerialSetDlg::onPortChanged()
{
    auto& v = view();
    const int index = v.selection(kPort);
    // This relies on the COM names coming before USB in the list. With no selection the index is
    // negative and neither flag is set, so the window looks as it does for USB.
    const bool com = index >= 0 && index < kUsbIndex;
    const bool wifi = index == kWifiIndex;
    v.setIcon(kOpenPort, com ? 130 : wifi ? 182 : 142);
    v.setIcon(kClosePort, com ? 135 : wifi ? 183 : 143);
    // For USB the serial lists stay visible but cannot be changed; for Wi-Fi the next call hides
    // them, since the address fields use the same place.
    enableAll({kBaudRate, kParity, kDataBits, kStopBits, kFlowControl}, com);
    showAll({kBaudRate, kParity, kDataBits, kStopBits, kFlowControl, kBaudRateLabel, kParityLabel, kDataBitsLabel,
             kStopBitsLabel, kFlowControlLabel},
            !wifi);
    showAll({kIpAddress, kIpLabel, kTcpPort, kTcpPortLabel}, wifi);
    // The Wi-Fi settings window is not offered while Wi-Fi is the chosen port.
    v.setEnabled(kStartWifi, !wifi);
}

void CR27SerialSetDlg::onTcpPortChanged()
{
    // The TCP port member follows the edit. A box being typed into may be empty for a moment:
    // the field check waits until the operator leaves the box or opens the port.
    updateControl(kTcpPort, true);
}

void CR27SerialSetDlg::onTcpPortFinished()
{
    // Without the second argument the field check runs, so a bad number is reported when the
    // operator leaves the box and not at each keystroke.
    updateControl(kTcpPort);
}

void CR27SerialSetDlg::onCancel()
{
    static constexpr Text kLeaveQuestion{"The printer's port is open. Close it and end the program?",
                                         "프린터 포트가 열려 있습니다. 포트를 닫고 프로그램을 종료하시겠습니까?"};
    // With a port open, anything but Yes leaves the window and the connection as they are. With
    // Yes the port is closed while the view still exists, since onClosePort also updates the
    // controls.
    if (activeLink().isOpen()) {
        if (host().messageBox(kLeaveQuestion.in(m_language), "MobileSetupTool", MessageButtons::YesNo,
                              MessageIcon::Question) != Answer::Yes)
            return;
        onClosePort();
    }
    // Goes through requestEnd and not endDialog, so that a window still held by an automation
    // client is hidden instead of ended.
    requestEnd(IDCANCEL);
}

void CR27SerialSetDlg::onStartWifi()
{
    // The links, tables and status are dereferenced just below, so the window is not opened unless
    // all three are present.
    if (!m_wifi || !m_wifi->links || !m_wifi->tables || !m_wifi->status) return;
    CWiFiSettings wifi(host(),
                       {*m_wifi->links, *m_wifi->tables, *m_wifi->status, m_wifi->guards, m_conflictCheck, m_portMap,
                        m_wifi->protocol, m_wifi->network},
                       m_language);
    host().runModal(wifi, this);
}

// Empties the members but not the controls; callers update the view themselves. onOpenPort passes
// false, so that a device name already entered survives, while showClearedTexts passes true.
void CR27SerialSetDlg::clearTexts(bool withDeviceName)
{
    m_emulationText.clear();
    m_btAddress.clear();
    m_pinCode.clear();
    m_minutes.clear();
    if (withDeviceName) m_deviceName.clear();
}

PrinterLink& CR27SerialSetDlg::activeLink()
{
    return m_links.active();
}

void CR27SerialSetDlg::closeActive()
{
    activeLink().close();
}

// The port is closed before the box opens, so it is not held while the operator reads. onOpenPort
// calls this before applyEmulationControls, so the controls need no undoing.
void CR27SerialSetDlg::fail(const Text& message, const std::string& detail)
{
    closeActive();
    host().messageBox(message.in(m_language), kErrorTitle.in(m_language), MessageButtons::Ok, MessageIcon::Error,
                      detail);
}

// Wi-Fi builds its string from the address fields, while the other ports use the plain name and
// not the list text with its device path. No selection gives an empty string, which onOpenPort
// treats as no port chosen.
std::string CR27SerialSetDlg::portString()
{
    const int index = view().selection(kPort);
    if (index == kWifiIndex) return tcpPortString(view().ipv4(kIpAddress), m_tcpPort);
    const std::vector<std::string> names = portNames();
    return index < 0 || index >= static_cast<int>(names.size()) ? std::string() : names[static_cast<std::size_t>(index)];
}

void CR27SerialSetDlg::onOpenPort()
{
    // The whole connect blocks: the queue listing, the open, the challenge and the queries.
    const WaitCursor busy(host());
    auto& v = view();
    // Old values go before the attempt, so a failed open cannot leave members describing the
    // previous printer.
    clearTexts(false);

    const SerialLineSettings line{chosenLine(), {}};

    // A serial port that a printer queue prints to is held by the spooler. USB and Wi-Fi name
    // no device a queue could print to in that form, so only COM ports are looked up.
    m_conflictPrinter.clear();
    // Both conflict names are cleared on each attempt; otherwise an earlier conflict would still
    // be remembered after switching to USB or Wi-Fi.
    m_conflictPort.clear();
    // The TCP port box is checked as the port is opened: an empty or broken box is said so.
    if (v.selection(kPort) == kWifiIndex && !updateControl(kTcpPort)) return;
    const PortResolution resolved = resolvePort(portString(), m_portMap);
    if (resolved.kind == PortKind::None) return; // no port chosen
    // Stored before the open, because the texts for a lost printer use it later, when the
    // resolution is gone.
    m_portWhere = resolved.port ? resolved.port->describe() : std::string();
    if (resolved.port && resolved.kind == PortKind::Serial) {
        const PortConflict conflict = m_conflictCheck ? m_conflictCheck(resolved.port->devicePath) : PortConflict{};
        if (conflict.status == PortConflict::Status::Conflict) {
            // Kept before reportPortConflict runs, so the names are recorded even when the attempt
            // stops there.
            m_conflictPrinter = conflict.printerName;
            m_conflictPort = conflict.portName;
        }
        // A true result ends the attempt before the device is touched; otherwise the open goes
        // ahead.
        if (reportPortConflict(host(), m_language, conflict)) return;
    }

    // A TCP port number outside 1..65535 reaches no printer: it fails as a refused connection.
    if (openPort(m_links, resolved, line) != PortOpen::Ok) {
        // An unresolved port has no description, so the trace falls back on the resolver's error
        // text. The link's last error is read here, before fail closes the link.
        trace::line("main window: " + std::string(portKindName(resolved.kind)) + " open of " +
                    (resolved.port ? resolved.port->describe() : resolved.error) + " failed: " + activeLink().lastError());
        const Text& message = portOpenFailedText(resolved.kind);
        if (resolved.port) {
            // What the system can tell about the device: its group, who holds it, ...; a queue
            // holding it is named by the same check as the conflict above.
            const PortDiagnosis diagnosis =
                diagnosePort(activeLink().lastCause(), resolved.kind, resolved.port->devicePath,
                             DeviceRoots::fromEnvironment(), [this](std::string_view device) {
                                 // The queue check is run again for the diagnosis, and an empty
                                 // name means that no queue is known to hold the device.
                                 const PortConflict c = m_conflictCheck ? m_conflictCheck(device) : PortConflict{};
                                 return c.status == PortConflict::Status::Conflict ? c.printerName : std::string();
                             });
            return fail(message, failureDetail(activeLink(), resolved.port->describe(), m_language, resolved.port->name, diagnosis));
        }
        // A TCP port number out of range names no port: the typed address is at fault.
        const std::string typed = tcpPortString(v.ipv4(kIpAddress), m_tcpPort).substr(4); // without "tcp:"
        return fail(message, failureCauseText(FailureCause::BadAddress, resolved.kind, typed, m_language));
    }

    // The open succeeded, but the window counts as connected only after the printer has named its
    // emulation. The kind goes into m_emulation, which applyEmulationControls reads, so both
    // failures below have to return before that call. Silence and an unknown code get different
    // messages, as they point to different causes.
    const EmulationQuery emulation = queryEmulation(activeLink(), host().clock(), m_emulation);
    if (emulation == EmulationQuery::NoReply)
        return fail(kNoResponseInPrinter, failureCauseText(silenceCause(activeLink()), resolved.kind,
                                                           resolved.port ? resolved.port->describe() : "", m_language));
    if (emulation == EmulationQuery::UnknownCode)
        return fail(kFailedToReadEmulation, failureCauseText(FailureCause::WrongAnswer, resolved.kind, {}, m_language));

    applyEmulationControls(resolved.kind);
}

// Sets up the connected state from m_emulation and the kind of port. General controls come first,
// then those that depend on the emulation, and the limits of the model last, because those switch
// off controls that earlier steps switched on. A kind outside the ESC/POS and label groups passes
// through with few changes.
void CR27SerialSetDlg::applyEmulationControls(PortKind kind)
{
    auto& v = view();
    const EmulationKind e = m_emulation;
    const bool escPos = e == EmulationKind::EscPos;
    const bool labelFamily = e == EmulationKind::Cpcl || e == EmulationKind::Zpl || e == EmulationKind::Epl;
    const bool zplFamily = inZplFamily(e);

    // Serial line and media controls by emulation; MPCL and DPL leave them as they are.
    if (escPos) {
        // ESC/POS gets the density and serial settings but no label media controls; the label
        // emulations below get the reverse for media and density.
        enableAll({kBaudRate, kParity, kStopBits, kDataBits, kDensity, kSaveDensity, kSaveSerial}, true);
        enableAll({kSetGap, kSetBlackMark, kSetContinuous, kSensorPosition}, false);
    } else if (labelFamily) {
        // onPortChanged leaves these lists enabled for a COM port but disables them for USB and
        // Wi-Fi, so they need enabling just in the latter case.
        if (kind != PortKind::Serial) enableAll({kBaudRate, kParity, kStopBits}, true);
        enableAll({kDataBits, kFlowControl, kDensity, kSaveDensity}, false);
        enableAll({kSetGap, kSetBlackMark, kSetContinuous, kSensorPosition, kSaveSerial}, true);
    }

    // Connected state. The discoverable radios show nothing of this printer until read.
    m_discoverableShown = false;
    // Neither radio is checked, so the pair cannot be mistaken for a setting read from this
    // printer.
    v.setChecked(kDiscoverOn, false);
    v.setChecked(kDiscoverOff, false);
    // The port choice is locked while connected, and so is the exit button below; the way back is
    // Close Port, which enables them again.
    enableAll({kPort, kOpenPort}, false);
    enableAll({kClosePort, kGetEmulation, kSetCpcl, kSetEscPos, kGetBluetooth, kSavePin, kSaveDiscoverable, kPinCode,
               kDiscoverOn, kDiscoverOff},
              true);
    enableAll({kStartWifi, kExit}, false);
    v.setItems(kPowerSaveMode, toStrings(kPowerSaveModeNames));
    v.setSelection(kPowerSaveMode, 0);
    // The printer's minutes are not known yet. The question mark reaches the edit through
    // updateData(false) further down.
    m_minutes = "?";

    // Code pages are filled for ESC/POS and EPL from different tables, so an index means something
    // only together with the emulation. For other kinds the controls stay disabled, as the closed
    // state left them. EPL can save a code page here but not print one.
    if (escPos) {
        v.setItems(kCodePage, toStrings(kEscPosCodePages));
        v.setSelection(kCodePage, 0);
        enableAll({kCodePage, kSaveCodePage, kPrintCodePage}, true);
    } else if (e == EmulationKind::Epl) {
        v.setItems(kCodePage, toStrings(kEplCodePages));
        v.setSelection(kCodePage, 0);
        enableAll({kCodePage, kSaveCodePage}, true);
        v.setEnabled(kPrintCodePage, false);
    }

    m_emulationText = std::string(emulationName(e));

    const bool fonts = e == EmulationKind::Cpcl || e == EmulationKind::Zpl;
    // The download button becomes visible but is not enabled here, while Open File is usable at
    // once.
    showAll({kGroupFont, kOpenFile, kDownload}, fonts);
    v.setEnabled(kOpenFile, fonts);

    // Switching is offered for ESC/POS, CPCL, ZPL and EPL; with MPCL or DPL both buttons are
    // turned off again after the general step above enabled them.
    enableAll({kSetCpcl, kSetEscPos}, escPos || labelFamily);
    // The two buttons change meaning with the family: for ZPL and EPL they read Set ZPL and Set
    // EPL, otherwise Set CPCL and Set ESC/POS. Their handlers stay the same, so these labels must
    // agree with what switchTarget returns for the same emulation and button.
    v.setIcon(kSetCpcl, zplFamily ? 170 : 136);
    v.setIcon(kSetEscPos, zplFamily ? 169 : 137);
    v.setText(kSetCpcl, std::string((zplFamily ? kSetZplText : kSetCpclText).in(m_language)));
    v.setText(kSetEscPos, std::string((zplFamily ? kSetEplText : kSetEscPosText).in(m_language)));

    v.setItems(kDensity, toStrings(kDensityNames));
    // This and the sensor position below are starting selections, not values read from the
    // printer.
    v.setSelection(kDensity, 2);
    v.setItems(kSensorPosition, toStrings(kSensorPositionNames));
    v.setSelection(kSensorPosition, 0);
    // Writes the emulation name and the question mark to their controls, so it has to come after
    // both members are set.
    updateData(false);
    enableAll({kPowerSaveMode, kSavePowerSave, kDiscoverOn, kDiscoverOff, kEnableAuto, kDisableAuto}, true);

    if (escPos || e == EmulationKind::Cpcl || e == EmulationKind::Zpl) {
        v.setVisible(kAdvancedOptions, true);
        v.setEnabled(kAdvancedOptions, true);
    }

    // The model query; the index keeps its value when no reply comes.
    m_labelsOnly = queryModel(activeLink(), host().clock(), e, m_modelIndex) == ModelQuery::Ok &&
                   !modelHasContinuousMedia(m_modelIndex);
    // Takes back what the label branch enabled, so it must come after it. Without a model reply
    // m_labelsOnly is false and these controls keep the state the emulation gave them.
    if (m_labelsOnly) enableAll({kSetContinuous, kSensorPosition}, false);
    // Placed after the general steps for the same reason: kSetCpcl was enabled above and would
    // otherwise stay usable on this model.
    if (isRxF6OnCable(m_modelIndex, kind)) {
        v.setEnabled(kSetCpcl, false);
        v.setEnabled(kAdvancedOptions, true);
        v.setEnabled(kSensorLabel, false);
    }

    enableAll({kEnableBle, kDisableBle, kEnableNumeric, kDisableNumeric}, true);
}

void CR27SerialSetDlg::onClosePort()
{
    {
        // The inner block limits the wait cursor to the close itself; the controls are updated
        // after it.
        const WaitCursor busy(host()); // a TCP close lets the printer see the disconnect first
        closeActive();
    }
    enterClosedState();
    showClearedTexts();
}

// Puts the controls into the state without a connection. It neither closes the port nor clears the
// texts, so callers close the link before it and run showClearedTexts after it.
void CR27SerialSetDlg::enterClosedState()
{
    auto& v = view();
    enableAll({kPort, kOpenPort, kStartWifi, kExit, kBaudRate, kParity, kStopBits}, true);
    // This looks at m_emulation, which switchEmulation sets to the new kind before calling here.
    // The emulation the printer restarts in therefore decides, not the one it is leaving.
    if (m_emulation == EmulationKind::EscPos) enableAll({kDataBits, kFlowControl}, true);
    for (int id : kClosedDisabled) v.setEnabled(id, false);
    // Open File is not in kClosedDisabled, so it needs its own line here.
    v.setEnabled(kOpenFile, false);
    showAll({kFontProgress, kGroupFont, kOpenFile, kDownload}, false);
}

void CR27SerialSetDlg::showClearedTexts()
{
    // What the closed port left behind must not read as the state of a printer.
    clearTexts(true);
    auto& v = view();
    // The texts are written one by one instead of through updateData, which leaves the bound TCP
    // port box as the operator filled it.
    v.setText(kEmulationText, m_emulationText);
    v.setText(kBtAddress, m_btAddress);
    v.setText(kPinCode, m_pinCode);
    v.setText(kMinutes, m_minutes);
    v.setText(kDeviceName, m_deviceName);
}

void CR27SerialSetDlg::onGetEmulation()
{
    const WaitCursor busy(host());
    const std::optional<Bytes> reply = askEmulation(activeLink(), host().clock());
    if (!reply) {
        // The stored kind and the text stay as they were; the operator learns why nothing changed.
        std::string detail = lostPrinterDetail();
        // Asking may have run into a reconnect wait that failed. The lost printer is then the
        // better reason, and the general one is used only when there was no loss.
        if (detail.empty()) detail = failureCauseText(FailureCause::NoAnswer, m_links.activeKind(), {}, m_language);
        host().messageBox(kNoResponseInPrinter.in(m_language), kErrorTitle.in(m_language), MessageButtons::Ok,
                          MessageIcon::Error, detail);
        return;
    }
    // A known code updates the kind and its name together. An unknown one changes just the text
    // and keeps the last known kind, so later commands still have a valid emulation to work with.
    // The controls are not reshaped here, unlike after opening the port.
    if (const auto kind = decodeEmulationReply(*reply)) {
        m_emulation = *kind;
        m_emulationText = std::string(emulationName(*kind));
    } else {
        m_emulationText = std::string(kUnknownEmulationText);
    }
    updateData(false);
}

void CR27SerialSetDlg::switchEmulation(SwitchButton button)
{
    const WaitCursor busy(host()); // a serial write may wake the printer first
    // The target depends on the current kind as well as the button, since the same button stands
    // for Set CPCL or Set ZPL. It must be worked out before m_emulation is overwritten below.
    const EmulationKind target = switchTarget(m_emulation, button);
    // The printer restarts in the new emulation: nothing is awaited and the port is closed.
    activeLink().write(setEmulationCommand(target));
    // The command has to be written before this, as the link takes nothing once it is closed.
    closeActive();

    // The closed state, as "Close Port" leaves it; the emulation text names the emulation the
    // printer restarts in.
    m_emulation = target;
    enterClosedState();
    showClearedTexts();
    // Set after showClearedTexts, which empties this member; in the other order the new name would
    // be wiped at once.
    m_emulationText = std::string(emulationName(target));
    view().setText(kEmulationText, m_emulationText);
}

// Ends the window, or just hides it while a proxy is attached. In the hidden case the result is
// not kept: detachProxy later ends the window with IDCANCEL.
void CR27SerialSetDlg::requestEnd(int result)
{
    if (m_proxyAttached) {
        // The automation client still holds the window: it lives on, out of sight.
        m_hiddenByEnd = true;
        view().setWindowVisible(false);
        return;
    }
    endDialog(result);
}

void CR27SerialSetDlg::attachProxy()
{
    m_proxyAttached = true;
}

void CR27SerialSetDlg::detachProxy()
{
    // A call without an attached proxy does nothing, so detaching twice cannot end the window a
    // second time.
    if (!m_proxyAttached) return;
    // Cleared before endDialog, so that code reached while the window ends no longer sees a proxy.
    // A window that was not hidden stays open for the operator.
    m_proxyAttached = false;
    // Nobody wants the hidden window any more: finish the end the operator asked for.
    if (m_hiddenByEnd && isAttached()) endDialog(IDCANCEL);
}

} // namespace mst::ui
