// The Wi-Fi settings window reads and saves the module: "Get Wi-Fi Information" and "Save
// Wi-Fi Information" for element modules (element by element) and record modules (one whole
// record), and the filling step that shows a record.
#include <cstdlib>

#include "core/trace.h"
#include "ui/progress_notice_dlg.h"
#include "ui/wait_cursor.h"
#include "ui/wifi_settings_dlg.h"
#include "ui/wifi_settings_texts.h"
#include "wifi/country_table.h"
#include "wifi/module_texts.h"
#include "wifi/record_rules.h"
#include "module/module_write_flow.h"

namespace mst::ui {

using namespace mst::wifi;

namespace {

constexpr int kWpa = static_cast<int>(EncryptionIndex::Wpa);

// Element modules' WPA Authentication entry for a WPA mode (0 none, 2 WPA-PSK, 4 WPA2-PSK).
int elementWpaAuthEntry(int wpaMode)
{
    // The mode is a code and the result a position in the list that showElementStep fills with
    // none, WPA-PSK and WPA2-PSK. Mode 4 gives 2, the WPA2-PSK entry; a mode outside the three
    // known ones gives -1, which is no entry at all.
    switch (wpaMode) {
    case 0: return 0;
    case 2: return 1;
    case 4: return 2;
    default: return -1;
    }
}

// Gives a number only if the decimal digits run to the end of the text: "9100" gives 9100, while
// "91a" and "91 " give nothing. Leading blanks and a sign pass, and the range is not checked here,
// so the caller has to do that.
std::optional<long> wholeNumber(const std::string& text)
{
    // strtol makes no error of an empty text: it returns 0 with end on the terminator, so without
    // this test an empty box would count as the number 0.
    if (text.empty()) return std::nullopt;
    char* end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 10);
    if (*end != '\0') return std::nullopt;
    return value;
}

} // namespace

void CWiFiSettings::onGetInfo()
{
    // Both read paths dereference m_channel unchecked, so a press without a channel has to end
    // here.
    if (!m_channel) return;
    {
        // The inner block ends the wait cursor before the notice appears. The read itself only
        // records its notice in m_pendingNotice, and it does so on success alone.
        WaitCursor wait(host());
        if (recordModule()) readRecordModule();
        else readElementModule();
    }
    showPendingNotice();
}

// Works like onGetInfo: the module kind picks the save path, and a save that returns early records
// no completion notice.
void CWiFiSettings::onSaveInfo()
{
    if (!m_channel) return;
    {
        WaitCursor wait(host());
        if (recordModule()) saveRecordModule();
        else saveElementModule();
    }
    showPendingNotice();
}

// ---- Element modules

void CWiFiSettings::readElementModule()
{
    auto& v = view();
    v.setProgressRange(kProgress, 0, 100);
    setProgress(0);
    // The wifi:: prefix is needed, because inside the class the plain name finds this very method.
    // Values arrive in m_state, and the callback shows them step by step while the read goes on.
    const ElementReadResult result = wifi::readElementModule(
        *m_channel, m_state, [this](ElementReadStep step, const WifiState& st) { showElementStep(step, st); });
    if (result.outcome != ElementReadOutcome::Complete) {
        // The boxes filled before the failing step keep what they show; Get stays enabled.
        showError(result.message(), wifi::texts::kErrorTitle.en);
        return;
    }
    // The flag comes from the state the read has just filled, so it must be taken after the
    // outcome check.
    finishElementRead(m_state.wpaSupport == WpaSupport::With);
}

// Called by the running read for each step it reports, with the state as far as it is known. A
// step fills only the controls that its values settle; a step without a case of its own still
// moves the progress bar.
void CWiFiSettings::showElementStep(ElementReadStep step, const WifiState& st)
{
    auto& v = view();
    const bool levelThree = m_firmwareLevel == ModuleFirmwareLevel::Level3;
    switch (step) {
    case ElementReadStep::Ip: v.setIpv4(kIp, st.ip); break;
    case ElementReadStep::Netmask: v.setIpv4(kNetmask, st.subnet); break;
    case ElementReadStep::Gateway: v.setIpv4(kGateway, st.gateway); break;
    case ElementReadStep::Dns: v.setIpv4(kDns, st.dns); break;
    case ElementReadStep::Ssid: setBoxText(kSsid, st.ssid); break;
    case ElementReadStep::WifiOptions:
        setList(kMode, wifiModeList(ModuleKind::Sollae), st.modeIndex);
        // Channels count from 1 and list positions from 0: channel 6 selects position 5.
        setList(kChannel, wifiChannelList(), st.channel - 1);
        setList(kAuthentication, wifiAuthenticationList(), st.authIndex);
        setList(kKeyId, usingKeyIdList(m_language == UiLanguage::Korean), st.keyIndex);
        // A key number matters only with encryption on; index 0 is no encryption.
        v.setEnabled(kKeyId, st.encryptionIndex > 0);
        for (std::size_t i = 0; i < 4; ++i)
            setList(kKeyFormatLists[i], wepKeyFormatList(), static_cast<int>(m_keyFormats[i]));
        break;
    case ElementReadStep::Wep104Key: {
        setList(kWpaAuth, {wifi_window::kNoneUse, "WPA-PSK", "WPA2-PSK"}, elementWpaAuthEntry(st.wpaMode));
        // The cipher can be chosen only for WPA2-PSK (mode 4) on level 3 firmware. With mode 2, or
        // on a lower level, the list still shows the cipher but stays disabled.
        v.setEnabled(kWpaEnc, st.wpaMode == 4 && levelThree);
        setList(kWpaEnc, wpaEncryptionList(ModuleKind::Sollae, false, static_cast<int>(m_firmwareLevel)), st.wpaCipher);
        break;
    }
    case ElementReadStep::WpaKey:
    case ElementReadStep::WpaKeyExtended: setBoxText(kWpaKey, st.wpaKeyText); break;
    case ElementReadStep::TcpPort: setBoxText(kTcpPort, std::to_string(st.tcpPort)); break;
    case ElementReadStep::WpaPsk: {
        // Whether the module has WPA decides the encryption list.
        const bool withWpa = st.wpaSupport == WpaSupport::With;
        // Any WPA mode other than 0 outranks the stored encryption index, so a module with mode 2
        // shows the WPA entry whatever that index says.
        setList(kEncryption, wifiEncryptionList(!withWpa), st.wpaMode != 0 ? kWpa : st.encryptionIndex);
        if (withWpa) setBoxText(kWpaKey, st.wpaKeyText);
        break;
    }
    case ElementReadStep::DhcpOptions: v.setChecked(kDhcp, st.dhcp); break;
    case ElementReadStep::MacAddress: setBoxText(kMac, st.macText); break;
    default: break;
    }
    // A negative progress value marks a step that leaves the bar where it is.
    const int progress = elementReadStepInfo(step).progress;
    if (progress >= 0) setProgress(progress);
}

void CWiFiSettings::finishElementRead(bool withWpa)
{
    enableAll({kSsid, kIp, kNetmask, kGateway, kDns, kMode, kChannel, kEncryption, kAuthentication}, true);
    applyKeyControlRule();
    // Get and Save take turns: a finished read leaves only Save enabled, and a successful
    // saveElementModule turns them round again.
    view().setEnabled(kGetInfo, false);
    view().setEnabled(kSaveInfo, true);
    if (withWpa) {
        view().setEnabled(kReset, false);
        enableAll({kDhcp, kTcpPort}, true);
    }
    setProgress(100);
    m_pendingNotice = static_cast<int>(NoticePurpose::WifiRead);
}

void CWiFiSettings::saveElementModule()
{
    auto& v = view();
    WifiValues values;
    values.ip = v.ipv4(kIp);
    values.subnet = v.ipv4(kNetmask);
    values.gateway = v.ipv4(kGateway);
    values.dns = v.ipv4(kDns);
    values.ssid = v.text(kSsid);
    values.modeIndex = v.selection(kMode);
    values.channelIndex = v.selection(kChannel);
    values.encryptionIndex = v.selection(kEncryption);
    // With nothing selected the index would be negative and, cast to size_t, would reach far
    // outside the key arrays; it becomes 0 instead.
    values.keyIndex = std::max(0, v.selection(kKeyId));
    values.authIndex = v.selection(kAuthentication);
    values.wpaAuthIndex = v.selection(kWpaAuth);
    values.wpaEncIndex = v.selection(kWpaEnc);
    // Key text and key format must come from the same slot: index 2 takes the third key box and
    // m_keyFormats[2]. The remainder keeps the slot within the four.
    values.keyInUse = v.text(kKeyEdits[static_cast<std::size_t>(values.keyIndex % 4)]);
    values.keyFormat = m_keyFormats[static_cast<std::size_t>(values.keyIndex % 4)];
    values.wpaKey = v.text(kWpaKey);
    // A box that holds no number is refused by the checks before anything is sent.
    values.tcpPort = wholeNumber(v.text(kTcpPort)).value_or(-1);
    values.dhcp = v.isChecked(kDhcp);

    ElementSaveHooks hooks;
    // The values above were read straight from the controls, so this exchange does not supply
    // them. It runs the field check within the save and brings the bound members up to date.
    hooks.afterUnlock = [this] { return updateData(true); };
    hooks.progress = [this](int percent) { setProgress(percent); };
    v.setProgressRange(kProgress, 0, 100);
    const ElementSaveResult result = wifi::saveElementModule(*m_channel, m_state, values, hooks);
    // Every outcome but Saved leaves the method here, before any control is locked, so the
    // operator's entries stay and Save can be pressed again.
    switch (result.outcome) {
    case ElementSaveOutcome::Saved: break;
    case ElementSaveOutcome::DataExchangeFailed: return; // the field check has said why
    default: showError(result.message, result.title); return;
    }

    // The saved settings are locked until the next read, which enables them again through
    // finishElementRead and the steps before it.
    enableAll({kSsid, kIp, kNetmask, kGateway, kDns, kMode, kChannel, kEncryption, kKeyId, kAuthentication, kDhcp,
               kWpaEnc},
              false);
    enableAll({kGetInfo, kReset}, true);
    v.setEnabled(kSaveInfo, false);
    setProgress(100);
    noneKeyState();
    m_pendingNotice = static_cast<int>(NoticePurpose::WifiSaved);
}

// ---- Record modules

void CWiFiSettings::readRecordModule()
{
    auto& v = view();
    v.setProgressRange(kProgress, 0, 100);
    const RecordReadResult result =
        wifi::readRecordModule(*m_channel, m_language, [this](int percent) { setProgress(percent); });
    // A null message means the read succeeded. On failure the method returns before the table
    // entry or any settings control is touched.
    if (const Text* message = result.message()) {
        host().messageBox(message->in(m_language), wifi_window::kProgramTitle);
        return;
    }
    // The record must be in entry 0 before fillFromRecord, which takes its input from there. The
    // held keys are kept for saveRecordModule, which hands them back to the save.
    entry0() = result.record;
    m_tables.heldKeys = result.held;
    fillFromRecord();

    enableAll({kSsid, kIp, kNetmask, kGateway, kDns, kMode, kChannel, kEncryption, kAuthentication}, true);
    applyKeyControlRule();
    v.setEnabled(kGetInfo, false);
    // fillFromRecord ends with Get, Save and Reset disabled, so Save has to be enabled after it.
    v.setEnabled(kSaveInfo, true);
    v.setEnabled(kReset, false);
    enableAll({kDhcp, kTcpPort}, true);
    v.setVisible(kEnterprise, true);
    // Reset is offered for these two module kinds only; for others it is hidden as well as
    // disabled.
    const bool reset = m_tables.moduleKind == ModuleKind::Quatech || m_tables.moduleKind == ModuleKind::Inc;
    v.setEnabled(kReset, reset);
    v.setVisible(kReset, reset);

    // Each field of the result is optional: an empty one leaves its control as the fill set it, a
    // filled one overrides it.
    const ReadModeControls after = modeAfterRead(v.selection(kMode));
    if (after.addressesEnabled) enableAll({kIp, kNetmask, kGateway}, *after.addressesEnabled);
    if (after.dnsEnabled) v.setEnabled(kDns, *after.dnsEnabled);
    if (after.dhcpChecked) v.setChecked(kDhcp, *after.dhcpChecked);
    // Must follow the fill, which stores the capability level and the channel this step relies on.
    applyBandAfterRecord();
    m_pendingNotice = static_cast<int>(NoticePurpose::WifiRead);
}

void CWiFiSettings::saveRecordModule()
{
    // Has to come first: the MAC, SSID, keys, TCP port and queue name below are taken from the
    // bound members, which this exchange refreshes from the controls.
    if (!updateData(true)) return;
    auto& v = view();
    const WifiSettings& current = entry0();
    WifiValues values;
    values.macText = m_mac;
    values.ssid = m_ssid;
    values.dhcp = v.isChecked(kDhcp);
    values.ip = v.ipv4(kIp);
    values.subnet = v.ipv4(kNetmask);
    values.gateway = v.ipv4(kGateway);
    values.dns = v.ipv4(kDns);
    values.modeIndex = v.selection(kMode);
    values.channelIndex = v.selection(kChannel);
    values.using80211a = v.isChecked(kUsing80211a);
    // The channel the last fill stored, passed along with the list's present choice.
    values.filledChannel = m_state.channel;
    values.encryptionIndex = v.selection(kEncryption);
    values.authIndex = v.selection(kAuthentication);
    values.keyIndex = std::max(0, v.selection(kKeyId));
    const auto key = static_cast<std::size_t>(values.keyIndex % 4);
    values.keyInUse = m_keys[key];
    values.keyFormat = m_tables.printerKeyFormats[0][key];
    values.wpaAuthIndex = v.selection(kWpaAuth);
    values.wpaEncIndex = v.selection(kWpaEnc);
    values.wpaKey = m_wpaKey;
    values.tcpPort = m_tcpPort;
    values.extendedFieldsPresent = m_tables.extendedFieldsPresent;
    values.lpdEnable = v.isChecked(kLpdEnable);
    values.lpdQueue = m_lpdQueue;
    // The channel list is refilled for 2.4 GHz or 5 GHz, so a position alone does not name a
    // channel; the text goes with it.
    values.channelText = v.text(kChannel);
    // The enterprise fields as the record holds them: as the module sent them, or as the
    // enterprise window stored them after an Accept. Texts are taken whole (an identity of
    // two words stays two words).
    values.enterprise = {current.eapId(), current.eapPassword(), current.caCert(), current.clientCert(),
                         current.privateKey()};
    values.bandIndex = v.selection(kBand);
    if (const Country* country = countryAt(v.selection(kCountry))) values.countryCode = std::string(country->code);
    // A text that does not start with a channel number is passed on as 0.
    values.countryChannel = leadingChannel(v.text(kCountryChannel)).value_or(0);
    values.capabilityLevel = m_capabilityLevel;

    v.setProgressRange(kProgress, 0, 100);
    const RecordSaveResult result =
        wifi::saveRecordModule(*m_channel, entry0(), m_tables.heldKeys, values, [this](int percent) { setProgress(percent); });
    // The failures return before the refill below, so the boxes keep what the operator entered.
    switch (result.outcome) {
    case RecordSaveOutcome::Saved: break;
    case RecordSaveOutcome::Invalid:
        host().messageBox(result.message, wifi::kErrorTitle, MessageButtons::Ok, MessageIcon::Error);
        return;
    case RecordSaveOutcome::NothingReceived:
        host().messageBox(result.message, wifi_window::kProgramTitle);
        return;
    case RecordSaveOutcome::BadReply: trace::line("wifi window: the module's answer to the save is not a record"); return;
    }
    // The window shows what the module now holds; Get and Save stay disabled until the port
    // is opened again.
    fillFromRecord();
    applyBandAfterRecord();
    m_pendingNotice = static_cast<int>(NoticePurpose::WifiSaved);
}

void CWiFiSettings::fillFromRecord()
{
    if (!updateData(true)) return;
    auto& v = view();
    const ModuleKind kind = m_tables.moduleKind;
    const RecordFill f = wifi::fillFromRecord(entry0(), kind, m_language);
    // The fill may hand back a changed record, so it replaces entry 0 and the scratch copy
    // together; later edits pass through the scratch copy and start from the same values.
    entry0() = f.record;
    m_tables.scratch = f.record;
    const KeyFormats& formats = m_tables.printerKeyFormats[0];

    setList(kMode, f.modes, f.modeSelection);
    setList(kAuthentication, f.authentications, f.authSelection);
    setList(kEncryption, f.encryptions, f.encryptionSelection);
    setList(kChannel, f.channels, f.channelSelection);
    for (std::size_t i = 0; i < 4; ++i) setList(kKeyFormatLists[i], f.keyFormats, static_cast<int>(formats[i]));
    setList(kKeyId, f.keyIds, f.keyIdSelection);
    setList(kWpaEnc, f.wpaEncryptions, f.wpaEncSelection);
    setList(kWpaAuth, f.wpaAuthentications, f.wpaAuthSelection);

    setBoxText(kMac, f.macText);
    setBoxText(kSsid, f.ssid);
    v.setIpv4(kIp, f.ip);
    v.setIpv4(kNetmask, f.subnet);
    v.setIpv4(kGateway, f.gateway);
    v.setIpv4(kDns, f.dns);
    setBoxText(kWpaKey, f.wpaKey);
    setBoxText(kTcpPort, f.tcpPortText);
    for (std::size_t i = 0; i < 4; ++i) setBoxText(kKeyEdits[i], f.keys[i]);
    applyKeyFilters(formats);

    // Only the fields that the fill derives are copied. The channel is used again by
    // keepRecordChannel and, at the next save, as the filled channel.
    m_state.modeIndex = f.state.modeIndex;
    m_state.channel = f.state.channel;
    m_state.encryptionIndex = f.state.encryptionIndex;
    m_state.authIndex = f.state.authIndex;
    m_state.keyIndex = f.state.keyIndex;
    m_state.wpaMode = f.state.wpaMode;
    m_state.wpaCipher = f.state.wpaCipher;

    v.setLengthLimit(kSsid, 32);
    v.setEnabled(kKeyId, f.usingKeyIdEnabled);
    v.setEnabled(kWpaEnc, f.wpaEncryptionEnabled);
    v.setEnabled(kDhcp, true);
    v.setVisible(kDhcp, true);
    v.setChecked(kDhcp, f.dhcpChecked);

    m_tables.extendedFieldsPresent = f.extendedFieldsPresent;
    showAll({kLpdEnable, kLpdQueueLabel, kLpdQueue}, f.extendedFieldsPresent);
    v.setVisible(kUsing80211a, f.show80211a);
    if (f.extendedFieldsPresent) {
        setBoxText(kLpdQueue, f.lpdQueue);
        v.setChecked(kLpdEnable, f.lpdEnable);
        m_channel5g = f.channel5g;
        v.setChecked(kUsing80211a, f.checked80211a);
    }

    enableAll({kSsid, kIp, kNetmask, kGateway, kDns, kMode, kChannel, kEncryption, kAuthentication}, true);
    // Decided from the entry now selected, so the encryption list must already be filled.
    v.setEnabled(kKeyId, v.selection(kEncryption) != static_cast<int>(EncryptionIndex::None));
    applyKeyControlRule();
    enableAll({kGetInfo, kSaveInfo, kReset}, false);
    enableAll({kDhcp, kTcpPort}, true);
    v.setEnabled(kEnterprise, false);
    // The encryption rule as it ends the fill: the record's cipher stays selected.
    m_filling = true;
    onEncryptionChanged();
    m_filling = false;

    // Set after the encryption rule has run, so that these enables have the last word.
    if (f.incModeEnables) {
        v.setEnabled(kWpaAuth, f.incModeEnables->authentication);
        v.setEnabled(kWpaEnc, f.incModeEnables->encryption);
        v.setEnabled(kWpaKey, f.incModeEnables->key);
    }

    // Band: QUATECH always, INC at capability level 3 or more with its countries.
    m_capabilityLevel = f.capabilityLevel;
    setList(kBand, f.bands, f.bandSelection);
    showAll({kBand, kBandLabel}, f.bandShown);
    v.setEnabled(kBand, f.bandShown);
    const bool fiveGhz = kind == ModuleKind::Inc && f.fiveGhzControls;
    showAll({kGroup5Ghz, kCountryLabel, kCountry, kCountryChannelLabel, kCountryChannel}, fiveGhz);
    enableAll({kCountry, kCountryChannel}, fiveGhz);
    if (fiveGhz) {
        // A code missing from the country table selects no country and leaves the country's
        // channel list empty.
        const std::optional<int> country = countryIndexByCode(f.country);
        setList(kCountry, countryNames(), country.value_or(-1));
        const ListFill channels =
            country ? FillCountryChannels(*country, std::to_string(f.countryChannel), f.bandSelection, v.selection(kMode))
                    : ListFill{};
        setList(kCountryChannel, channels.items, channels.selection);
        showBand(f.fiveGhzOn ? Band::Ghz5 : Band::Ghz24);
        // showBand comes first because it refills the channel list; the record's own channel can
        // only be selected again afterwards.
        if (!f.fiveGhzOn) keepRecordChannel();
    }
}

void CWiFiSettings::keepRecordChannel()
{
    // The 2.4 GHz presentation starts its list at channel 1; a record just shown keeps its own
    // channel, or a save would move the module to channel 1 unasked.
    const int channel = m_state.channel;
    // Channel 11 selects position 10; a channel of 0 or less falls back to the first entry.
    setList(kChannel, wifiChannelList(), channel <= 0 ? 0 : channel - 1);
}

void CWiFiSettings::applyBandAfterRecord()
{
    // Other kinds and lower capability levels keep the band that the fill has shown.
    if (m_tables.moduleKind != ModuleKind::Inc || m_capabilityLevel < 3) return;
    const BandAfterRecord band = bandAfterRecord(entry0().channel5g());
    view().setSelection(kBand, band.bandIndex);
    // The band derived from the record's 5 GHz channel is written to entry 0 too, so that list and
    // record agree.
    m_tables.editPrinter(0, [&](WifiSettings& r) { r.setBand(band.bandCode); });
    showBand(band.band);
    if (band.band == Band::Ghz24) keepRecordChannel();
}

} // namespace mst::ui
