// The Wi-Fi settings window's key entry: the HEX/ASCII lists of the four WEP keys, "Using KEY
// ID", the WEP key edits, WPA Authentication and the WPA key, each on its target (the printer
// link's entry 0, or in network mode the module or printer the device list selects); and the
// enterprise settings window behind button 1175. The rules themselves are wifi/key_entry.h's.
#include "core/trace.h"
#include "ui/wifi_network_presenter.h"
#include "ui/wifi_settings_dlg.h"

namespace mst::ui {

using namespace mst::wifi;

namespace {

ModuleKeys keysOf(netcfg::DeviceConfig& config)
{
    return {config.wifiFlags, std::span<uint8_t, 20>(config.wep40Keys), std::span<uint8_t, 52>(config.wep104Keys)};
}

} // namespace

std::optional<CWiFiSettings::KeyTargetRef> CWiFiSettings::keyTarget() const
{
    if (!m_networkMode) return KeyTargetRef{KeyTarget::PrinterLink, 0, 0};
    // The session's device list: positions count from its own tables, never from the shared
    // status, which another running instance may change.
    auto& v = const_cast<CWiFiSettings*>(this)->view();
    const int position = v.selection(kDeviceList);
    const netcfg::DeviceList& list = m_networkPresenter->session().devices();
    if (position < 0 || static_cast<std::size_t>(position) >= list.size()) return std::nullopt;
    const netcfg::DeviceListEntry& entry = list.entry(static_cast<std::size_t>(position));
    if (entry.kind == netcfg::DeviceKind::Module) return KeyTargetRef{KeyTarget::ModuleEntry, position, entry.index};
    return KeyTargetRef{KeyTarget::PrinterEntry, position, entry.index};
}

KeyFormats& CWiFiSettings::keyFormatsOf(const KeyTargetRef& target)
{
    const auto position = static_cast<std::size_t>(target.position);
    switch (target.target) {
    case KeyTarget::ModuleEntry: return m_networkPresenter->session().devices().moduleKeyFormats(position);
    case KeyTarget::PrinterEntry: return m_networkPresenter->session().devices().printerKeyFormats(position);
    case KeyTarget::PrinterLink: break;
    }
    // The printer link: a record module's choices are position 0 of the printer table's;
    // an element module's are the window's own.
    return recordModule() ? m_tables.printerKeyFormats[0] : m_keyFormats;
}

void CWiFiSettings::applyKeyLimits(const KeyLimits& limits)
{
    for (std::size_t i = 0; i < 4; ++i) {
        view().setLengthLimit(kKeyEdits[i], limits.limits[i]);
        if (limits.disableAll) {
            view().setEnabled(kKeyEdits[i], false);
            view().setEnabled(kKeyFormatLists[i], false);
        }
    }
}

void CWiFiSettings::applyKeyFilters(const KeyFormats& formats)
{
    // A key entered as hexadecimal text takes hexadecimal digits only.
    for (std::size_t i = 0; i < 4; ++i)
        view().setCharacterFilter(kKeyEdits[i],
                                  formats[i] == KeyFormat::Hex ? CharacterFilter::HexDigits : CharacterFilter::Any);
}

void CWiFiSettings::onKeyFormatChanged(int key)
{
    auto& v = view();
    const auto k = static_cast<std::size_t>(key - 1);
    const int selection = v.selection(kKeyFormatLists[k]);
    if (selection < 0) return;
    const auto choice = static_cast<KeyFormat>(selection);

    if (!m_networkMode && !recordModule()) {
        // An element module: the choice is the window's own, used when the keys are saved.
        m_keyFormats[k] = choice;
        applyKeyControlRule();
        return;
    }
    const auto target = keyTarget();
    if (!target) return;
    KeyFormats& formats = keyFormatsOf(*target);
    KeyFormatResult result;
    if (target->target == KeyTarget::ModuleEntry) {
        result = moduleKeyFormatChanged(keysOf(networkModule(target->index)), key, choice, formats);
    } else {
        editPrinterEntry(target->index, [&](WifiSettings& r) { result = printerKeyFormatChanged(r, key, choice, formats); });
    }
    if (result.encryptionSelection) v.setSelection(kEncryption, *result.encryptionSelection);
    setBoxText(kKeyEdits[k], result.keyText);
    v.setSelection(kKeyFormatLists[k], selection);
    v.setLengthLimit(kSsid, 32);
    applyKeyLimits(result.limits);
    if (result.usingKeyIdEnabled) v.setEnabled(kKeyId, *result.usingKeyIdEnabled);
    if (result.wpaAuthenticationEnabled) v.setEnabled(kWpaAuth, *result.wpaAuthenticationEnabled);
    if (result.wpaKeyEnabled) v.setEnabled(kWpaKey, *result.wpaKeyEnabled);
    applyKeyFilters(formats);
    trace::line(result.trace);
}

void CWiFiSettings::onKeyIdChanged()
{
    auto& v = view();
    if (!m_networkMode && !recordModule()) {
        applyKeyControlRule();
        return;
    }
    const auto target = keyTarget();
    const int selection = v.selection(kKeyId);
    if (!target || selection < 0) return;
    const KeyFormats& formats = keyFormatsOf(*target);
    const KeyIdResult result = usingKeyIdChanged(selection, v.selection(kEncryption), formats);
    for (std::size_t i = 0; i < 4; ++i) {
        v.setEnabled(kKeyEdits[i], result.keyEnabled[i]);
        v.setEnabled(kKeyFormatLists[i], result.keyEnabled[i]);
    }
    if (target->target == KeyTarget::ModuleEntry) {
        netcfg::DeviceConfig& module = networkModule(target->index);
        module.wifiFlags = withKeyInUse(module.wifiFlags, selection);
    } else {
        editPrinterEntry(target->index, [&](WifiSettings& r) { r.setUseKey(selection + 1); });
    }
    applyKeyLimits(result.limits);
}

void CWiFiSettings::onKeyTyped(int key)
{
    auto& v = view();
    const auto k = static_cast<std::size_t>(key - 1);
    const std::string text = v.text(kKeyEdits[k]);
    m_keys[k] = text;
    // An element module's keys are taken from their edits when saved.
    if (!m_networkMode && !recordModule()) return;
    const auto target = keyTarget();
    if (!target) return;
    const KeyFormat format = keyFormatsOf(*target)[k];
    if (target->target == KeyTarget::ModuleEntry) {
        ModuleKeys keys = keysOf(networkModule(target->index));
        const std::string shown = moduleKeyTyped(keys, key, v.selection(kEncryption), format, text);
        if (shown != text) setBoxText(kKeyEdits[k], shown);
    } else {
        editPrinterEntry(target->index, [&](WifiSettings& r) { printerKeyTyped(r, key, format, text); });
    }
}

void CWiFiSettings::onWpaAuthChanged()
{
    auto& v = view();
    const auto target = keyTarget();
    if (!target) return;
    WpaAuthInput input;
    input.target = target->target;
    input.kind = m_tables.moduleKind;
    input.firmwareLevel = static_cast<int>(m_firmwareLevel);
    input.selection = v.selection(kWpaAuth);
    if (target->target == KeyTarget::ModuleEntry) input.wifiFlags = networkModule(target->index).wifiFlags;
    const WpaAuthResult result = wpaAuthenticationChanged(input);

    if (result.encryptionItems) v.setItems(kWpaEnc, *result.encryptionItems);
    if (result.encryptionSelection) v.setSelection(kWpaEnc, *result.encryptionSelection);
    if (result.encryptionEnabled) v.setEnabled(kWpaEnc, *result.encryptionEnabled);
    if (result.wifiFlags && target->target == KeyTarget::ModuleEntry)
        networkModule(target->index).wifiFlags = *result.wifiFlags;
    if (result.wpaEnc && target->target != KeyTarget::ModuleEntry && (m_networkMode || recordModule()))
        editPrinterEntry(target->index, [&](WifiSettings& r) { r.setDigit(field::WPAENC, *result.wpaEnc - '0'); });
}

void CWiFiSettings::onWpaKeyChanged()
{
    std::string text = view().text(kWpaKey);
    if (linkRecordModule()) {
        // A passphrase has at most 63 characters; 64 are a raw key in hexadecimal digits.
        const WpaKeyResult result = wpaKeyTyped(text);
        if (result.cutText) {
            text = *result.cutText;
            setBoxText(kWpaKey, text);
        }
        view().setLengthLimit(kWpaKey, result.limit);
    }
    m_wpaKey = text;
}

// ---- Enterprise settings

void CWiFiSettings::onEnterprise()
{
    m_enterprise.load(entry0(), m_tables.moduleKind,
                      [this](const WifiWindowRefresh& refresh) { applyEnterpriseRefresh(refresh); });
    host().runModal(m_enterprise, this);
}

void CWiFiSettings::applyEnterpriseRefresh(const WifiWindowRefresh& refresh)
{
    auto& v = view();
    if (refresh.encryptionSelection) v.setSelection(kEncryption, *refresh.encryptionSelection);
    if (refresh.authenticationSelection) v.setSelection(kAuthentication, *refresh.authenticationSelection);
    if (refresh.wpaEncryptionSelection) v.setSelection(kWpaEnc, *refresh.wpaEncryptionSelection);
    setList(kWpaAuth, refresh.wpaAuthenticationItems, refresh.wpaAuthenticationSelection);
    m_tables.scratch = entry0();
}

} // namespace mst::ui
