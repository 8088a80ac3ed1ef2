#pragma once
// "Enterprise  Settings" (dialog 163): the EAP method, identity, password, certificate file
// names and EAP-FAST options of a record module's settings, run modally from the Wi-Fi
// settings window. The window object lives as long as its opener and is loaded before every
// opening; Accept stores into the opener's record and tells the opener what its own lists
// show now, Cancel changes nothing.
#include <functional>

#include "ui/dialog.h"
#include "wifi/enterprise_settings.h"
#include "wifi/wifi_settings.h"

namespace mst::ui {

class CEnterpriseSettingsDlg final : public Dialog {
public:
    enum Control : int {
        kMethod = 1176,
        kWpaType = 1177,
        kEapId = 1178,
        kEapPassword = 1179,
        kAuthenticationLabel = 1180,
        kAuthentication = 1181,
        kCaCert = 1182,
        kClientCert = 1183,
        kPrivateKey = 1184,
        kFastProvisioning = 1185,
        kFastServers = 1186,
        kCaCertLabel = 1187,
        kClientCertLabel = 1188,
        kPrivateKeyLabel = 1189,
        kFastProvisioningLabel = 1190,
        kFastServersLabel = 1191,
        // The labels in front of the first four controls carry no number of their own.
        kMethodLabel = 2176,
        kWpaTypeLabel = 2177,
        kEapIdLabel = 2178,
        kEapPasswordLabel = 2179,
        kAccept = IDOK,
        kCancel = IDCANCEL,
    };

    // Told after an Accept that stored into the record: the opener applies it to its lists.
    using RefreshOpener = std::function<void(const wifi::WifiWindowRefresh&)>;

    explicit CEnterpriseSettingsDlg(Host& host);
    static const DialogTemplate& resource();

    // Before every opening: the record to edit (entry 0 of the printer table, which must
    // outlive the modal run), the module kind, and whom to tell after an Accept.
    void load(wifi::WifiSettings& entry0, wifi::ModuleKind kind, RefreshOpener refreshOpener);

    // The settings as last loaded or accepted.
    const wifi::EnterpriseSettings& settings() const { return m_held; }

    void onOk() override;

protected:
    void onInit() override;
    bool handle(int id, Event event) override;

private:
    void onMethodChanged();
    void onWpaTypeChanged();
    void onAuthenticationChanged();
    void onFastProvisioningChanged();
    void onFastServersChanged();
    void applyMethodSelection();
    void showGroup(int labelId, int controlId, bool visible);

    wifi::WifiSettings* m_record = nullptr;
    wifi::ModuleKind m_kind = wifi::ModuleKind::None;
    RefreshOpener m_refreshOpener;
    wifi::EnterpriseSettings m_held; // as loaded, or as last accepted
    wifi::EnterpriseSettings m_edit; // while the window is open
};

} // namespace mst::ui
