// The Wi-Fi settings file and the result log: written only when the file exists, keys never
// stored, the profile rules; the 1013-byte log with its secrets zeroed and its traces.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "netcfg/result_log.h"
#include "netcfg/settings_file.h"
#include "support/temp_dir.h"
#include "support/trace_capture.h"

using namespace mst;
using namespace mst::netcfg;

namespace {

std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

bool exists(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

SettingsFileValues values()
{
    SettingsFileValues v;
    v.version = "21";
    v.macText = "00:1b:0a:00:00:05";
    v.ssid = "Dock";
    v.dhcp = true;
    v.ip = {192, 168, 1, 20};
    v.subnet = {255, 255, 255, 0};
    v.gateway = {192, 168, 1, 1};
    v.dns = {8, 8, 8, 8};
    v.modeIndex = 1;
    v.channelIndex = 5;
    v.encryptionIndex = 0;
    v.authIndex = 1;
    v.keyIndex = 0;
    v.wpaAuthIndex = 2;
    v.wpaEncIndex = 1;
    v.tcpPortField = "2382";
    return v;
}

TEST(SettingsFile, NoFileMeansNothingIsCreated)
{
    mst::test::TempDir dir;
    const std::string path = dir.path() + "/QX_WIFI.ini";
    EXPECT_EQ(updateSettingsFile(path, wifi::ModuleKind::Quatech, values()), SettingsFileUpdate::NoFile);
    EXPECT_FALSE(exists(path));
}

TEST(SettingsFile, ElementModulesWriteNothing)
{
    mst::test::TempDir dir;
    const std::string path = dir.write("QX_WIFI.ini", "[WiFiInfo]\n");
    EXPECT_EQ(updateSettingsFile(path, wifi::ModuleKind::Sollae, values()), SettingsFileUpdate::NotRecordModule);
    EXPECT_EQ(readFile(path), "[WiFiInfo]\n");
}

TEST(SettingsFile, ValuesOfTheWindowWithoutKeys)
{
    mst::test::TempDir dir;
    const std::string path = dir.write("QX_WIFI.ini", "");
    ASSERT_EQ(updateSettingsFile(path, wifi::ModuleKind::Quatech, values()), SettingsFileUpdate::Written);
    EXPECT_EQ(readFile(path), "[WiFiInfo]\n"
                              "Version=21\n"
                              "MacAddress=001B0A000005\n"
                              "SSID=Dock\n"
                              "DHCP=1\n"
                              "IP=192.168.1.20\n"
                              "SUBNET=255.255.255.0\n"
                              "GATEWAY=192.168.1.1\n"
                              "DNS=8.8.8.8\n"
                              "MODE=1\n"
                              "CHANNEL=06\n"
                              "ENCRYPTION=0\n"
                              "AUTHENTICATION=1\n"
                              "USEKEY=1\n"
                              "WPA=2\n"
                              "WPAENC=1\n"
                              "WPAKEY=\n"
                              "TCPPORT=9090\n");
}

TEST(SettingsFile, ExistingKeysAreReplacedAndTheRestKept)
{
    mst::test::TempDir dir;
    // CRLF endings, another section, keys in other case, a MAC that stays without colons.
    const std::string path = dir.write("QX_WIFI.ini", "[Other]\r\nSSID=keep\r\n[wifiinfo]\r\nmacaddress=AABBCCDDEEFF\r\n"
                                                      "ssid=old\r\nWPAKEY=old-secret\r\n\r\n[Tail]\r\nx=1\r\n");
    SettingsFileValues v = values();
    v.macText = "001B0A000005";
    v.encryptionIndex = 1;
    v.keyIndex = 2;
    v.keyFormat = wifi::KeyFormat::Ascii;
    v.keyInUse = "abcde";
    v.wpaKey = "never-stored";
    ASSERT_EQ(updateSettingsFile(path, wifi::ModuleKind::Other, v), SettingsFileUpdate::Written);
    const std::string text = readFile(path);
    EXPECT_NE(text.find("[Other]\r\nSSID=keep\r\n[wifiinfo]\r\nmacaddress=AABBCCDDEEFF\r\nSSID=Dock\r\nWPAKEY=\r\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("KEY3=\r\n"), std::string::npos);
    EXPECT_NE(text.find("TCPPORT=9090\r\n\r\n[Tail]\r\nx=1\r\n"), std::string::npos) << text;
    EXPECT_EQ(text.find("abcde"), std::string::npos);
    EXPECT_EQ(text.find("never-stored"), std::string::npos);
    EXPECT_EQ(text.find("old-secret"), std::string::npos);
}

TEST(SettingsFile, AKeyOfTheWrongLengthStopsAfterUseKey)
{
    struct Case {
        int encryption;
        wifi::KeyFormat format;
        std::size_t keyLength;
        std::size_t wpaLength;
        SettingsFileUpdate result;
        const char* message;
    } cases[] = {
        {1, wifi::KeyFormat::Hex, 9, 0, SettingsFileUpdate::KeyNotMatched, "Key Length is not matched"},
        {2, wifi::KeyFormat::Ascii, 14, 0, SettingsFileUpdate::KeyTooLong, "Key Length is too long"},
        {3, wifi::KeyFormat::Hex, 0, 33, SettingsFileUpdate::WpaKeyTooLong, "WPA Key Length is not long"},
    };
    for (const auto& c : cases) {
        mst::test::TempDir dir;
        const std::string path = dir.write("QX_WIFI.ini", "");
        SettingsFileValues v = values();
        v.encryptionIndex = c.encryption;
        v.keyFormat = c.format;
        v.keyInUse = std::string(c.keyLength, 'A');
        v.wpaKey = std::string(c.wpaLength, 'w');
        EXPECT_EQ(updateSettingsFile(path, wifi::ModuleKind::Quatech, v), c.result);
        EXPECT_EQ(settingsFileMessage(c.result)->en, c.message);
        const std::string text = readFile(path);
        EXPECT_NE(text.find("USEKEY=1\n"), std::string::npos);
        EXPECT_EQ(text.find("WPA="), std::string::npos);
        EXPECT_EQ(text.find("TCPPORT"), std::string::npos);
    }
}

TEST(SettingsFile, AValueIsOneLine)
{
    EXPECT_EQ(setProfileString("", "S", "K", "a\r\nB=evil"), "[S]\nK=aB=evil\n");
    EXPECT_EQ(setProfileString("[S]\nK=1\n[T]\nK=2\n", "s", "k", "3"), "[S]\nk=3\n[T]\nK=2\n");
}

wifi::WifiSettings recordWithSecrets()
{
    Bytes b(wifi::WifiSettings::kSize);
    for (std::size_t i = 0; i < b.size(); ++i) b[i] = static_cast<uint8_t>('a' + i % 26);
    auto r = *wifi::WifiSettings::fromBytes(b);
    r.setKey(1, "1234567890");
    r.setKey(4, "ABCDEF1234");
    r.setWpaKey("Kite-Harbor-7713-Quartz");
    r.setEapPassword("Gl4ssD00r!");
    r.setIp({192, 168, 1, 20});
    return r;
}

TEST(ResultLog, The1013BytesSentWithTheSecretsZeroed)
{
    mst::test::TempDir dir;
    const std::string path = dir.path() + "/result.out";
    const wifi::WifiSettings sent = recordWithSecrets();
    mst::test::TraceCapture traces;
    const ResultLog log = writeResultLog(path, sent);
    ASSERT_EQ(log.status, ResultLogWrite::Written);
    const std::string file = readFile(path);
    ASSERT_EQ(file.size(), 1013u);
    for (std::size_t i = 0; i < file.size(); ++i) {
        const bool secret = (i >= 87 && i < 191) || (i >= 193 && i < 257) || (i >= 369 && i < 433);
        EXPECT_EQ(static_cast<uint8_t>(file[i]), secret ? 0 : sent.bytes()[i]) << "byte " << i;
    }
    ASSERT_TRUE(log.readBack);
    EXPECT_EQ(textOf(log.readBack->view()), file);
    EXPECT_TRUE(traces.saw("IP[C0A80114]=192.168.1.20"));
    EXPECT_TRUE(traces.saw("PacketVersion=ab"));
    for (const auto& line : traces.lines)
        for (const char* secret : {"1234567890", "ABCDEF1234", "Kite-Harbor", "Gl4ssD00r"})
            EXPECT_EQ(line.find(secret), std::string::npos) << line;
}

TEST(ResultLog, AFolderThatCannotTakeItGivesTheMessage)
{
    const ResultLog log = writeResultLog("/nonexistent-folder/result.out", recordWithSecrets());
    EXPECT_EQ(log.status, ResultLogWrite::NotCreated);
    EXPECT_EQ(resultLogMessage(log.status)->en, ".\\result.out is not created !");
}

} // namespace
