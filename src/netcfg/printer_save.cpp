/*
 * Translates the values of the Wi-Fi window into the two records that can be sent, and a module's
 * record back into what the window shows. For a printer, checkPrinterSave refuses values that do
 * not fit, then buildPrinterSaveRecord starts from zero bytes and fills a fixed-size record. For a
 * module, applyModuleSaveValues changes a copy of its existing DeviceConfig, so whatever the
 * window does not set survives. The functions keep no state and send nothing; their only side
 * effect is trace lines.
 */
#include "netcfg/printer_save.h"

#include <algorithm>
#include <vector>

#include "core/trace.h"
#include "netcfg/device_list.h"
#include "netcfg/net_settings.h"
#include "netcfg/net_texts.h"
#include "wifi/key_entry.h"
#include "wifi/module_texts.h"
#include "wifi/wifi_flags.h"

namespace mst::netcfg {

namespace {
constexpr int kWep64 = static_cast<int>(wifi::EncryptionIndex::Wep64);
constexpr int kWep128 = static_cast<int>(wifi::EncryptionIndex::Wep128);
constexpr int kWpa = static_cast<int>(wifi::EncryptionIndex::Wpa);
constexpr std::size_t kMaxSsid = 32;
constexpr std::size_t kMaxPrinterWpaKey = 32;

uint32_t hostOrder(const wifi::Ipv4& a)
{
    return static_cast<uint32_t>(a[0]) << 24 | static_cast<uint32_t>(a[1]) << 16 | static_cast<uint32_t>(a[2]) << 8 |
           a[3];
}

// Clears the whole field first, so a shorter text leaves no tail of the old one. Text past N bytes
// is cut, and text of exactly N bytes has no terminating zero; fieldText therefore also stops at
// the field's end.
template <std::size_t N>
void putText(std::array<uint8_t, N>& field, std::string_view text)
{
    field.fill(0);
    std::copy_n(text.begin(), std::min(text.size(), N), field.begin());
}

std::string fieldText(ByteView b)
{
    std::string s;
    for (uint8_t x : b) {
        if (x == 0) break;
        s += static_cast<char>(x);
    }
    return s;
}

} // namespace

// The first failing check decides the message: key, then SSID, then port. An ASCII WEP key may be
// shorter than the limit, but a HEX key must match exactly: for WEP128, 12 ASCII characters pass
// and 25 HEX digits do not.
std::optional<Text> checkPrinterSave(const wifi::WifiValues& v)
{
    // The index selects a message from a table of four, so it is clamped before use.
    const int key = std::clamp(v.keyIndex, 0, 3);
    const std::size_t n = v.keyInUse.size();
    const bool hex = v.keyFormat == wifi::KeyFormat::Hex;
    if (v.encryptionIndex == kWep64 || v.encryptionIndex == kWep128) {
        const std::size_t hexLength = v.encryptionIndex == kWep64 ? 10 : 26;
        const std::size_t asciiLength = v.encryptionIndex == kWep64 ? 5 : 13;
        if (hex && n != hexLength) return texts::kKeyNotMatched[key];
        if (!hex && n > asciiLength) return texts::kKeyTooLong[key];
    } else if (v.encryptionIndex == kWpa && v.wpaKey.size() > kMaxPrinterWpaKey) {
        return texts::kWpaKeyNotLong;
    }
    if (v.ssid.size() > kMaxSsid) return texts::kSsidTooLong;
    if (v.tcpPort < 0 || v.tcpPort > 65535) return wifi::texts::kTcpPortOutOfRange;
    return std::nullopt;
}

wifi::WifiSettings buildPrinterSaveRecord(const wifi::WifiSettings& tableRecord, const wifi::WifiValues& v)
{
    // Every field the save does not fill stays zero; Version is the printer's own.
    Bytes zero(wifi::WifiSettings::kSize, 0);
    const auto& from = tableRecord.bytes();
    std::copy_n(from.begin() + static_cast<std::ptrdiff_t>(wifi::field::Version.offset), wifi::field::Version.length,
                zero.begin() + static_cast<std::ptrdiff_t>(wifi::field::Version.offset));
    // The buffer is exactly kSize bytes long, so the result is dereferenced without a test.
    wifi::WifiSettings r = *wifi::WifiSettings::fromBytes(zero);

    // MacAddress: the MAC box split at ':'; exactly six parts are joined and upper-cased.
    std::vector<std::string> parts{""};
    // The list starts with one empty part, so back() is valid even when the text begins with ':'
    // or is empty. Text that fails the tests below leaves MacAddress zero.
    for (char c : v.macText) {
        if (c == ':') parts.emplace_back();
        else parts.back() += c;
    }
    std::string joined;
    for (const auto& p : parts) joined += p;
    if (auto mac = parts.size() == 6 && joined.size() == 12 ? fromHex(joined) : std::nullopt; mac && mac->size() == 6) {
        std::array<uint8_t, 6> m{};
        std::copy(mac->begin(), mac->end(), m.begin());
        r.setMacAddress(m);
    }

    r.setSsid(v.ssid);
    r.setDhcp(v.dhcp);
    trace::line(v.dhcp ? traces::kDhcpYes : traces::kDhcpNo);
    r.setIp(v.ip);
    r.setSubnet(v.subnet);
    r.setGateway(v.gateway);
    r.setDns(v.dns);
    r.setDigit(wifi::field::MODE, v.modeIndex);
    trace::line(v.modeIndex == 0   ? traces::kAdhoc
                : v.modeIndex == 1 ? traces::kInfrastructure
                                   : traces::kUnknownSetting);
    // The list index counts from 0 and the channel from 1, so index 5 is sent as channel 6.
    r.setChannel(v.channelIndex + 1);
    r.setDigit(wifi::field::ENCRYPTION, v.encryptionIndex);
    r.setDigit(wifi::field::AUTHENTICATION, v.authIndex);
    r.setUseKey(std::clamp(v.keyIndex, 0, 3) + 1);
    // Only the WEP slot in use is filled, under the same number as setUseKey above; the other
    // slots stay zero, and so do all four for WPA or no encryption.
    if (v.encryptionIndex == kWep64 || v.encryptionIndex == kWep128)
        r.setKey(std::clamp(v.keyIndex, 0, 3) + 1, wifi::printerKeyValue(v.keyInUse, v.keyFormat));
    r.setDigit(wifi::field::WPAAUTH, v.wpaAuthIndex);
    r.setDigit(wifi::field::WPAENC, v.wpaEncIndex);
    r.setWpaKey(v.wpaKey);
    r.setTcpPort(v.tcpPort);
    return r;
}

DeviceConfig applyModuleSaveValues(DeviceConfig c, const wifi::WifiValues& v)
{
    c.localIp = hostOrder(v.ip);
    c.subnetMask = hostOrder(v.subnet);
    c.gateway = hostOrder(v.gateway);
    c.dnsServer = hostOrder(v.dns);
    putText(c.ssid, v.ssid);
    // The clamp comes before the narrowing cast: 70000 becomes 65535 instead of wrapping to 4464.
    c.ports[0].setLocalPort(static_cast<uint16_t>(std::clamp<long>(v.tcpPort, 0, 65535)));
    // The passphrase field and the PSK field after it take the key as one 64-byte area.
    putText(c.wpaPassphrase, v.wpaKey);
    // A key that fits the first field leaves wpaPsk as the module reported it.
    if (v.wpaKey.size() > c.wpaPassphrase.size()) putText(c.wpaPsk, std::string_view(v.wpaKey).substr(c.wpaPassphrase.size()));

    // Unpacking the module's own flags first lets the fields not assigned below keep their values.
    wifi::WifiFlags f = wifi::WifiFlags::unpack(c.wifiFlags);
    f.mode = v.modeIndex;
    f.channel = v.channelIndex + 1;
    // WPA is not a WEP kind, so it gives 0 here and is carried by wpaMode and wpaCipher, which are
    // in turn zeroed for every other encryption.
    f.wepKind = v.encryptionIndex >= 0 && v.encryptionIndex <= kWep128 ? v.encryptionIndex : 0;
    f.authIndex = v.authIndex;
    f.keyIndex = v.keyIndex;
    f.wpaMode = v.encryptionIndex == kWpa ? wifi::WifiFlags::wpaModeOf(v.wpaAuthIndex) : 0;
    f.wpaCipher = v.encryptionIndex == kWpa ? v.wpaEncIndex : 0;
    c.wifiFlags = f.pack();
    constexpr uint32_t kDhcpBits = 1u << 3 | 1u << 5;
    // Both bits change together and the other options are kept; moduleConfigView reads DHCP back
    // from bit 3 alone.
    c.options = v.dhcp ? c.options | kDhcpBits : c.options & ~kDhcpBits;
    return c;
}

namespace {

wifi::Ipv4 octetsOf(uint32_t a)
{
    return {static_cast<uint8_t>(a >> 24), static_cast<uint8_t>(a >> 16), static_cast<uint8_t>(a >> 8), static_cast<uint8_t>(a)};
}

// One key slot of a key field: its characters up to the first zero byte.
template <std::size_t N>
std::string slotText(const std::array<uint8_t, N>& bytes, std::size_t offset, std::size_t limit)
{
    // N - offset keeps the last slot inside the field; offset must not exceed N, or the unsigned
    // subtraction would wrap.
    return fieldText(ByteView(bytes).subspan(offset, std::min(limit, N - offset)));
}

} // namespace

wifi::ModuleConfigView moduleConfigView(const DeviceConfig& c)
{
    wifi::ModuleConfigView m;
    m.macText = moduleMacText(c.mac);
    m.ssid = fieldText(c.ssid);
    m.wpaKey = fieldText(c.wpaPassphrase);
    m.address = octetsOf(c.replyAddress);
    m.subnet = octetsOf(c.subnetMask);
    m.gateway = octetsOf(c.gateway);
    m.dns = octetsOf(c.dnsServer);
    m.wifiFlags = c.wifiFlags;
    m.dhcp = (c.options & (1u << 3)) != 0;
    m.tcpPort = c.ports[0].localPort();
    // Slots lie back to back without separators: for i = 2 the 5-byte key starts at byte 10 and
    // the 13-byte key at byte 26.
    for (std::size_t i = 0; i < 4; ++i) {
        m.wep40Keys[i] = slotText(c.wep40Keys, i * 5, 5);
        m.wep104Keys[i] = slotText(c.wep104Keys, i * 13, 13);
    }
    // The two version numbers share one 16-bit value, high byte first: 0x0102 is passed as 1 and
    // 2.
    m.level = wifi::firmwareLevelFromVersion(static_cast<uint8_t>(c.versionMinor >> 8), static_cast<uint8_t>(c.versionMinor & 0xFF));
    return m;
}

// Reads the finished record rather than the window's values, so the trace shows them after any
// cutting, clamping and flag packing.
void traceModuleSave(const DeviceConfig& c)
{
    trace::line("IP=" + ipv4Text(c.localIp));
    trace::line("Netmask=" + ipv4Text(c.subnetMask));
    trace::line("Gateway=" + ipv4Text(c.gateway));
    trace::line("DNS IP=" + ipv4Text(c.dnsServer));
    trace::line("SSID=" + fieldText(c.ssid));
    const wifi::WifiFlags f = wifi::WifiFlags::unpack(c.wifiFlags);
    trace::line(f.mode == 0 ? "cctype=adhoc" : "cctype=infrastructure");
    trace::line("Channel=" + std::to_string(f.channel));
    static const char* const kWep[] = {"WEP=None", "WEP=40bit", "WEP=104bit", "WEP=None"};
    // The mask keeps the index inside the four names; wpaMode below has five, so it is
    // range-checked instead.
    trace::line(kWep[f.wepKind & 3]);
    static const char* const kAuth[] = {"Authentication=None", "Authentication=open system",
                                        "Authentication=shared key", "Authentication=Both"};
    trace::line(kAuth[f.authIndex & 3]);
    trace::line("Using Key=KEY ID " + std::to_string(f.keyIndex + 1));
    static const char* const kWpaKinds[] = {"WPA=None", "WPA=WPA", "WPA=WPA-PSK", "WPA=WPA2", "WPA=WPA2-PSK"};
    trace::line(f.wpaMode >= 0 && f.wpaMode < 5 ? kWpaKinds[f.wpaMode] : std::string(traces::kUnknownSetting));
    static const char* const kCipher[] = {"cipher=None", "cipher=TKIP", "cipher=AES", "cipher=TKIP+AES"};
    trace::line(kCipher[f.wpaCipher & 3]);
}

} // namespace mst::netcfg
