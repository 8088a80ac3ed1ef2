#pragma once
// The main window (dialog 102): port choice, connect and disconnect, the printer's emulation
// and the switches between the emulations of its family, and the controls of every printer
// setting, enabled as the connected printer's emulation and model allow.
//
// The window owns the three printer links through PortLinks and asks a PortConflictCheck
// whether a printer queue holds a serial port before opening it; both are handed in, so the
// program passes the real transports and CUPS while window tests pass the firmware model.
// Which transport a port choice opens is decided by link/link_factory.h from the port string
// the window builds.
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "core/protocol_settings.h"
#include "core/text.h"
#include "link/link_factory.h"
#include "link/port_names.h"
#include "link/printer_link.h"
#include "link/serial_line.h"
#include "netcfg/net_settings.h"
#include "platform/printer_queues.h"
#include "printer/device_commands.h"
#include "printer/emulation.h"
#include "ui/dialog.h"
#include "ui/font_id_dlg.h"
#include "ui/font_selection.h"
#include "wifi/module_frames.h"

namespace mst {
class SharedStatus;
namespace wifi {
struct WifiDeviceTables;
}
} // namespace mst

namespace mst::ui {

class CUsbWaitDlg;

// Whether an installed printer queue prints to the serial device `devicePath`.
using PortConflictCheck = std::function<PortConflict(std::string_view devicePath)>;

class CR27SerialSetDlg final : public Dialog {
public:
    enum Control : int {
        kPort = 1000,
        kBaudRate = 1001,
        kParity = 1002,
        kDataBits = 1003,
        kStopBits = 1004,
        kOpenPort = 1005,
        kSaveSerial = 1006,
        kGetEmulation = 1007,
        kEmulationText = 1008,
        kSetCpcl = 1009,
        kSetEscPos = 1010,
        kClosePort = 1011,
        kGetBluetooth = 1012,
        kBtAddress = 1013,
        kPinCode = 1014,
        kDiscoverOn = 1015,
        kDiscoverOff = 1016,
        kSavePin = 1017,
        kSaveDiscoverable = 1018,
        kStartWifi = 1019,
        kGroupConnection = 1020,
        kGroupEmulation = 1021,
        kGroupBluetooth = 1022,
        kGroupPin = 1023,
        kGroupDiscoverable = 1024,
        kGroupWifi = 1025,
        kGroupFont = 1026,
        kOpenFile = 1027,
        kDownload = 1028,
        kGroupBtInfo = 1029,
        kDeviceName = 1030,
        kSetBluetooth = 1031,
        kGroupIos = 1032,
        kEnableAuto = 1033,
        kDisableAuto = 1034,
        kGroupBle = 1035,
        kEnableBle = 1036,
        kDisableBle = 1037,
        kGroupNumeric = 1038,
        kEnableNumeric = 1039,
        kDisableNumeric = 1040,
        kBtAddressLabel = 1118,
        kPinLabel = 1119,
        kDeviceNameLabel = 1120,
        kPowerSaveMode = 1134,
        kMinuteLabel = 1135,
        kFlowControl = 1137,
        kGroupPowerSave = 1139,
        kSavePowerSave = 1140,
        kMinutes = 1141,
        kGroupCodePage = 1142,
        kSaveCodePage = 1143,
        kCodePage = 1144,
        kDensity = 1145,
        kPrintCodePage = 1146,
        kCodePageLabel = 1147,
        kDensityLabel = 1148,
        kSensorPosition = 1149,
        kSensorLabel = 1150,
        kAdvancedOptions = 1151,
        kParityLabel = 1155,
        kGroupMedia = 1158,
        kSetGap = 1159,
        kSetBlackMark = 1160,
        kGroupDensity = 1161,
        kSaveDensity = 1162,
        kSetContinuous = 1163,
        kFontProgress = 1174,
        kPortLabel = 1215,
        kBaudRateLabel = 1216,
        kDataBitsLabel = 1217,
        kStopBitsLabel = 1218,
        kFlowControlLabel = 1219,
        kIpAddress = 1220,
        kTcpPort = 1221,
        kIpLabel = 1222,
        kTcpPortLabel = 1224,
        kExit = IDOK,
    };
    // Port list indices.
    static constexpr int kUsbIndex = 9;
    static constexpr int kWifiIndex = 10;

    CR27SerialSetDlg(Host& host, PortLinks& links, PortConflictCheck conflictCheck, PortMap portMap,
                     UiLanguage language = processUiLanguage());
    ~CR27SerialSetDlg() override;

    static const DialogTemplate& resource();
    // The ports of the port list: "COM1" ... "COM9", "USB", "Wi-Fi".
    static std::vector<std::string> portNames();
    // The texts the list shows: each COM name with the device it resolves to under `map`,
    // through any links ("COM3 — /dev/ttyUSB0"), then "USB" and "Wi-Fi". An index names
    // portNames()[index].
    static std::vector<std::string> portItems(const PortMap& map);

    // The automation hold: while a client holds the window, ending it (E&xit, the close box,
    // the cancel key) only hides it. Releasing a window that was hidden that way ends it.
    void attachProxy();
    void detachProxy();
    bool proxyAttached() const { return m_proxyAttached; }

    EmulationKind emulation() const { return m_emulation; }
    int modelIndex() const { return m_modelIndex; }
    // The discoverable flag of the ON / OFF radio pair.
    bool discoverable() const { return m_discoverable; }
    UiLanguage language() const { return m_language; }
    // The conflicting queue of the last check (empty when none).
    const std::string& conflictPrinter() const { return m_conflictPrinter; }
    const std::string& conflictPort() const { return m_conflictPort; }
    // The font "Open File" chose for the next download.
    const FontSelection& fontSelection() const { return m_fontSelection; }

    // What "Start Wi-Fi Settings" hands the Wi-Fi settings window besides the conflict check
    // and the port map: the window's own link set and the process-wide tables (both outlive
    // this window), the shared status of its notices, and the module's guard words. Without
    // them the button opens nothing.
    struct WifiWindowResources {
        PortLinks* links = nullptr;
        wifi::WifiDeviceTables* tables = nullptr;
        SharedStatus* status = nullptr;
        wifi::ModuleGuards guards;
        // Network mode: the values shared with the network modules and where to search.
        ProtocolSettings protocol{};
        netcfg::NetSettings network{};
    };
    void setWifiWindowResources(const WifiWindowResources& resources) { m_wifi = resources; }

    std::vector<SystemMenuItem> systemMenuItems() const override;
    void onSystemCommand(int command) override;
    // The Enter key reaches onOk as well; while E&xit is disabled (connected) it ends nothing.
    void onOk() override
    {
        if (view().isEnabled(kExit)) requestEnd(IDOK);
    }
    // Enter in an edit box finishes the box; it never presses E&xit.
    bool enterInEditPressesDefault() const override { return false; }
    // The close box and the cancel key. With the printer's port open the operator is asked
    // first; a yes closes the port before the end.
    void onCancel() override;

protected:
    void onInit() override;
    bool handle(int id, Event event) override;

private:
    void onPortChanged();
    void onOpenPort();
    void onClosePort();
    void onGetEmulation();
    void onSetCpcl() { switchEmulation(SwitchButton::First); }
    void onSetEscPos() { switchEmulation(SwitchButton::Second); }
    void onTcpPortChanged();
    void onTcpPortFinished();
    // "Open File" and "Download" of the font group (main_dlg_fonts.cpp).
    void onOpenFile();
    void onDownload();

    // Printer settings (main_dlg_settings.cpp).
    void onSaveSerial();
    void onDataBitsChanged() { refuseSevenBitsWithoutParity(LineList::DataBits); }
    void onParityChanged() { refuseSevenBitsWithoutParity(LineList::Parity); }
    void onGetBluetooth();
    void onPinChanged();
    void onSavePin();
    void onDiscoverOn() { chooseDiscoverable(true); }
    void onDiscoverOff() { chooseDiscoverable(false); }
    void onSaveDiscoverable();
    void onSetBluetooth();
    void onEnableAuto() { setIosAutoConnection(true); }
    void onDisableAuto() { setIosAutoConnection(false); }
    void onEnableBle() { setLowEnergy(true); }
    void onDisableBle() { setLowEnergy(false); }
    void onEnableNumeric() { setNumericComparison(true); }
    void onDisableNumeric() { setNumericComparison(false); }
    void onPowerSaveModeChanged();
    void onSavePowerSave();
    void onSaveCodePage();
    void onPrintCodePage();
    void onSaveDensity();
    void onSetGap() { setMedia(MediaMode::Gap); }
    void onSetBlackMark() { setMedia(MediaMode::BlackMark); }
    void onSetContinuous() { setMedia(MediaMode::Continuous); }
    void onAdvancedOptions();

    // The line the five lists hold.
    SerialLine chosenLine();
    void refuseSevenBitsWithoutParity(LineList changed);
    void chooseDiscoverable(bool on);
    void setIosAutoConnection(bool on);
    void setLowEnergy(bool on);
    void setNumericComparison(bool on);
    void setMedia(MediaMode mode);
    // The emulation query that comes before most settings, then `send` when the printer
    // named its emulation, both under the wait cursor. A failed query is told to the operator
    // and nothing is sent.
    bool sendAfterEmulationQuery(const std::function<void()>& send);
    // An error box, with `detail` (when not empty) under the message.
    void showError(const Text& message, const Text& detail = {});
    // The USB link's wait for an unplugged printer: the notice while it lasts; a printer not
    // back in time leaves the window closed once the handler that was writing returns.
    void onUsbWait(uint64_t waitedMs, uint64_t limitMs, bool ended);
    void closeAfterLostPrinter();
    // The cause under a message while the USB printer is gone for good (empty otherwise); the
    // message then stands for the loss.
    std::string lostPrinterDetail();

    void onStartWifi();

    void requestEnd(int result);
    void switchEmulation(SwitchButton button);
    // The port string of the port choice ("COM3", "USB", "tcp:A.B.C.D:PORT"); empty when
    // nothing is chosen.
    std::string portString();
    // Closes the active link and shows `message` with `detail` (the cause) under it.
    void fail(const Text& message, const std::string& detail);
    PrinterLink& activeLink();
    void closeActive();
    // The controls of the closed state, as "Close Port" leaves them (the operations that end
    // by closing the port leave them the same way).
    void enterClosedState();
    // Clears the five texts of a connection and shows them cleared.
    void showClearedTexts();
    void clearTexts(bool withDeviceName);
    void applyEmulationControls(PortKind kind);
    void enableAll(std::initializer_list<int> ids, bool enabled);
    void showAll(std::initializer_list<int> ids, bool visible);

    PortLinks& m_links;
    PortConflictCheck m_conflictCheck;
    PortMap m_portMap;
    UiLanguage m_language;

    EmulationKind m_emulation = EmulationKind::EscPos;
    int m_modelIndex = 0;
    std::string m_emulationText;
    std::string m_btAddress;
    std::string m_pinCode;
    std::string m_minutes;
    std::string m_deviceName;
    bool m_discoverable = false;
    // Whether the radio pair shows the connected printer's state (read or chosen); a new
    // connection clears it.
    bool m_discoverableShown = false;
    // The open port's device or address, for the cause texts ("/dev/ttyS0", "192.168.10.222:9100").
    std::string m_portWhere;
    // The connected model prints on gap or black-mark labels only (no continuous media, no
    // sensor position choice), as the model query found.
    bool m_labelsOnly = false;
    int m_tcpPort = 9100;
    std::string m_conflictPrinter;
    std::string m_conflictPort;
    bool m_proxyAttached = false;
    bool m_hiddenByEnd = false;
    // The font chosen for the next download, and the font number window, which keeps the
    // target memory from one use to the next.
    FontSelection m_fontSelection;
    CFontIdDlg m_fontIdDlg{host(), m_language};
    std::optional<WifiWindowResources> m_wifi;
    CUsbWaitDlg* m_usbNotice = nullptr; // shown while the USB link waits; owned by the host
    bool m_printerLost = false;         // the USB printer did not come back in time
    bool m_lossTold = false;            // and a message has said so
};

} // namespace mst::ui
