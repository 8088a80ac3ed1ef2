// mst wifi set: read the module, change what is given and write it back as "Save Wi-Fi
// Information" does (module_write_flow.h: element by element with a flash write, or one record
// answered with the record the module now holds). Every check that needs no module runs
// before the port is opened; every refusal leaves the module unwritten.
#include <cstdio>

#include "cli/cmd_wifi.h"
#include "cli/failure.h"
#include "cli/wifi_json_merge.h"
#include "cli/wifi_options.h"
#include "wifi/key_entry.h"
#include "module/module_write_flow.h"

namespace mst::cli {
namespace {

using wifi::ModuleKind;

constexpr int kNone = static_cast<int>(wifi::EncryptionIndex::None);
constexpr int kWep64 = static_cast<int>(wifi::EncryptionIndex::Wep64);
constexpr int kWep128 = static_cast<int>(wifi::EncryptionIndex::Wep128);
constexpr int kWpa = static_cast<int>(wifi::EncryptionIndex::Wpa);
constexpr int kDot1x = static_cast<int>(wifi::EncryptionIndex::Dot1x);

WifiRefusal refuse(std::string message, std::string detail) { return {std::move(message), std::move(detail), ExitCode::Usage}; }

std::string lowerJoined(const std::vector<std::string>& items)
{
    std::string s;
    for (std::string i : items) {
        for (char& c : i) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        s += (s.empty() ? "" : ", ") + i;
    }
    return s;
}

// The key box of an element module shows the key as last read, in its format.
template <std::size_t N>
std::string storedKeyText(const wifi::WepKey<N>& key, wifi::KeyFormat format)
{
    if (format == wifi::KeyFormat::Hex) return key.hex;
    std::string text;
    for (uint8_t b : key.raw) {
        if (b == 0) break;
        text += static_cast<char>(b);
    }
    return text;
}

// An element module's save as the window makes it from what the read showed.
std::optional<WifiRefusal> planElementSave(const wifi::WifiState& st, wifi::ModuleFirmwareLevel level, const WifiEdit& e,
                                           wifi::WifiValues& v)
{
    const bool withWpa = st.wpaSupport == wifi::WpaSupport::With;
    const int firmware = static_cast<int>(level);
    v.ip = st.ip;
    v.subnet = st.subnet;
    v.gateway = st.gateway;
    v.dns = st.dns;
    v.ssid = st.ssid;
    v.modeIndex = st.modeIndex;
    v.channelIndex = st.channel - 1;
    v.encryptionIndex = st.wpaMode != 0 ? kWpa : st.encryptionIndex;
    v.keyIndex = st.keyIndex;
    v.authIndex = st.authIndex;
    v.wpaAuthIndex = st.wpaMode == 2 ? 1 : st.wpaMode == 4 ? 2 : 0;
    v.wpaEncIndex = st.wpaCipher;
    v.wpaKey = st.wpaKeyText;
    v.tcpPort = st.tcpPort;
    v.dhcp = st.dhcp;
    v.keyFormat = e.keyFormat.value_or(wifi::KeyFormat::Hex);
    bool wpaEncEnabled = st.wpaMode == 4 && firmware >= 3;

    if (e.band) return refuse("the module offers no choice of band", "element modules work on 2.4 GHz");
    if (e.country) return refuse("the module has no country list", "element modules work on 2.4 GHz");
    if (e.enterpriseGiven()) return refuse("the module has no enterprise settings", "element modules take WEP or WPA-PSK");
    if (e.lpdEnable || e.lpdQueue) return refuse("the module has no LPD settings", "");

    if (e.mode) {
        if (*e.mode > 1) return refuse("the module offers the modes adhoc, infrastructure", "");
        v.modeIndex = *e.mode;
    }
    if (e.channel) {
        if (*e.channel > 14) return refuse("the module offers the channels 1 to 14", "");
        v.channelIndex = *e.channel - 1;
    }
    const auto encryptions = wifi::wifiEncryptionList(!withWpa);
    // A module without WPA elements offers three entries, whatever its WPA bits say.
    if (e.encryption && *e.encryption >= static_cast<int>(encryptions.size()))
        return refuse("the module offers the encryptions " + lowerJoined(encryptions), "it has no WPA elements");
    if (e.encryption && *e.encryption != v.encryptionIndex) {
        v.encryptionIndex = *e.encryption;
        if (v.encryptionIndex == kNone) v.authIndex = 1; // "Open System"
    }
    if (e.auth) v.authIndex = *e.auth;
    const bool wep = v.encryptionIndex == kWep64 || v.encryptionIndex == kWep128;
    if (e.keyId && *e.keyId != v.keyIndex + 1) {
        if (v.encryptionIndex == kNone) return refuse("the key in use is chosen with an encryption", "add --encryption wep64 or wep128");
        v.keyIndex = *e.keyId - 1;
    }
    for (int k = 1; k <= 4; ++k) {
        const auto& key = e.secrets.wep[static_cast<std::size_t>(k - 1)];
        if (!key) continue;
        if (!wep) return refuse("WEP keys are entered with WEP64 or WEP128 encryption", "add --encryption wep64 or wep128");
        if (k != v.keyIndex + 1)
            return refuse("an element module takes the key in use only",
                          "give wep" + std::to_string(v.keyIndex + 1) + ", or choose the key with --key-id");
    }
    if (v.encryptionIndex == kWep64) v.keyInUse = storedKeyText(st.wepKeys40[static_cast<std::size_t>(v.keyIndex)], v.keyFormat);
    if (v.encryptionIndex == kWep128) v.keyInUse = storedKeyText(st.wepKeys104[static_cast<std::size_t>(v.keyIndex)], v.keyFormat);
    if (const auto& typed = e.secrets.wep[static_cast<std::size_t>(v.keyIndex)]) v.keyInUse = *typed;

    const bool wpaControls = v.encryptionIndex == kWpa || v.encryptionIndex == kDot1x;
    const auto wpaItems = wifi::wpaAuthenticationList(ModuleKind::Sollae, '0');
    const auto cipherItems = wifi::wpaEncryptionList(ModuleKind::Sollae, false, firmware);
    if (e.wpa) {
        const int sel = *e.wpa == WpaChoice::None ? 0 : *e.wpa == WpaChoice::WpaPsk ? 1 : *e.wpa == WpaChoice::Wpa2Psk ? 2 : -1;
        if (sel < 0) return refuse("the module offers the WPA authentications none, wpa-psk, wpa2-psk", "");
        if (sel != v.wpaAuthIndex) {
            if (!wpaControls) return refuse("the WPA authentication is chosen with WPA encryption", "add --encryption wpa");
            v.wpaAuthIndex = sel;
            wifi::WpaAuthInput in;
            in.kind = ModuleKind::Sollae;
            in.firmwareLevel = firmware;
            in.selection = sel;
            const wifi::WpaAuthResult r = wifi::wpaAuthenticationChanged(in);
            if (r.encryptionSelection) v.wpaEncIndex = *r.encryptionSelection;
            if (r.encryptionEnabled) wpaEncEnabled = *r.encryptionEnabled;
        }
    }
    if (e.cipher) {
        static const CipherChoice kOrder[] = {CipherChoice::None, CipherChoice::Tkip, CipherChoice::Aes, CipherChoice::TkipAes};
        int sel = -1;
        for (std::size_t i = 0; i < cipherItems.size(); ++i)
            if (kOrder[i] == *e.cipher) sel = static_cast<int>(i);
        if (sel < 0)
            return refuse("the module offers the WPA encryptions none, tkip, aes" + std::string(firmware >= 3 ? ", tkip+aes" : ""), "");
        if (sel != v.wpaEncIndex) {
            if (!wpaControls || !wpaEncEnabled)
                return refuse("the WPA encryption cannot be chosen here",
                              firmware >= 3 ? "it is chosen for WPA2-PSK (--wpa wpa2-psk)"
                                            : "the module's firmware matches it to the WPA authentication");
            v.wpaEncIndex = sel;
        }
    }
    if (e.secrets.wpa) {
        if (!wpaControls) return refuse("the WPA key is entered with WPA encryption", "add --encryption wpa");
        v.wpaKey = *e.secrets.wpa;
    }
    if (e.ssid) v.ssid = *e.ssid;
    if (e.ip) v.ip = *e.ip;
    if (e.netmask) v.subnet = *e.netmask;
    if (e.gateway) v.gateway = *e.gateway;
    if (e.dns) v.dns = *e.dns;
    if (e.dhcp && *e.dhcp != v.dhcp) {
        // Shown from firmware 1.6 on, below 2.0, and written only by modules with WPA elements.
        if (level != wifi::ModuleFirmwareLevel::Level2 || !withWpa)
            return refuse("the module has no DHCP setting", "element modules of firmware 1.6 to 1.x with WPA have one");
        v.dhcp = *e.dhcp;
    }
    if (e.tcpPort && *e.tcpPort != v.tcpPort) {
        if (!withWpa) return refuse("the module's TCP port cannot be changed", "the window offers it for modules with WPA elements");
        v.tcpPort = *e.tcpPort;
    }
    return std::nullopt;
}

// What the element module holds after the save, for printing (keys only by length).
wifi::WifiState afterElementSave(wifi::WifiState st, const wifi::WifiValues& v)
{
    st.ip = v.ip;
    st.subnet = v.subnet;
    st.gateway = v.gateway;
    st.dns = v.dns;
    st.ssid = v.ssid;
    st.modeIndex = v.modeIndex;
    st.channel = v.channelIndex + 1;
    st.wpaMode = wifi::elementWpaMode(v);
    st.encryptionIndex = st.wpaMode != 0 ? 0 : v.encryptionIndex & 0x03;
    st.keyIndex = st.wpaMode != 0 ? 0 : v.keyIndex;
    st.authIndex = v.encryptionIndex == kNone ? 1 : v.authIndex;
    st.wpaCipher = st.wpaMode != 0 ? v.wpaEncIndex : 0;
    st.wpaKeyText = v.wpaKey;
    st.tcpPort = static_cast<uint16_t>(v.tcpPort);
    st.dhcp = v.dhcp;
    return st;
}

ExitCode refused(const GlobalOptions& g, const WifiRefusal& r) { return reportFailure(g, r.code, r.message, r.detail); }

ExitCode saveElement(const GlobalOptions& g, ModuleSession& session, const WifiEdit& edit, nlohmann::ordered_json& module,
                     nlohmann::ordered_json& settings, bool write)
{
    const wifi::ModuleInfoResult info = wifi::queryModuleInfo(session.channel());
    wifi::WifiState state;
    const wifi::ElementReadResult read = wifi::readElementModule(session.channel(), state);
    if (read.outcome != wifi::ElementReadOutcome::Complete) {
        session.close();
        return reportFailure(g, read.outcome == wifi::ElementReadOutcome::NoReply ? ExitCode::NoResponse : ExitCode::BadReply,
                             read.message(), "reading the settings before changing them; nothing was written");
    }
    wifi::WifiValues values;
    if (auto refusal = planElementSave(state, info.level, edit, values)) {
        session.close();
        return refused(g, *refusal);
    }
    if (!write) {
        session.close();
        return ExitCode::Ok;
    }
    const wifi::ElementSaveResult saved = wifi::saveElementModule(session.channel(), state, values);
    session.close();
    switch (saved.outcome) {
    case wifi::ElementSaveOutcome::Saved: break;
    case wifi::ElementSaveOutcome::Invalid:
        return reportFailure(g, ExitCode::Usage, saved.message, "nothing was written to the module");
    case wifi::ElementSaveOutcome::NoReply:
        return reportFailure(g, ExitCode::NoResponse, saved.message,
                             "the module stopped answering; the settings written so far are not stored in its flash");
    case wifi::ElementSaveOutcome::NotAccepted:
        return reportFailure(g, ExitCode::BadReply, saved.message,
                             "the module refused a setting; the settings written so far are not stored in its flash");
    case wifi::ElementSaveOutcome::FlashRefused:
    case wifi::ElementSaveOutcome::DataExchangeFailed:
        return reportFailure(g, ExitCode::Failed, saved.message, "the module did not store the settings in its flash");
    }
    module = moduleJson(session, info.level);
    settings = elementSettingsJson(afterElementSave(state, values), state.macText, false);
    return ExitCode::Ok;
}

ExitCode saveRecord(const GlobalOptions& g, ModuleSession& session, const WifiEdit& edit, nlohmann::ordered_json& module,
                    nlohmann::ordered_json& settings, bool write)
{
    const UiLanguage lang = processUiLanguage();
    const wifi::RecordReadResult read = wifi::readRecordModule(session.channel(), lang);
    if (read.outcome != wifi::RecordReadOutcome::Read) {
        session.close();
        return reportFailure(g, read.outcome == wifi::RecordReadOutcome::NothingReceived ? ExitCode::NoResponse : ExitCode::BadReply,
                             read.message()->in(lang), "reading the settings before changing them; nothing was written");
    }
    wifi::WifiSettings entry0 = read.record;
    wifi::WifiValues values;
    if (auto refusal = planRecordSave(entry0, session.kind(), lang, edit, values)) {
        session.close();
        return refused(g, *refusal);
    }
    if (!write) {
        session.close();
        return ExitCode::Ok;
    }
    wifi::HeldKeys held = read.held;
    const wifi::RecordSaveResult saved = wifi::saveRecordModule(session.channel(), entry0, held, values);
    session.close();
    switch (saved.outcome) {
    case wifi::RecordSaveOutcome::Saved: break;
    case wifi::RecordSaveOutcome::Invalid:
        return reportFailure(g, ExitCode::Usage, saved.message, "nothing was written to the module");
    case wifi::RecordSaveOutcome::NothingReceived:
        return reportFailure(g, ExitCode::NoResponse, saved.message, "the module did not answer the record it was sent");
    case wifi::RecordSaveOutcome::BadReply:
        return reportFailure(g, ExitCode::BadReply, "the module's answer to the save is not a settings record",
                             "the record was sent; mst wifi get shows what the module holds");
    }
    module = moduleJson(session, std::nullopt);
    settings = recordSettingsJson(entry0, session.kind(), false);
    return ExitCode::Ok;
}

} // namespace

ExitCode runWifiSet(const GlobalOptions& g, const WifiSetOptions& given, const std::optional<std::string>& fromJson)
{
    if (auto rc = refuseLineSettings(g)) return *rc;
    WifiSetOptions options = given;
    if (fromJson)
        if (auto refusal = mergeJsonSettings(*fromJson, options)) return refused(g, *refusal);
    WifiSecrets secrets;
    if (options.secretsFile)
        if (auto refusal = readWifiSecrets(*options.secretsFile, secrets)) return refused(g, *refusal);
    WifiEdit edit;
    if (auto refusal = parseWifiEdit(options, std::move(secrets), edit)) return refused(g, *refusal);
    if (edit.empty())
        return reportFailure(g, ExitCode::Usage, "mst wifi set: no setting to change",
                             "give the settings to change (mst wifi set --help lists them)");

    ModuleSession session(SystemClock::instance());
    if (const ExitCode rc = session.open(g); rc != ExitCode::Ok) return rc;
    nlohmann::ordered_json module;
    nlohmann::ordered_json settings;
    if (const ExitCode rc = saveWifiEdit(g, session, edit, module, settings, true); rc != ExitCode::Ok) return rc;
    return static_cast<ExitCode>(printSettings(g, module, settings));
}

ExitCode saveWifiEdit(const GlobalOptions& g, ModuleSession& session, const WifiEdit& edit, nlohmann::ordered_json& module,
                      nlohmann::ordered_json& settings, bool write)
{
    if (wifi::isRecordModule(session.kind())) return saveRecord(g, session, edit, module, settings, write);
    return saveElement(g, session, edit, module, settings, write);
}

} // namespace mst::cli
