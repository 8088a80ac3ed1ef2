/*
 * Saves the window's values to a module. For an element module the values are checked, the module
 * is unlocked, the rows of a step table that apply are built and sent one after another, and the
 * flash write comes last, so a failed element leaves the flash unwritten. For a record module a
 * copy of entry 0 is filled and checked, sent whole and then replaced by the module's answer. Both
 * paths lean on earlier data: the last read state or the held keys supply keys the user did not
 * type, so that a save does not blank them.
 */
#include "module/module_write_flow.h"

#include <algorithm>
#include <cstdio>

#include "core/trace.h"
#include "wifi/module_texts.h"
#include "wifi/wifi_flags.h"
#include "wifi/wpa_psk.h"

namespace mst::wifi {
namespace {

using P = SettingPosition;
using W = ElementWriteStep;

// The steps after the SSID move the bar on by a little each: they and the flash write take
// seconds, and a bar that stands still looks like a program that hangs.
constexpr std::array<ElementWriteStepInfo, 13> kWriteSteps = {{
    {W::Ip, P::Ip, 16, "Set IP and Read Failed", "Set IP Write Syntex Error"},
    {W::Netmask, P::Netmask, 33, "Set Netmask and Read Failed", "Set Netmask Syntex Error"},
    {W::Gateway, P::Gateway, 50, "Set Gateway and Read Failed", "Set Gateway Syntex Error"},
    {W::Dns, P::Dns, 66, "Set DNS and Read Failed", "Set DNS Syntex Error"},
    {W::Ssid, P::Ssid, 83, "Set SSID and Read Failed", "Set SSID Syntex Error"},
    {W::WlanOptions, P::WifiFlags, 85, "Set WLAN Options and Read Failed", "Set WLAN Write Syntex Error"},
    {W::Wep40Key, P::Wep40Keys, 87, "Set 40-Bits WEP Key and Read Failed", "Set 40-Bits WEP Key Syntex Error"},
    {W::Wep104Key, P::Wep104Keys, 89, "Set 104-Bits WEP Key and Read Failed", "Set 104-Bits WEP Key Syntex Error"},
    {W::WpaKey, P::WpaPassphrase, 91, "Set WPA KEY and Read Failed", "Set WPA KEY Syntex Error"},
    {W::WpaKeyExtended, P::WpaPassphraseExtended, 93, "Set WPA Extended KEY and Read Failed",
     "Set WPA Extended Key Syntex Error"},
    {W::TcpPort, P::NetParams, 95, "Set TCP/IP Port and Read Failed", "Set TCP/IP Port Syntex Error"},
    {W::WpaPsk, P::WpaPsk, 97, "Set WPA-PSK KEY and Read Failed", "Set WPA-PSK KEY Syntex Error"},
    {W::Dhcp, P::Options, 99, "Set DHCP and Read Failed", "Set DHCP Write Syntex Error"},
}};

constexpr std::string_view kCheckTitle = "Error"; // the title of the save checks

// The key bytes of a key box: ASCII gives its characters, HEX its digits in pairs (other
// characters skipped, a last unpaired digit in the upper half of a byte). At most `size`
// bytes, zero-filled behind.
template <std::size_t N>
std::array<uint8_t, N> keyBytes(const std::string& text, KeyFormat format)
{
    std::array<uint8_t, N> out{};
    if (format == KeyFormat::Ascii) {
        std::copy_n(text.begin(), std::min(text.size(), N), out.begin());
        return out;
    }
    // `high` holds the first digit of a pair until its partner comes; -1 means none is waiting.
    // With the HEX text "1A2B3" and N = 5 the loop gives 1A 2B, the waiting 3 becomes 30 after it,
    // and two zero bytes follow. Once N bytes are full, further digits change nothing.
    std::size_t n = 0;
    int high = -1;
    for (char c : text) {
        const int v = hexDigit(c);
        if (v < 0) continue;
        if (high < 0) {
            high = v;
        } else if (n < N) {
            out[n++] = static_cast<uint8_t>(high << 4 | v);
            high = -1;
        }
    }
    if (high >= 0 && n < N) out[n] = static_cast<uint8_t>(high << 4);
    return out;
}

// An element carries four keys of one length, so changing one means sending the other three back
// as last read. Only slot keyIndex takes the typed key, and only in the element that matches the
// encryption chosen; with no encryption or with WPA both WEP elements go out as they were read.
template <std::size_t N>
Bytes wepElementData(const std::array<WepKey<N>, 4>& stored, const WifiValues& v, int encryptionOfElement)
{
    Bytes data;
    for (std::size_t k = 0; k < 4; ++k) {
        std::array<uint8_t, N> key = stored[k].raw;
        if (v.encryptionIndex == encryptionOfElement && static_cast<int>(k) == v.keyIndex)
            key = keyBytes<N>(v.keyInUse, v.keyFormat);
        data.insert(data.end(), key.begin(), key.end());
    }
    return data;
}

// Longer text is cut and shorter text is followed by zeros: 5 characters in a 32-byte area leave
// 27 zero bytes, while 32 characters leave no terminating zero.
Bytes textArea(std::string_view text, std::size_t size)
{
    Bytes data(size, 0);
    std::copy_n(text.begin(), std::min(text.size(), size), data.begin());
    return data;
}

// Decides for a row of kWriteSteps whether it is sent. wpaSupport comes from the last read, and
// anything but With skips both the PSK and the DHCP element. The extended key element needs at
// least 33 characters; a key of exactly 32 fits in the first one.
bool stepApplies(W step, const WifiState& lastRead, const WifiValues& v)
{
    const int wpaMode = elementWpaMode(v);
    const bool withWpa = lastRead.wpaSupport == WpaSupport::With;
    switch (step) {
    case W::WpaKey: return wpaMode != 0;
    case W::WpaKeyExtended: return wpaMode != 0 && v.wpaKey.size() > 32;
    case W::WpaPsk: return withWpa && wpaMode != 0;
    case W::Dhcp: return withWpa;
    default: return true;
    }
}

// A field written with exactly `text` (as long as the field).
void putRaw(WifiSettings& record, Field f, std::string_view text)
{
    // Only as many bytes as the text has are replaced, so a text shorter than the field would
    // leave old bytes behind it.
    auto bytes = record.bytes();
    std::copy_n(text.begin(), std::min(text.size(), f.length), bytes.begin() + static_cast<std::ptrdiff_t>(f.offset));
    record = *WifiSettings::fromBytes(bytes);
}

std::optional<int> number(std::string_view text)
{
    // Three digits at most keep the value within 0 to 999, so it cannot overflow: "048" gives 48,
    // while a sign or a blank gives nothing.
    if (text.empty() || text.size() > 3) return std::nullopt;
    int v = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        v = v * 10 + (c - '0');
    }
    return v;
}

} // namespace

// The result also decides whether the WPA key steps run and whether the key length is checked: 0
// switches all of that off, even for WPA encryption when wpaAuthIndex is neither 1 nor 2.
int elementWpaMode(const WifiValues& v)
{
    if (v.encryptionIndex != static_cast<int>(EncryptionIndex::Wpa)) return 0;
    switch (v.wpaAuthIndex) {
    case 1: return 2;
    case 2: return 4;
    default: return 0;
    }
}

std::array<uint8_t, 4> wlanOptionsData(const WifiValues& v)
{
    int encryption = v.encryptionIndex;
    int keyIndex = v.keyIndex;
    int auth = v.authIndex;
    int wpaMode = 0;
    int cipher = 0;
    // WPA is not a WEP kind, so its index must not reach wepKind: the WEP fields become 0 and the
    // WPA mode and cipher are filled instead. With WEP the values pass as chosen; with no
    // encryption only the authentication is forced.
    if (encryption == static_cast<int>(EncryptionIndex::Wpa)) {
        encryption = 0;
        keyIndex = 0;
        wpaMode = elementWpaMode(v);
        cipher = v.wpaEncIndex;
    } else if (encryption == static_cast<int>(EncryptionIndex::None)) {
        auth = 1; // "Open System"
    }
    WifiFlags flags;
    flags.mode = v.modeIndex;
    flags.channel = v.channelIndex + 1;
    flags.wepKind = encryption;
    flags.keyIndex = keyIndex;
    flags.authIndex = auth;
    flags.wpaMode = wpaMode;
    flags.wpaCipher = cipher;
    return flags.elementData();
}

const ElementWriteStepInfo& elementWriteStepInfo(ElementWriteStep step)
{
    const auto i = static_cast<std::size_t>(step) - 1;
    return kWriteSteps[i < kWriteSteps.size() ? i : 0];
}

Bytes elementForStep(ElementWriteStep step, const WifiState& lastRead, const WifiValues& v)
{
    const SettingPosition position = elementWriteStepInfo(step).position;
    Bytes data;
    switch (step) {
    case W::Ip: data.assign(v.ip.begin(), v.ip.end()); break;
    case W::Netmask: data.assign(v.subnet.begin(), v.subnet.end()); break;
    case W::Gateway: data.assign(v.gateway.begin(), v.gateway.end()); break;
    case W::Dns: data.assign(v.dns.begin(), v.dns.end()); break;
    case W::Ssid: data = textArea(v.ssid, 32); break;
    case W::WlanOptions: {
        const auto flags = wlanOptionsData(v);
        data.assign(flags.begin(), flags.end());
        break;
    }
    case W::Wep40Key: data = wepElementData(lastRead.wepKeys40, v, static_cast<int>(EncryptionIndex::Wep64)); break;
    case W::Wep104Key: data = wepElementData(lastRead.wepKeys104, v, static_cast<int>(EncryptionIndex::Wep128)); break;
    case W::WpaKey: data = textArea(std::string_view(v.wpaKey).substr(0, std::min<std::size_t>(v.wpaKey.size(), 32)), 32); break;
    case W::WpaKeyExtended:
        // The length test matters because substr(32) throws for a key shorter than 32. A
        // 40-character key puts its last 8 characters here, followed by 24 zeros.
        data = textArea(v.wpaKey.size() > 32 ? std::string_view(v.wpaKey).substr(32) : std::string_view(), 32);
        break;
    case W::TcpPort: {
        // Only the two port bytes at offset 8 come from the window; the rest goes back as last
        // read. Port 9100 is 0x238C and is stored low byte first, as 8C 23.
        data.assign(lastRead.netParams.begin(), lastRead.netParams.end());
        writeLe16(data, 8, static_cast<uint16_t>(v.tcpPort));
        break;
    }
    case W::WpaPsk: {
        WpaPsk psk{};
        // The PSK depends on the SSID as well as the passphrase, so a changed SSID needs a new PSK
        // even when the key stays the same. The local array is zeroed once its bytes are in
        // `data`.
        DeriveWpaPsk(psk, bytesOf(v.wpaKey), bytesOf(v.ssid));
        data.assign(psk.begin(), psk.end());
        psk.fill(0);
        break;
    }
    // Unlike the port element, this one is built from constants and not from the last read.
    // Switching DHCP changes the first byte alone, by the bits 0x28.
    case W::Dhcp: data = {static_cast<uint8_t>(v.dhcp ? 0x2A : 0x02), 0, 0x02, 0}; break;
    }
    return buildElement(position, data);
}

std::optional<std::string> checkElementSave(const WifiValues& v)
{
    if (auto message = validateElementSave(v)) return message;
    if (v.ssid.size() > texts::kMaxSsid) return std::string(texts::kSsidTooLong.en);
    if (elementWpaMode(v) != 0) {
        if (v.wpaKey.size() > texts::kMaxWpaKey) return std::string(texts::kWpaKeyTooLong.en);
        // The module derives its PSK from the passphrase, which WPA takes from 8 characters.
        if (v.wpaKey.size() < texts::kMinWpaPassphrase) return std::string(texts::kWpaNoteElement.en);
    }
    if (v.tcpPort < 0 || v.tcpPort > 65535) return std::string(texts::kTcpPortOutOfRange.en);
    return std::nullopt;
}

ElementSaveResult saveElementModule(ModuleChannel& channel, const WifiState& lastRead, const WifiValues& values,
                                    const ElementSaveHooks& hooks)
{
    ElementSaveResult result;
    if (auto message = checkElementSave(values)) {
        result.outcome = ElementSaveOutcome::Invalid;
        result.message = *message;
        result.title = kCheckTitle;
        return result;
    }
    if (hooks.progress) hooks.progress(0);
    channel.unlock(); // its answer is not judged
    // The hook runs before any element is built, so what it places in the object behind `values`
    // is what gets written.
    if (hooks.afterUnlock && !hooks.afterUnlock()) {
        result.outcome = ElementSaveOutcome::DataExchangeFailed;
        return result;
    }
    for (const ElementWriteStepInfo& s : kWriteSteps) {
        if (!stepApplies(s.step, lastRead, values)) continue;
        result.step = s.step;
        const ModuleReply reply = channel.writeElement(s.position, elementHexText(elementForStep(s.step, lastRead, values)));
        const ElementReply judged = judgeWriteReply(reply.bytes);
        if (judged != ElementReply::Accepted) {
            result.outcome = judged == ElementReply::NoReply ? ElementSaveOutcome::NoReply : ElementSaveOutcome::NotAccepted;
            result.message = std::string(judged == ElementReply::NoReply ? s.readFailed : s.syntaxError);
            result.title = texts::kErrorTitle.en;
            trace::line("wifi module: element save stopped at step " + std::to_string(static_cast<int>(s.step)) +
                        ", nothing stored to flash");
            return result;
        }
        if (s.progress >= 0 && hooks.progress) hooks.progress(s.progress);
        if (hooks.onWritten) hooks.onWritten(s.step);
    }
    // Only an explicit refusal counts as a failure; any other result leaves the outcome at Saved.
    if (channel.flashWrite() == FlashWriteResult::Refused) {
        result.outcome = ElementSaveOutcome::FlashRefused;
        result.message = std::string(texts::kFlashWriteError.en);
        result.title = texts::kErrorTitle.en;
    }
    return result;
}

std::optional<std::string> buildSaveRecord(WifiSettings& r, ModuleKind kind, const WifiValues& v, const HeldKeys& held)
{
    // MAC address: six parts joined, or left as it was.
    {
        std::string joined;
        int parts = 1;
        for (char c : v.macText) {
            if (c == ':') {
                ++parts;
            } else {
                joined += c;
            }
        }
        const auto mac = fromHex(joined);
        if (parts == 6 && joined.size() == 12 && mac && mac->size() == 6) {
            std::array<uint8_t, 6> m{};
            std::copy(mac->begin(), mac->end(), m.begin());
            r.setMacAddress(m);
        }
    }

    // SSID: INC takes '"' and '/' escaped; the other kinds take it as typed (kind 4 as kind 2).
    const std::string ssid = kind == ModuleKind::Inc ? escapeForInc(v.ssid) : v.ssid;
    // For INC it is the escaped text that has to fit. The result is acted on further down, ahead
    // of the other checks.
    const bool ssidFits = r.setSsid(ssid);

    r.setDhcp(v.dhcp);
    r.setIp(v.ip);
    r.setSubnet(v.subnet);
    r.setGateway(v.gateway);
    r.setDns(v.dns);
    r.setDigit(field::MODE, v.modeIndex);
    r.setChannel(v.extendedFieldsPresent && v.using80211a ? v.filledChannel : v.channelIndex + 1);
    r.setDigit(field::ENCRYPTION, v.encryptionIndex);
    r.setDigit(field::AUTHENTICATION, v.authIndex);
    r.setUseKey(v.keyIndex + 1);

    // The keys the module holds stay where their box is empty: the box of a write-only key
    // shows nothing, and nothing typed is no new key. What is checked is the key that will
    // be in use.
    const std::size_t keySlot = static_cast<std::size_t>(std::clamp(v.keyIndex, 0, 3));
    const bool wep = v.encryptionIndex == static_cast<int>(EncryptionIndex::Wep64) ||
                     v.encryptionIndex == static_cast<int>(EncryptionIndex::Wep128);
    const bool keepWep = v.keyInUse.empty() && !held.wep[keySlot].empty();
    // Validation runs on a copy in which held keys stand in for empty boxes, so an untouched
    // write-only key is checked as if it had been typed. A held WEP key is taken as hex whatever
    // format the window shows: with keyIndex 2, an empty box and a key in held.wep[2], that key is
    // checked and, under WEP, written below.
    WifiValues check = v;
    if (keepWep) {
        check.keyInUse = held.wep[keySlot];
        check.keyFormat = KeyFormat::Hex;
    }
    if (v.wpaKey.empty()) check.wpaKey = held.wpa;
    if (!ssidFits) return std::string(texts::kSsidTooLong.en);
    if (auto message = validateRecordSave(check)) return message;
    if (wep) {
        if (check.keyInUse.empty()) return std::string(texts::kKeyNotMatched.en);
        r.setKey(v.keyIndex + 1, check.keyFormat == KeyFormat::Hex ? check.keyInUse : toHex(bytesOf(check.keyInUse)));
    }
    // Restores the slots that were not just written. Under WEP the slot in use is left alone;
    // otherwise it is restored with the others. A key already in the record wins over the held
    // one. Without this loop, slots emptied when the keys were taken out would be sent blank.
    for (std::size_t k = 0; k < held.wep.size(); ++k)
        if (k != keySlot || !wep) {
            if (r.key(static_cast<int>(k) + 1).empty() && !held.wep[k].empty()) r.setKey(static_cast<int>(k) + 1, held.wep[k]);
        }

    // WPA codes by kind.
    putRaw(r, field::WPAAUTH, std::string(1, wpaAuthCode(kind, v.modeIndex, v.wpaAuthIndex)));
    const char currentEnc = static_cast<char>(r.bytes()[field::WPAENC.offset]);
    putRaw(r, field::WPAENC, std::string(1, wpaEncCode(kind, v.modeIndex, v.wpaAuthIndex, v.wpaEncIndex, currentEnc)));

    // An EAPTYPE other than '0' lets WPA be saved without a key; with '0' an empty box passes only
    // if `held` supplied one.
    const bool eapMethod = static_cast<char>(r.bytes()[field::EAPTYPE.offset]) != '0';
    if (v.encryptionIndex == static_cast<int>(EncryptionIndex::Wpa) && !eapMethod && check.wpaKey.empty())
        return std::string(texts::kWpaNotePrinter.en);
    const std::string key = kind == ModuleKind::Inc ? escapeForInc(check.wpaKey) : check.wpaKey;
    if (!r.setWpaKey(key)) return std::string(texts::kWpaKeyTooLong.en);

    if (!r.setTcpPort(v.tcpPort)) return std::string(texts::kTcpPortOutOfRange.en);

    if (v.extendedFieldsPresent) {
        r.setLpdEnable(v.lpdEnable);
        r.setLpdQueue(v.lpdQueue);
        // Text that is not a number leaves the field as it was. For INC modules at level 3 or
        // above, the block at the end writes this field again, right-aligned.
        if (auto channel = number(v.channelText)) r.setChannel5g(*channel, WifiSettings::Align::Left);
    }

    const EnterpriseValues& e = v.enterprise;
    if (!r.setEapId(e.eapId) || !r.setCaCert(e.caCert) || !r.setClientCert(e.clientCert) ||
        !r.setPrivateKey(e.privateKey) || !r.setEapPassword(e.eapPassword))
        return std::string(texts::kValueTooLong.en);
    if (kind == ModuleKind::Other) r.blankFastFields();

    if (kind == ModuleKind::Quatech) {
        r.setBand(v.bandIndex == 1 ? '1' : v.bandIndex == 2 ? '2' : '0');
    } else if (kind == ModuleKind::Inc && v.capabilityLevel >= 3) {
        // A numeric channel text wins, else the list index plus one: "36" gives 36, and an empty
        // text with channelIndex 5 gives 6. With bandIndex 1 and modeIndex 1 or 2, the country's
        // channel replaces either.
        const int channelBox = number(v.channelText).value_or(v.channelIndex + 1);
        int channel = channelBox;
        if (v.bandIndex == 1) {
            r.setBand('7');
            r.setCountry(v.countryCode);
            if (v.modeIndex == 1 || v.modeIndex == 2) channel = v.countryChannel;
        } else {
            r.setBand('2');
        }
        r.setChannel5g(channel, WifiSettings::Align::Right);
    }
    return std::nullopt;
}

RecordSaveResult saveRecordModule(ModuleChannel& channel, WifiSettings& entry0, HeldKeys& held, const WifiValues& values,
                                  const ProgressFn& progress)
{
    RecordSaveResult result;
    const ModuleKind kind = channel.moduleKind();
    WifiSettings record = entry0;
    if (auto message = buildSaveRecord(record, kind, values, held)) {
        result.outcome = RecordSaveOutcome::Invalid;
        result.message = *message;
        return result;
    }
    // From here entry 0 keeps the new record even if the exchange fails: after no answer or a bad
    // one it holds what was sent, not its earlier contents.
    entry0 = record;
    const ModuleReply reply = channel.exchangeRecord(RecordFrame::write(entry0), progress);
    if (reply.empty()) {
        result.outcome = RecordSaveOutcome::NothingReceived;
        result.message = std::string(texts::kSavingError.en);
        return result;
    }
    const RecordReply parsed = parseRecordReply(reply.bytes);
    if (reply.overflowed || parsed.status != RecordReplyStatus::Accepted || !parsed.record) {
        result.outcome = RecordSaveOutcome::BadReply;
        return result;
    }
    if (keysAreWriteOnly(kind)) {
        // The module holds the keys it was sent, whatever its answer shows of them.
        WifiSettings sent = entry0;
        // The keys are taken from a copy of the sent record, so this has to come before the answer
        // replaces entry 0. The next save draws on `held` for boxes left empty.
        held = takeKeys(sent);
    }
    entry0 = *parsed.record;
    // Clearing the keys of the answer leaves the slots empty, which is the condition on which
    // buildSaveRecord() refills them from `held`.
    if (keysAreWriteOnly(kind)) clearKeys(entry0);
    return result;
}

} // namespace mst::wifi
