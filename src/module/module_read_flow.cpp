/*
 * Reads a module's settings over a ModuleChannel in one of two ways. For element modules a step
 * table drives one exchange per row; each reply is judged, its data goes into the caller's
 * WifiState, and some later rows depend on what earlier ones stored there. Record modules answer a
 * single exchange with a whole record, from which the keys may be moved aside. Failures come back
 * as an outcome, which message() turns into the text to show.
 */
#include "module/module_read_flow.h"

#include <algorithm>

#include "core/trace.h"
#include "wifi/module_texts.h"

namespace mst::wifi {
namespace {

using P = SettingPosition;
using S = ElementReadStep;

// The rows stand in enum order without gaps, because elementReadStepInfo() finds a row by step
// number minus one and the read loop runs them top to bottom. WpaKey has to come before
// WpaKeyExtended, whose turn depends on the key length just read.
constexpr std::array<ElementReadStepInfo, 14> kReadSteps = {{
    {S::Ip, P::Ip, 16, "Get IP Read Failed", "Get IP Information Failed"},
    {S::Netmask, P::Netmask, 33, "Get Netmask Read Failed", "Get Netmask Information Failed"},
    {S::Gateway, P::Gateway, 50, "Get Gateway Read Failed", "Get Gateway Information Failed"},
    {S::Dns, P::Dns, 66, "Get DNS Read Failed", "Get DNS Information Failed"},
    {S::Ssid, P::Ssid, 83, "Get SSID Read Failed", "Get SSID Information Failed"},
    {S::WifiOptions, P::WifiFlags, -1, "Get Wi-Fi Options Read Failed", "Get Wi-Fi Options Information Failed"},
    {S::Wep40Key, P::Wep40Keys, -1, "Get Wi-Fi 40-Bit WEP Key Read Failed", "Get Wi-Fi 40-Bit WEP Key Information Failed"},
    {S::Wep104Key, P::Wep104Keys, -1, "Get Wi-Fi 104-Bit WEP Key Read Failed",
     "Get Wi-Fi 104-Bit WEP Key Information Failed"},
    {S::WpaKey, P::WpaPassphrase, -1, "Get Wi-Fi WPA Options Read Failed", "Get Wi-Fi WPA Options Information Failed"},
    {S::WpaKeyExtended, P::WpaPassphraseExtended, -1, "Get Wi-Fi WPA Key Extended Options Read Failed", ""},
    {S::TcpPort, P::NetParams, -1, "Get TCP/IP Port Read Failed", "Get TCP/IP Port Information Failed"},
    {S::WpaPsk, P::WpaPsk, -1, "Get Wi-Fi WPA PSK Options Read Failed", ""},
    {S::DhcpOptions, P::Options, -1, "Get TCP Active Options Read Failed", "Get TCP Active Options Failed"},
    {S::MacAddress, P::Information, -1, "Get Mac Address Read Failed", "Get Mac Address Failed"},
}};

} // namespace

ElementParse parseElementReply(SettingPosition position, const ModuleReply& reply, WifiState& state)
{
    if (reply.empty()) return ElementParse::NoReply;
    if (reply.overflowed) return ElementParse::Refused;
    const ReadReply r = judgeReadReply(reply.bytes);
    if (r.judgement != ElementReply::Accepted) return ElementParse::Refused;
    return applyElementData(position, r.element, state) ? ElementParse::Applied : ElementParse::TooShort;
}

const ElementReadStepInfo& elementReadStepInfo(ElementReadStep step)
{
    // MacAddress, 14, gives row 13. A value of 0 wraps round to a huge unsigned number, fails the
    // bound like one above 14 and falls back to the Ip row.
    const auto i = static_cast<std::size_t>(step) - 1;
    return kReadSteps[i < kReadSteps.size() ? i : 0];
}

std::string_view ElementReadResult::message() const
{
    const ElementReadStepInfo& info = elementReadStepInfo(step);
    switch (outcome) {
    case ElementReadOutcome::NoReply: return info.readFailed;
    case ElementReadOutcome::NotAccepted: return info.infoFailed;
    default: return {};
    }
}

ElementReadResult readElementModule(ModuleChannel& channel, WifiState& state, const ElementStepFn& onStep)
{
    state.clearKeys();
    ElementReadResult result;
    for (const ElementReadStepInfo& s : kReadSteps) {
        // The WpaKey step has just filled wpaKeyText: 32 characters mean a second half may follow,
        // while 31 skip this row. A skipped row leaves result.step at the step before.
        if (s.step == S::WpaKeyExtended && state.wpaKeyText.size() != 32) continue;
        result.step = s.step;
        const ModuleReply reply = s.position == P::Information ? channel.queryInfo() : channel.readElement(s.position);
        const ElementParse parsed = parseElementReply(s.position, reply, state);
        // Silence ends the read at whichever step it happens, even at the two steps that tolerate
        // an unacceptable reply.
        if (parsed == ElementParse::NoReply) {
            result.outcome = ElementReadOutcome::NoReply;
            trace::line("wifi module: element read stopped, no reply at step " + std::to_string(static_cast<int>(s.step)));
            return result;
        }
        if (parsed != ElementParse::Applied) {
            if (s.step == S::WpaKeyExtended) continue; // an unacceptable second half is ignored
            // Refused and TooShort both count as no WPA here. The outcome stays Complete with step
            // WpaPsk, and wpaSupport, which the save uses to choose its steps, is set before the
            // callback sees the state.
            if (s.step == S::WpaPsk) {
                // No WPA elements: the read ends here, without DHCP state and MAC address.
                state.wpaSupport = WpaSupport::Without;
                if (onStep) onStep(s.step, state);
                return result;
            }
            result.outcome = ElementReadOutcome::NotAccepted;
            trace::line("wifi module: element read stopped, reply not accepted at step " +
                        std::to_string(static_cast<int>(s.step)));
            return result;
        }
        if (s.step == S::WpaPsk) state.wpaSupport = WpaSupport::With;
        if (onStep) onStep(s.step, state);
    }
    return result;
}

ModuleInfoResult queryModuleInfo(ModuleChannel& channel)
{
    ModuleInfoResult result;
    const ModuleReply reply = channel.queryInfo();
    // Set before the reply is judged, so a caller can tell a silent module (false) from one whose
    // answer was unusable (true, with no info). Either way level keeps its default.
    result.answered = !reply.empty();
    if (!result.answered || reply.overflowed) return result;
    const ReadReply r = judgeReadReply(reply.bytes);
    if (r.judgement != ElementReply::Accepted) return result;
    result.info = decodeModuleInfo(r.element);
    if (result.info) result.level = firmwareLevelFromVersion(result.info->version[2], result.info->version[3]);
    return result;
}

const Text* RecordReadResult::message() const
{
    switch (outcome) {
    case RecordReadOutcome::NothingReceived: return &texts::kReadingError;
    case RecordReadOutcome::SyntaxError: return &texts::kSyntaxError;
    default: return nullptr;
    }
}

RecordReadResult readRecordModule(ModuleChannel& channel, UiLanguage language, const ProgressFn& progress)
{
    RecordReadResult result;
    const ModuleReply reply = channel.exchangeRecord(RecordFrame::read(), progress);
    if (reply.empty()) return result;
    const RecordReply parsed = parseRecordReply(reply.bytes);
    if (reply.overflowed || parsed.status != RecordReplyStatus::Accepted || !parsed.record) {
        result.outcome = RecordReadOutcome::SyntaxError;
        return result;
    }
    result.outcome = RecordReadOutcome::Read;
    result.record = *parsed.record;
    // In a language other than English the keys stay in the record and held stays empty.
    if (keysAreWriteOnly(channel.moduleKind()) && language == UiLanguage::English) result.held = takeKeys(result.record);
    return result;
}

} // namespace mst::wifi
