// The Wi-Fi settings window's settings rules: encryption, mode, channel and authentication
// changes, "Using 802.11a 5GHz", "DHCP Settings", the edits' data exchange, and the
// key-control rule that every other rule ends with.
#include <algorithm>
#include <cstdio>

#include "core/trace.h"
#include "ui/wifi_network_presenter.h"
#include "ui/wifi_settings_dlg.h"
#include "ui/wifi_settings_texts.h"
#include "wifi/record_rules.h"

namespace mst::ui {

using namespace mst::wifi;

// ---- The key-control rule

void CWiFiSettings::showStoredElementKeys(int encryption)
{
    // When elementKeyBoxes gives nothing, the four boxes keep the text they have.
    if (const auto boxes = elementKeyBoxes(m_state, encryption, m_keyFormats))
        for (std::size_t i = 0; i < 4; ++i) setBoxText(kKeyEdits[i], (*boxes)[i]);
}

// Asks keyControlRule what the selected encryption, key index and key formats allow, then applies
// the answer in two passes: the key and WPA controls are switched off first, and the second pass
// turns on just those the rule allows. Between the passes an element module's stored keys go back
// into the boxes.
void CWiFiSettings::applyKeyControlRule()
{
    auto& v = view();
    const int encryption = v.selection(kEncryption);
    const int keyIndex = v.selection(kKeyId);
    const auto target = keyTarget();
    // The formats come from the key target where there is one, otherwise from the window's own.
    // The rule and the filters at the end must use the same ones, or a box would accept characters
    // its limit was not made for.
    const KeyFormats formats = target ? keyFormatsOf(*target) : m_keyFormats;
    const KeyControls rule = keyControlRule(encryption, keyIndex, formats);

    for (std::size_t i = 0; i < 4; ++i) {
        v.setEnabled(kKeyEdits[i], false);
        v.setEnabled(kKeyFormatLists[i], false);
    }
    enableAll({kWpaAuth, kWpaKey}, false);
    // Network mode and record modules skip this step, so it leaves the text of their boxes alone.
    if (!m_networkMode && !recordModule()) showStoredElementKeys(encryption);
    for (std::size_t i = 0; i < 4; ++i) {
        v.setEnabled(kKeyEdits[i], rule.keyEnabled[i]);
        v.setEnabled(kKeyFormatLists[i], rule.keyEnabled[i]);
    }
    // An unset usingKeyIdEnabled leaves the key index list as it was, unlike the two WPA controls
    // below, which are set on every call.
    if (rule.usingKeyIdEnabled) v.setEnabled(kKeyId, *rule.usingKeyIdEnabled);
    v.setEnabled(kWpaAuth, rule.wpaAuthenticationEnabled);
    v.setEnabled(kWpaKey, rule.wpaKeyEnabled);
    if (rule.limits)
        for (std::size_t i = 0; i < 4; ++i) v.setLengthLimit(kKeyEdits[i], (*rule.limits)[i]);
    applyKeyFilters(formats);
}

// ---- Encryption

void CWiFiSettings::onEncryptionChanged()
{
    // Network mode applies the rule to the entry selected in the device list.
    if (m_networkMode) {
        // The presenter takes over the whole change here; the entry 0 handling below is for a
        // directly connected module.
        m_networkPresenter->encryptionChanged();
        return;
    }
    auto& v = view();
    // Every input is read before the first control changes, so encryptionChanged judges the window
    // as it stood when the selection moved.
    EncryptionChangeInput in;
    in.kind = m_tables.moduleKind;
    in.encryption = v.selection(kEncryption);
    in.mode = v.selection(kMode);
    in.keyIndex = v.selection(kKeyId);
    in.wpaAuthSelection = v.selection(kWpaAuth);
    in.record = entry0();
    in.formats = recordModule() ? m_tables.printerKeyFormats[0] : m_keyFormats;
    in.wpaEncryptionItems = v.items(kWpaEnc);
    in.filling = m_filling;
    in.elementRead = m_state;
    const EncryptionControls c = encryptionChanged(in);
    // A refused choice is put back before the record or any other control is touched, so nothing
    // else has to be undone.
    if (c.revertTo) {
        v.setSelection(kEncryption, *c.revertTo);
        return;
    }
    // Entry 0 and the scratch copy take the same record, so the two agree after the change.
    if (c.record) {
        entry0() = *c.record;
        m_tables.scratch = *c.record;
        v.setLengthLimit(kSsid, 32);
    }
    if (c.authenticationSelection) v.setSelection(kAuthentication, *c.authenticationSelection);
    // New items replace the list together with their selection, where -1 selects none; without new
    // items only the selection may move. The WPA authentication list follows the same pattern here
    // and in onModeChanged.
    if (c.wpaEncryptionItems) setList(kWpaEnc, *c.wpaEncryptionItems, c.wpaEncryptionSelection.value_or(-1));
    else if (c.wpaEncryptionSelection) v.setSelection(kWpaEnc, *c.wpaEncryptionSelection);
    if (c.wpaAuthenticationItems) setList(kWpaAuth, *c.wpaAuthenticationItems, c.wpaAuthenticationSelection.value_or(-1));
    else if (c.wpaAuthenticationSelection) v.setSelection(kWpaAuth, *c.wpaAuthenticationSelection);
    if (c.keyIdSelection) v.setSelection(kKeyId, *c.keyIdSelection);
    if (c.keyTexts)
        for (std::size_t i = 0; i < 4; ++i) setBoxText(kKeyEdits[i], (*c.keyTexts)[i]);
    for (std::size_t i = 0; i < 4; ++i) {
        v.setEnabled(kKeyEdits[i], c.keyEnabled[i]);
        v.setEnabled(kKeyFormatLists[i], c.keyEnabled[i]);
        if (c.keyLimits) v.setLengthLimit(kKeyEdits[i], (*c.keyLimits)[i]);
    }
    // Uses the formats the decision was made with, not a fresh reading.
    applyKeyFilters(in.formats);
    if (c.keyIdEnabled) v.setEnabled(kKeyId, *c.keyIdEnabled);
    v.setEnabled(kWpaAuth, c.wpaAuthenticationEnabled);
    v.setEnabled(kWpaKey, c.wpaKeyEnabled);
    if (c.wpaEncryptionEnabled) v.setEnabled(kWpaEnc, *c.wpaEncryptionEnabled);
    v.setEnabled(kEnterprise, c.enterpriseEnabled);
    v.setVisible(kUsing80211a, false);
}

// ---- Mode

void CWiFiSettings::refillChannels(bool fiveGhz)
{
    // The position is looked up in kFiveGhzChannels but selects in fiveGhzChannelList(), so both
    // must keep the same order. A stored channel that is not in the list selects nothing (-1).
    if (fiveGhz) {
        int selection = -1;
        for (std::size_t i = 0; i < kFiveGhzChannels.size(); ++i)
            if (kFiveGhzChannels[i] == m_channel5g) selection = static_cast<int>(i);
        setList(kChannel, fiveGhzChannelList(), selection);
    } else {
        // The 2.4 GHz list starts at channel 1, so channel 6 selects entry 5, and a channel of 0
        // gives -1, no selection.
        setList(kChannel, wifiChannelList(), m_state.channel - 1);
    }
}

// Collects the selections and entry 0, lets modeChanged decide, stores the resulting record and
// then moves the controls. An unset field of the answer leaves its control as it is. Modules
// without a linked record only get the enterprise control switched off.
void CWiFiSettings::onModeChanged()
{
    auto& v = view();
    v.setEnabled(kEnterprise, false);
    if (!linkRecordModule()) return;
    ModeChangeInput in;
    in.kind = m_tables.moduleKind;
    in.mode = v.selection(kMode);
    in.encryption = v.selection(kEncryption);
    in.wpaAuthSelection = v.selection(kWpaAuth);
    in.dhcpChecked = v.isChecked(kDhcp);
    in.extendedFieldsPresent = m_tables.extendedFieldsPresent;
    in.using80211aChecked = v.isChecked(kUsing80211a);
    in.record = entry0();
    in.capabilityLevel = m_capabilityLevel;
    in.bandSelection = v.selection(kBand);
    const ModeControls c = modeChanged(in);
    // The record is stored before the controls move, so whatever reads entry 0 during the updates
    // below finds the new mode's values.
    m_tables.editPrinter(0, [&](WifiSettings& r) { r = c.record; });

    if (c.using80211aVisible) v.setVisible(kUsing80211a, *c.using80211aVisible);
    if (c.using80211aChecked) v.setChecked(kUsing80211a, *c.using80211aChecked);
    // Refilling also sets a selection, so it has to come before channelSelection is applied
    // further down, which would otherwise be overwritten.
    if (c.fiveGhzChannels) refillChannels(*c.fiveGhzChannels);
    if (c.wpaAuthenticationItems) setList(kWpaAuth, *c.wpaAuthenticationItems, c.wpaAuthenticationSelection.value_or(-1));
    else if (c.wpaAuthenticationSelection) v.setSelection(kWpaAuth, *c.wpaAuthenticationSelection);
    if (c.encryptionSelection) v.setSelection(kEncryption, *c.encryptionSelection);
    if (c.wpaEncryptionSelection) v.setSelection(kWpaEnc, *c.wpaEncryptionSelection);
    if (c.keyIdSelection) v.setSelection(kKeyId, *c.keyIdSelection);
    if (c.channelSelection) v.setSelection(kChannel, *c.channelSelection);
    if (c.wpaAuthenticationEnabled) v.setEnabled(kWpaAuth, *c.wpaAuthenticationEnabled);
    if (c.wpaEncryptionEnabled) v.setEnabled(kWpaEnc, *c.wpaEncryptionEnabled);
    if (c.wpaKeyEnabled) v.setEnabled(kWpaKey, *c.wpaKeyEnabled);
    if (c.keyIdEnabled) v.setEnabled(kKeyId, *c.keyIdEnabled);
    if (c.keyBoxesDisabled)
        for (std::size_t i = 0; i < 4; ++i) {
            v.setEnabled(kKeyEdits[i], false);
            v.setEnabled(kKeyFormatLists[i], false);
        }
    if (c.addressesEnabled) enableAll({kIp, kNetmask, kGateway}, *c.addressesEnabled);
    if (c.dnsEnabled) v.setEnabled(kDns, *c.dnsEnabled);
    if (c.dhcpEnabled) v.setEnabled(kDhcp, *c.dhcpEnabled);
    if (c.dhcpChecked) v.setChecked(kDhcp, *c.dhcpChecked);
    // The band decision comes after the other controls because it may move the mode list once
    // more, for example from ad hoc to infrastructure.
    if (c.band) applyBandDecision(*c.band);
    v.setEnabled(kEnterprise, false);
}

// ---- Channel, authentication, 802.11a, DHCP

void CWiFiSettings::onChannelChanged()
{
    if (!linkRecordModule()) return;
    const int index = view().selection(kChannel);
    // With nothing selected the index is -1, which would be stored as channel 0; the record keeps
    // its channel instead.
    if (index < 0) return;
    m_tables.editPrinter(0, [&](WifiSettings& r) { r.setChannel(index + 1); });
}

void CWiFiSettings::onAuthenticationChanged()
{
    if (!linkRecordModule()) return;
    const int index = view().selection(kAuthentication);
    if (index < 0) return;
    // The list position itself is the stored digit, so the order of the list's entries is part of
    // the record format.
    m_tables.editPrinter(0, [&](WifiSettings& r) { r.setDigit(field::AUTHENTICATION, index); });
}

void CWiFiSettings::on80211aClicked()
{
    // The list is emptied for every module, but only record modules get it refilled below.
    view().setItems(kChannel, {});
    updateData(true);
    // Every record module gets its channels back (5 GHz or 2.4 GHz as the box says): an empty
    // list would leave nothing to choose or save.
    if (recordModule()) refillChannels(view().isChecked(kUsing80211a));
}

void CWiFiSettings::onDhcpClicked()
{
    updateData(true);
    // The four address fields can be edited only while DHCP is off.
    enableAll({kIp, kNetmask, kGateway, kDns}, !view().isChecked(kDhcp));
}

// ---- The edits' data exchange

void CWiFiSettings::onSsidChanged()
{
    if (linkRecordModule()) updateData(true);
}

void CWiFiSettings::onLpdQueueChanged()
{
    if (linkRecordModule()) updateData(true);
}

void CWiFiSettings::onTcpPortChanged()
{
    updateData(true);
}

void CWiFiSettings::onLpdEnableClicked()
{
    updateData(true);
}

// ---- The address fields

void CWiFiSettings::networkAddressChanged(int id)
{
    const Ipv4 address = view().ipv4(id);
    if (id == kIp) {
        const uint32_t value = static_cast<uint32_t>(address[0]) << 24 | static_cast<uint32_t>(address[1]) << 16 |
                               static_cast<uint32_t>(address[2]) << 8 | address[3];
        char text[16];
        std::snprintf(text, sizeof text, "%x", value);
        trace::line(std::string("ip=") + text);
    }
    // The trace above runs for every kind of module; from here the presenter handles network mode,
    // and only record modules store the address.
    if (m_networkMode) {
        m_networkPresenter->addressChanged(id);
        return;
    }
    if (!recordModule()) return;
    m_tables.editPrinter(0, [&](WifiSettings& r) {
        switch (id) {
        case kIp: r.setIp(address); break;
        case kNetmask: r.setSubnet(address); break;
        case kGateway: r.setGateway(address); break;
        // Any id other than the three above is written as the DNS server, so callers must pass
        // address fields only.
        default: r.setDns(address); break;
        }
    });
}

} // namespace mst::ui
