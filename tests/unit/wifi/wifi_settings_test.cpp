// The 1013-byte record: field encodings at their offsets, refusals that keep every write
// inside its field, and the bytes no field covers.
#include <gtest/gtest.h>

#include <random>

#include "wifi/wifi_settings.h"

using namespace mst;
using namespace mst::wifi;

namespace {

// A record as a module might send it: every byte arbitrary.
WifiSettings noisyRecord()
{
    std::mt19937 rng(7);
    Bytes b(WifiSettings::kSize);
    for (auto& x : b) x = static_cast<uint8_t>(rng());
    return *WifiSettings::fromBytes(b);
}

std::string at(const WifiSettings& s, std::size_t offset, std::size_t length)
{
    return std::string(reinterpret_cast<const char*>(s.bytes().data() + offset), length);
}

TEST(WifiSettings, FromBytesNeedsTheWholeRecord)
{
    EXPECT_FALSE(WifiSettings::fromBytes(Bytes(1012)));
    EXPECT_FALSE(WifiSettings::fromBytes(Bytes(1014)));
    EXPECT_TRUE(WifiSettings::fromBytes(Bytes(1013)));
}

TEST(WifiSettings, EveryFieldRoundTripsAndUncoveredBytesStay)
{
    const WifiSettings before = noisyRecord();
    WifiSettings s = before;
    s.setMacAddress({0x00, 0x1A, 0x2B, 0xC3, 0xD4, 0xEF});
    ASSERT_TRUE(s.setSsid("lab-net"));
    s.setDhcp(true);
    s.setIp({192, 168, 1, 20});
    s.setSubnet({255, 255, 255, 0});
    s.setGateway({192, 168, 1, 1});
    s.setDns({8, 8, 4, 4});
    ASSERT_TRUE(s.setDigit(field::MODE, 1));
    ASSERT_TRUE(s.setChannel(6));
    ASSERT_TRUE(s.setDigit(field::ENCRYPTION, 3));
    ASSERT_TRUE(s.setDigit(field::AUTHENTICATION, 2));
    ASSERT_TRUE(s.setUseKey(3));
    for (int k = 1; k <= 4; ++k) ASSERT_TRUE(s.setKey(k, std::string(10, static_cast<char>('0' + k))));
    ASSERT_TRUE(s.setDigit(field::WPAAUTH, 2));
    ASSERT_TRUE(s.setDigit(field::WPAENC, 1));
    ASSERT_TRUE(s.setWpaKey("correct horse"));
    ASSERT_TRUE(s.setTcpPort(9100));
    ASSERT_TRUE(s.setDigit(field::FEATURELEVEL, 3));
    ASSERT_TRUE(s.setDigit(field::EAPTYPE, 0));
    ASSERT_TRUE(s.setEapId("user@example"));
    ASSERT_TRUE(s.setEapPassword("pw"));
    ASSERT_TRUE(s.setCaCert("ca.pem"));
    ASSERT_TRUE(s.setClientCert("client.pem"));
    ASSERT_TRUE(s.setPrivateKey("key.pem"));
    ASSERT_TRUE(s.setDigit(field::FASTPROVISION, 1));
    ASSERT_TRUE(s.setFastServers(5));
    s.setLpdEnable(true);
    ASSERT_TRUE(s.setLpdQueue("queue1"));
    ASSERT_TRUE(s.setChannel5g(36, WifiSettings::Align::Left));
    s.setBand('7');
    ASSERT_TRUE(s.setCountry("KR"));

    EXPECT_EQ(s.macText(), "00:1A:2B:C3:D4:EF");
    EXPECT_EQ(*s.macAddress(), (std::array<uint8_t, 6>{0x00, 0x1A, 0x2B, 0xC3, 0xD4, 0xEF}));
    EXPECT_EQ(s.ssid(), "lab-net");
    EXPECT_TRUE(s.dhcp());
    EXPECT_EQ(*s.ip(), (Ipv4{192, 168, 1, 20}));
    EXPECT_EQ(*s.subnet(), (Ipv4{255, 255, 255, 0}));
    EXPECT_EQ(*s.gateway(), (Ipv4{192, 168, 1, 1}));
    EXPECT_EQ(*s.dns(), (Ipv4{8, 8, 4, 4}));
    EXPECT_EQ(s.mode(), 1);
    EXPECT_EQ(*s.channel(), 6);
    EXPECT_EQ(s.encryption(), 3);
    EXPECT_EQ(s.authentication(), 2);
    EXPECT_EQ(s.useKey(), 3);
    for (int k = 1; k <= 4; ++k) EXPECT_EQ(s.key(k), std::string(10, static_cast<char>('0' + k)));
    EXPECT_EQ(s.wpaAuth(), 2);
    EXPECT_EQ(s.wpaEnc(), 1);
    EXPECT_EQ(s.wpaKey(), "correct horse");
    EXPECT_EQ(*s.tcpPort(), 9100);
    EXPECT_EQ(s.featureLevel(), 3);
    EXPECT_EQ(s.eapType(), 0);
    EXPECT_EQ(s.eapId(), "user@example");
    EXPECT_EQ(s.eapPassword(), "pw");
    EXPECT_EQ(s.caCert(), "ca.pem");
    EXPECT_EQ(s.clientCert(), "client.pem");
    EXPECT_EQ(s.privateKey(), "key.pem");
    EXPECT_EQ(s.fastProvision(), 1);
    EXPECT_EQ(*s.fastServers(), 5);
    EXPECT_TRUE(s.lpdEnable());
    EXPECT_EQ(s.lpdQueue(), "queue1");
    EXPECT_EQ(*s.channel5g(), 36);
    EXPECT_EQ(s.band(), '7');
    EXPECT_EQ(s.country(), "KR");
    EXPECT_EQ(s.version(), before.version()); // never written

    // Encodings as the module sees them.
    EXPECT_EQ(at(s, 2, 12), "001A2BC3D4EF");
    EXPECT_EQ(at(s, 14, 34), "lab-net\r\n" + std::string(25, ' '));
    EXPECT_EQ(at(s, 49, 32), "C0A80114FFFFFF00C0A8010108080404");
    EXPECT_EQ(at(s, 82, 2), "06");
    EXPECT_EQ(at(s, 87, 26), "1111111111" + std::string(16, '\0'));
    EXPECT_EQ(at(s, 193, 64), "correct horse" + std::string(51, '\0'));
    EXPECT_EQ(at(s, 257, 4), "238C");
    EXPECT_EQ(at(s, 303, 66), "user@example\r\n" + std::string(52, ' '));
    EXPECT_EQ(at(s, 632, 3), "005");
    EXPECT_EQ(at(s, 636, 34), "queue1\r\n" + std::string(26, '\0'));
    EXPECT_EQ(at(s, 670, 3), "36 ");

    for (auto [from, to] : {std::pair{261, 285}, {287, 301}, {676, 1012}})
        for (int i = from; i <= to; ++i) ASSERT_EQ(s.bytes()[static_cast<std::size_t>(i)], before.bytes()[static_cast<std::size_t>(i)]) << "byte " << i;
}

TEST(WifiSettings, FullFieldsAndRefusalsStayInsideTheField)
{
    WifiSettings s = noisyRecord();
    const auto original = s.bytes();

    // 32 characters plus CR LF exactly fill SSID; 33 are refused and change nothing.
    ASSERT_TRUE(s.setSsid(std::string(32, 'S')));
    EXPECT_EQ(at(s, 14, 34), std::string(32, 'S') + "\r\n");
    EXPECT_EQ(s.ssid(), std::string(32, 'S'));
    auto snapshot = s.bytes();
    EXPECT_FALSE(s.setSsid(std::string(33, 'S')));
    EXPECT_EQ(s.bytes(), snapshot);

    // A 64-character WPA key fills the field with no terminator; 65 are refused.
    ASSERT_TRUE(s.setWpaKey(std::string(64, 'k')));
    EXPECT_EQ(at(s, 193, 64), std::string(64, 'k'));
    EXPECT_EQ(s.wpaKey(), std::string(64, 'k'));
    EXPECT_EQ(s.bytes()[257], original[257]); // TCPPORT untouched
    EXPECT_FALSE(s.setWpaKey(std::string(65, 'k')));

    // LPD names of 33 and 34 characters have no room for CR LF: stored without it.
    ASSERT_TRUE(s.setLpdQueue(std::string(34, 'q')));
    EXPECT_EQ(at(s, 636, 34), std::string(34, 'q'));
    EXPECT_EQ(s.lpdQueue(), std::string(34, 'q'));
    ASSERT_TRUE(s.setLpdQueue(std::string(33, 'q')));
    EXPECT_EQ(at(s, 636, 34), std::string(33, 'q') + '\0');
    EXPECT_EQ(s.lpdQueue(), std::string(33, 'q'));
    EXPECT_FALSE(s.setLpdQueue(std::string(35, 'q')));
    EXPECT_EQ(s.bytes()[670], original[670]); // CHANNEL5G untouched

    // TCP ports above 65535 are refused rather than cut to four hexadecimal digits.
    ASSERT_TRUE(s.setTcpPort(65535));
    EXPECT_EQ(at(s, 257, 4), "FFFF");
    EXPECT_FALSE(s.setTcpPort(65536));
    EXPECT_FALSE(s.setTcpPort(-1));
    EXPECT_EQ(at(s, 257, 4), "FFFF");

    // Right alignment for the INC 5 GHz rule.
    ASSERT_TRUE(s.setChannel5g(149, WifiSettings::Align::Right));
    EXPECT_EQ(at(s, 670, 3), "149");
    ASSERT_TRUE(s.setChannel5g(36, WifiSettings::Align::Right));
    EXPECT_EQ(at(s, 670, 3), " 36");
    EXPECT_EQ(*s.channel5g(), 36);
    // One digit keeps its '0' (INC modules read the field as " 0N").
    ASSERT_TRUE(s.setChannel5g(6, WifiSettings::Align::Right));
    EXPECT_EQ(at(s, 670, 3), " 06");
    EXPECT_EQ(*s.channel5g(), 6);
    ASSERT_TRUE(s.setChannel5g(6, WifiSettings::Align::Left));
    EXPECT_EQ(at(s, 670, 3), "6  ");

    // Kind 4 takes four spaces over the EAP-FAST fields.
    s.blankFastFields();
    EXPECT_EQ(at(s, 631, 4), "    ");
    EXPECT_FALSE(s.fastServers());
}

TEST(WifiSettings, ReadingWhatModulesSend)
{
    auto record = [](std::size_t offset, std::string_view text) {
        Bytes b(WifiSettings::kSize, ' ');
        std::copy(text.begin(), text.end(), b.begin() + static_cast<std::ptrdiff_t>(offset));
        return *WifiSettings::fromBytes(b);
    };
    // USEKEY: anything but '1'..'4' selects key 1.
    for (char c : {'0', '5', 'x', ' ', '\0'}) EXPECT_EQ(record(86, std::string(1, c)).useKey(), 1) << int(c);
    EXPECT_EQ(record(86, "4").useKey(), 4);
    // CR LF texts end at CR (or a bare LF); padding is not part of the value.
    EXPECT_EQ(record(14, "my net\r\n").ssid(), "my net");
    EXPECT_EQ(record(14, "my net\n").ssid(), "my net");
    EXPECT_EQ(record(14, "").ssid(), "");
    // Lower-case and malformed hexadecimal addresses and ports.
    EXPECT_EQ(*record(49, "0a0B0c0D").ip(), (Ipv4{10, 11, 12, 13}));
    EXPECT_FALSE(record(49, "0A0B0C0G").ip());
    EXPECT_EQ(*record(257, "1f90").tcpPort(), 8080);
    EXPECT_FALSE(record(257, "1F9 ").tcpPort());
    EXPECT_FALSE(record(2, "00112233445G").macAddress());
    // INC modules may report channel 00.
    EXPECT_EQ(*record(82, "00").channel(), 0);
    // The extended fields exist unless LPDQUEUE starts with a space.
    EXPECT_FALSE(record(636, " ").extendedFieldsPresent());
    EXPECT_TRUE(record(636, "lp\r\n").extendedFieldsPresent());
}

TEST(WifiSettings, IncEscapingMustStillFit)
{
    EXPECT_EQ(escapeForInc(R"(a"b/c)"), R"(a/"b//c)");
    WifiSettings s;
    // 20 slashes become 40 characters: refused for SSID, accepted for WPAKEY.
    const std::string escaped = escapeForInc(std::string(20, '/'));
    EXPECT_FALSE(s.setSsid(escaped));
    EXPECT_TRUE(s.setWpaKey(escaped));
    EXPECT_FALSE(s.setWpaKey(escapeForInc(std::string(33, '"'))));
}

TEST(ModuleKind, IdentificationAndPerKindCodes)
{
    EXPECT_EQ(identifyModuleKind("ezTCP Sollae Systems"), ModuleKind::Sollae);
    EXPECT_EQ(identifyModuleKind("QUATECH INC"), ModuleKind::Quatech); // first match wins
    EXPECT_EQ(identifyModuleKind("INC WiFi"), ModuleKind::Inc);
    EXPECT_EQ(identifyModuleKind(""), ModuleKind::Other);

    struct Case {
        ModuleKind kind;
        int mode, auth, enc;
        char wpaAuth, wpaEnc;
    };
    const Case cases[] = {
        {ModuleKind::Quatech, 1, 0, 1, '1', '1'}, // WPA-PSK: encryption index
        {ModuleKind::Quatech, 1, 1, 1, '2', '2'}, // WPA2-PSK: index + 1 (TKIP+AES)
        {ModuleKind::Quatech, 1, 3, 0, '4', 'k'}, // WPA2-ENT: WPAENC kept
        {ModuleKind::Inc, 0, 1, 2, '2', '2'},     // adhoc
        {ModuleKind::Inc, 2, 0, 1, '1', '1'},     // SoftAP
        {ModuleKind::Inc, 1, 0, 0, '5', '2'},     // infrastructure: fixed codes
        {ModuleKind::Other, 1, 2, 1, '2', '1'},
        {ModuleKind::Other, 1, 0, 0, '0', '0'},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.kind) * 100 + c.auth);
        EXPECT_EQ(wpaAuthCode(c.kind, c.mode, c.auth), c.wpaAuth);
        EXPECT_EQ(wpaEncCode(c.kind, c.mode, c.auth, c.enc, 'k'), c.wpaEnc);
    }
    EXPECT_EQ(bandCode(ModuleKind::Quatech, 2), '2');
    EXPECT_EQ(bandCode(ModuleKind::Inc, 0), '2');
    EXPECT_EQ(bandCode(ModuleKind::Inc, 1), '7');

    EXPECT_EQ(wifiModeList(ModuleKind::Inc).back(), "SoftAP");
    EXPECT_EQ(wifiModeList(ModuleKind::Quatech).size(), 2u);
    EXPECT_EQ(wpaEncryptionList(ModuleKind::Quatech, true, 0), (std::vector<std::string>{"AES", "TKIP+AES"}));
    EXPECT_EQ(wpaEncryptionList(ModuleKind::Sollae, false, 3).back(), "TKIP+AES");
    EXPECT_EQ(wpaAuthenticationList(ModuleKind::Inc, '0').back(), "AUTO");
    EXPECT_EQ(wpaAuthenticationList(ModuleKind::Other, '1').size(), 5u);
}

} // namespace
