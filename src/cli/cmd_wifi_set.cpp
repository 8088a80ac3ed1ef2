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

// As an int, to compare with the plain index in WifiValues.
constexpr int kNone = static_cast<int>(wifi::EncryptionIndex::None);

// What the element module holds after the save, for printing (keys only by length).
wifi::WifiState afterElementSave(wifi::WifiState st, const wifi::WifiValues& v)
{
    // Starts from the state that was read, so what the edit does not reach keeps its value, and
    // overlays the values that were saved.
    st.ip = v.ip;
    st.subnet = v.subnet;
    st.gateway = v.gateway;
    st.dns = v.dns;
    st.ssid = v.ssid;
    st.modeIndex = v.modeIndex;
    // The values hold a list index and the state a channel number: index 5 is channel 6.
    st.channel = v.channelIndex + 1;
    // Must come before the next lines, which depend on it.
    st.wpaMode = wifi::elementWpaMode(v);
    // With WPA on, the encryption and key index are 0 in the module's terms, and
    // elementSettingsJson() shows "WPA" from wpaMode. Without WPA the low two bits of the index
    // are kept, so 2 stays 2.
    st.encryptionIndex = st.wpaMode != 0 ? 0 : v.encryptionIndex & 0x03;
    st.keyIndex = st.wpaMode != 0 ? 0 : v.keyIndex;
    // No encryption forces authentication index 1, whatever was chosen.
    st.authIndex = v.encryptionIndex == kNone ? 1 : v.authIndex;
    st.wpaCipher = st.wpaMode != 0 ? v.wpaEncIndex : 0;
    st.wpaKeyText = v.wpaKey;
    st.tcpPort = static_cast<uint16_t>(v.tcpPort);
    st.dhcp = v.dhcp;
    return st;
}

ExitCode refused(const GlobalOptions& g, const WifiRefusal& r) { return reportFailure(g, r.code, r.message, r.detail); }

// Reads the module, plans the new values from what was read plus the edit, and only then writes.
// Each way out closes the session first, so the port is free before anything is reported or
// printed.
ExitCode saveElement(const GlobalOptions& g, ModuleSession& session, const WifiEdit& edit, nlohmann::ordered_json& module,
                     nlohmann::ordered_json& settings, bool write)
{
    // The firmware level is needed twice: by the plan, which checks the edit against it, and in
    // the printed module object.
    const wifi::ModuleInfoResult info = wifi::queryModuleInfo(session.channel());
    wifi::WifiState state;
    const wifi::ElementReadResult read = wifi::readElementModule(session.channel(), state);
    // The plan starts from the state, so a read that stopped part way ends here. Silence gives
    // NoResponse, any other incomplete read BadReply.
    if (read.outcome != wifi::ElementReadOutcome::Complete) {
        session.close();
        return reportFailure(g, read.outcome == wifi::ElementReadOutcome::NoReply ? ExitCode::NoResponse : ExitCode::BadReply,
                             read.message(), "reading the settings before changing them; nothing was written");
    }
    wifi::WifiValues values;
    // Fills `values` from the state and the edit. A refusal comes before the first write.
    if (auto refusal = planElementSave(state, info.level, edit, values)) {
        session.close();
        return refused(g, *refusal);
    }
    // A trial run ends here with `module` and `settings` left as the caller passed them.
    if (!write) {
        session.close();
        return ExitCode::Ok;
    }
    const wifi::ElementSaveResult saved = wifi::saveElementModule(session.channel(), state, values);
    session.close();
    // Only Saved goes on to the printing; the other outcomes differ in how far the write got,
    // which the detail tells the user.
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
    // Built from the state read before and the values sent, with no second read of the module. The
    // MAC address comes from the first read, and keys show by length only.
    settings = elementSettingsJson(afterElementSave(state, values), state.macText, false);
    return ExitCode::Ok;
}

// The same steps as saveElement(), but the settings travel as one record, so there is no
// half-written list of elements to report.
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
    // A working copy of the record read: the plan and the save both take it, and the output is
    // printed from it.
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
    // The keys that came with the read go along to the save together with the record and the new
    // values.
    wifi::HeldKeys held = read.held;
    const wifi::RecordSaveResult saved = wifi::saveRecordModule(session.channel(), entry0, held, values);
    session.close();
    switch (saved.outcome) {
    case wifi::RecordSaveOutcome::Saved: break;
    case wifi::RecordSaveOutcome::Invalid:
        return reportFailure(g, ExitCode::Usage, saved.message, "nothing was written to the module");
    case wifi::RecordSaveOutcome::NothingReceived:
        return reportFailure(g, ExitCode::NoResponse, saved.message, "the module did not answer the record it was sent");
    // The record has already been sent at this point, so the module may have taken it. The text
    // therefore points to a fresh read and does not say that nothing was written.
    case wifi::RecordSaveOutcome::BadReply:
        return reportFailure(g, ExitCode::BadReply, "the module's answer to the save is not a settings record",
                             "the record was sent; mst wifi get shows what the module holds");
    }
    // Record modules have no firmware level, so it prints as null.
    module = moduleJson(session, std::nullopt);
    settings = recordSettingsJson(entry0, session.kind(), false);
    return ExitCode::Ok;
}

} // namespace

ExitCode runWifiSet(const GlobalOptions& g, const WifiSetOptions& given, const std::optional<std::string>& fromJson)
{
    if (auto rc = refuseLineSettings(g)) return *rc;
    // A copy, since merging the JSON settings changes the options and `given` is const.
    WifiSetOptions options = given;
    // Merged before parsing, so settings from JSON pass the same checks as those from the command
    // line.
    if (fromJson)
        if (auto refusal = mergeJsonSettings(*fromJson, options)) return refused(g, *refusal);
    WifiSecrets secrets;
    if (options.secretsFile)
        if (auto refusal = readWifiSecrets(*options.secretsFile, secrets)) return refused(g, *refusal);
    WifiEdit edit;
    // The secrets are moved into the edit and must not be used from here on.
    if (auto refusal = parseWifiEdit(options, std::move(secrets), edit)) return refused(g, *refusal);
    if (edit.empty())
        return reportFailure(g, ExitCode::Usage, "mst wifi set: no setting to change",
                             "give the settings to change (mst wifi set --help lists them)");

    ModuleSession session(SystemClock::instance());
    // open() has already reported its failure; reporting again would print it twice.
    if (const ExitCode rc = session.open(g); rc != ExitCode::Ok) return rc;
    nlohmann::ordered_json module;
    nlohmann::ordered_json settings;
    // On success the session is already closed, so the settings are printed with the port
    // released.
    if (const ExitCode rc = saveWifiEdit(g, session, edit, module, settings, true); rc != ExitCode::Ok) return rc;
    return static_cast<ExitCode>(printSettings(g, module, settings));
}

// The kind found by the identification picks the path. Both take the same arguments and treat
// `write` alike.
ExitCode saveWifiEdit(const GlobalOptions& g, ModuleSession& session, const WifiEdit& edit, nlohmann::ordered_json& module,
                      nlohmann::ordered_json& settings, bool write)
{
    if (wifi::isRecordModule(session.kind())) return saveRecord(g, session, edit, module, settings, write);
    return saveElement(g, session, edit, module, settings, write);
}

} // namespace mst::cli
