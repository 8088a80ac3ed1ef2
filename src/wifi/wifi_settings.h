#pragma once
// The 1013-byte settings record of the record-based Wi-Fi modules (kinds 2, 3 and 4), the
// module kinds, the lists behind the settings window and the per-kind codes of the WPA and
// band fields. Every accessor works inside its field: a value that does not fit is refused
// (the setter returns false and leaves the field as it was), never written past the field.
// Bytes that no field covers keep what the module sent.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/bytes.h"

namespace mst::wifi {

// Which module answered the identification request; 0 before the first identification.
enum class ModuleKind : int { None = 0, Sollae = 1, Quatech = 2, Inc = 3, Other = 4 };

// Identification by reply text, first match wins; no reply at all is Other too.
ModuleKind identifyModuleKind(std::string_view reply);
inline bool isRecordModule(ModuleKind k) { return static_cast<int>(k) >= 2; }

// Field offsets and lengths of the record.
struct Field {
    std::size_t offset;
    std::size_t length;
};
namespace field {
inline constexpr Field Version{0, 2}, MacAddress{2, 12}, SSID{14, 34}, DHCP{48, 1}, IP{49, 8},
    SUBNET{57, 8}, GATEWAY{65, 8}, DNS{73, 8}, MODE{81, 1}, CHANNEL{82, 2}, ENCRYPTION{84, 1},
    AUTHENTICATION{85, 1}, USEKEY{86, 1}, KEY1{87, 26}, KEY2{113, 26}, KEY3{139, 26}, KEY4{165, 26},
    WPAAUTH{191, 1}, WPAENC{192, 1}, WPAKEY{193, 64}, TCPPORT{257, 4}, FEATURELEVEL{286, 1},
    EAPTYPE{302, 1}, EAPID{303, 66}, EAPPASSWORD{369, 64}, CACERT{433, 66}, CLIENTCERT{499, 66},
    PRIVATEKEY{565, 66}, FASTPROVISION{631, 1}, FASTSERVERS{632, 3}, LPDENABLE{635, 1},
    LPDQUEUE{636, 34}, CHANNEL5G{670, 3}, BAND{673, 1}, COUNTRY{674, 2};
}

using Ipv4 = std::array<uint8_t, 4>; // first octet first

class WifiSettings {
public:
    static constexpr std::size_t kSize = 1013;

    WifiSettings() { m_bytes.fill(0); }
    // A record as received; anything but exactly 1013 bytes gives nothing.
    static std::optional<WifiSettings> fromBytes(ByteView bytes);

    const std::array<uint8_t, kSize>& bytes() const { return m_bytes; }
    ByteView view() const { return m_bytes; }

    std::string version() const;
    // Twelve upper-case hexadecimal digits, or nothing when the field holds anything else.
    std::optional<std::array<uint8_t, 6>> macAddress() const;
    void setMacAddress(const std::array<uint8_t, 6>& mac);
    // "00:11:22:AA:BB:CC" from the field's characters as they stand.
    std::string macText() const;

    // CR LF texts padded with spaces.
    std::string ssid() const;
    bool setSsid(std::string_view text); // at most 32 characters
    std::string eapId() const { return crlfText(field::EAPID); }
    bool setEapId(std::string_view t) { return setCrlfText(field::EAPID, t, ' '); }
    std::string caCert() const { return crlfText(field::CACERT); }
    bool setCaCert(std::string_view t) { return setCrlfText(field::CACERT, t, ' '); }
    std::string clientCert() const { return crlfText(field::CLIENTCERT); }
    bool setClientCert(std::string_view t) { return setCrlfText(field::CLIENTCERT, t, ' '); }
    std::string privateKey() const { return crlfText(field::PRIVATEKEY); }
    bool setPrivateKey(std::string_view t) { return setCrlfText(field::PRIVATEKEY, t, ' '); }

    // LPD queue: CR LF then zero bytes. A name of 33 or 34 characters leaves no room for
    // CR LF: it is stored without a terminator and the zero fill ends it.
    std::string lpdQueue() const;
    bool setLpdQueue(std::string_view text); // at most 34 characters

    // Zero-filled texts (keys, passphrase, EAP password): no terminator when full.
    std::string key(int number) const; // 1..4
    bool setKey(int number, std::string_view text);
    std::string wpaKey() const { return zeroText(field::WPAKEY); }
    bool setWpaKey(std::string_view text) { return setZeroText(field::WPAKEY, text); }
    std::string eapPassword() const { return zeroText(field::EAPPASSWORD); }
    bool setEapPassword(std::string_view text) { return setZeroText(field::EAPPASSWORD, text); }

    bool dhcp() const { return m_bytes[field::DHCP.offset] == '1'; }
    void setDhcp(bool on) { m_bytes[field::DHCP.offset] = on ? '1' : '0'; }

    // "%02X%02X%02X%02X"; nothing when a pair is not hexadecimal.
    std::optional<Ipv4> ip() const { return address(field::IP); }
    std::optional<Ipv4> subnet() const { return address(field::SUBNET); }
    std::optional<Ipv4> gateway() const { return address(field::GATEWAY); }
    std::optional<Ipv4> dns() const { return address(field::DNS); }
    void setIp(const Ipv4& a) { setAddress(field::IP, a); }
    void setSubnet(const Ipv4& a) { setAddress(field::SUBNET, a); }
    void setGateway(const Ipv4& a) { setAddress(field::GATEWAY, a); }
    void setDns(const Ipv4& a) { setAddress(field::DNS, a); }

    // One-character digit fields: the value, or -1 when the byte is not '0'..'9'.
    int digit(Field f) const;
    bool setDigit(Field f, int value); // 0..9
    int mode() const { return digit(field::MODE); }
    int encryption() const { return digit(field::ENCRYPTION); }
    int authentication() const { return digit(field::AUTHENTICATION); }
    int wpaAuth() const { return digit(field::WPAAUTH); }
    int wpaEnc() const { return digit(field::WPAENC); }
    int featureLevel() const { return digit(field::FEATURELEVEL); }
    int eapType() const { return digit(field::EAPTYPE); }
    int fastProvision() const { return digit(field::FASTPROVISION); }
    bool lpdEnable() const { return m_bytes[field::LPDENABLE.offset] == '1'; }
    void setLpdEnable(bool on) { m_bytes[field::LPDENABLE.offset] = on ? '1' : '0'; }

    // "%02d", 0..99; nothing when not two digits.
    std::optional<int> channel() const;
    bool setChannel(int channel);
    // '1'..'4'; any other character reads as 1.
    int useKey() const;
    bool setUseKey(int keyId);
    // "%04X", 0..65535 (larger values are refused rather than cut to four digits).
    std::optional<uint16_t> tcpPort() const;
    bool setTcpPort(long value);
    // "%03d"
    std::optional<int> fastServers() const;
    bool setFastServers(int value);
    // Modules of kind 4 take spaces over both EAP-FAST fields.
    void blankFastFields();

    // Channel number as text in three characters: left-aligned with trailing spaces, or
    // right-aligned the way INC modules take it, where a one-digit channel keeps a '0'
    // before it (" 06", never "  6").
    std::optional<int> channel5g() const;
    enum class Align { Left, Right };
    bool setChannel5g(int channel, Align align);

    char band() const { return static_cast<char>(m_bytes[field::BAND.offset]); }
    void setBand(char code) { m_bytes[field::BAND.offset] = static_cast<uint8_t>(code); }
    std::string country() const { return raw(field::COUNTRY); }
    bool setCountry(std::string_view code);

    // The LPD and 5 GHz fields exist when the first byte of LPDQUEUE is not a space.
    bool extendedFieldsPresent() const { return m_bytes[field::LPDQUEUE.offset] != ' '; }

    std::string raw(Field f) const;

private:
    std::string crlfText(Field f, char fill = ' ') const;
    bool setCrlfText(Field f, std::string_view text, uint8_t fill);
    std::string zeroText(Field f) const;
    bool setZeroText(Field f, std::string_view text);
    std::optional<Ipv4> address(Field f) const;
    void setAddress(Field f, const Ipv4& a);
    void put(Field f, std::string_view text, uint8_t fill);

    std::array<uint8_t, kSize> m_bytes{};
};

// INC modules take '"' and '/' preceded by '/'.
std::string escapeForInc(std::string_view text);

// The window's lists (index from 0).
std::vector<std::string> wifiModeList(ModuleKind kind);
std::vector<std::string> wifiChannelList();
std::vector<std::string> wifiEncryptionList(bool elementWithoutWpa = false);
std::vector<std::string> wifiAuthenticationList();
std::vector<std::string> usingKeyIdList(bool korean);
std::vector<std::string> wepKeyFormatList();
// eapTypeDigit: the EAPTYPE character ('0' = no enterprise security).
std::vector<std::string> wpaAuthenticationList(ModuleKind kind, char eapTypeDigit);
// wpa2PskSelected: QUATECH's list after "WPA2-PSK"; firmwareLevel: element modules' level.
std::vector<std::string> wpaEncryptionList(ModuleKind kind, bool wpa2PskSelected, int firmwareLevel);
std::vector<std::string> wifiBandList(ModuleKind kind);

// Codes a save writes into WPAAUTH and WPAENC for a record module. `modeIndex` is the Wi-Fi
// Mode selection (INC: 0 adhoc, 1 infrastructure, 2 SoftAP). WPAENC may stay as it was
// (QUATECH after anything but WPA-PSK and WPA2-PSK): then `current` is returned.
char wpaAuthCode(ModuleKind kind, int modeIndex, int wpaAuthIndex);
char wpaEncCode(ModuleKind kind, int modeIndex, int wpaAuthIndex, int wpaEncIndex, char current);
// BAND code of a band list selection; 0 when the kind has no band list.
char bandCode(ModuleKind kind, int bandIndex);

} // namespace mst::wifi
