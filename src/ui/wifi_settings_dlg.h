#pragma once
// "Wi-Fi Settings Dialog 2.76" (dialog 103): the port of the window's own printer link, the
// settings of the printer's Wi-Fi module read from it and written to it, and the rules by which
// a change in one control fills, enables or corrects others: key entry, enterprise settings,
// band, country and 5 GHz channels.
//
// The window reaches the module through a link set of its own (not the main window's) and
// keeps the records it edits in the process-wide device tables; both are handed in, so the
// program passes the real transports and window tests put the in-process module model behind
// them. The module operations themselves are those of wifi/module_*.h; the window reads its
// controls, runs one, and shows what it gives.
//
// Network mode: the port list's last entry, "Network", gives the port's place to the search
// ("Wi-Fi Search...", the interface to search on, the device list 1151) and "Save..."; the
// window's WifiNetworkPresenter holds a netcfg::NetworkSession for the window's life, shows
// what it finds and edits the entry the list selects (wifi_network_presenter.h). The key
// handlers work on that entry too.
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/protocol_settings.h"
#include "core/text.h"
#include "link/link_factory.h"
#include "link/port_names.h"
#include "netcfg/net_settings.h"
#include "netcfg/network_session.h"
#include "platform/printer_queues.h"
#include "platform/shared_status.h"
#include "ui/dialog.h"
#include "ui/enterprise_settings_dlg.h"
#include "wifi/band_rules.h"
#include "ui/device_tables.h"
#include "wifi/key_entry.h"
#include "module/module_channel.h"
#include "module/module_read_flow.h"
#include "wifi/module_record_fill.h"
#include "wifi/network_form.h"

namespace mst::ui {

// Whether an installed printer queue prints to the serial device `devicePath` (as the main
// window's check).
using WifiPortConflictCheck = std::function<PortConflict(std::string_view devicePath)>;

// What the window is given: its own link set and the process-wide tables (both outlive it),
// the shared status of search and save notices, the module's guard words, the conflict
// check and the COM port map.
struct WifiWindowParts {
    PortLinks& links;
    wifi::WifiDeviceTables& tables;
    SharedStatus& status;
    wifi::ModuleGuards guards;
    WifiPortConflictCheck conflictCheck;
    PortMap portMap;
    // Network mode: the values shared with the network modules (password, RC4 constant), where
    // the search and save send, and the folder of the settings file and the result log (empty:
    // the current folder).
    ProtocolSettings protocol{};
    netcfg::NetSettings network{};
    std::string filesFolder{};
};

class WifiNetworkPresenter;

class CWiFiSettings final : public Dialog {
public:
    enum Control : int {
        // Port
        kPort = 1026,
        kBaudRate = 1027,
        kParity = 1112,
        kDataBits = 1113,
        kStopBits = 1114,
        kFlowControl = 1138,
        kOpenPort = 1037,
        kClosePort = 1038,
        kGetInfo = 1034,
        kSaveInfo = 1035,
        kExit = IDOK,
        kReset = 1148,
        kWps = 1158,
        kEnterprise = 1175,
        // Network mode
        kSearch = 1150,
        kNetworkSave = 1157,
        kDeviceList = 1151,
        kInterface = 1216, // the interface to search on: "All", then the machine's IPv4 interfaces
        // Wi-Fi settings
        kMac = 1145,
        kSsid = 1031,
        kIp = 1028,
        kNetmask = 1029,
        kGateway = 1030,
        kDns = 1036,
        kTcpPort = 1164,
        kDhcp = 1149,
        kLpdEnable = 1195,
        kLpdQueue = 1197,
        kUsing80211a = 1194,
        kMode = 1039,
        kChannel = 1040,
        kEncryption = 1041,
        kAuthentication = 1103,
        kKeyId = 1101,
        kKey1 = 1104,
        kKey2 = 1105,
        kKey3 = 1106,
        kKey4 = 1107,
        kKeyFormat1 = 1048,
        kKeyFormat2 = 1050,
        kKeyFormat3 = 1052,
        kKeyFormat4 = 1054,
        kWpaAuth = 1108,
        kWpaEnc = 1043,
        kWpaKey = 1046,
        kWpaNote = 1127,
        kWepNote = 1134,
        kProgress = 1102,
        kBand = 1042,
        kCountry = 1044,
        kCountryChannel = 1045,
        kCountryLabel = 1136,
        kCountryChannelLabel = 1137,
        // Group boxes
        kGroupPortWifi = 1115,
        kGroupPort = 1109,
        kGroupWifi = 1110,
        kGroupWpa = 1111,
        kGroup5Ghz = 1215,
        // Labels without a number of their own: 1000 above the control they name.
        kPortLabel = 2026,
        kBaudRateLabel = 2027,
        kParityLabel = 2112,
        kDataBitsLabel = 2113,
        kStopBitsLabel = 2114,
        kFlowControlLabel = 2138,
        kMacLabel = 2145,
        kSsidLabel = 2031,
        kIpLabel = 2028,
        kNetmaskLabel = 2029,
        kGatewayLabel = 2030,
        kDnsLabel = 2036,
        kTcpPortLabel = 2164,
        kLpdQueueLabel = 2197,
        kModeLabel = 2039,
        kChannelLabel = 2040,
        kEncryptionLabel = 2041,
        kAuthenticationLabel = 2103,
        kKeyIdLabel = 2101,
        kKey1Label = 2104,
        kKey2Label = 2105,
        kKey3Label = 2106,
        kKey4Label = 2107,
        kWpaAuthLabel = 2108,
        kWpaEncLabel = 2043,
        kWpaKeyLabel = 2046,
        kProgressLabel = 2102,
        kBandLabel = 2042,
        kInterfaceLabel = 2216,
    };
    // Port list positions: "COM1".."COM9", "USB", then "Network" (network mode).
    static constexpr int kUsbIndex = 9;
    static constexpr int kNetworkIndex = 10;
    static constexpr uint32_t kGroupCaptionColour = 0xE78C10;

    CWiFiSettings(Host& host, WifiWindowParts parts, UiLanguage language = processUiLanguage());
    ~CWiFiSettings() override;

    static const DialogTemplate& resource();
    // "COM1" ... "COM9", "USB".
    static std::vector<std::string> portNames();
    // The port list: portNames(), then "Network" in `language`.
    static std::vector<std::string> portListItems(UiLanguage language);

    UiLanguage language() const { return m_language; }
    bool portOpen() const { return m_portOpen; }
    bool networkMode() const { return m_networkMode; }
    wifi::ModuleFirmwareLevel firmwareLevel() const { return m_firmwareLevel; }
    wifi::ModuleKind moduleKind() const { return m_tables.moduleKind; }
    const wifi::WifiState& state() const { return m_state; }
    // The element module's key-format choices (record modules keep theirs in the tables).
    const wifi::KeyFormats& keyFormats() const { return m_keyFormats; }

    // Network mode: the serial line controls give way to the search and the device list (as
    // choosing "Network" in the port list does).
    void enterNetworkMode();
    netcfg::NetworkSession& network();
    // Network mode showing what the session has listed, position 0 selected and filled (as a
    // search ends).
    void showFoundDevices();
    const std::string& settingsFilePath() const;

    // The Enter key reaches onOk as well; while "Exit" is disabled (port open) it ends nothing.
    void onOk() override;
    // The close box: the port is closed first (leaving pass-through), then the window ends.
    void onCancel() override;

protected:
    void onInit() override;
    bool handle(int id, Event event) override;

private:
    // Network mode maps its form to the window's controls and takes the key handlers' work.
    friend class WifiNetworkPresenter;

    // What a key handler edits (see wifi/key_entry.h): the printer link's entry 0, or in
    // network mode the entry the device list selects.
    struct KeyTargetRef {
        wifi::KeyTarget target = wifi::KeyTarget::PrinterLink;
        int position = 0;    // list position (key-format tables)
        std::size_t index = 0; // printer table or module array
    };

    // Port, buttons (wifi_settings_dlg.cpp).
    void onPortChanged();
    void onDataBitsChanged();
    void onParityChanged();
    // The line the serial lists hold.
    SerialLine chosenLine();
    void refuseSevenBitsWithoutParity(LineList changed);
    void onOpenPort();
    void onClosePort();
    void onGetInfo();
    void onSaveInfo();
    void onReset();
    void onWps();
    void onSearch();
    void onNetworkSave();
    void onDeviceSelected();
    void writeSettingsFile();
    void applyPortRule(int index);
    void closePortSteps(bool closeButton);
    void closeChannel();
    void showError(std::string_view message, std::string_view title);
    void showPendingNotice();
    void setProgress(int percent);
    std::string portText() const;

    // Reading and saving (wifi_settings_flows.cpp).
    void readElementModule();
    void readRecordModule();
    void saveElementModule();
    void saveRecordModule();
    void showElementStep(wifi::ElementReadStep step, const wifi::WifiState& state);
    void finishElementRead(bool withWpa);
    void fillFromRecord();
    void applyBandAfterRecord();
    void keepRecordChannel();

    // Settings rules (wifi_settings_rules.cpp).
    void onEncryptionChanged();
    void onModeChanged();
    void onChannelChanged();
    void onAuthenticationChanged();
    void on80211aClicked();
    void onDhcpClicked();
    void onSsidChanged();
    void onLpdQueueChanged();
    void onTcpPortChanged();
    void onLpdEnableClicked();
    void applyKeyControlRule();
    void showStoredElementKeys(int encryption);
    void refillChannels(bool fiveGhz);
    void noneKeyState();

    // Keys and enterprise (wifi_settings_keys.cpp).
    void onKeyFormat1() { onKeyFormatChanged(1); }
    void onKeyFormat2() { onKeyFormatChanged(2); }
    void onKeyFormat3() { onKeyFormatChanged(3); }
    void onKeyFormat4() { onKeyFormatChanged(4); }
    void onKey1() { onKeyTyped(1); }
    void onKey2() { onKeyTyped(2); }
    void onKey3() { onKeyTyped(3); }
    void onKey4() { onKeyTyped(4); }
    void onKeyFormatChanged(int key);
    void onKeyTyped(int key);
    void onKeyIdChanged();
    void onWpaAuthChanged();
    void onWpaKeyChanged();
    void onEnterprise();
    void applyEnterpriseRefresh(const wifi::WifiWindowRefresh& refresh);
    std::optional<KeyTargetRef> keyTarget() const;
    wifi::KeyFormats& keyFormatsOf(const KeyTargetRef& target);
    void applyKeyLimits(const wifi::KeyLimits& limits);
    void applyKeyFilters(const wifi::KeyFormats& formats);

    // The address fields (wifi_settings_rules.cpp); network mode's are the presenter's.
    void onIpChanged() { networkAddressChanged(kIp); }
    void onNetmaskChanged() { networkAddressChanged(kNetmask); }
    void onGatewayChanged() { networkAddressChanged(kGateway); }
    void onDnsChanged() { networkAddressChanged(kDns); }
    void networkAddressChanged(int id);

    // Band, country and 5 GHz channels (wifi_settings_band.cpp).
    void onBandChanged();
    void onCountryChanged();
    // byOperator: the band follows an operator action (which may bring the 5 GHz notice).
    void showBand(wifi::Band band, bool byOperator = false);
    void applyBandDecision(const wifi::BandDecision& decision);

    // Helpers.
    wifi::WifiSettings& entry0() { return m_tables.printers[0]; }
    netcfg::DeviceConfig& networkModule(std::size_t index) { return network().devices().module(index).config; }
    // A key handler's edit of a record: printer-link mode edits entry 0 of the printer table,
    // network mode the printer the list selects; both through the scratch copy.
    template <class Change>
    void editPrinterEntry(std::size_t index, Change&& change)
    {
        if (!m_networkMode) {
            m_tables.editPrinter(index, std::forward<Change>(change));
            return;
        }
        wifi::WifiSettings& record = network().devices().printer(index).record;
        m_tables.scratch = record;
        change(m_tables.scratch);
        record = m_tables.scratch;
    }
    bool recordModule() const { return wifi::isRecordModule(m_tables.moduleKind); }
    bool linkRecordModule() const { return !m_networkMode && recordModule(); }
    void enableAll(std::initializer_list<int> ids, bool enabled);
    void showAll(std::initializer_list<int> ids, bool visible);
    // Sets an edit's text and the member bound to it alike.
    void setBoxText(int id, std::string text);
    void setList(int id, const std::vector<std::string>& items, int selection);

    static constexpr std::array<int, 4> kKeyEdits = {kKey1, kKey2, kKey3, kKey4};
    static constexpr std::array<int, 4> kKeyFormatLists = {kKeyFormat1, kKeyFormat2, kKeyFormat3, kKeyFormat4};

    std::unique_ptr<WifiNetworkPresenter> m_networkPresenter;

    PortLinks& m_links;
    wifi::WifiDeviceTables& m_tables;
    SharedStatus& m_status;
    wifi::ModuleGuards m_guards;
    WifiPortConflictCheck m_conflictCheck;
    PortMap m_portMap;
    UiLanguage m_language;
    CEnterpriseSettingsDlg m_enterprise;

    std::unique_ptr<wifi::ModuleChannel> m_channel;
    PortKind m_linkKind = PortKind::None;
    bool m_portOpen = false;
    bool m_networkMode = false;
    wifi::ModuleFirmwareLevel m_firmwareLevel = wifi::ModuleFirmwareLevel::Level1;
    wifi::WifiState m_state;
    wifi::KeyFormats m_keyFormats{};
    int m_channel5g = 0;      // the 5 GHz channel of the record shown (CHANNEL5G)
    int m_capabilityLevel = 0; // INC modules: FEATURELEVEL of the record shown
    bool m_noticeShown = false; // one 5 GHz SoftAP notice per operator action
    bool m_filling = false;     // the filling step runs the encryption rule
    std::optional<int> m_pendingNotice; // the completion notice of the operation running

    // Members of the edits (the window's data exchange).
    std::string m_mac;
    std::string m_ssid;
    int m_tcpPort = 0;
    std::string m_lpdQueue;
    std::string m_wpaKey;
    std::array<std::string, 4> m_keys;
};

} // namespace mst::ui
