/*
 * Reads and writes the fixed-width text fields of a settings record held in one byte array, and
 * supplies the selection lists and code characters that go with them. Getters parse the bytes on
 * each call, so nothing is cached. Text setters check length or range where a value might not fit,
 * then hand the text to put(), which fills the whole field before copying. The free functions keep
 * no state, but the order of the lists and the index arithmetic of the code functions depend on
 * each other and have to change together.
 */
#include "wifi/wifi_settings.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace mst::wifi {

ModuleKind identifyModuleKind(std::string_view reply)
{
    if (reply.find("Sollae") != std::string_view::npos) return ModuleKind::Sollae;
    if (reply.find("QUATECH") != std::string_view::npos) return ModuleKind::Quatech;
    if (reply.find("INC") != std::string_view::npos) return ModuleKind::Inc;
    return ModuleKind::Other;
}

std::optional<WifiSettings> WifiSettings::fromBytes(ByteView bytes)
{
    if (bytes.size() != kSize) return std::nullopt;
    WifiSettings s;
    std::copy(bytes.begin(), bytes.end(), s.m_bytes.begin());
    return s;
}

std::string WifiSettings::raw(Field f) const
{
    // The explicit length keeps zero bytes inside the string; crlfText() and zeroText() then
    // decide where the value ends.
    return std::string(reinterpret_cast<const char*>(m_bytes.data() + f.offset), f.length);
}

void WifiSettings::put(Field f, std::string_view text, uint8_t fill)
{
    // Callers have checked the length; this never writes past the field.
    auto* p = m_bytes.data() + f.offset;
    // Filling first removes what a longer earlier value left behind the new text.
    std::fill(p, p + f.length, fill);
    std::memcpy(p, text.data(), std::min(text.size(), f.length));
}

std::string WifiSettings::version() const { return raw(field::Version); }

std::optional<std::array<uint8_t, 6>> WifiSettings::macAddress() const
{
    auto hex = fromHex(raw(field::MacAddress));
    // The target array is fixed at six bytes, so a decode of any other length must stop here.
    if (!hex || hex->size() != 6) return std::nullopt;
    std::array<uint8_t, 6> mac{};
    std::copy(hex->begin(), hex->end(), mac.begin());
    return mac;
}

void WifiSettings::setMacAddress(const std::array<uint8_t, 6>& mac)
{
    put(field::MacAddress, toHex(mac), 0);
}

std::string WifiSettings::macText() const
{
    std::string r;
    for (std::size_t i = 0; i < 12; ++i) {
        if (i && i % 2 == 0) r += ':';
        // Bytes other than 'a' to 'f' pass through unchecked, so unlike macAddress() this gives 17
        // characters for any content: 12 plus 5 colons.
        char c = static_cast<char>(m_bytes[field::MacAddress.offset + i]);
        r += (c >= 'a' && c <= 'f') ? static_cast<char>(c - 'a' + 'A') : c;
    }
    return r;
}

// The value ends at the first CR, LF or zero byte (a bare LF ends it too, keeping the
// character before it).
// Without any terminator the field's fill bytes at the end are dropped.
std::string WifiSettings::crlfText(Field f, char fill) const
{
    std::string s = raw(f);
    std::size_t end = s.size();
    bool terminated = false;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\r' || s[i] == '\n' || s[i] == '\0') {
            end = i;
            terminated = true;
            break;
        }
    }
    s.resize(end);
    // With a terminator present, spaces before it belong to the value and stay: "AB  " followed by
    // CR LF reads back with both spaces.
    if (!terminated) {
        while (!s.empty() && s.back() == fill) s.pop_back();
    }
    return s;
}

bool WifiSettings::setCrlfText(Field f, std::string_view text, uint8_t fill)
{
    // The 2 is for CR LF, so a 66-byte field takes 64 characters.
    if (text.size() + 2 > f.length) return false;
    std::string t(text);
    t += "\r\n";
    put(f, t, fill);
    return true;
}

std::string WifiSettings::ssid() const { return crlfText(field::SSID); }

bool WifiSettings::setSsid(std::string_view text)
{
    if (text.size() > 32) return false;
    return setCrlfText(field::SSID, text, ' ');
}

std::string WifiSettings::lpdQueue() const { return crlfText(field::LPDQUEUE, '\0'); }

bool WifiSettings::setLpdQueue(std::string_view text)
{
    const Field f = field::LPDQUEUE;
    if (text.size() > f.length) return false;
    // Up to 32 characters fit with CR LF (32 + 2 = 34). At 33 one zero byte follows the text; at
    // 34 nothing does, and crlfText() reads to the end of the field.
    if (text.size() + 2 <= f.length) return setCrlfText(f, text, 0);
    put(f, text, 0);
    return true;
}

std::string WifiSettings::zeroText(Field f) const
{
    std::string s = raw(f);
    auto z = s.find('\0');
    if (z != std::string::npos) s.resize(z);
    return s;
}

bool WifiSettings::setZeroText(Field f, std::string_view text)
{
    // An embedded zero is refused because zeroText() would stop there and read back a shorter
    // text.
    if (text.size() > f.length || text.find('\0') != std::string_view::npos) return false;
    put(f, text, 0);
    return true;
}

static Field keyField(int number)
{
    // key() and setKey() have already limited the number to 1..4, so default stands for 1.
    switch (number) {
    case 2: return field::KEY2;
    case 3: return field::KEY3;
    case 4: return field::KEY4;
    default: return field::KEY1;
    }
}

std::string WifiSettings::key(int number) const
{
    if (number < 1 || number > 4) return {};
    return zeroText(keyField(number));
}

bool WifiSettings::setKey(int number, std::string_view text)
{
    if (number < 1 || number > 4) return false;
    return setZeroText(keyField(number), text);
}

std::optional<Ipv4> WifiSettings::address(Field f) const
{
    Ipv4 a{};
    for (std::size_t i = 0; i < 4; ++i) {
        // Each octet is two characters: "C0" gives 12 << 4 | 0 = 192. A single bad character
        // rejects the whole address.
        int hi = hexDigit(static_cast<char>(m_bytes[f.offset + 2 * i]));
        int lo = hexDigit(static_cast<char>(m_bytes[f.offset + 2 * i + 1]));
        if (hi < 0 || lo < 0) return std::nullopt;
        a[i] = static_cast<uint8_t>(hi << 4 | lo);
    }
    return a;
}

void WifiSettings::setAddress(Field f, const Ipv4& a)
{
    // Four octets make eight hexadecimal characters, exactly the length of the address fields, so
    // the fill does not show.
    put(f, toHex(a), 0);
}

int WifiSettings::digit(Field f) const
{
    uint8_t c = m_bytes[f.offset];
    return c >= '0' && c <= '9' ? c - '0' : -1;
}

bool WifiSettings::setDigit(Field f, int value)
{
    // On a longer field, changing the first character alone would leave a mix of old and new
    // value, hence the length test.
    if (f.length != 1 || value < 0 || value > 9) return false;
    m_bytes[f.offset] = static_cast<uint8_t>('0' + value);
    return true;
}

static std::optional<int> decimal(std::string_view s)
{
    if (s.empty()) return std::nullopt;
    int v = 0;
    for (char c : s) {
        // Padding counts as a bad character, so " 6" gives nothing. Callers pass at most three
        // characters, which keeps the sum far from overflow.
        if (c < '0' || c > '9') return std::nullopt;
        v = v * 10 + (c - '0');
    }
    return v;
}

// The temporary string from raw() lives until the whole expression ends, so the view passed to
// decimal() stays valid.
std::optional<int> WifiSettings::channel() const { return decimal(raw(field::CHANNEL)); }

bool WifiSettings::setChannel(int channel)
{
    // The upper bound matches the two-byte field: 100 would print as three characters and put()
    // would cut it to "10".
    if (channel < 0 || channel > 99) return false;
    char buf[4];
    std::snprintf(buf, sizeof buf, "%02d", channel);
    put(field::CHANNEL, buf, '0');
    return true;
}

int WifiSettings::useKey() const
{
    uint8_t c = m_bytes[field::USEKEY.offset];
    return c >= '1' && c <= '4' ? c - '0' : 1;
}

bool WifiSettings::setUseKey(int keyId)
{
    if (keyId < 1 || keyId > 4) return false;
    m_bytes[field::USEKEY.offset] = static_cast<uint8_t>('0' + keyId);
    return true;
}

std::optional<uint16_t> WifiSettings::tcpPort() const
{
    unsigned v = 0;
    for (char c : raw(field::TCPPORT)) {
        int d = hexDigit(c);
        if (d < 0) return std::nullopt;
        // Each digit pushes the earlier ones up four bits: "238C" ends as 0x238C = 9100. Four
        // digits reach 0xFFFF at most, so the cast below loses nothing.
        v = v << 4 | static_cast<unsigned>(d);
    }
    return static_cast<uint16_t>(v);
}

bool WifiSettings::setTcpPort(long value)
{
    if (value < 0 || value > 65535) return false;
    char buf[8];
    std::snprintf(buf, sizeof buf, "%04X", static_cast<unsigned>(value));
    put(field::TCPPORT, buf, '0');
    return true;
}

std::optional<int> WifiSettings::fastServers() const { return decimal(raw(field::FASTSERVERS)); }

bool WifiSettings::setFastServers(int value)
{
    if (value < 0 || value > 999) return false;
    char buf[8];
    std::snprintf(buf, sizeof buf, "%03d", value);
    put(field::FASTSERVERS, buf, '0');
    return true;
}

void WifiSettings::blankFastFields()
{
    // Empty text leaves only the fill. Afterwards fastProvision() gives -1 and fastServers() gives
    // nothing.
    put(field::FASTPROVISION, "", ' ');
    put(field::FASTSERVERS, "", ' ');
}

std::optional<int> WifiSettings::channel5g() const
{
    // Either alignment: the digits with spaces (or zero bytes) around them.
    std::string s = raw(field::CHANNEL5G);
    // The length 2 keeps the zero byte in the search set; without it the string would end at that
    // byte.
    auto first = s.find_first_not_of(std::string(" \0", 2));
    if (first == std::string::npos) return std::nullopt;
    auto last = s.find_last_not_of(std::string(" \0", 2));
    // Only the ends are trimmed: " 36" gives 36, while "3 6" keeps its inner space and decimal()
    // refuses it.
    return decimal(std::string_view(s).substr(first, last - first + 1));
}

bool WifiSettings::setChannel5g(int channel, Align align)
{
    if (channel < 0 || channel > 999) return false;
    char buf[8];
    // 36 becomes "36 " or " 36", and 6 becomes "6  " or " 06". Each form fills the three bytes
    // exactly.
    if (align == Align::Left) std::snprintf(buf, sizeof buf, "%-3d", channel);
    else std::snprintf(buf, sizeof buf, channel < 10 ? " 0%d" : "%3d", channel);
    put(field::CHANNEL5G, buf, ' ');
    return true;
}

bool WifiSettings::setCountry(std::string_view code)
{
    if (code.size() != 2) return false;
    put(field::COUNTRY, code, ' ');
    return true;
}

std::string escapeForInc(std::string_view text)
{
    std::string r;
    for (char c : text) {
        // The slash is doubled because it is the escape character itself: a"b/c becomes a/"b//c.
        // The result can be twice as long as the input, so measure it after escaping.
        if (c == '"' || c == '/') r += '/';
        r += c;
    }
    return r;
}

std::vector<std::string> wifiModeList(ModuleKind kind)
{
    if (kind == ModuleKind::Inc) return {"adhoc", "infrastructure", "SoftAP"};
    return {"adhoc", "infrastructure"};
}

std::vector<std::string> wifiChannelList()
{
    std::vector<std::string> r;
    // The list index is the channel number minus 1, so channel 0 (never set) has no entry.
    for (int c = 1; c <= 14; ++c) r.push_back(std::to_string(c));
    return r;
}

std::vector<std::string> wifiEncryptionList(bool elementWithoutWpa)
{
    // The short list is the start of the long one, so indexes 0 to 2 mean the same in both and
    // equal the wepKind values.
    if (elementWithoutWpa) return {"None", "WEP64", "WEP128"};
    return {"None", "WEP64", "WEP128", "WPA", "802.1x"};
}

std::vector<std::string> wifiAuthenticationList() { return {"None", "Open System", "Shared Key", "Both"}; }

std::vector<std::string> usingKeyIdList(bool korean)
{
    if (korean) return {"키 ID 1", "키 ID 2", "키 ID 3", "키 ID 4"};
    return {"KEY ID 1", "KEY ID 2", "KEY ID 3", "KEY ID 4"};
}

std::vector<std::string> wepKeyFormatList() { return {"HEX", "ASCII"}; }

std::vector<std::string> wpaAuthenticationList(ModuleKind kind, char eapTypeDigit)
{
    // Only '0' switches enterprise off; a space or a zero byte in the field counts as enterprise.
    const bool enterprise = eapTypeDigit != '0';
    switch (kind) {
    // The Quatech and Inc lists have no "None" entry in front, which is why wpaAuthCode() adds 1
    // for these kinds.
    case ModuleKind::Quatech:
        if (enterprise) return {"WPA-PSK", "WPA2-PSK", "WPA-ENT", "WPA2-ENT"};
        return {"WPA-PSK", "WPA2-PSK"};
    case ModuleKind::Inc:
        if (enterprise) return {"WPA-PSK", "WPA2-PSK", "WPA-ENT", "WPA2-ENT"};
        return {"WPA-PSK", "WPA2-PSK", "AUTO"};
    case ModuleKind::Other:
        if (enterprise) return {"None", "WPA-PSK", "WPA2-PSK", "WPA-ENT", "WPA2-ENT"};
        return {"None", "WPA-PSK", "WPA2-PSK"};
    default:
        return {"None Use", "WPA-PSK", "WPA2-PSK"};
    }
}

std::vector<std::string> wpaEncryptionList(ModuleKind kind, bool wpa2PskSelected, int firmwareLevel)
{
    switch (kind) {
    case ModuleKind::Quatech:
        // Without "TKIP" the other entries move down one place, and wpaEncCode() adds 1 to make up
        // for it.
        if (wpa2PskSelected) return {"AES", "TKIP+AES"};
        return {"TKIP", "AES", "TKIP+AES"};
    case ModuleKind::Inc:
        return {"TKIP", "AES", "AUTO"};
    case ModuleKind::Other:
        return {"TKIP", "AES"};
    default:
        // The extra entry goes last, so earlier indexes hold at any level; the index equals the
        // wpaCipher value.
        if (firmwareLevel >= 3) return {"None Use", "TKIP", "AES", "TKIP+AES"};
        return {"None Use", "TKIP", "AES"};
    }
}

std::vector<std::string> wifiBandList(ModuleKind kind)
{
    if (kind == ModuleKind::Quatech) return {"AUTO", "2.4GHz", "5GHz"};
    if (kind == ModuleKind::Inc) return {"2.4GHz", "5GHz"};
    return {};
}

// Clamping guarantees one digit character: -1 (no selection) becomes '0' and 12 becomes '9'.
static char digitChar(int v) { return static_cast<char>('0' + std::clamp(v, 0, 9)); }

char wpaAuthCode(ModuleKind kind, int modeIndex, int wpaAuthIndex)
{
    switch (kind) {
    case ModuleKind::Quatech: return digitChar(wpaAuthIndex + 1);
    // In mode 1 the selection is ignored and '5' is returned whatever the index.
    case ModuleKind::Inc: return modeIndex == 1 ? '5' : digitChar(wpaAuthIndex + 1);
    default: return digitChar(wpaAuthIndex);
    }
}

char wpaEncCode(ModuleKind kind, int modeIndex, int wpaAuthIndex, int wpaEncIndex, char current)
{
    switch (kind) {
    case ModuleKind::Quatech: {
        // Asking wpaAuthCode() keeps both codes in step. AES is index 1 under WPA-PSK and index 0
        // under WPA2-PSK, and both come out as '1'.
        char auth = wpaAuthCode(kind, modeIndex, wpaAuthIndex);
        if (auth == '1') return digitChar(wpaEncIndex);
        if (auth == '2') return digitChar(wpaEncIndex + 1);
        return current;
    }
    case ModuleKind::Inc: return modeIndex == 1 ? '2' : digitChar(wpaEncIndex);
    default: return digitChar(wpaEncIndex);
    }
}

char bandCode(ModuleKind kind, int bandIndex)
{
    if (kind == ModuleKind::Quatech) return digitChar(bandIndex);
    // Any index other than 1, a missing selection included, gives the 2.4GHz code.
    if (kind == ModuleKind::Inc) return bandIndex == 1 ? '7' : '2';
    // This is the zero byte, not the digit '0', which is the code of "AUTO" for Quatech.
    return 0;
}

} // namespace mst::wifi
