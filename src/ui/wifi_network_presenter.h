#pragma once
// The Wi-Fi settings window in network mode: "Wi-Fi Search..." and the device list, the fill
// of the controls from the entry the list selects, the address fields' rule, "Save..." to a
// module or a printer, and the settings file written as the window closes. The presenter holds
// the window's netcfg::NetworkSession and the wifi::NetworkForm of the selected device: it
// shows the form in the window's controls and hands the controls' edits to the form's
// transitions; what "Save..." sends is the form's values.
#include <cstddef>
#include <memory>
#include <optional>
#include <string>

#include "core/protocol_settings.h"
#include "netcfg/net_settings.h"
#include "netcfg/network_session.h"
#include "platform/shared_status.h"
#include "ui/host_readable_watch.h"
#include "wifi/network_form.h"
#include "wifi/wifi_values.h"

namespace mst::ui {

class CWiFiSettings;
class DialogView;
class Host;

class WifiNetworkPresenter final : private netcfg::NetworkSession::Listener {
public:
    WifiNetworkPresenter(CWiFiSettings& window, Host& host, SharedStatus& status, const ProtocolSettings& protocol,
                         const netcfg::NetSettings& network, const std::string& filesFolder);
    ~WifiNetworkPresenter() override;
    WifiNetworkPresenter(const WifiNetworkPresenter&) = delete;
    WifiNetworkPresenter& operator=(const WifiNetworkPresenter&) = delete;

    netcfg::NetworkSession& session() { return *m_network; }
    const netcfg::NetworkSession& session() const { return *m_network; }
    const std::string& settingsFilePath() const { return m_settingsFilePath; }

    // The port list's "Network": the search controls in place of the serial line.
    void enter();
    // What the session has listed, position 0 selected and filled (as a search ends).
    void showFoundDevices();
    // The interface list, the chosen interface selected.
    void fillInterfaces();
    void onSearch();
    void onDeviceSelected();
    void onSave();
    // The encryption list changed: the selected entry keeps the choice.
    void encryptionChanged();
    // An address field of the selected entry changed.
    void addressChanged(int id);
    // Once, as the window closes.
    void writeSettingsFile();
    std::optional<std::size_t> selectedPosition();

private:
    void onPrinterListed(std::size_t position) override;
    void showDeviceList();
    void fillModule(std::size_t position, bool bySearch);
    void fillPrinter(std::size_t position);
    void refillLists(const wifi::NetworkForm& form);
    void showForm(const wifi::NetworkForm& form);
    // The controls' edits as the form's transitions; the first refusal, if any.
    wifi::FormResult takeEdits();
    void saveModuleEntry(std::size_t position);
    void savePrinterEntry(std::size_t position);
    DialogView& view();
    Host& host();

    CWiFiSettings& m_window;
    // The session's notifications come through the window's host (declared before the
    // session, which stops its watch as it goes).
    HostReadableWatch m_watch;
    std::unique_ptr<netcfg::NetworkSession> m_network;
    std::string m_settingsFilePath;
    bool m_settingsFileWritten = false;
    // The selected device's form, from the last fill.
    std::optional<wifi::NetworkForm> m_form;
    std::size_t m_formPosition = 0;
};

} // namespace mst::ui
