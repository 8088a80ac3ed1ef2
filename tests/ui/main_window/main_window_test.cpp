// The main window against the in-process firmware: set-up, the port choice, the connect flow
// for every emulation over each transport, the model rules, every failure with its message,
// Close Port, Get Emulation, the emulation switches, Korean texts and the automation hold.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "link/challenge.h"
#include "main_window_rig.h"
#include "ui/about_dlg.h"

namespace mst::ui {
namespace {

using testing::firmwareOptions;
using testing::MainWindowRig;
using C = CR27SerialSetDlg;
using sim::PrinterCode;

// These are positions in the port list, not COM numbers: item 0 is COM1, so COM3 is item 2. The
// set-up test lists nine COM names first, then USB and Wi-Fi.
constexpr int kCom1 = 0;
constexpr int kCom3 = 2;
constexpr int kUsb = C::kUsbIndex;
constexpr int kWifi = C::kWifiIndex;

// Every control whose enabled state the window's rules decide, and the label 1150.
const std::vector<int> kRuled = {
    C::kPort,          C::kBaudRate,      C::kParity,         C::kDataBits,      C::kStopBits,
    C::kFlowControl,   C::kOpenPort,      C::kClosePort,      C::kSaveSerial,    C::kGetEmulation,
    C::kEmulationText, C::kSetCpcl,       C::kSetEscPos,      C::kGetBluetooth,  C::kBtAddress,
    C::kDeviceName,    C::kSetBluetooth,  C::kPinCode,        C::kSavePin,       C::kDiscoverOn,
    C::kDiscoverOff,   C::kSaveDiscoverable, C::kEnableAuto,  C::kDisableAuto,   C::kEnableBle,
    C::kDisableBle,    C::kEnableNumeric, C::kDisableNumeric, C::kStartWifi,     C::kPowerSaveMode,
    C::kMinutes,       C::kSavePowerSave, C::kCodePage,       C::kSaveCodePage,  C::kPrintCodePage,
    C::kDensity,       C::kSaveDensity,   C::kSetGap,         C::kSetBlackMark,  C::kSetContinuous,
    C::kSensorPosition, C::kSensorLabel,  C::kOpenFile,       C::kDownload,      C::kAdvancedOptions,
    C::kExit,          C::kIpAddress,     C::kTcpPort};

// Merges the sets into one; an id present in several of them is kept once, so the expected sets
// may overlap freely.
std::set<int> unite(std::initializer_list<std::set<int>> sets)
{
    std::set<int> out;
    for (const auto& s : sets) out.insert(s.begin(), s.end());
    return out;
}

// Enabled in the closed state after set-up, by port choice: the serial lists follow the port.
// "Open File" is hidden but not disabled until a connect decides about the font group.
std::set<int> closedEnabled(int portIndex)
{
    // The address boxes count as enabled for each port choice, even while they are hidden. Enabled
    // and visible are separate states here and are checked separately.
    std::set<int> e = {C::kPort, C::kOpenPort, C::kExit, C::kSensorLabel, C::kIpAddress, C::kTcpPort, C::kOpenFile};
    if (portIndex != kWifi) e.insert(C::kStartWifi);
    // Indexes below kUsb are the COM ports. COM1 therefore gives 13 ids (7 + 1 + 5), USB gives 8
    // and Wi-Fi gives 7.
    if (portIndex < kUsb) e.insert({C::kBaudRate, C::kParity, C::kDataBits, C::kStopBits, C::kFlowControl});
    return e;
}

// Expected after a successful connect whatever the emulation. The tests compare whole sets, so a
// ruled control named neither here nor in its emulation's row must be disabled; that is how Open
// Port, the port list and Exit are checked to be off while connected. The sensor label is listed
// because the rig's default model keeps it on; ModelRules covers the model that turns it off.
const std::set<int> kConnectedAlways = {C::kClosePort,   C::kGetEmulation, C::kGetBluetooth,  C::kSavePin,
                                        C::kSaveDiscoverable, C::kPinCode, C::kDiscoverOn,    C::kDiscoverOff,
                                        C::kPowerSaveMode, C::kSavePowerSave, C::kEnableAuto, C::kDisableAuto,
                                        C::kEnableBle,   C::kDisableBle,   C::kEnableNumeric, C::kDisableNumeric,
                                        C::kSensorLabel, C::kIpAddress,    C::kTcpPort};

// One emulation with what the window must show after connecting to a printer that reports it. The
// rows are filled by position, so a new field needs a value at the same place in each row.
struct EmulationRow {
    PrinterCode code;
    EmulationKind kind;
    const char* name;
    std::set<int> enabled;         // besides kConnectedAlways and the serial lists
    // Two sets are needed because MPCL and DPL leave the serial lists as the port choice left
    // them: on for a COM port, off for USB and Wi-Fi. CPCL, ZPL and EPL set the same three lists
    // on each port.
    std::set<int> serialOnCom;     // serial lists enabled after connecting on a COM port
    std::set<int> serialElsewhere; // ... on USB or Wi-Fi, where the port choice disabled them
    // Members of kShowable that must be visible; the others must be hidden. The font progress bar
    // is in no row, so it has to stay hidden after each connect.
    std::vector<int> shown;        // of the font group and Advanced Options
    // Number of entries in the code page list, 0 for an empty list. The values 29 and 20 also
    // choose which entry the connect test looks at.
    size_t codePages;
    // Text and icon of the two switch buttons, whose ids stay kSetCpcl and kSetEscPos even when
    // they read "Set ZPL" and "Set EPL".
    const char* setFirst;
    const char* setSecond;
    int iconFirst;
    int iconSecond;
    // An empty query also means that the model index is expected to stay at its starting value 0.
    Bytes modelQuery; // empty: none is sent
};

// The five lists that a port choice enables, disables, shows and hides together.
const std::set<int> kAllSerial = {C::kBaudRate, C::kParity, C::kDataBits, C::kStopBits, C::kFlowControl};
// What the three label emulations CPCL, ZPL and EPL leave enabled on any port: data bits and flow
// control are off, even on a COM port.
const std::set<int> kLabelSerial = {C::kBaudRate, C::kParity, C::kStopBits};
// Enabled for CPCL, ZPL and EPL. The last two, continuous paper and the sensor position, can be
// taken away again by the printer's model, as ModelRules shows.
const std::set<int> kMedia = {C::kSetGap, C::kSetBlackMark, C::kSetContinuous, C::kSensorPosition};

const std::vector<EmulationRow>& emulationRows()
{
    // Built at the first call, which comes from a running test, so the namespace-level sets used
    // in the rows are already constructed by then.
    static const std::vector<EmulationRow> rows = {
        {PrinterCode::EscPos, EmulationKind::EscPos, "ESC/POS",
         {C::kSaveSerial, C::kDensity, C::kSaveDensity, C::kCodePage, C::kSaveCodePage, C::kPrintCodePage, C::kSetCpcl,
          C::kSetEscPos, C::kAdvancedOptions},
         kAllSerial, {C::kBaudRate, C::kParity, C::kDataBits, C::kStopBits}, {C::kAdvancedOptions}, 29, "Set CPCL",
         "Set ESC/POS", 136, 137, {0x1D, 'I', 'C'}},
        {PrinterCode::Cpcl, EmulationKind::Cpcl, "CPCL",
         unite({kMedia, {C::kSaveSerial, C::kSetCpcl, C::kSetEscPos, C::kOpenFile, C::kAdvancedOptions}}), kLabelSerial,
         kLabelSerial, {C::kGroupFont, C::kOpenFile, C::kDownload, C::kAdvancedOptions}, 0, "Set CPCL", "Set ESC/POS", 136,
         137, {0x1B, 'v'}},
        {PrinterCode::Mpcl, EmulationKind::Mpcl, "MPCL", {}, kAllSerial, {}, {}, 0, "Set CPCL", "Set ESC/POS", 136, 137, {}},
        {PrinterCode::Zpl, EmulationKind::Zpl, "ZPL",
         unite({kMedia, {C::kSaveSerial, C::kSetCpcl, C::kSetEscPos, C::kOpenFile, C::kAdvancedOptions}}), kLabelSerial,
         kLabelSerial, {C::kGroupFont, C::kOpenFile, C::kDownload, C::kAdvancedOptions}, 0, "Set ZPL", "Set EPL", 170, 169,
         {0x1B, 'v'}},
        {PrinterCode::Epl, EmulationKind::Epl, "EPL",
         unite({kMedia, {C::kSaveSerial, C::kSetCpcl, C::kSetEscPos, C::kCodePage, C::kSaveCodePage}}), kLabelSerial,
         kLabelSerial, {}, 20, "Set ZPL", "Set EPL", 170, 169, {}},
        {PrinterCode::Dpl, EmulationKind::Dpl, "DPL", {}, kAllSerial, {}, {}, 0, "Set CPCL", "Set ESC/POS", 136, 137, {}},
    };
    return rows;
}

// The controls whose visibility depends on the connection. The tests walk this list and expect
// anything not named for the current state to be hidden.
const std::vector<int> kShowable = {C::kGroupFont, C::kOpenFile, C::kDownload, C::kFontProgress, C::kAdvancedOptions};

TEST(MainWindow, SetUpShowsTheClosedWindow)
{
    // Nothing is chosen or clicked in this test, so each value below is what set-up alone gives.
    MainWindowRig rig;
    auto& v = rig.view;
    EXPECT_EQ(v.caption(), "VINTA TECH Mobile Label Printer Utiltiy 2.76");
    // Each COM name with the tty it resolves to.
    EXPECT_EQ(v.items(C::kPort),
              (std::vector<std::string>{"COM1 — /dev/ttyS0", "COM2 — /dev/ttyS1", "COM3 — /dev/ttyS2",
                                        "COM4 — /dev/ttyS3", "COM5 — /dev/ttyS4", "COM6 — /dev/ttyS5",
                                        "COM7 — /dev/ttyS6", "COM8 — /dev/ttyS7", "COM9 — /dev/ttyS8", "USB", "Wi-Fi"}));
    EXPECT_EQ(v.selection(C::kPort), 0);
    EXPECT_EQ(v.items(C::kBaudRate),
              (std::vector<std::string>{"115200", "57600", "38400", "19200", "9600", "4800", "2400", "1200"}));
    EXPECT_EQ(v.text(C::kBaudRate), "19200");
    EXPECT_EQ(v.text(C::kParity), "NONE");
    EXPECT_EQ(v.text(C::kDataBits), "8");
    EXPECT_EQ(v.text(C::kStopBits), "1");
    EXPECT_EQ(v.items(C::kFlowControl), (std::vector<std::string>{"DTR/DSR", "Xon/Xoff"}));
    EXPECT_EQ(v.text(C::kFlowControl), "DTR/DSR");
    // Compares the complete set of enabled ids, so a control that is wrongly enabled fails here
    // just like one that is wrongly disabled.
    EXPECT_EQ(rig.enabledAmong(kRuled), closedEnabled(kCom1));
    for (int id : kShowable) EXPECT_FALSE(v.isVisible(id)) << id;
    for (int id : {C::kIpAddress, C::kIpLabel, C::kTcpPort, C::kTcpPortLabel}) EXPECT_FALSE(v.isVisible(id)) << id;
    // This address and port 9100 are the defaults that later tests rely on, for example in the
    // text of kWifiMissingEn.
    EXPECT_EQ(v.ipv4(C::kIpAddress), (Ipv4{192, 168, 10, 222}));
    EXPECT_EQ(v.text(C::kTcpPort), "9100");
    EXPECT_EQ(v.lengthLimit(C::kPinCode), 10);
    EXPECT_EQ(v.lengthLimit(C::kMinutes), 2);
    EXPECT_EQ(v.lengthLimit(C::kDeviceName), 18);
    EXPECT_EQ(v.icon(C::kExit), 132);
    EXPECT_EQ(v.icon(C::kSetBluetooth), 165);
    // Every group box: the caption colour and bold; the Bluetooth boxes centred too.
    for (const auto& c : C::resource().controls) {
        if (c.kind != ControlKind::GroupBox) continue;
        // The listed ids are the boxes whose caption is centred; the last value of the look is 1
        // for them and 0 for the other group boxes.
        const bool centred = c.id == 1022 || c.id == 1023 || c.id == 1024 || c.id == 1032 || c.id == 1035 || c.id == 1038;
        EXPECT_EQ(v.groupBoxLook(c.id), (GroupBoxLook{0xE78C10, true, centred ? 1 : 0})) << c.id;
    }
    // Set-up must not talk to a printer: nothing has been written to the serial link, although
    // COM1 is already selected.
    EXPECT_TRUE(rig.links.serial.received().empty());
}

TEST(MainWindow, PortChoiceTable)
{
    // What one port choice must change. The four flags are separate because USB disables the
    // serial lists but keeps them visible, while Wi-Fi hides them too.
    struct Row {
        int index;
        int openIcon, closeIcon;
        bool listsEnabled, serialShown, addressShown, wifiSettings;
    };
    // The order of the rows matters, since one window goes through them all and each row starts
    // from the state the previous one left. The last row proves that a COM port brings back what
    // Wi-Fi hid and disabled.
    const Row rows[] = {
        {0, 130, 135, true, true, false, true},   {8, 130, 135, true, true, false, true},
        {kUsb, 142, 143, false, true, false, true}, {kWifi, 182, 183, false, false, true, false},
        {4, 130, 135, true, true, false, true}, // back from Wi-Fi to a COM port
    };
    MainWindowRig rig;
    auto& v = rig.view;
    for (const Row& r : rows) {
        SCOPED_TRACE(r.index);
        ASSERT_TRUE(v.choose(C::kPort, r.index));
        EXPECT_EQ(v.icon(C::kOpenPort), r.openIcon);
        EXPECT_EQ(v.icon(C::kClosePort), r.closeIcon);
        for (int id : kAllSerial) {
            EXPECT_EQ(v.isEnabled(id), r.listsEnabled) << id;
            EXPECT_EQ(v.isVisible(id), r.serialShown) << id;
        }
        for (int id : {C::kBaudRateLabel, C::kDataBitsLabel, C::kParityLabel, C::kStopBitsLabel, C::kFlowControlLabel})
            EXPECT_EQ(v.isVisible(id), r.serialShown) << id;
        for (int id : {C::kIpAddress, C::kIpLabel, C::kTcpPort, C::kTcpPortLabel})
            EXPECT_EQ(v.isVisible(id), r.addressShown) << id;
        // The Wi-Fi settings button is off just for the Wi-Fi choice; USB keeps it on.
        EXPECT_EQ(v.isEnabled(C::kStartWifi), r.wifiSettings);
        EXPECT_TRUE(v.isVisible(C::kPortLabel));
    }
    EXPECT_TRUE(rig.links.serial.received().empty()); // choosing a port opens nothing
}

TEST(MainWindow, ConnectEnablesExactlyWhatTheEmulationAllows)
{
    // Three transports times six emulations make 18 connects, each with a fresh window and
    // firmware so that no state carries over from one to the next.
    for (int port : {kCom1, kUsb, kWifi}) {
        for (const EmulationRow& row : emulationRows()) {
            SCOPED_TRACE(std::string(row.name) + " on port index " + std::to_string(port));
            MainWindowRig rig(firmwareOptions(row.code));
            auto& v = rig.view;
            ASSERT_TRUE(rig.connect(port));
            // The streamed text is evaluated only when the check fails, so front() is not called
            // on an empty list.
            EXPECT_TRUE(rig.host.messages.empty()) << rig.host.messages.front().text;
            EXPECT_EQ(rig.dlg.emulation(), row.kind);
            // The rig's firmware is looked up by transport, so the list index is turned into the
            // port kind first; anything but Wi-Fi and USB counts as serial.
            const PortKind kind = port == kWifi ? PortKind::Tcp : port == kUsb ? PortKind::Usb : PortKind::Serial;
            EXPECT_EQ(rig.links.activeKind(), kind);
            EXPECT_TRUE(rig.links.fw(kind).isOpen());

            // MPCL shows the effect of the port: on COM1 the result is the 19 common ids plus the
            // five serial lists, 24 in all, and on USB just the 19. EPL has 31 on either: 19, nine
            // of its own and three lists.
            EXPECT_EQ(rig.enabledAmong(kRuled),
                      unite({kConnectedAlways, row.enabled, port == kCom1 ? row.serialOnCom : row.serialElsewhere}));
            for (int id : kShowable) {
                // Both directions are checked: an id in the row must be visible, and an id missing
                // from it must be hidden.
                const bool shown = std::find(row.shown.begin(), row.shown.end(), id) != row.shown.end();
                EXPECT_EQ(v.isVisible(id), shown) << id;
            }
            // Filled.
            EXPECT_EQ(v.text(C::kEmulationText), row.name);
            EXPECT_EQ(v.text(C::kSetCpcl), row.setFirst);
            EXPECT_EQ(v.text(C::kSetEscPos), row.setSecond);
            EXPECT_EQ(v.icon(C::kSetCpcl), row.iconFirst);
            EXPECT_EQ(v.icon(C::kSetEscPos), row.iconSecond);
            EXPECT_EQ(v.items(C::kCodePage).size(), row.codePages);
            if (row.codePages == 29) {
                // The long list starts on CP_437; its other entries are not checked here.
                EXPECT_EQ(v.text(C::kCodePage), "CP_437");
            }
            if (row.codePages == 20) {
                // Index 19 is the last entry of the 20.
                EXPECT_EQ(v.items(C::kCodePage)[19], "CP_1255");
            }
            // From here to the sensor position the expected fill is the same for each emulation,
            // even where the control is disabled: the density list has its five entries for CPCL
            // too, although only ESC/POS enables it.
            EXPECT_EQ(v.items(C::kPowerSaveMode),
                      (std::vector<std::string>{"Power Save Off", "Power Off Mode", "Power Save Mode"}));
            EXPECT_EQ(v.selection(C::kPowerSaveMode), 0);
            // The minutes are unknown after a connect: the traffic check below allows no query
            // beyond the emulation and the model, so the box shows a question mark.
            EXPECT_EQ(v.text(C::kMinutes), "?");
            EXPECT_EQ(v.items(C::kDensity).size(), 5u);
            EXPECT_EQ(v.text(C::kDensity), "DENSITY [+1]");
            EXPECT_EQ(v.items(C::kSensorPosition), (std::vector<std::string>{"Lower", "Upper"}));
            EXPECT_EQ(v.selection(C::kSensorPosition), 0);
            EXPECT_EQ(v.isVisible(C::kIpAddress), port == kWifi);

            // On the wire after the challenge: the emulation query, then the model query.
            auto sent = rig.links.fw(kind).received();
            // Guards the index and the iterator arithmetic below. Two frames is the minimum,
            // reached by MPCL, EPL and DPL: the challenge and the emulation query.
            ASSERT_GE(sent.size(), 2u);
            // The challenge frame is longer or shorter depending on the transport, with USB and
            // TCP sharing one size. Its content is not compared, only its length.
            EXPECT_EQ(sent[0].size(), kind == PortKind::Serial ? challenge::kSerialFrameSize : challenge::kUsbTcpFrameSize);
            // Drops the challenge, then compares the rest exactly, so an extra, missing or
            // reordered query fails. For CPCL the rest is 1C 'E' 'C' followed by 1B 'v'; for MPCL
            // it is the first of these alone.
            std::vector<Bytes> after(sent.begin() + 1, sent.end());
            std::vector<Bytes> expected = {{0x1C, 'E', 'C'}};
            if (!row.modelQuery.empty()) expected.push_back(row.modelQuery);
            EXPECT_EQ(after, expected);
            // Index 3 is what the window makes of the rig's default model. Without a model query
            // the new window still has its initial 0.
            EXPECT_EQ(rig.dlg.modelIndex(), row.modelQuery.empty() ? 0 : 3);
        }
    }
}

TEST(MainWindow, ModelRules)
{
    // A model, the emulation and port it is met on, and which controls the model must switch off.
    // The same model can give different results on another port or in another emulation.
    struct Row {
        const char* model;
        PrinterCode code;
        int port;
        // Ignored for the ESC/POS row, because the paper controls are checked only for the other
        // emulations.
        bool continuousAndSensor; // 1163 and 1149
        bool setCpcl;             // 1009
        bool advancedEnabled;     // 1151
        bool sensorLabel;         // 1150
    };
    // The "rev 2" row shows that text after the model name does not stop the model from being
    // recognised. The three RX-F6 rows show that it loses Set CPCL and the sensor label on COM and
    // USB but keeps both over Wi-Fi.
    const Row rows[] = {
        {"RX-B2", PrinterCode::Cpcl, kCom1, false, true, true, true},
        {"RX-C3 rev 2", PrinterCode::Zpl, kWifi, false, true, true, true},
        {"RX-E5", PrinterCode::Cpcl, kCom1, true, true, true, true},
        {"RX-F6", PrinterCode::Cpcl, kCom1, true, false, true, false},
        {"RX-F6", PrinterCode::EscPos, kUsb, false, false, true, false},
        {"RX-F6", PrinterCode::Zpl, kWifi, true, true, true, true}, // not over TCP
        // EPL makes no model query, and its Advanced Options stay off unless the model is 5.
        {"RX-B2", PrinterCode::Epl, kCom1, true, true, false, true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(r.model) + " port " + std::to_string(r.port));
        MainWindowRig rig(firmwareOptions(r.code, r.model));
        ASSERT_TRUE(rig.connect(r.port));
        auto& v = rig.view;
        // ESC/POS does not enable the paper controls for any model, so there is no model rule to
        // check for them.
        if (r.code != PrinterCode::EscPos) {
            EXPECT_EQ(v.isEnabled(C::kSetContinuous), r.continuousAndSensor);
            EXPECT_EQ(v.isEnabled(C::kSensorPosition), r.continuousAndSensor);
            // Set Gap stays on even for the models that lose continuous paper and the sensor
            // position.
            EXPECT_TRUE(v.isEnabled(C::kSetGap));
        }
        EXPECT_EQ(v.isEnabled(C::kSetCpcl), r.setCpcl);
        // The model rule touches just the first of the two switch buttons; the second stays usable
        // in each row.
        EXPECT_TRUE(v.isEnabled(C::kSetEscPos));
        EXPECT_EQ(v.isEnabled(C::kAdvancedOptions), r.advancedEnabled);
        EXPECT_EQ(v.isEnabled(C::kSensorLabel), r.sensorLabel);
    }
}

TEST(MainWindow, TheModelIndexOfTheLastQueryStaysForPrintersWithoutOne)
{
    MainWindowRig rig(firmwareOptions(PrinterCode::EscPos, "RX-F6"));
    ASSERT_TRUE(rig.connect(kCom1));
    // The ESC/POS connect does make a model query, and RX-F6 gives index 5.
    EXPECT_EQ(rig.dlg.modelIndex(), 5);
    ASSERT_TRUE(rig.view.click(C::kClosePort));
    // The firmware is exchanged while the port is closed, so the window meets the other printer
    // only at the next connect.
    rig.replaceFirmware(firmwareOptions(PrinterCode::Mpcl, "RX-A1"));
    ASSERT_TRUE(rig.connect(kCom1));
    // MPCL sends no model query, so nothing overwrites the 5, even though the printer is now an
    // RX-A1. A maintainer who resets the index on Close Port or on connect changes this behaviour.
    EXPECT_EQ(rig.dlg.modelIndex(), 5);
    // The rules for model 5 are applied again from the stored index: the sensor label goes off and
    // Advanced Options comes on, which a new window connected to an MPCL printer does not show.
    EXPECT_FALSE(rig.view.isEnabled(C::kSensorLabel));
    EXPECT_TRUE(rig.view.isEnabled(C::kAdvancedOptions));
}

// One way for a connect to fail, the message the operator must get, and the repair after which the
// same window must connect.
struct FailureCase {
    const char* name;
    int port;
    UiLanguage lang;
    std::function<void(MainWindowRig&)> fault; // makes the connect fail
    std::function<void(MainWindowRig&)> mend;  // lets the next connect succeed
    const char* text;
    const char* title;
    // Empty when the message has no cause under it, as for the port conflict, whose text already
    // says everything.
    std::string detail; // the cause under the text
};

// The causes as the operator reads them under a failure message.
const std::string kSerialMissingEn =
    "The device /dev/ttyS0 does not exist. Check that the printer or its serial adapter is plugged in. Check that "
    "COM1 is mapped to the right device (--map COM1=/dev/ttyUSB0).";
const std::string kSerialMissingKo =
    "/dev/ttyS0 장치가 없습니다. 프린터나 시리얼 어댑터가 연결되어 있는지 확인하십시오. COM1 포트가 올바른 "
    "장치로 지정되어 있는지(--map COM1=/dev/ttyUSB0) 확인하십시오.";
const std::string kUsbMissingEn =
    "No USB printer is attached (id 12ee:9485 or 0525:a702). Check the cable and that the printer is switched on.";
// Names the default address and port that set-up puts into the boxes, because the failure cases
// leave those boxes untouched.
const std::string kWifiMissingEn =
    "No connection to 192.168.10.222:9100. Check the printer's IP address and TCP port, and that the printer is "
    "switched on and connected to this network.";
const std::string kWifiMissingKo = "192.168.10.222:9100에 연결할 수 없습니다. 프린터의 IP 주소와 TCP 포트를 "
                                   "확인하고, 프린터가 켜져 있고 이 네트워크에 연결되어 있는지 확인하십시오.";
// Shared by several failures: no reply to the challenge, no reply to the emulation query, and a
// printer that vanishes between the two. The main text tells them apart, the cause does not.
const std::string kNoAnswerEn =
    "The printer did not answer. Check that it is switched on and not asleep, and on a serial port that the baud rate "
    "and the other line settings are the printer's.";
const std::string kNoAnswerKo = "프린터가 응답하지 않습니다. 프린터가 켜져 있고 절전 상태가 아닌지, 시리얼 포트는 "
                                "통신 속도와 다른 통신 설정이 프린터와 같은지 확인하십시오.";
// Used both for a wrong challenge answer and for an emulation code that the window does not know.
const std::string kWrongAnswerEn =
    "The printer answered wrongly. The device on this port may not be a supported printer, or the line settings or "
    "the protocol settings file do not match the printer.";
const std::string kWrongAnswerKo = "프린터의 응답이 올바르지 않습니다. 이 포트의 장치가 지원하는 프린터가 "
                                   "아니거나, 통신 설정 또는 프로토콜 설정 파일이 프린터와 맞지 않습니다.";

TEST(MainWindow, EveryFailureLeavesTheWindowClosedAndReadyToConnectAgain)
{
    // Turns a small change of the options into a complete fault: it starts from a CPCL printer,
    // applies the change and swaps the firmware in. The change is captured by value because the
    // returned function runs long after this call has ended.
    auto options = [](auto edit) {
        return [edit](MainWindowRig& rig) {
            auto o = firmwareOptions(PrinterCode::Cpcl);
            edit(o);
            rig.replaceFirmware(o);
        };
    };
    auto good = [](MainWindowRig& rig) { rig.replaceFirmware(firmwareOptions(PrinterCode::Cpcl)); };
    // The device is missing altogether, so the port cannot be opened. The kind has to match the
    // port of the case, or the fault would hit a link that is not used.
    auto absent = [](PortKind k) { return [k](MainWindowRig& rig) { rig.links.fw(k).setPresent(false); }; };
    auto present = [](PortKind k) { return [k](MainWindowRig& rig) { rig.links.fw(k).setPresent(true); }; };
    // One wrong answer in the list is enough for USB and Wi-Fi as well, where the window asks
    // twice; the cases below expect the connect to fail there too.
    auto wrong = options([](sim::FirmwareOptions& o) { o.challengeReplies = {sim::ChallengeReply::Wrong}; });
    // Mute and silent fail at different stages. A mute printer does not get past the challenge, so
    // the port counts as not opened; a silent one passes it and then leaves the emulation query
    // unanswered.
    auto mute = options([](sim::FirmwareOptions& o) { o.mute = true; });
    auto silent = options([](sim::FirmwareOptions& o) { o.silent = true; });
    auto garbage = options([](sim::FirmwareOptions& o) { o.garbage = true; });
    // The printer answers the challenge, then is gone before the emulation query.
    auto vanish = [](PortKind k) { return [k](MainWindowRig& rig) { rig.links.fw(k).vanishAfterWrites(1); }; };
    // Moves the limit from 1 write to 1048576, far more than one connect sends, so the printer
    // stays present.
    auto back = [](PortKind k) { return [k](MainWindowRig& rig) { rig.links.fw(k).vanishAfterWrites(1 << 20); }; };
    // The check reports a print queue named "Label" on the port. Both names come back in the
    // expected message, the port name twice.
    auto conflict = [](MainWindowRig& rig) {
        rig.conflictAnswer = {PortConflict::Status::Conflict, "Label", "serial:/dev/ttyS2"};
    };
    // A default answer stands for no conflict, which is also what the other cases run with.
    auto noConflict = [](MainWindowRig& rig) { rig.conflictAnswer = {}; };
    const auto en = UiLanguage::English;
    const auto ko = UiLanguage::Korean;

    const FailureCase cases[] = {
        {"SerialMissing", kCom1, en, absent(PortKind::Serial), present(PortKind::Serial), "Serial Port Open Failed", "Error",
         kSerialMissingEn},
        {"SerialMissingKo", kCom1, ko, absent(PortKind::Serial), present(PortKind::Serial), "시리얼 포트 열기 실패 !!!",
         "에러", kSerialMissingKo},
        {"SerialWrongAnswer", kCom1, en, wrong, good, "Serial Port Open Failed", "Error", kWrongAnswerEn},
        {"SerialMute", kCom1, ko, mute, good, "시리얼 포트 열기 실패 !!!", "에러", kNoAnswerKo},
        {"SerialMuteEn", kCom1, en, mute, good, "Serial Port Open Failed", "Error", kNoAnswerEn},
        {"UsbMissing", kUsb, en, absent(PortKind::Usb), present(PortKind::Usb), "USB Port Open Failed", "Error",
         kUsbMissingEn},
        {"UsbWrongAnswerTwice", kUsb, ko, wrong, good, "USB 포트 열기 실패 !!!", "에러", kWrongAnswerKo},
        {"WifiNobodyThere", kWifi, en, absent(PortKind::Tcp), present(PortKind::Tcp), "Wi-Fi Port Open Failed", "Error",
         kWifiMissingEn},
        {"WifiNobodyThereKo", kWifi, ko, absent(PortKind::Tcp), present(PortKind::Tcp), "Wi-Fi 포트 열기 실패 !!!", "에러",
         kWifiMissingKo},
        {"WifiWrongAnswerTwice", kWifi, ko, wrong, good, "Wi-Fi 포트 열기 실패 !!!", "에러", kWrongAnswerKo},
        {"NoEmulationReply", kCom1, en, silent, good, "No Response in printer", "Error", kNoAnswerEn},
        {"NoEmulationReplyKo", kUsb, ko, silent, good, "프린터 응답이 없습니다. !!!", "에러", kNoAnswerKo},
        {"VanishedMidConnect", kWifi, en, vanish(PortKind::Tcp), back(PortKind::Tcp), "No Response in printer", "Error",
         kNoAnswerEn},
        {"VanishedMidConnectSerial", kCom1, en, vanish(PortKind::Serial), back(PortKind::Serial), "No Response in printer",
         "Error", kNoAnswerEn},
        {"UnknownEmulation", kWifi, en, garbage, good, "Failed to read emulation", "Error", kWrongAnswerEn},
        {"UnknownEmulationKo", kCom1, ko, garbage, good, "Emulation 읽기 실패 !!!", "에러", kWrongAnswerKo},
        {"QueueHoldsThePort", kCom3, en, conflict, noConflict,
         "The port(serial:/dev/ttyS2) is already occupied in windows printer driver(Label).\n\nSo, please change your "
         "printer driver port from serial:/dev/ttyS2 to other port\n\nand execute again.",
         "ERROR", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The window starts with a working CPCL printer, and the fault is applied afterwards, so
        // the connect is the first thing that can notice it.
        MainWindowRig rig(firmwareOptions(PrinterCode::Cpcl), c.lang);
        auto& v = rig.view;
        c.fault(rig);
        // True even though the connect fails: the result says that the port could be chosen and
        // the button clicked. Success or failure is read from the messages and the links below.
        ASSERT_TRUE(rig.connect(c.port));
        // Exactly one message: a failure must not be reported a second time by a later step. The
        // assert also protects the index below.
        ASSERT_EQ(rig.host.messages.size(), 1u);
        EXPECT_EQ(rig.host.messages[0].text, c.text);
        EXPECT_EQ(rig.host.messages[0].title, c.title);
        EXPECT_EQ(rig.host.messages[0].buttons, MessageButtons::Ok);
        EXPECT_EQ(rig.host.messages[0].detail, c.detail);
        // A failure after the port was opened, such as a missing emulation reply, has to close it
        // again; otherwise the next attempt would find it in use.
        EXPECT_FALSE(rig.links.anyOpen());
        // Not just disconnected, but the same enabled controls as if the connect had never been
        // tried, including the serial lists that belong to the chosen port.
        EXPECT_EQ(rig.enabledAmong(kRuled), closedEnabled(c.port));
        EXPECT_FALSE(v.closed());
        // The wait cursor was up for the attempt and is down again.
        EXPECT_FALSE(rig.host.waitCursor);
        // One change to show the cursor and one to remove it. The counter is never reset, so the
        // successful connect below brings it to 4.
        EXPECT_EQ(rig.host.waitCursorChanges, 2);

        c.mend(rig);
        // The button is clicked without choosing the port again, which shows that the choice
        // survived the failure.
        ASSERT_TRUE(v.click(C::kOpenPort));
        // Still the one message from the failed attempt; the second connect adds none.
        EXPECT_EQ(rig.host.messages.size(), 1u);
        EXPECT_TRUE(v.isEnabled(C::kClosePort));
        EXPECT_EQ(v.text(C::kEmulationText), "CPCL");
        EXPECT_FALSE(rig.host.waitCursor);
        EXPECT_EQ(rig.host.waitCursorChanges, 4);
        // Counts waits made while the cursor was not shown, over both attempts.
        EXPECT_EQ(rig.waitsUnshown, 0);
    }
}

// A printer may answer wrongly once (the window checks USB and TCP printers twice), frame its
// TCP answer in any of its three forms, and give its emulation as a byte or a digit: the
// window connects in every case, and sends nothing the printer finds at fault.
TEST(MainWindow, AcceptsEveryAnswerFormThePrinterMayUse)
{
    using sim::ChallengeReply;
    // The edit is a plain function pointer, which works because the lambdas in the rows capture
    // nothing. The last field is the emulation text expected after the connect.
    struct Case {
        const char* name;
        int port;
        sim::PrinterCode emulation;
        void (*edit)(sim::FirmwareOptions&);
        const char* shown;
    } cases[] = {
        {"UsbWrongThenCorrect", kUsb, sim::PrinterCode::Cpcl,
         [](sim::FirmwareOptions& o) { o.challengeReplies = {ChallengeReply::Wrong, ChallengeReply::Correct}; }, "CPCL"},
        {"WifiWrongThenCorrect", kWifi, sim::PrinterCode::Zpl,
         [](sim::FirmwareOptions& o) { o.challengeReplies = {ChallengeReply::Wrong, ChallengeReply::Correct}; }, "ZPL"},
        {"WifiAnswerAlone", kWifi, sim::PrinterCode::Cpcl,
         [](sim::FirmwareOptions& o) { o.tcpAnswerForm = sim::TcpAnswerForm::Bare; }, "CPCL"},
        {"WifiAnswerThenEtx", kWifi, sim::PrinterCode::Cpcl,
         [](sim::FirmwareOptions& o) { o.tcpAnswerForm = sim::TcpAnswerForm::Trailed; }, "CPCL"},
        {"SerialEmulationByteZero", kCom1, sim::PrinterCode::Cpcl,
         [](sim::FirmwareOptions& o) { o.emulationForm = sim::EmulationForm::Byte; }, "CPCL"},
        {"UsbEmulationByteOne", kUsb, sim::PrinterCode::EscPos,
         [](sim::FirmwareOptions& o) { o.emulationForm = sim::EmulationForm::Byte; }, "ESC/POS"},
        {"WifiEmulationByteFive", kWifi, sim::PrinterCode::Dpl,
         [](sim::FirmwareOptions& o) { o.emulationForm = sim::EmulationForm::Byte; }, "DPL"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sim::FirmwareOptions o = firmwareOptions(c.emulation);
        c.edit(o);
        MainWindowRig rig(o);
        ASSERT_TRUE(rig.connect(c.port));
        EXPECT_TRUE(rig.host.messages.empty()) << rig.host.messages.front().text;
        EXPECT_TRUE(rig.view.isEnabled(C::kClosePort));
        EXPECT_EQ(rig.view.text(C::kEmulationText), c.shown);
        // The firmware's own count of things it objected to in what the window sent; a connect
        // that works but upsets the printer fails here.
        EXPECT_EQ(rig.firmware->problemCount(), 0u);
    }
    // Wrong twice is a printer that is not ours, on USB as on TCP.
    sim::FirmwareOptions twice = firmwareOptions(sim::PrinterCode::Cpcl);
    // The third answer would be correct, so the connect can fail only if the window gives up after
    // two. It marks the upper limit of the retry, where the cases above mark the lower one.
    twice.challengeReplies = {ChallengeReply::Wrong, ChallengeReply::Wrong, ChallengeReply::Correct};
    MainWindowRig rig(twice);
    ASSERT_TRUE(rig.connect(kUsb));
    ASSERT_EQ(rig.host.messages.size(), 1u);
    EXPECT_EQ(rig.host.messages[0].text, "USB Port Open Failed");
}

// Every exchange of the window blocks it: the wait cursor is up for the whole of each wait and
// down again whatever the outcome.
TEST(MainWindow, TheWaitCursorCoversEveryBlockingExchange)
{
    // Builds the options anew at each call, since this printer is needed twice: for the first
    // connect and for Get Emulation.
    auto silent = [] {
        auto o = firmwareOptions(PrinterCode::Cpcl);
        o.silent = true;
        return o;
    };
    MainWindowRig rig(silent());
    auto& v = rig.view;
    auto& host = rig.host;

    // A silent printer: the 2 s of emulation polls under the cursor, then the message.
    ASSERT_TRUE(rig.connect(kCom1));
    // The 201 polls have 200 waits between them, 10 ms each, which makes the 2 s. The check is a
    // lower bound because the steps before the polls may wait too.
    EXPECT_GE(rig.waitsShown, 200);
    EXPECT_EQ(rig.waitsUnshown, 0);
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_FALSE(host.waitCursor);
    // The counter runs through the whole test and grows by 2 for each blocking action: 2, 4, 6, 8
    // and finally 12 after two actions in a row.
    EXPECT_EQ(host.waitCursorChanges, 2);

    // A printer that answers: the connect with its queries.
    rig.replaceFirmware(firmwareOptions(PrinterCode::Cpcl));
    ASSERT_TRUE(v.click(C::kOpenPort));
    ASSERT_TRUE(v.isEnabled(C::kClosePort));
    EXPECT_FALSE(host.waitCursor);
    EXPECT_EQ(host.waitCursorChanges, 4);

    // Get Emulation with the printer fallen silent: the cursor through the 201 polls.
    rig.replaceFirmware(silent());
    // Taken as a difference, because the count still contains the waits of the two connects above.
    const int before = rig.waitsShown;
    ASSERT_TRUE(v.click(C::kGetEmulation));
    EXPECT_GE(rig.waitsShown - before, 200);
    ASSERT_EQ(host.messages.size(), 2u);
    EXPECT_EQ(host.messages[1].text, "No Response in printer");
    EXPECT_EQ(host.messages[1].detail, kNoAnswerEn);
    EXPECT_FALSE(host.waitCursor);
    EXPECT_EQ(host.waitCursorChanges, 6);

    // Close Port, and a switch of the emulation (which closes the port itself).
    ASSERT_TRUE(v.click(C::kClosePort));
    EXPECT_FALSE(host.waitCursor);
    EXPECT_EQ(host.waitCursorChanges, 8);
    rig.replaceFirmware(firmwareOptions(PrinterCode::Cpcl));
    ASSERT_TRUE(v.click(C::kOpenPort));
    ASSERT_TRUE(v.click(C::kSetEscPos));
    EXPECT_FALSE(rig.links.anyOpen());
    EXPECT_FALSE(host.waitCursor);
    // Open Port and the emulation switch add two changes each. A switch that showed the cursor
    // again for closing the port would give more than 12.
    EXPECT_EQ(host.waitCursorChanges, 12);
    EXPECT_EQ(rig.waitsUnshown, 0);
}

TEST(MainWindow, PortNamesLineSettingsAndAddressReachTheTransports)
{
    PortMap map;
    // The map is keyed by the COM number, so 3 is COM3, while the port list has it at index 2.
    map.paths[3] = "/dev/pts/7";
    MainWindowRig rig(firmwareOptions(PrinterCode::EscPos), UiLanguage::English, map);
    auto& v = rig.view;
    // The line settings are chosen while COM1 is still selected and must survive the change to
    // COM3. Index 0 of the baud rates is 115200, away from the default 19200, and the other lists
    // are moved off their defaults too.
    ASSERT_TRUE(v.choose(C::kBaudRate, 0));
    ASSERT_TRUE(v.choose(C::kParity, 2));
    ASSERT_TRUE(v.choose(C::kDataBits, 0));
    ASSERT_TRUE(v.choose(C::kStopBits, 1));
    ASSERT_TRUE(v.choose(C::kFlowControl, 1));
    ASSERT_TRUE(rig.connect(kCom3));
    // The port list is disabled while connected, so the port has to be closed before another one
    // can be chosen.
    ASSERT_TRUE(v.click(C::kClosePort));
    ASSERT_TRUE(rig.connect(kCom1));
    ASSERT_EQ(rig.links.serialOpens.size(), 2u);
    const SerialLineSettings& s = rig.links.serialOpens[0];
    EXPECT_EQ(s.device, "/dev/pts/7");
    EXPECT_EQ(s.baud, 115200);
    // The lists' third parity ("EVEN"), first data bits ("7"), second stop bits ("2") and
    // second flow control ("Xon/Xoff").
    EXPECT_EQ(s.parity, Parity::Even);
    EXPECT_EQ(s.dataBits, DataBits::Seven);
    EXPECT_EQ(s.stopBits, StopBits::Two);
    EXPECT_EQ(s.flow, FlowControl::XonXoff);
    EXPECT_EQ(rig.links.serialOpens[1].device, "/dev/ttyS0"); // unmapped COM1
    // The conflict check gets the resolved device path, not the COM name, once per connect and in
    // the order of the connects.
    EXPECT_EQ(rig.conflictChecks, (std::vector<std::string>{"/dev/pts/7", "/dev/ttyS0"}));

    // Wi-Fi: the address box and the TCP port member, which follows the edit.
    ASSERT_TRUE(v.click(C::kClosePort));
    ASSERT_TRUE(v.choose(C::kPort, kWifi));
    ASSERT_TRUE(v.enterIpv4(C::kIpAddress, {127, 0, 0, 1}));
    // Typing alone is enough: the new number is used by Open Port without the box being left
    // first.
    ASSERT_TRUE(v.type(C::kTcpPort, "9200"));
    ASSERT_TRUE(v.click(C::kOpenPort));
    EXPECT_EQ(rig.links.tcpOpens, (std::vector<std::string>{"127.0.0.1:9200"}));
    EXPECT_EQ(rig.conflictChecks.size(), 2u); // USB and Wi-Fi name no serial device
    EXPECT_TRUE(rig.host.messages.empty());

    // A port number no printer can have fails like a refused connection, without a connect.
    ASSERT_TRUE(v.click(C::kClosePort));
    // A whole number, so the field check accepts it, but above the highest TCP port 65535.
    ASSERT_TRUE(v.type(C::kTcpPort, "70000"));
    ASSERT_TRUE(v.click(C::kOpenPort));
    // Still the one earlier connection: the number is turned down before the transport is asked.
    EXPECT_EQ(rig.links.tcpOpens.size(), 1u);
    ASSERT_EQ(rig.host.messages.size(), 1u);
    EXPECT_EQ(rig.host.messages[0].text, "Wi-Fi Port Open Failed");
    EXPECT_EQ(rig.host.messages[0].detail, "127.0.0.1:70000 is no printer's address: the IP address takes four numbers "
                                           "from 0 to 255, the TCP port a number from 1 to 65535.");
    // An empty port field is refused by the field check once it is left (not while typed).
    ASSERT_TRUE(v.type(C::kTcpPort, ""));
    EXPECT_EQ(rig.host.messages.size(), 1u);
    ASSERT_TRUE(v.leave(C::kTcpPort));
    ASSERT_EQ(rig.host.messages.size(), 2u);
    EXPECT_EQ(rig.host.messages[1].text, "Please enter an integer.");
}

TEST(MainWindow, AFailedQueueListingIsReportedAndThePortOpensAnyway)
{
    MainWindowRig rig(firmwareOptions(PrinterCode::EscPos));
    // The queues could not be listed, so a conflict is neither found nor ruled out. Unlike a found
    // conflict this does not stop the connect; the operator gets a message and the port opens.
    rig.conflictAnswer = {PortConflict::Status::EnumFailed, "", ""};
    ASSERT_TRUE(rig.connect(kCom1));
    ASSERT_EQ(rig.host.messages.size(), 1u);
    EXPECT_EQ(rig.host.messages[0].text, "EnumPrinters() failed");
    EXPECT_EQ(rig.host.messages[0].title, "EnumPrinters() Error");
    EXPECT_TRUE(rig.view.isEnabled(C::kClosePort));
}

TEST(MainWindow, ClosePortReleasesTheLinkAndRestoresTheClosedState)
{
    // ESC/POS and ZPL stand for the two outcomes: after ESC/POS all five serial lists are enabled,
    // after a label emulation three of them.
    for (PrinterCode code : {PrinterCode::EscPos, PrinterCode::Zpl}) {
        SCOPED_TRACE(static_cast<int>(code));
        MainWindowRig rig(firmwareOptions(code));
        auto& v = rig.view;
        ASSERT_TRUE(rig.connect(kWifi));
        ASSERT_TRUE(v.click(C::kClosePort));
        EXPECT_FALSE(rig.links.tcp.isOpen());
        // One close for one Close Port, so the link is not closed a second time by the clean-up.
        EXPECT_EQ(rig.links.tcp.closes(), 1);
        // The serial lists come back (data bits and flow control only after ESC/POS); the
        // port kind stays as it was.
        std::set<int> expected = {C::kPort, C::kOpenPort, C::kExit, C::kBaudRate, C::kParity, C::kStopBits,
                                  C::kSensorLabel, C::kIpAddress, C::kTcpPort, C::kStartWifi};
        if (code == PrinterCode::EscPos) expected.insert({C::kDataBits, C::kFlowControl});
        // This differs from closedEnabled(kWifi): Open File is now disabled because a connect has
        // decided about it, and the Wi-Fi settings button is on although Wi-Fi is still the chosen
        // port.
        EXPECT_EQ(rig.enabledAmong(kRuled), expected);
        EXPECT_EQ(v.text(C::kEmulationText), "") << "the closed port's texts are shown cleared";
        // The active kind survives the close, so the next Open Port uses Wi-Fi again without a new
        // choice.
        EXPECT_EQ(rig.links.activeKind(), PortKind::Tcp);
        for (int id : {C::kGroupFont, C::kOpenFile, C::kDownload, C::kFontProgress}) EXPECT_FALSE(v.isVisible(id));
        // The texts are cleared for the next refresh, which the next connect makes.
        ASSERT_TRUE(v.click(C::kOpenPort));
        EXPECT_TRUE(rig.host.messages.empty());
        EXPECT_TRUE(rig.links.tcp.isOpen());
        // The same link object is opened a second time, so closing must leave it reusable.
        EXPECT_EQ(rig.links.tcp.opens(), 2);
    }
}

TEST(MainWindow, GetEmulation)
{
    MainWindowRig rig(firmwareOptions(PrinterCode::Cpcl));
    auto& v = rig.view;
    ASSERT_TRUE(rig.connect(kCom1));
    // The state the CPCL connect gave. It is compared after each press below, since Get Emulation
    // may change the text and the stored emulation but not the enabling.
    const std::set<int> enabledBefore = rig.enabledAmong(kRuled);

    // An unknown code: the text says so, the stored emulation and the enabling stay.
    rig.replaceFirmware([] {
        auto o = firmwareOptions(PrinterCode::Cpcl);
        o.garbage = true;
        return o;
    }());
    // Removes the traffic of the connect, so that the next check sees just what the button sends:
    // the emulation query without a model query.
    rig.links.serial.clearReceived();
    ASSERT_TRUE(v.click(C::kGetEmulation));
    EXPECT_EQ(rig.links.serial.received(), (std::vector<Bytes>{{0x1C, 'E', 'C'}}));
    EXPECT_EQ(v.text(C::kEmulationText), "Unkonwn Emulation");
    // The text and the stored emulation differ on purpose here: the box shows the failure while
    // the window keeps working as for CPCL.
    EXPECT_EQ(rig.dlg.emulation(), EmulationKind::Cpcl);
    EXPECT_EQ(rig.enabledAmong(kRuled), enabledBefore);
    EXPECT_TRUE(rig.host.messages.empty());

    // A known code is stored and shown; the enabling still stays.
    rig.replaceFirmware(firmwareOptions(PrinterCode::Zpl));
    ASSERT_TRUE(v.click(C::kGetEmulation));
    EXPECT_EQ(v.text(C::kEmulationText), "ZPL");
    EXPECT_EQ(rig.dlg.emulation(), EmulationKind::Zpl);
    EXPECT_EQ(rig.enabledAmong(kRuled), enabledBefore);
    // A connect to a ZPL printer would show "Set ZPL" here. The button texts follow the connect,
    // not Get Emulation, so they still belong to CPCL.
    EXPECT_EQ(v.text(C::kSetCpcl), "Set CPCL");

    // No reply within the 201 polls: told, and nothing changes.
    rig.replaceFirmware([] {
        auto o = firmwareOptions(PrinterCode::EscPos);
        o.silent = true;
        return o;
    }());
    const uint64_t before = rig.clock.nowMs();
    ASSERT_TRUE(v.click(C::kGetEmulation));
    // The first poll comes at once and the last is not followed by a wait: 201 polls have 200
    // pauses of 10 ms, so exactly 2000 ms pass on the rig's clock.
    EXPECT_EQ(rig.clock.nowMs() - before, 200u * 10u);
    ASSERT_EQ(rig.host.messages.size(), 1u);
    EXPECT_EQ(rig.host.messages[0].text, "No Response in printer");
    EXPECT_EQ(v.text(C::kEmulationText), "ZPL");
    EXPECT_EQ(rig.dlg.emulation(), EmulationKind::Zpl);
    // Unlike a silent printer during the connect, a missing reply here leaves the port open.
    EXPECT_TRUE(rig.links.serial.isOpen());
}

TEST(MainWindow, EmulationSwitchesFromEachEmulation)
{
    // The two buttons change meaning with the emulation at the time of the connect: from ESC/POS
    // or CPCL they send codes 0 and 1, from ZPL or EPL codes 3 and 4.
    struct Row {
        PrinterCode from;
        int button;
        bool clickable;
        // Unused where the button cannot be clicked, because nothing is sent then.
        uint8_t code;
        EmulationKind stored;
        const char* text;
    };
    const Row rows[] = {
        {PrinterCode::EscPos, C::kSetCpcl, true, 0, EmulationKind::Cpcl, "CPCL"},
        {PrinterCode::EscPos, C::kSetEscPos, true, 1, EmulationKind::EscPos, "ESC/POS"},
        {PrinterCode::Cpcl, C::kSetCpcl, true, 0, EmulationKind::Cpcl, "CPCL"},
        {PrinterCode::Cpcl, C::kSetEscPos, true, 1, EmulationKind::EscPos, "ESC/POS"},
        {PrinterCode::Zpl, C::kSetCpcl, true, 3, EmulationKind::Zpl, "ZPL"},
        {PrinterCode::Zpl, C::kSetEscPos, true, 4, EmulationKind::Epl, "EPL"},
        {PrinterCode::Epl, C::kSetCpcl, true, 3, EmulationKind::Zpl, "ZPL"},
        {PrinterCode::Epl, C::kSetEscPos, true, 4, EmulationKind::Epl, "EPL"},
        {PrinterCode::Mpcl, C::kSetCpcl, false, 0, EmulationKind::Mpcl, "MPCL"},
        {PrinterCode::Mpcl, C::kSetEscPos, false, 0, EmulationKind::Mpcl, "MPCL"},
        {PrinterCode::Dpl, C::kSetCpcl, false, 0, EmulationKind::Dpl, "DPL"},
        {PrinterCode::Dpl, C::kSetEscPos, false, 0, EmulationKind::Dpl, "DPL"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::to_string(static_cast<int>(r.from)) + " button " + std::to_string(r.button));
        MainWindowRig rig(firmwareOptions(r.from));
        auto& v = rig.view;
        ASSERT_TRUE(rig.connect(kUsb));
        // Forgets the challenge and the queries of the connect, so that the exact comparison below
        // holds the switch command alone.
        rig.links.usb.clearReceived();
        const bool fontGroupShown = v.isVisible(C::kGroupFont);
        // The click reports false for a disabled button. MPCL and DPL enable neither of the two,
        // so these rows check that nothing is sent and that the port stays open.
        ASSERT_EQ(v.click(r.button), r.clickable);
        if (!r.clickable) {
            EXPECT_TRUE(rig.links.usb.received().empty());
            EXPECT_TRUE(rig.links.usb.isOpen());
            continue;
        }
        // The code travels as a byte value, not as a digit: a switch from ZPL to EPL sends 1C 'E'
        // 'S' 04. Choosing the emulation the printer already has sends the command as well.
        EXPECT_EQ(rig.links.usb.received(), (std::vector<Bytes>{{0x1C, 'E', 'S', r.code}}));
        EXPECT_EQ(static_cast<uint8_t>(rig.firmware->emulation()), r.code); // the printer switched
        // The switch closes the port by itself, so the operator has to open it again.
        EXPECT_FALSE(rig.links.usb.isOpen());
        EXPECT_EQ(rig.dlg.emulation(), r.stored);
        EXPECT_EQ(v.text(C::kEmulationText), r.text);
        EXPECT_TRUE(rig.host.messages.empty());

        // The closed state as "Close Port" leaves it: nothing that could only time out stays
        // enabled, and the font group goes.
        std::set<int> expected = {C::kPort,     C::kOpenPort, C::kStartWifi,   C::kExit,     C::kBaudRate,
                                  C::kParity,   C::kStopBits, C::kSensorLabel, C::kIpAddress, C::kTcpPort};
        // Decided by the new emulation, not by the old one. From CPCL to ESC/POS this gives 12
        // ids, the ten above and these two.
        if (r.stored == EmulationKind::EscPos) expected.insert({C::kDataBits, C::kFlowControl});
        // Otherwise data bits keep what the connect gave them (on for an ESC/POS printer).
        if (r.from == PrinterCode::EscPos) expected.insert(C::kDataBits);
        EXPECT_EQ(rig.enabledAmong(kRuled), expected);
        EXPECT_FALSE(v.isVisible(C::kGroupFont)) << "shown before: " << fontGroupShown;

        // The printer answers in its new emulation at the next connect.
        ASSERT_TRUE(v.click(C::kOpenPort));
        // The text now comes from the printer's answer to a new query, so it confirms the switch
        // and not just what the window remembered.
        EXPECT_EQ(v.text(C::kEmulationText), r.text);
    }
}

TEST(MainWindow, KoreanTexts)
{
    // EPL is used because its connect replaces the texts of both switch buttons, so the Korean
    // forms are checked at set-up and again after the change.
    MainWindowRig rig(firmwareOptions(PrinterCode::Epl), UiLanguage::Korean);
    auto& v = rig.view;
    EXPECT_EQ(v.caption(), "빈타테크 라벨 프린터 설정 유틸리티 2.76");
    EXPECT_EQ(v.text(C::kOpenPort), "포트 열기");
    EXPECT_EQ(v.text(C::kGroupConnection), "프린터 연결 정보");
    EXPECT_EQ(v.text(C::kExit), "프로그램\n\n종  료");
    EXPECT_EQ(v.text(C::kCodePageLabel), "코드 페이지 : ");
    EXPECT_EQ(v.text(C::kSetCpcl), "CPCL 설정");
    // Texts given in English only stay English.
    EXPECT_EQ(v.text(C::kGroupNumeric), "Numeric Comparison Settings");
    EXPECT_EQ(v.text(C::kBaudRateLabel), "BaudRate : ");
    EXPECT_EQ(v.text(C::kDiscoverOn), "ON");
    ASSERT_TRUE(rig.connect(kCom1));
    EXPECT_EQ(v.text(C::kSetCpcl), "ZPL 설정");
    EXPECT_EQ(v.text(C::kSetEscPos), "EPL 설정");
    EXPECT_EQ(v.text(C::kEmulationText), "EPL");

    // A second window in the other language while the Korean one still exists: the language
    // belongs to the window and is not shared.
    MainWindowRig english(firmwareOptions(PrinterCode::Epl), UiLanguage::English);
    EXPECT_EQ(english.view.text(C::kExit), "E&xit");
    EXPECT_EQ(english.view.text(C::kBtAddressLabel), "BT Address : ");
}

TEST(MainWindow, AutomationHoldHidesInsteadOfEnding)
{
    // Without a hold, E&xit ends the window.
    {
        MainWindowRig rig;
        ASSERT_TRUE(rig.view.click(C::kExit));
        EXPECT_TRUE(rig.view.closed());
        EXPECT_EQ(rig.view.closeResult(), IDOK);
    }
    // With one, E&xit, the close box and the cancel key only hide it; it ends when the client
    // lets go of the hidden window.
    MainWindowRig rig;
    auto& v = rig.view;
    // From here on an automation client holds the window, which turns each way of ending it into
    // hiding it.
    rig.dlg.attachProxy();
    ASSERT_TRUE(v.click(C::kExit));
    EXPECT_FALSE(v.closed());
    EXPECT_FALSE(v.isWindowVisible());
    // Shown again first, so that the next check proves that the cancel key hides the window itself
    // and does not merely find it hidden.
    v.setWindowVisible(true);
    ASSERT_TRUE(v.pressCancel());
    EXPECT_FALSE(v.closed());
    EXPECT_FALSE(v.isWindowVisible());
    // The window is hidden at this point and nobody could reach it any more, so the release of the
    // last hold ends it.
    rig.dlg.detachProxy();
    EXPECT_TRUE(v.closed());

    // Released while the operator keeps working: the window stays.
    MainWindowRig working;
    working.dlg.attachProxy();
    // The same release as above, but the window is visible, so it must stay open for the operator.
    working.dlg.detachProxy();
    EXPECT_FALSE(working.view.closed());
    EXPECT_TRUE(working.view.isWindowVisible());
    // While connected E&xit is off; the close box ends the program once the operator agrees,
    // and the port is closed first.
    ASSERT_TRUE(working.connect(kCom1));
    EXPECT_FALSE(working.view.click(C::kExit));
    // Calls the handler directly, past the disabled button, so the handler has to check by itself
    // that leaving is not allowed while connected.
    working.dlg.onOk(); // the Enter key, which presses the default button: it is off
    EXPECT_FALSE(working.view.closed());
    // No answer is queued for the question, so the rig's default applies, which counts as
    // agreement here. LeavingWithThePortOpenAsksFirst covers the refusal.
    ASSERT_TRUE(working.view.pressCancel());
    EXPECT_TRUE(working.view.closed());
    EXPECT_FALSE(working.links.serial.isOpen());
    ASSERT_EQ(working.host.messages.size(), 1u);
    EXPECT_EQ(working.host.messages[0].text, "The printer's port is open. Close it and end the program?");
}

TEST(MainWindow, EnterFinishesAnEditBoxAndNeverPressesExit)
{
    // Closed: E&xit is enabled and the default button, but Enter typed into a box ends nothing.
    MainWindowRig rig;
    auto& v = rig.view;
    ASSERT_TRUE(v.choose(C::kPort, kWifi));
    ASSERT_TRUE(v.type(C::kTcpPort, "9101"));
    // Enter in the box must not reach the default button, which would end the window. It also
    // raises no message, as 9101 is a valid number.
    ASSERT_TRUE(v.pressEnter(C::kTcpPort));
    EXPECT_FALSE(v.closed());
    EXPECT_TRUE(rig.host.messages.empty());
    // Connected: the same in the Bluetooth boxes.
    ASSERT_TRUE(rig.connect(kWifi));
    // The connect uses the typed 9101 with the default address, so Enter did not discard the edit.
    EXPECT_EQ(rig.links.tcpOpens, (std::vector<std::string>{"192.168.10.222:9101"}));
    ASSERT_TRUE(v.pressEnter(C::kPinCode));
    EXPECT_FALSE(v.closed());
    EXPECT_TRUE(rig.links.tcp.isOpen());
    // The E&xit button itself still ends the program at once once the port is closed.
    ASSERT_TRUE(v.click(C::kClosePort));
    ASSERT_TRUE(v.click(C::kExit));
    EXPECT_TRUE(v.closed());
}

TEST(MainWindow, LeavingWithThePortOpenAsksFirst)
{
    for (UiLanguage lang : {UiLanguage::English, UiLanguage::Korean}) {
        MainWindowRig rig(firmwareOptions(PrinterCode::Cpcl), lang);
        auto& v = rig.view;
        ASSERT_TRUE(rig.connect(kCom1));
        // No: nothing happens, the printer stays connected.
        rig.host.answers.push_back(Answer::No);
        ASSERT_TRUE(v.pressCancel());
        EXPECT_FALSE(v.closed());
        // The port must still be open after a No: closing it first and asking afterwards would
        // lose the connection the operator wants to keep.
        EXPECT_TRUE(rig.links.serial.isOpen());
        EXPECT_TRUE(v.isEnabled(C::kClosePort));
        ASSERT_EQ(rig.host.messages.size(), 1u);
        EXPECT_EQ(rig.host.messages[0].text, lang == UiLanguage::Korean
                                                 ? "프린터 포트가 열려 있습니다. 포트를 닫고 프로그램을 종료하시겠습니까?"
                                                 : "The printer's port is open. Close it and end the program?");
        EXPECT_EQ(rig.host.messages[0].buttons, MessageButtons::YesNo);
        // Yes: the port is closed, then the program ends.
        rig.host.answers.push_back(Answer::Yes);
        ASSERT_TRUE(v.pressCancel());
        EXPECT_TRUE(v.closed());
        EXPECT_FALSE(rig.links.serial.isOpen());
    }
    // With the port closed the cancel key ends the program without a question.
    MainWindowRig rig;
    // Neither a connect nor a queued answer here; with no port open there is nothing to lose and
    // so nothing to ask.
    ASSERT_TRUE(rig.view.pressCancel());
    EXPECT_TRUE(rig.view.closed());
    EXPECT_TRUE(rig.host.messages.empty());
}

TEST(MainWindow, TheTcpPortBoxIsCheckedWhenLeftOrUsedNotWhileTyped)
{
    for (UiLanguage lang : {UiLanguage::English, UiLanguage::Korean}) {
        MainWindowRig rig(firmwareOptions(PrinterCode::EscPos), lang);
        auto& v = rig.view;
        const char* message = lang == UiLanguage::Korean ? "정수를 입력하십시오." : "Please enter an integer.";
        ASSERT_TRUE(v.choose(C::kPort, kWifi));
        // Emptied while typing a new number: no message.
        ASSERT_TRUE(v.type(C::kTcpPort, ""));
        // An empty box is a normal step on the way to a new number, so the check must not run at
        // each change of the text.
        EXPECT_TRUE(rig.host.messages.empty());
        ASSERT_TRUE(v.type(C::kTcpPort, "91"));
        ASSERT_TRUE(v.type(C::kTcpPort, "9102"));
        ASSERT_TRUE(v.leave(C::kTcpPort));
        EXPECT_TRUE(rig.host.messages.empty());
        // Left empty: told once, and the focus goes back to the box.
        ASSERT_TRUE(v.type(C::kTcpPort, ""));
        ASSERT_TRUE(v.leave(C::kTcpPort));
        ASSERT_EQ(rig.host.messages.size(), 1u);
        EXPECT_EQ(rig.host.messages[0].text, message);
        // The focus returns to the box so that the operator can type the missing number at once.
        EXPECT_EQ(v.focus(), C::kTcpPort);
        // "Open Port" with the box still empty: told again, and no connection is tried with the
        // number the box held before.
        ASSERT_TRUE(v.click(C::kOpenPort));
        EXPECT_EQ(rig.host.messages.size(), 2u);
        EXPECT_EQ(rig.host.messages.back().text, message);
        EXPECT_TRUE(rig.links.tcpOpens.empty());
        ASSERT_TRUE(v.type(C::kTcpPort, "9102"));
        ASSERT_TRUE(v.click(C::kOpenPort));
        // Just one connection in the whole test, with the corrected number, so neither refused
        // attempt reached the transport.
        EXPECT_EQ(rig.links.tcpOpens, (std::vector<std::string>{"192.168.10.222:9102"}));
    }
}

TEST(MainWindow, SystemMenuOpensTheAboutBox)
{
    MainWindowRig rig;
    const auto items = rig.dlg.systemMenuItems();
    // One own entry in the system menu; its command number is the one the handler must react to
    // below.
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].command, 16);
    EXPECT_EQ(items[0].text, "&About VINTA TECH Mobile Label Setup Utiltiy...");
    rig.dlg.onSystemCommand(0xF060); // the platform's own commands are not ours
    // The single window counted here is the main window itself, so an ignored command leaves the
    // count at 1.
    EXPECT_EQ(rig.host.windows.size(), 1u);
    rig.dlg.onSystemCommand(16);
    // The About box is the second window, after the main window at index 0, and it has to be
    // modal.
    ASSERT_EQ(rig.host.windows.size(), 2u);
    EXPECT_EQ(rig.host.windows[1].dialogId, 100);
    EXPECT_TRUE(rig.host.windows[1].modal);
}

} // namespace
} // namespace mst::ui
