// The Wi-Fi settings window's settings rules: encryption, mode, channel and authentication
// changes, "Using 802.11a 5GHz", "DHCP Settings", the edits' data exchange, and the
// key-control rule that every other rule ends with.
#include <algorithm>

#include "core/trace.h"
#include "ui/wifi_settings_dlg.h"
#include "ui/wifi_settings_texts.h"
#include "wifi/record_rules.h"

namespace mst::ui {

using namespace mst::wifi;

namespace {

constexpr int kNone = static_cast<int>(EncryptionIndex::None);
constexpr int kWep64 = static_cast<int>(EncryptionIndex::Wep64);
constexpr int kWep128 = static_cast<int>(EncryptionIndex::Wep128);
constexpr int kWpa = static_cast<int>(EncryptionIndex::Wpa);
constexpr int kDot1x = static_cast<int>(EncryptionIndex::Dot1x);
constexpr int kAdhoc = static_cast<int>(WifiModeIndex::Adhoc);
constexpr int kInfrastructure = static_cast<int>(WifiModeIndex::Infrastructure);
constexpr int kSoftAp = static_cast<int>(WifiModeIndex::SoftAp);

bool isWep(int encryption) { return encryption == kWep64 || encryption == kWep128; }

// An element module's stored key as its key edit shows it: the hexadecimal text, or the
// bytes as characters up to the first zero byte.
template <std::size_t N>
std::string shownKey(const WepKey<N>& key, KeyFormat format)
{
    if (format == KeyFormat::Hex) return key.hex;
    std::string text;
    for (uint8_t b : key.raw) {
        if (b == 0) break;
        text += static_cast<char>(b);
    }
    return text;
}

} // namespace

// ---- The key-control rule

void CWiFiSettings::showStoredElementKeys(int encryption)
{
    for (std::size_t i = 0; i < 4; ++i) {
        const std::string text = encryption == kWep64 ? shownKey(m_state.wepKeys40[i], m_keyFormats[i])
                                                      : shownKey(m_state.wepKeys104[i], m_keyFormats[i]);
        setBoxText(kKeyEdits[i], text);
    }
}

void CWiFiSettings::applyKeyControlRule()
{
    auto& v = view();
    const int encryption = v.selection(kEncryption);
    const int keyIndex = v.selection(kKeyId);
    const auto target = keyTarget();
    const KeyFormats formats = target ? keyFormatsOf(*target) : m_keyFormats;
    const KeyControls rule = keyControlRule(encryption, keyIndex, formats);

    for (std::size_t i = 0; i < 4; ++i) {
        v.setEnabled(kKeyEdits[i], false);
        v.setEnabled(kKeyFormatLists[i], false);
    }
    enableAll({kWpaAuth, kWpaKey}, false);
    if (isWep(encryption) && !m_networkMode && !recordModule()) showStoredElementKeys(encryption);
    for (std::size_t i = 0; i < 4; ++i) {
        v.setEnabled(kKeyEdits[i], rule.keyEnabled[i]);
        v.setEnabled(kKeyFormatLists[i], rule.keyEnabled[i]);
    }
    if (rule.usingKeyIdEnabled) v.setEnabled(kKeyId, *rule.usingKeyIdEnabled);
    v.setEnabled(kWpaAuth, rule.wpaAuthenticationEnabled);
    v.setEnabled(kWpaKey, rule.wpaKeyEnabled);
    if (rule.limits)
        for (std::size_t i = 0; i < 4; ++i) v.setLengthLimit(kKeyEdits[i], (*rule.limits)[i]);
    applyKeyFilters(formats);
}

// ---- Encryption

void CWiFiSettings::incWpaByMode(int mode, int encryption)
{
    auto& v = view();
    const IncModeResult r = wifi::incWpaByMode({mode, encryption, v.selection(kWpaAuth)});
    if (!r.applies) return;
    if (r.wpaAuthenticationItems) setList(kWpaAuth, *r.wpaAuthenticationItems, r.wpaAuthenticationSelection.value_or(-1));
    else if (r.wpaAuthenticationSelection) v.setSelection(kWpaAuth, *r.wpaAuthenticationSelection);
    if (r.wpaEncryptionSelection) v.setSelection(kWpaEnc, *r.wpaEncryptionSelection);
    v.setEnabled(kWpaAuth, r.wpaAuthenticationEnabled);
    v.setEnabled(kWpaEnc, r.wpaEncryptionEnabled);
    if (r.wpaKeyEnabled) v.setEnabled(kWpaKey, *r.wpaKeyEnabled);
    if (r.usingKeyIdEnabled) v.setEnabled(kKeyId, *r.usingKeyIdEnabled);
    if (r.firstKeyOnly) {
        v.setSelection(kKeyId, 0);
        for (std::size_t i = 0; i < 4; ++i) {
            v.setEnabled(kKeyEdits[i], i == 0);
            v.setEnabled(kKeyFormatLists[i], i == 0);
        }
    }
}

void CWiFiSettings::onEncryptionChanged()
{
    // Network mode applies the rule to the entry selected in the device list.
    if (m_networkMode) {
        networkEncryptionChanged();
        return;
    }
    auto& v = view();
    const int encryption = v.selection(kEncryption);
    const int mode = v.selection(kMode);
    const ModuleKind kind = m_tables.moduleKind;
    const bool record = recordModule();
    const char eapType = static_cast<char>(entry0().bytes()[field::EAPTYPE.offset]);

    // An ad hoc network takes no WPA or 802.1x, a soft access point no WEP: the encryption
    // goes back to the module's.
    const RecordEncryptionResult rule =
        recordEncryptionChanged({kind, encryption, mode, v.selection(kWpaAuth), eapType, v.items(kWpaEnc),
                                 m_filling ? recordCipherEntry(entry0(), kind) : std::string()});
    if (record && rule.revert) {
        v.setSelection(kEncryption, entry0().encryption());
        return;
    }

    if (!record) {
        if (encryption == kNone) {
            v.setSelection(kAuthentication, 1); // "Open System"
            v.setEnabled(kKeyId, false);
        } else {
            v.setEnabled(kKeyId, true);
        }
    } else {
        const int keyIndex = v.selection(kKeyId);
        KeyFormats& formats = m_tables.printerKeyFormats[0];
        WifiSettings& r = m_tables.scratch;
        r = entry0();
        if (encryption >= 0) r.setDigit(field::ENCRYPTION, encryption);
        v.setLengthLimit(kSsid, 32);
        for (std::size_t i = 0; i < 4; ++i) {
            const bool inUse = isWep(encryption) && static_cast<int>(i) == keyIndex;
            v.setEnabled(kKeyEdits[i], inUse);
            v.setEnabled(kKeyFormatLists[i], inUse);
            v.setLengthLimit(kKeyEdits[i], keyEditLimit(encryption, formats[i]));
        }
        v.setEnabled(kKeyId, isWep(encryption));
        if (encryption == kWpa) {
            enableAll({kWpaAuth, kWpaKey}, true);
            if (kind == ModuleKind::Other) v.setEnabled(kWpaEnc, true);
        } else if (encryption == kNone) {
            enableAll({kWpaAuth, kWpaEnc, kWpaKey}, false);
        }
        // The WPA lists and codes as the module's kind takes the encryption.
        if (rule.wpaEncryptionItems) setList(kWpaEnc, *rule.wpaEncryptionItems, rule.wpaEncryptionSelection.value_or(-1));
        else if (rule.wpaEncryptionSelection) v.setSelection(kWpaEnc, *rule.wpaEncryptionSelection);
        if (rule.wpaAuthenticationSelection) v.setSelection(kWpaAuth, *rule.wpaAuthenticationSelection);
        if (rule.clearWpaCodes) {
            r.setDigit(field::WPAAUTH, 0);
            r.setDigit(field::WPAENC, 0);
        }
        entry0() = r;
        if (isWep(encryption)) {
            // Each key edit shows its stored key in its own format again.
            for (int key = 1; key <= 4; ++key) {
                KeyFormats kept = formats;
                const KeyFormatResult shown =
                    printerKeyFormatChanged(entry0(), key, formats[static_cast<std::size_t>(key - 1)], kept);
                setBoxText(kKeyEdits[static_cast<std::size_t>(key - 1)], shown.keyText);
            }
        }
        v.setEnabled(kWpaEnc, false);
    }

    applyKeyControlRule();

    const bool kindFour = kind == ModuleKind::Other;
    if (encryption < kWpa) {
        enableAll({kEnterprise, kWpaAuth, kWpaKey}, false);
    } else if (encryption == kWpa && eapType == '0') {
        v.setEnabled(kEnterprise, false);
        enableAll({kWpaAuth, kWpaKey}, true);
        if (kindFour) v.setEnabled(kWpaEnc, true);
    } else {
        v.setEnabled(kEnterprise, true);
        enableAll({kWpaAuth, kWpaKey}, false);
        if (kindFour) v.setEnabled(kWpaEnc, false);
    }
    if (!record && (encryption == kWpa || encryption == kDot1x)) enableAll({kWpaAuth, kWpaEnc, kWpaKey}, true);

    if (kind == ModuleKind::Inc) incWpaByMode(mode, encryption);
    v.setVisible(kUsing80211a, false);
}

// ---- Mode

void CWiFiSettings::refillChannels(bool fiveGhz)
{
    if (fiveGhz) {
        int selection = -1;
        for (std::size_t i = 0; i < kFiveGhzChannels.size(); ++i)
            if (kFiveGhzChannels[i] == m_channel5g) selection = static_cast<int>(i);
        setList(kChannel, fiveGhzChannelList(), selection);
    } else {
        setList(kChannel, wifiChannelList(), m_state.channel - 1);
    }
}

void CWiFiSettings::onModeChanged()
{
    auto& v = view();
    v.setEnabled(kEnterprise, false);
    if (!linkRecordModule()) return;
    const int mode = v.selection(kMode);
    const int encryption = v.selection(kEncryption);
    const ModuleKind kind = m_tables.moduleKind;
    m_tables.editPrinter(0, [&](WifiSettings& r) {
        if (mode >= 0) r.setDigit(field::MODE, mode);
    });

    if (kind != ModuleKind::Inc) {
        if (mode == kAdhoc) {
            trace::line("*****Ad-hoc");
            if (m_tables.extendedFieldsPresent) {
                v.setVisible(kUsing80211a, true);
                refillChannels(v.isChecked(kUsing80211a));
            }
        } else if (mode == kInfrastructure) {
            trace::line("*****Infrastructure");
            if (m_tables.extendedFieldsPresent) {
                v.setVisible(kUsing80211a, false);
                v.setChecked(kUsing80211a, false);
                refillChannels(false);
            }
        } else {
            trace::line("Unknown Setting");
        }
        v.setEnabled(kEnterprise, false);
        return;
    }

    if (mode == kAdhoc) {
        v.setSelection(kWpaAuth, 0);
        v.setSelection(kWpaEnc, 0);
        enableAll({kWpaAuth, kWpaEnc, kWpaKey}, false);
        if (encryption >= 0 && encryption <= kWep128) {
            v.setSelection(kKeyId, 0);
            for (std::size_t i = 0; i < 4; ++i) {
                v.setEnabled(kKeyEdits[i], false);
                v.setEnabled(kKeyFormatLists[i], false);
            }
            v.setEnabled(kKeyId, false);
        }
        m_tables.editPrinter(0, [](WifiSettings& r) { r.setDhcp(false); });
        v.setChecked(kDhcp, false);
        v.setSelection(kChannel, 0);
    } else if (mode == kInfrastructure) {
        incWpaByMode(mode, encryption);
    } else if (mode == kSoftAp) {
        setList(kWpaAuth, {"WPA-PSK", "WPA2-PSK"}, 1);
        v.setSelection(kEncryption, kWpa);
        v.setSelection(kWpaEnc, 1); // "AES"
        enableAll({kWpaAuth, kWpaKey}, true);
        v.setEnabled(kWpaEnc, false);
        if (isWep(encryption)) {
            for (std::size_t i = 0; i < 4; ++i) {
                v.setEnabled(kKeyEdits[i], false);
                v.setEnabled(kKeyFormatLists[i], false);
            }
            v.setEnabled(kKeyId, false);
        }
    }

    switch (mode) {
    case kAdhoc:
        enableAll({kIp, kNetmask, kGateway}, true);
        v.setEnabled(kDns, false);
        v.setEnabled(kDhcp, false);
        v.setChecked(kDhcp, false);
        break;
    case kInfrastructure:
        enableAll({kIp, kNetmask, kGateway, kDns}, !v.isChecked(kDhcp));
        v.setEnabled(kDhcp, true);
        break;
    case kSoftAp:
        enableAll({kIp, kNetmask, kGateway, kDns}, false);
        v.setEnabled(kDhcp, false);
        v.setChecked(kDhcp, true);
        break;
    default: break;
    }

    applyBandDecision(bandAfterModeChange(m_capabilityLevel, v.selection(kBand), mode));
    v.setEnabled(kEnterprise, false);
}

// ---- Channel, authentication, 802.11a, DHCP

void CWiFiSettings::onChannelChanged()
{
    if (!linkRecordModule()) return;
    const int index = view().selection(kChannel);
    if (index < 0) return;
    m_tables.editPrinter(0, [&](WifiSettings& r) { r.setChannel(index + 1); });
}

void CWiFiSettings::onAuthenticationChanged()
{
    if (!linkRecordModule()) return;
    const int index = view().selection(kAuthentication);
    if (index < 0) return;
    m_tables.editPrinter(0, [&](WifiSettings& r) { r.setDigit(field::AUTHENTICATION, index); });
}

void CWiFiSettings::on80211aClicked()
{
    view().setItems(kChannel, {});
    updateData(true);
    // Every record module gets its channels back (5 GHz or 2.4 GHz as the box says): an empty
    // list would leave nothing to choose or save.
    if (recordModule()) refillChannels(view().isChecked(kUsing80211a));
}

void CWiFiSettings::onDhcpClicked()
{
    updateData(true);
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

} // namespace mst::ui
