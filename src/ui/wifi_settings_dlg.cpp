// The Wi-Fi settings window: its template, its initial state, the port and its line
// settings, "Open Port" / "Close Port" and the close request, "Reset (Factory Settings)" and
// "WPS". Reading and saving are in wifi_settings_flows.cpp, the settings rules in
// wifi_settings_rules.cpp, key entry and enterprise settings in wifi_settings_keys.cpp, the
// band in wifi_settings_band.cpp.
#include "ui/wifi_settings_dlg.h"

#include <cstdlib>

#include "core/trace.h"
#include "netcfg/settings_file.h"
#include "ui/information_dlg.h"
#include "ui/port_conflict_notice.h"
#include "ui/progress_notice_dlg.h"
#include "ui/wait_cursor.h"
#include "ui/wifi_network_presenter.h"
#include "ui/wifi_settings_texts.h"
#include "module/module_port.h"
#include "wifi/module_texts.h"

namespace mst::ui {

using namespace mst::wifi;

namespace {

using W = CWiFiSettings;

// onInit gives each box listed here its caption colour and look, so a new group box in the
// template needs an entry as well. The names carry W:: because this namespace lies outside the
// class that declares the ids.
constexpr std::array kGroupBoxes = {W::kGroupPortWifi, W::kGroupPort, W::kGroupWifi, W::kGroupWpa, W::kGroup5Ghz};
// Lists and labels are kept apart because they are treated differently: the lists are enabled and
// disabled as well as shown and hidden, while the labels are only shown and hidden. A line setting
// added to one array needs its partner in the other, or its label stays behind when "Network"
// hides the list.
constexpr std::array kSerialLists = {W::kBaudRate, W::kDataBits, W::kParity, W::kStopBits, W::kFlowControl};
constexpr std::array kSerialLabels = {W::kBaudRateLabel, W::kDataBitsLabel, W::kParityLabel, W::kStopBitsLabel,
                                      W::kFlowControlLabel};

// Icons of "Open Port" and "Close Port" for a COM port and for USB.
constexpr int kOpenComIcon = 130, kCloseComIcon = 135, kOpenUsbIcon = 142, kCloseUsbIcon = 143;

// The three helpers fill a ControlTemplate in its member order: id, kind, text, icon, style,
// geometry. A label has icon 0, which onInit takes as "no icon".
ControlTemplate label(int id, Text text, Geometry g, uint32_t style = StyleNone)
{
    return {id, ControlKind::Label, text, 0, style, g};
}
// For controls without a caption of their own, such as edits, lists and the progress bar: the text
// is blank in both languages and the label beside the control is a separate entry.
ControlTemplate field(int id, ControlKind kind, Geometry g, uint32_t style = StyleNone)
{
    return {id, kind, {"", ""}, 0, style, g};
}
// The icon given here is the one onInit sets. For "Open Port" and "Close Port" it is only the
// starting icon, since applyPortRule replaces it when a port of the other kind is chosen.
ControlTemplate button(int id, Text text, int icon, Geometry g, uint32_t style = StyleNone)
{
    return {id, ControlKind::Button, text, icon, style, g};
}

// The settings file and the result log are in the current folder unless told otherwise.
} // namespace

// The template is built on the first call and kept for the life of the program, so the reference
// returned stays valid; the constructor hands it to Dialog and onInit walks it again for the
// icons. Some controls share a place on purpose: the interface list lies on the baud rate row, and
// the search buttons and device list cover the rows below it. Only one of the two sets may be
// visible at a time, which onInit and applyPortRule see to.
const DialogTemplate& CWiFiSettings::resource()
{
    using K = ControlKind;
    // Three columns in 1000 x 516 pixels: the port and the buttons; the module's network
    // settings; the keys, WPA and the 5 GHz country. Rows are 28 pixels apart.
    constexpr int kAx = 20, kAl = 108, kAf = 130, kAw = 182; // port column: label x, width; field x, width
    // A label here runs from 344 to 478, two pixels short of its field at 480, and the field ends
    // at 650, before the key column at 682. Widening one of them means checking the next.
    constexpr int kBx = 344, kBl = 134, kBf = 480, kBw = 170; // Wi-Fi column
    constexpr int kCx = 682;                                  // key column
    // Controls 24 pixels high in rows 28 apart leave a gap of 4.
    constexpr int kH = 24;
    // Row 0 is at 26 and row 15, the band list, at 26 + 28 * 15 = 446; with its height it ends at
    // 470, inside the group box whose lower edge is 4 + 504 = 508.
    auto row = [](int n) { return 26 + 28 * n; };
    static const DialogTemplate kTemplate{
        103,
        {"Wi-Fi Settings Dialog 2.76", "Wi-Fi 설정 다이얼로그 2.76"},
        1000,
        516,
        0,
        {
            // The port of the window's own link; in network mode the search takes its place.
            {kGroupPort, K::GroupBox, {"Port Information", "프린터 연결 포트 정보"}, 0, StyleNone, {8, 4, 316, 204}},
            label(kPortLabel, {"Port : ", ""}, {kAx, row(0), kAl, kH}),
            field(kPort, K::ComboBox, {kAf, row(0), kAw, kH}),
            label(kBaudRateLabel, {"BaudRate : ", ""}, {kAx, row(1), kAl, kH}),
            field(kBaudRate, K::ComboBox, {kAf, row(1), kAw, kH}),
            label(kDataBitsLabel, {"Data Bits : ", ""}, {kAx, row(2), kAl, kH}),
            field(kDataBits, K::ComboBox, {kAf, row(2), kAw, kH}),
            label(kParityLabel, {"Parity : ", ""}, {kAx, row(3), kAl, kH}),
            field(kParity, K::ComboBox, {kAf, row(3), kAw, kH}),
            label(kStopBitsLabel, {"Stop Bits : ", ""}, {kAx, row(4), kAl, kH}),
            field(kStopBits, K::ComboBox, {kAf, row(4), kAw, kH}),
            label(kFlowControlLabel, {"Flow Control : ", ""}, {kAx, row(5), kAl, kH}),
            field(kFlowControl, K::ComboBox, {kAf, row(5), kAw, kH}),
            label(kInterfaceLabel, {"Interface : ", "인터페이스 : "}, {kAx, row(1), kAl, kH}, StyleHidden),
            field(kInterface, K::ComboBox, {kAf, row(1), kAw, kH}, StyleHidden),
            button(kSearch, {"Wi-Fi Search...", "Wi-Fi 검색..."}, 153, {kAx, row(2), 142, 40}, StyleHidden),
            button(kNetworkSave, {"Save...", "저장..."}, 174, {kAx + 148, row(2), 144, 40}, StyleHidden | StyleDisabled),
            field(kDeviceList, K::ListBox, {kAx, row(2) + 44, 292, 76}, StyleHidden),

            // The module operations.
            {kGroupPortWifi, K::GroupBox, {"Port and Wi-Fi Information", "프린터 연결 포트 및 Wi-Fi 정보"}, 0, StyleNone,
             {8, 214, 316, 294}},
            button(kOpenPort, {"Open Port", "포트 열기"}, kOpenUsbIcon, {kAx, 238, 144, 44}),
            button(kClosePort, {"Close Port", "포트 닫기"}, kCloseUsbIcon, {kAx + 148, 238, 144, 44}, StyleDisabled),
            button(kGetInfo, {"Get Wi-Fi Information", "Wi-Fi 정보 읽어오기"}, 173, {kAx, 286, 144, 48}, StyleDisabled),
            button(kSaveInfo, {"Save Wi-Fi Information", "Wi-Fi 정보 저장하기"}, 174, {kAx + 148, 286, 144, 48},
                   StyleDisabled),
            button(kReset, {"Reset (Factory Settings)", "초기화"}, 141, {kAx, 338, 144, 48}, StyleHidden | StyleDisabled),
            button(kWps, {"WPS", ""}, 182, {kAx + 148, 338, 144, 48}, StyleHidden | StyleDisabled),
            button(kEnterprise, {"Enterprise\n\nSettings", ""}, 171, {kAx, 390, 144, 64}, StyleDisabled),
            button(kExit, {"Exit", "Wi-Fi 종료"}, 132, {kAx + 148, 390, 144, 64}),
            label(kProgressLabel, {"Progress : ", "진행율 : "}, {kAx, 466, 80, kH}),
            field(kProgress, K::Progress, {kAx + 84, 470, 208, 16}),

            // The module's network settings.
            {kGroupWifi, K::GroupBox, {"Wi-Fi Information", "Wi-Fi 정보"}, 0, StyleNone, {332, 4, 660, 504}},
            label(kMacLabel, {"MAC Address : ", ""}, {kBx, row(0), kBl, kH}),
            field(kMac, K::Edit, {kBf, row(0), kBw, kH}, StyleReadOnly | StyleDisabled),
            label(kSsidLabel, {"SSID : ", ""}, {kBx, row(1), kBl, kH}),
            field(kSsid, K::Edit, {kBf, row(1), kBw, kH}, StyleDisabled),
            label(kIpLabel, {"IP : ", ""}, {kBx, row(2), kBl, kH}),
            field(kIp, K::IpAddress, {kBf, row(2), kBw, kH}, StyleDisabled),
            label(kNetmaskLabel, {"NetMask : ", ""}, {kBx, row(3), kBl, kH}),
            field(kNetmask, K::IpAddress, {kBf, row(3), kBw, kH}, StyleDisabled),
            label(kGatewayLabel, {"Gateway : ", ""}, {kBx, row(4), kBl, kH}),
            field(kGateway, K::IpAddress, {kBf, row(4), kBw, kH}, StyleDisabled),
            label(kDnsLabel, {"DNS : ", ""}, {kBx, row(5), kBl, kH}),
            field(kDns, K::IpAddress, {kBf, row(5), kBw, kH}, StyleDisabled),
            label(kTcpPortLabel, {"TCP PORT : ", ""}, {kBx, row(6), kBl, kH}),
            field(kTcpPort, K::Edit, {kBf, row(6), kBw, kH}, StyleNumber | StyleDisabled),
            {kDhcp, K::CheckBox, {"DHCP Settings", "자동으로 IP 주소 받기(DHCP)"}, 0, StyleHidden | StyleDisabled,
             {kBx, row(7), 306, kH}},
            {kLpdEnable, K::CheckBox, {"LPD Enable", ""}, 0, StyleHidden, {kBx, row(8), 306, kH}},
            label(kLpdQueueLabel, {"LPD Queue Name : ", ""}, {kBx, row(9), kBl, kH}, StyleHidden),
            field(kLpdQueue, K::Edit, {kBf, row(9), kBw, kH}, StyleHidden),
            label(kModeLabel, {"Wi-Fi Mode : ", "Wi-Fi 모드 : "}, {kBx, row(10), kBl, kH}),
            field(kMode, K::ComboBox, {kBf, row(10), kBw, kH}, StyleDisabled),
            label(kChannelLabel, {"Wi-Fi Channel : ", "Wi-Fi 채널 : "}, {kBx, row(11), kBl, kH}),
            field(kChannel, K::ComboBox, {kBf, row(11), kBw, kH}, StyleDisabled),
            {kUsing80211a, K::CheckBox, {"Using 802.11a 5GHz", ""}, 0, StyleHidden, {kBx, row(12), 306, kH}},
            label(kEncryptionLabel, {"Wi-Fi Encryption : ", "Wi-Fi 데이터 암호화 : "}, {kBx, row(13), kBl, kH}),
            field(kEncryption, K::ComboBox, {kBf, row(13), kBw, kH}, StyleDisabled),
            label(kAuthenticationLabel, {"Wi-Fi Authentication : ", "Wi-Fi 인증 : "}, {kBx, row(14), kBl, kH}),
            field(kAuthentication, K::ComboBox, {kBf, row(14), kBw, kH}, StyleDisabled),
            label(kBandLabel, {"Wi-Fi Band : ", ""}, {kBx, row(15), kBl, kH}, StyleHidden),
            field(kBand, K::ComboBox, {kBf, row(15), kBw, kH}, StyleHidden | StyleDisabled),

            // Keys.
            label(kKeyIdLabel, {"Using KEY ID : ", "사용할 키 ID : "}, {kCx, row(0), 112, kH}),
            field(kKeyId, K::ComboBox, {kCx + 114, row(0), 184, kH}, StyleDisabled),
            label(kKey1Label, {"KEY ID 1 : ", "키 ID 1 : "}, {kCx, row(1), 76, kH}),
            field(kKey1, K::Edit, {kCx + 78, row(1), 134, kH}, StyleDisabled | StylePassword),
            field(kKeyFormat1, K::ComboBox, {kCx + 216, row(1), 82, kH}, StyleDisabled),
            label(kKey2Label, {"KEY ID 2 : ", "키 ID 2 : "}, {kCx, row(2), 76, kH}),
            field(kKey2, K::Edit, {kCx + 78, row(2), 134, kH}, StyleDisabled | StylePassword),
            field(kKeyFormat2, K::ComboBox, {kCx + 216, row(2), 82, kH}, StyleDisabled),
            label(kKey3Label, {"KEY ID 3 : ", "키 ID 3 : "}, {kCx, row(3), 76, kH}),
            field(kKey3, K::Edit, {kCx + 78, row(3), 134, kH}, StyleDisabled | StylePassword),
            field(kKeyFormat3, K::ComboBox, {kCx + 216, row(3), 82, kH}, StyleDisabled),
            label(kKey4Label, {"KEY ID 4 : ", "키 ID 4 : "}, {kCx, row(4), 76, kH}),
            field(kKey4, K::Edit, {kCx + 78, row(4), 134, kH}, StyleDisabled | StylePassword),
            field(kKeyFormat4, K::ComboBox, {kCx + 216, row(4), 82, kH}, StyleDisabled),
            label(kWepNote, {"WEP Key is a write-only.", ""}, {kCx, row(5), 298, kH}),

            {kGroupWpa, K::GroupBox, {"WPA Authentication", "WPA 정보"}, 0, StyleNone, {674, 194, 310, 162}},
            label(kWpaAuthLabel, {"WPA Authentication : ", "WPA 인증 : "}, {kCx, 218, 136, kH}),
            field(kWpaAuth, K::ComboBox, {kCx + 138, 218, 156, kH}, StyleDisabled),
            label(kWpaEncLabel, {"WPA Encryption : ", "WPA 암호화 : "}, {kCx, 246, 136, kH}),
            field(kWpaEnc, K::ComboBox, {kCx + 138, 246, 156, kH}, StyleDisabled),
            label(kWpaKeyLabel, {"WPA Key : ", "WPA 키 : "}, {kCx, 274, 136, kH}),
            field(kWpaKey, K::Edit, {kCx + 138, 274, 156, kH}, StyleDisabled | StylePassword),
            label(kWpaNote,
                  {"WPA Key is a write-only. The input range is 8 to 63 ASCII or 64 hex characters",
                   "WPA 키는 8 ~ 64 문자입니다."},
                  {kCx, 302, 294, 48}, StyleMultiLine),

            {kGroup5Ghz, K::GroupBox, {"Wi-Fi 5GHz Information", "Wi-Fi 5GHz 정보"}, 0, StyleHidden, {674, 364, 310, 92}},
            label(kCountryLabel, {"Country Name : ", "국가 이름 : "}, {kCx, 388, 158, kH}, StyleHidden),
            field(kCountry, K::ComboBox, {kCx + 160, 388, 134, kH}, StyleHidden),
            label(kCountryChannelLabel, {"Wi-Fi Country Channel : ", "국가 지원 채널 : "}, {kCx, 416, 158, kH},
                  StyleHidden),
            field(kCountryChannel, K::ComboBox, {kCx + 160, 416, 134, kH}, StyleHidden),
        }};
    return kTemplate;
}

// Positions matter as much as names: applyPortRule takes every index below kUsbIndex for a COM
// port, so the COM names come first and USB follows them. COM3, for example, is at index 2, COM9
// at 8 and USB at 9. The names are the same in both languages because onOpenPort passes the list's
// text to resolvePort and looks for "COM" in it.
std::vector<std::string> CWiFiSettings::portNames()
{
    std::vector<std::string> ports;
    for (int i = 1; i <= 9; ++i) ports.push_back("COM" + std::to_string(i));
    ports.emplace_back("USB");
    return ports;
}

// "Network" goes after the real ports, so their indexes stay those of portNames, and it is the one
// entry that follows the window's language. The window recognises it by position, kNetworkIndex,
// and not by its text.
std::vector<std::string> CWiFiSettings::portListItems(UiLanguage language)
{
    std::vector<std::string> items = portNames();
    items.emplace_back(wifi_window::kNetworkPort.in(language));
    return items;
}

// The presenter is given *this while the window is still under construction: it may keep the
// reference, but its constructor can't rely on window members that are not initialised yet. The
// conflict check and the port map are moved out of parts, so code added to the body must use the
// members and not parts.
CWiFiSettings::CWiFiSettings(Host& host, WifiWindowParts parts, UiLanguage language)
    : Dialog(host, resource()),
      m_networkPresenter(std::make_unique<WifiNetworkPresenter>(*this, host, parts.status, parts.protocol,
                                                                parts.network, parts.filesFolder)),
      m_links(parts.links),
      m_tables(parts.tables),
      m_status(parts.status),
      m_guards(parts.guards),
      m_conflictCheck(std::move(parts.conflictCheck)),
      m_portMap(std::move(parts.portMap)),
      m_language(language),
      m_enterprise(host)
{
    // These pairs are what updateData copies between controls and members. A text set on one of
    // these controls alone would leave its member with the old value, which is why setBoxText
    // writes both.
    bindText(kMac, m_mac);
    bindText(kSsid, m_ssid);
    bindInt(kTcpPort, m_tcpPort);
    bindText(kLpdQueue, m_lpdQueue);
    bindText(kWpaKey, m_wpaKey);
    for (std::size_t i = 0; i < 4; ++i) bindText(kKeyEdits[i], m_keys[i]);
}

// The window's own handlers and callers reach network mode through these forwards. handle's table
// can hold only member functions of this class, so onSearch, onNetworkSave and onDeviceSelected
// are needed here even though the presenter does the work.
netcfg::NetworkSession& CWiFiSettings::network() { return m_networkPresenter->session(); }
const std::string& CWiFiSettings::settingsFilePath() const { return m_networkPresenter->settingsFilePath(); }
void CWiFiSettings::enterNetworkMode() { m_networkPresenter->enter(); }
void CWiFiSettings::showFoundDevices() { m_networkPresenter->showFoundDevices(); }
void CWiFiSettings::onSearch() { m_networkPresenter->onSearch(); }
void CWiFiSettings::onNetworkSave() { m_networkPresenter->onSave(); }
void CWiFiSettings::onDeviceSelected() { m_networkPresenter->onDeviceSelected(); }
void CWiFiSettings::writeSettingsFile() { m_networkPresenter->writeSettingsFile(); }

// After the ordinary ways of closing, the channel is already gone and closeChannel returns at
// once.
CWiFiSettings::~CWiFiSettings()
{
    // The close request closes the port; a window that goes away otherwise still lets the
    // printer leave pass-through.
    closeChannel();
}

// Finds the handler for a control's event in a table of id, event and member function, and returns
// what dispatchTable reports. A new control that must react to the operator needs a row here, with
// the event its kind sends: Clicked for buttons and check boxes, SelectionChanged for lists,
// TextChanged for edits, IpChanged for address fields.
bool CWiFiSettings::handle(int id, Event event)
{
    using C = CWiFiSettings;
    static constexpr Handler<C> kTable[] = {
        {kPort, Event::SelectionChanged, &C::onPortChanged},
        {kDataBits, Event::SelectionChanged, &C::onDataBitsChanged},
        {kParity, Event::SelectionChanged, &C::onParityChanged},
        {kOpenPort, Event::Clicked, &C::onOpenPort},
        {kClosePort, Event::Clicked, &C::onClosePort},
        {kGetInfo, Event::Clicked, &C::onGetInfo},
        {kSaveInfo, Event::Clicked, &C::onSaveInfo},
        {kReset, Event::Clicked, &C::onReset},
        {kWps, Event::Clicked, &C::onWps},
        {kEnterprise, Event::Clicked, &C::onEnterprise},
        {kSearch, Event::Clicked, &C::onSearch},
        {kNetworkSave, Event::Clicked, &C::onNetworkSave},
        {kDeviceList, Event::SelectionChanged, &C::onDeviceSelected},
        {kIp, Event::IpChanged, &C::onIpChanged},
        {kNetmask, Event::IpChanged, &C::onNetmaskChanged},
        {kGateway, Event::IpChanged, &C::onGatewayChanged},
        {kDns, Event::IpChanged, &C::onDnsChanged},
        {kEncryption, Event::SelectionChanged, &C::onEncryptionChanged},
        {kMode, Event::SelectionChanged, &C::onModeChanged},
        {kChannel, Event::SelectionChanged, &C::onChannelChanged},
        {kAuthentication, Event::SelectionChanged, &C::onAuthenticationChanged},
        {kUsing80211a, Event::Clicked, &C::on80211aClicked},
        {kDhcp, Event::Clicked, &C::onDhcpClicked},
        {kSsid, Event::TextChanged, &C::onSsidChanged},
        {kLpdQueue, Event::TextChanged, &C::onLpdQueueChanged},
        {kTcpPort, Event::TextChanged, &C::onTcpPortChanged},
        {kLpdEnable, Event::Clicked, &C::onLpdEnableClicked},
        {kKeyFormat1, Event::SelectionChanged, &C::onKeyFormat1},
        {kKeyFormat2, Event::SelectionChanged, &C::onKeyFormat2},
        {kKeyFormat3, Event::SelectionChanged, &C::onKeyFormat3},
        {kKeyFormat4, Event::SelectionChanged, &C::onKeyFormat4},
        {kKey1, Event::TextChanged, &C::onKey1},
        {kKey2, Event::TextChanged, &C::onKey2},
        {kKey3, Event::TextChanged, &C::onKey3},
        {kKey4, Event::TextChanged, &C::onKey4},
        {kKeyId, Event::SelectionChanged, &C::onKeyIdChanged},
        {kWpaAuth, Event::SelectionChanged, &C::onWpaAuthChanged},
        {kWpaKey, Event::TextChanged, &C::onWpaKeyChanged},
        {kBand, Event::SelectionChanged, &C::onBandChanged},
        {kCountry, Event::SelectionChanged, &C::onCountryChanged},
    };
    // Every operator action may end in the 5 GHz soft access point notice, once.
    m_noticeShown = false;
    // The handler runs inside this call, so the flag has to be cleared before it. showBand sets
    // the flag when it shows the notice, and a handler that reaches showBand twice for one event
    // therefore shows one message, while the next event may show it again.
    return dispatchTable<C>(this, kTable, id, event);
}

void CWiFiSettings::enableAll(std::initializer_list<int> ids, bool enabled)
{
    for (int id : ids) view().setEnabled(id, enabled);
}

void CWiFiSettings::showAll(std::initializer_list<int> ids, bool visible)
{
    for (int id : ids) view().setVisible(id, visible);
}

// Sets a box from the program and keeps the bound member in step, so that a later
// updateData(false) does not bring the old text back. An id without a member, such as an address
// field, only has its control changed.
void CWiFiSettings::setBoxText(int id, std::string text)
{
    for (std::size_t i = 0; i < 4; ++i)
        if (id == kKeyEdits[i]) m_keys[i] = text;
    switch (id) {
    case kMac: m_mac = text; break;
    case kSsid: m_ssid = text; break;
    // The number comes from atoi: "9100" gives 9100, while an empty or non-numeric text gives 0.
    // The box still shows the text as it was passed in.
    case kTcpPort: m_tcpPort = std::atoi(text.c_str()); break;
    case kLpdQueue: m_lpdQueue = text; break;
    case kWpaKey: m_wpaKey = text; break;
    default: break;
    }
    view().setText(id, text);
}

// Replaces the items first, because the selection refers to the new list. An index outside it
// becomes -1, no selection: with three items, 2 is kept, while 3 or any negative value gives -1.
// Callers can thus pass on the result of a failed lookup without checking it.
void CWiFiSettings::setList(int id, const std::vector<std::string>& items, int selection)
{
    view().setItems(id, items);
    view().setSelection(id, selection >= 0 && selection < static_cast<int>(items.size()) ? selection : -1);
}

// Puts controls and members into the state of a window with USB chosen and no link open. It does
// this directly, without applyPortRule, so a change to what USB shows or enables belongs in both
// places.
void CWiFiSettings::onInit()
{
    auto& v = view();
    // The edits show their members as they start (the TCP port box shows 0).
    updateData(false);

    // The starting selections are USB and, for a serial port, 19200 baud (index 3), no parity, 8
    // data bits (index 1), 1 stop bit and DTR/DSR. chosenLine casts the indexes of all these lists
    // but the baud rate to enums, so their items can't be reordered freely.
    setList(kPort, portListItems(m_language), kUsbIndex);
    setList(kBaudRate, {"115200", "57600", "38400", "19200", "9600", "4800", "2400", "1200"}, 3);
    setList(kParity, {"NONE", "ODD", "EVEN"}, 0);
    setList(kDataBits, {"7", "8"}, 1);
    setList(kStopBits, {"1", "2"}, 0);
    setList(kFlowControl, {"DTR/DSR", "Xon/Xoff"}, 0);
    setList(kKeyId, usingKeyIdList(m_language == UiLanguage::Korean), 0);
    m_networkMode = false;

    enableAll({kOpenPort, kExit}, true);
    enableAll({kGetInfo, kSaveInfo, kClosePort, kTcpPort, kReset, kSsid, kIp, kNetmask, kGateway, kDns, kMode,
               kChannel, kEncryption, kKeyId, kAuthentication, kWpaAuth, kWpaEnc, kWpaKey, kKey1, kKey2, kKey3, kKey4,
               kKeyFormat1, kKeyFormat2, kKeyFormat3, kKeyFormat4, kDhcp, kNetworkSave, kEnterprise},
              false);

    // The window's own key texts and formats start empty and HEX.
    m_keys = {};
    m_keyFormats = {};
    // updateData has already run above, so clearing m_keys does not reach the boxes by itself.
    for (int id : kKeyEdits) v.setText(id, "");
    // The filters follow the key formats, so this comes after the formats are set back.
    applyKeyFilters(m_keyFormats);

    showAll({kSearch, kNetworkSave, kDeviceList, kInterface, kInterfaceLabel}, false);
    // Visible but disabled, as USB is selected and has no line settings; choosing a COM port
    // enables them in applyPortRule.
    for (int id : kSerialLists) {
        v.setVisible(id, true);
        v.setEnabled(id, false);
    }
    for (int id : kSerialLabels) v.setVisible(id, true);

    for (const auto& c : resource().controls)
        if (c.icon) v.setIcon(c.id, c.icon);
    for (int id : kGroupBoxes) v.setGroupBoxLook(id, {kGroupCaptionColour, true, 0});
    applyTemplateTexts(m_language);

    v.setLengthLimit(kSsid, 32);
    // The limit leaves room for the longest form, the 64 hex characters the note names, and so for
    // the shorter ASCII form too. It sets no minimum: fewer than 8 characters can still be typed.
    v.setLengthLimit(kWpaKey, kWpaHexKeyLength);
    v.setLengthLimit(kLpdQueue, 34);
    v.setProgressRange(kProgress, 0, 100);

    // A record module found by an earlier use of the window: its lists are not shown again
    // until the module is read.
    if (isRecordModule(m_tables.moduleKind)) {
        for (int id : {kMode, kChannel, kEncryption, kAuthentication, kKeyId, kKeyFormat1, kKeyFormat2, kKeyFormat3,
                       kKeyFormat4, kWpaAuth, kWpaEnc})
            v.setItems(id, {});
    }
}

// onOpenPort disables "Exit" while the module link is open and closePortSteps enables it again, so
// this test makes OK do nothing during a link. Leaving with an open link goes through onCancel,
// which asks first and closes the port.
void CWiFiSettings::onOk()
{
    if (!view().isEnabled(kExit)) return;
    writeSettingsFile();
    endDialog(IDOK);
}

// The order is question, port, settings file, end of the dialog. Any answer but Yes returns before
// anything has changed, so the link stays usable. Without an open link there is no question, and
// closePortSteps then finds no channel to close.
void CWiFiSettings::onCancel()
{
    // Leaving with the module link open would cut the module off in the middle of the
    // operator's work: ask first.
    static constexpr Text kLeaveQuestion{
        "The link to the printer's Wi-Fi module is open. Close it and leave the window?",
        "프린터의 Wi-Fi 모듈과 연결되어 있습니다. 연결을 닫고 창을 닫으시겠습니까?"};
    if (m_portOpen && host().messageBox(kLeaveQuestion.in(m_language), wifi_window::kProgramTitle,
                                        MessageButtons::YesNo, MessageIcon::Question) != Answer::Yes)
        return;
    // False because the window is going away: the port column need not be made ready for another
    // open.
    closePortSteps(false);
    writeSettingsFile();
    endDialog(IDCANCEL);
}

// ---- Port

std::string CWiFiSettings::portText() const
{
    // view() is not const, hence the cast; the function only reads. With nothing selected the
    // result is an empty string.
    auto& v = const_cast<CWiFiSettings*>(this)->view();
    return v.selection(kPort) < 0 ? std::string() : v.text(kPort);
}

void CWiFiSettings::onPortChanged()
{
    applyPortRule(view().selection(kPort));
}

// Switches the window between network mode and a port of its own, by the position in the port
// list. Both branches set visibility, enabling and m_networkMode in full, so either can follow the
// other in any order. closePortSteps also calls it to bring the port column back after a link, so
// it must give the right result when the selection has not changed.
void CWiFiSettings::applyPortRule(int index)
{
    auto& v = view();
    if (index == kNetworkIndex) {
        for (int id : kSerialLists) {
            v.setEnabled(id, false);
            v.setVisible(id, false);
        }
        for (int id : kSerialLabels) v.setVisible(id, false);
        // "Save..." becomes visible here but keeps its enabled state; onInit left it disabled.
        showAll({kSearch, kNetworkSave, kDeviceList, kInterface, kInterfaceLabel}, true);
        m_networkPresenter->fillInterfaces();
        enableAll({kOpenPort, kGetInfo, kSaveInfo, kClosePort}, false);
        // Handlers look at this flag: onBandChanged, for one, returns at once in network mode.
        m_networkMode = true;
        v.setText(kWpaNote, std::string(wifi_window::kWpaNoteNetwork.in(m_language)));
        showAll({kReset, kDhcp}, false);
        return;
    }
    // Index 2, COM3, gives true; USB gives false, and so does -1 for no selection, which is then
    // treated like USB. The lists stay visible in either case and only a COM port enables them.
    const bool com = index >= 0 && index < kUsbIndex;
    for (int id : kSerialLists) {
        v.setEnabled(id, com);
        v.setVisible(id, true);
    }
    for (int id : kSerialLabels) v.setVisible(id, true);
    showAll({kSearch, kNetworkSave, kDeviceList, kInterface, kInterfaceLabel}, false);
    v.setEnabled(kOpenPort, true);
    enableAll({kGetInfo, kSaveInfo, kClosePort}, false);
    m_networkMode = false;
    if (m_language == UiLanguage::Korean) v.setText(kWpaNote, std::string(wifi_window::kWpaNotePrinter.ko));
    showAll({kReset, kDhcp}, false);
    v.setIcon(kOpenPort, com ? kOpenComIcon : kOpenUsbIcon);
    v.setIcon(kClosePort, com ? kCloseComIcon : kCloseUsbIcon);
}

void CWiFiSettings::onDataBitsChanged() { refuseSevenBitsWithoutParity(LineList::DataBits); }

void CWiFiSettings::onParityChanged() { refuseSevenBitsWithoutParity(LineList::Parity); }

// A list without a selection reports -1, and max turns that into 0, the first item, so no cast
// gets a negative value. The baud rate is read from the text, since its index is not the rate:
// index 3 is "19200". An empty text gives 0 baud.
SerialLine CWiFiSettings::chosenLine()
{
    // The lists hold the line settings in the order of the enums' values.
    auto& v = view();
    SerialLine line;
    line.baud = std::atoi(v.text(kBaudRate).c_str());
    line.parity = static_cast<Parity>(std::max(0, v.selection(kParity)));
    line.dataBits = static_cast<DataBits>(std::max(0, v.selection(kDataBits)));
    line.stopBits = static_cast<StopBits>(std::max(0, v.selection(kStopBits)));
    line.flow = static_cast<FlowControl>(std::max(0, v.selection(kFlowControl)));
    return line;
}

// Seven data bits need a parity bit. The rule gets the line as it now stands and the list the
// operator has just changed, and returns a value only when the combination is refused; the lists
// are then set to the corrected pair.
void CWiFiSettings::refuseSevenBitsWithoutParity(LineList changed)
{
    // The mst:: is needed: inside the class the plain name finds this member function, which takes
    // one argument, and not the rule.
    const auto corrected = mst::refuseSevenBitsWithoutParity(chosenLine(), changed);
    if (!corrected) return;
    host().messageBox(kSevenBitsNoParity.in(m_language), kSevenBitsNoParityTitle.in(m_language), MessageButtons::Ok,
                      MessageIcon::Error);
    auto& v = view();
    v.setSelection(kDataBits, static_cast<int>(corrected->dataBits));
    v.setSelection(kParity, static_cast<int>(corrected->parity));
}

void CWiFiSettings::showError(std::string_view message, std::string_view title)
{
    host().messageBox(message, title, MessageButtons::Ok, MessageIcon::Error);
}

// An operation leaves its notice in m_pendingNotice and this shows it; with none pending it does
// nothing.
void CWiFiSettings::showPendingNotice()
{
    // Shown once the operation is over, over the window as it now stands.
    if (!m_pendingNotice) return;
    CProgressNoticeDlg notice(host(), m_status, m_language);
    notice.setPurpose(static_cast<NoticePurpose>(*m_pendingNotice));
    // Cleared before the notice runs and not after, so a call made while it is on screen finds
    // nothing pending and does not show it twice.
    m_pendingNotice.reset();
    host().runModal(notice, this);
}

// Percent is on the 0 to 100 scale that onInit gives the bar. The repaint follows each step, so
// that progress shows while the operation is still running.
void CWiFiSettings::setProgress(int percent)
{
    view().setProgress(kProgress, percent);
    view().repaint();
}

// Goes from the chosen port to an identified module: conflict check, open, channel, pass-through,
// then the controls for that kind of module. Each failure returns before the controls are
// switched, so the operator can choose another port and try again.
void CWiFiSettings::onOpenPort()
{
    WaitCursor wait(host());
    auto& v = view();
    const std::string port = portText();
    const SerialLineSettings line{chosenLine(), {}};
    // Stays false until the module has answered. closeChannel then sends no request to leave
    // pass-through, and onCancel has no link to ask about, if the open stops on the way.
    m_portOpen = false;

    // A serial port that a printer queue prints to is held by CUPS: the last check starts anew.
    m_tables.conflictPrinter.clear();
    m_tables.conflictPort.clear();
    // A port that can't be resolved is not reported here; openModulePort gets the same name and
    // its result decides. Only a resolved serial port is checked for a conflict, so for USB the
    // two conflict texts stay empty.
    const PortResolution resolved = resolvePort(port, m_portMap);
    if (resolved.port && resolved.kind == PortKind::Serial) {
        const PortConflict conflict = m_conflictCheck ? m_conflictCheck(resolved.port->devicePath) : PortConflict{};
        if (conflict.status == PortConflict::Status::Conflict) {
            m_tables.conflictPrinter = conflict.printerName;
            m_tables.conflictPort = conflict.portName;
        }
        // Called for every result and not just for a conflict; its return value decides whether
        // the open stops.
        if (reportPortConflict(host(), m_language, conflict)) return;
    }

    const ModulePortOpen opened = openModulePort(m_links, port, m_portMap, line);
    if (opened.result != ModuleOpen::Ok) {
        trace::line("wifi window: open of " + port + " failed: " + opened.detail);
        // The message follows the port's text: "COM3" gives the serial one, while "USB" and an
        // empty text give the USB one.
        const Text& message =
            port.find("COM") != std::string::npos ? wifi::texts::kOpenPortFailed : wifi::texts::kOpenUsbFailed;
        showError(message.in(m_language), wifi::texts::kErrorTitle.in(m_language));
        return;
    }
    m_linkKind = opened.kind;
    // A serial or USB link is passed to the channel; for any other kind the channel is built
    // without one.
    if (m_linkKind == PortKind::Serial || m_linkKind == PortKind::Usb)
        m_channel = std::make_unique<ModuleChannel>(m_links.link(m_linkKind), host().clock(), m_guards);
    else
        m_channel = std::make_unique<ModuleChannel>(host().clock(), m_guards);

    host().clock().sleepMs(500);
    // The kind found is stored even when the module does not answer, so m_tables.moduleKind then
    // no longer holds the module of the previous link.
    const Identification id = m_channel->enterPassThrough();
    m_tables.moduleKind = id.kind;
    if (!id.answered()) {
        // The channel has already asked the printer to leave pass-through.
        m_channel->close();
        m_channel.reset();
        showError(wifi::texts::kIspModeSetFailed.en, wifi::texts::kErrorTitle.en);
        return;
    }

    // While the link is open the port and its line can't be changed and "Exit" is off;
    // closePortSteps undoes this. "Save Wi-Fi Information" stays off after a fresh open.
    enableAll({kOpenPort, kPort, kBaudRate, kParity, kDataBits, kStopBits, kExit}, false);
    enableAll({kGetInfo, kClosePort}, true);
    v.setEnabled(kSaveInfo, false);
    m_portOpen = true;

    // A module of another kind than the last one shown has none of its controls: the LPD and
    // 5 GHz fields, the band and country lists and WPS come back only with a module that has
    // them, and the key notes are those of this kind.
    showAll({kLpdEnable, kLpdQueueLabel, kLpdQueue, kUsing80211a, kBand, kBandLabel, kGroup5Ghz, kCountryLabel, kCountry,
             kCountryChannelLabel, kCountryChannel, kWps},
            false);
    v.setText(kWpaNote, std::string(wifi_window::kWpaNotePrinter.in(m_language)));
    v.setText(kWepNote, std::string(wifi_window::kWepNotePrinter.in(m_language)));
    switch (id.kind) {
    case ModuleKind::Sollae: {
        const ModuleInfoResult info = queryModuleInfo(*m_channel);
        if (info.info) {
            m_firmwareLevel = info.level;
            // Level1 has neither reset nor DHCP, Level2 has both, and any other level has reset
            // only. If the query brings no information, these controls and m_firmwareLevel stay as
            // they were.
            const bool reset = m_firmwareLevel != ModuleFirmwareLevel::Level1;
            v.setVisible(kReset, reset);
            v.setEnabled(kReset, reset);
            v.setVisible(kDhcp, m_firmwareLevel == ModuleFirmwareLevel::Level2);
        }
        v.setText(kWpaNote, std::string(wifi_window::kWpaNoteElement.in(m_language)));
        v.setText(kWepNote, std::string(wifi_window::kWepNoteElement.in(m_language)));
        v.setVisible(kEnterprise, false);
        break;
    }
    case ModuleKind::Inc:
        v.setVisible(kWps, true);
        v.setEnabled(kWps, true);
        break;
    default: break;
    }
}

// May be called at any time and more than once: without a channel it returns at once. Pass-through
// is left before the link is closed, because the request goes over that link, and only if
// onOpenPort got as far as an identified module.
void CWiFiSettings::closeChannel()
{
    if (!m_channel) return;
    if (m_portOpen) m_channel->leavePassThrough();
    m_channel->close();
    m_channel.reset();
    m_portOpen = false;
}

// Disables all key and WPA entry except the WPA encryption list, which closePortSteps disables
// itself.
void CWiFiSettings::noneKeyState()
{
    enableAll({kKey1, kKey2, kKey3, kKey4, kKeyFormat1, kKeyFormat2, kKeyFormat3, kKeyFormat4, kWpaAuth, kWpaKey, kKeyId},
              false);
}

// Closes the link and locks the module's settings. With closeButton true it also makes the window
// ready for another open; "Close Port", a finished reset and WPS use it that way, while onCancel
// passes false.
void CWiFiSettings::closePortSteps(bool closeButton)
{
    WaitCursor wait(host());
    enableAll({kSsid, kIp, kNetmask, kGateway, kDns, kMode, kChannel, kEncryption, kKeyId, kAuthentication, kWpaEnc},
              false);
    view().setEnabled(kGetInfo, true);
    enableAll({kSaveInfo, kReset}, false);
    noneKeyState();

    closeChannel();

    // "Exit" comes back only after closeChannel, so onOk accepts a close again once the link is
    // down.
    enableAll({kOpenPort, kExit}, true);
    enableAll({kGetInfo, kSaveInfo, kClosePort, kTcpPort, kReset}, false);
    if (!closeButton) return;
    enableAll({kPort, kBaudRate, kParity, kStopBits}, true);
    enableAll({kEnterprise, kBand}, false);
    // Must follow the enabling above, which takes no account of the port: with USB selected this
    // disables the line settings again, and with a COM port it enables all five, data bits and
    // flow control included. It also hides reset and DHCP until the next module shows them.
    applyPortRule(view().selection(kPort));
    view().setEnabled(kWps, false);
    view().setVisible(kWps, false);
    enableAll({kCountry, kCountryChannel}, false);
}

void CWiFiSettings::onClosePort()
{
    closePortSteps(true);
}

// ---- Reset and WPS

void CWiFiSettings::onReset()
{
    // The channel exists only between a successful open and closePortSteps, so without a link
    // there is nothing to reset.
    if (!m_channel) return;
    const ModuleKind kind = m_tables.moduleKind;
    {
        // The block ends the wait cursor before the closing message opens, which waits for the
        // operator.
        WaitCursor wait(host());
        if (kind == ModuleKind::Sollae) {
            // A factory sequence that does not complete leaves the link and the controls as they
            // are, so the operator can try again or close the port. Only a completed one goes on
            // to closePortSteps.
            if (m_channel->factorySequence() != FactoryResult::Completed) {
                host().messageBox(wifi::texts::kFactoryFailed.en, wifi_window::kProgramTitle);
                return;
            }
        } else if (kind == ModuleKind::Quatech || kind == ModuleKind::Inc) {
            m_channel->resetRecordModule();
        } else {
            return;
        }
        closePortSteps(true);
    }
    CInformationDlg done(host(), m_language);
    done.setKind(CInformationDlg::FactoryReset);
    host().runModal(done, this);
}

// For INC modules only. The window is filled from the record while the channel is still open, and
// the link is closed last, after the operator has dismissed the notice. From then on a new "Open
// Port" is needed to reach the module.
void CWiFiSettings::onWps()
{
    if (!m_channel || m_tables.moduleKind != ModuleKind::Inc) return;
    {
        WaitCursor wait(host());
        m_channel->startWps();
        fillFromRecord();
    }
    // Set and shown at once, through the same path as a notice left by a longer operation. This
    // stands outside the block, so the wait cursor is gone by then.
    m_pendingNotice = static_cast<int>(NoticePurpose::WifiSaved);
    showPendingNotice();
    closePortSteps(true);
    view().setEnabled(kWps, false);
    view().setVisible(kWps, false);
}

} // namespace mst::ui
