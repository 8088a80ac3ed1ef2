// The Wi-Fi settings file and the result log: written only when the file exists, keys never
// stored, the profile rules; the 1013-byte log with its secrets zeroed and its traces.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "netcfg/result_log.h"
#include "netcfg/settings_file.h"
#include "support/temp_dir.h"
#include "support/trace_capture.h"

using namespace mst;
using namespace mst::netcfg;

namespace {

// Binary mode keeps CR LF pairs as they are, which the tests on line endings need. A file that
// cannot be opened reads as empty text.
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

// Several values are given in a form other than the stored one: the MAC has colons and lower case,
// the channel and key indexes count from 0, and the port is the hexadecimal text of the record
// field.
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

// The file's existence is what switches the feature on, so a missing file is reported as NoFile
// and must not be created as a side effect.
TEST(SettingsFile, NoFileMeansNothingIsCreated)
{
    mst::test::TempDir dir;
    const std::string path = dir.path() + "/QX_WIFI.ini";
    EXPECT_EQ(updateSettingsFile(path, wifi::ModuleKind::Quatech, values()), SettingsFileUpdate::NoFile);
    EXPECT_FALSE(exists(path));
}

// The file exists here, so it is the module kind alone that stops the update.
TEST(SettingsFile, ElementModulesWriteNothing)
{
    mst::test::TempDir dir;
    const std::string path = dir.write("QX_WIFI.ini", "[WiFiInfo]\n");
    EXPECT_EQ(updateSettingsFile(path, wifi::ModuleKind::Sollae, values()), SettingsFileUpdate::NotRecordModule);
    EXPECT_EQ(readFile(path), "[WiFiInfo]\n");
}

// An empty file is enough to be filled; it gets the section header and LF endings. The expected
// text shows the conversions: channel index 5 becomes 06, key index 0 becomes USEKEY=1 and the
// port text 2382 becomes 9090. With encryption 0 no KEY line is written.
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

// Section and key names match without regard to case. The section header keeps its spelling,
// whereas a replaced key takes the spelling of the update, so ssid=old turns into SSID=Dock. The
// SSID in the other section stays, and new keys go in before the blank line that ends the section.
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
    // Five ASCII characters are a valid length for encryption 1, so the update runs to its end and
    // the empty KEY3 line is the result of dropping the key, not of a refusal.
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
    // An old WPA key already in the file has to go too; the update overwrites it with an empty
    // value.
    EXPECT_EQ(text.find("old-secret"), std::string::npos);
}

// A refused key does not undo the update: the lines up to USEKEY are in the file, and those from
// WPA on are not. The WPA key's length is checked at the same point, ahead of the WPA line.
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
        // A new folder for each case, as lines left by an earlier one would blur what this update
        // wrote.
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
        // The equals sign matters: it limits the search to the WPA line itself, since WPAENC= and
        // WPAKEY= do not contain this text.
        EXPECT_EQ(text.find("WPA="), std::string::npos);
        EXPECT_EQ(text.find("TCPPORT"), std::string::npos);
    }
}

// CR and LF are removed from a value, so its remainder stays on the same line and cannot become a
// key of its own. The second case shows that only the named section changes.
TEST(SettingsFile, AValueIsOneLine)
{
    EXPECT_EQ(setProfileString("", "S", "K", "a\r\nB=evil"), "[S]\nK=aB=evil\n");
    EXPECT_EQ(setProfileString("[S]\nK=1\n[T]\nK=2\n", "s", "k", "3"), "[S]\nk=3\n[T]\nK=2\n");
}

// A replaced line keeps its ending, and an added line copies the ending of the line before it. A
// last line without an ending first gets the one used before it, or LF if the text has none at
// all.
TEST(SettingsFile, EachLineKeepsItsOwnEnding)
{
    struct Case {
        const char* what;
        std::string before, after;
    } cases[] = {
        {"one CRLF line among LF lines", "[A]\r\nx=1\n[WiFiInfo]\nSSID=old\nK=1\n", "[A]\r\nx=1\n[WiFiInfo]\nSSID=new\nK=1\n"},
        {"a new key ends as the line before it", "[WiFiInfo]\nK=1\r\n[B]\n", "[WiFiInfo]\nK=1\r\nSSID=new\r\n[B]\n"},
        {"a last line without ending gets one", "[WiFiInfo]\r\nK=1", "[WiFiInfo]\r\nK=1\r\nSSID=new\r\n"},
        {"a new section after a last line without ending", "[A]\r\nx=1", "[A]\r\nx=1\r\n[WiFiInfo]\r\nSSID=new\r\n"},
        {"nothing but a line without ending", "x=1", "x=1\n[WiFiInfo]\nSSID=new\n"},
    };
    for (const auto& c : cases) EXPECT_EQ(setProfileString(c.before, "WiFiInfo", "SSID", "new"), c.after) << c.what;
}

// The new text goes into a separate file that is then renamed over the old one, so a reader sees
// either the old or the new content. The new file would not have the old one's permissions by
// itself, so they must be carried over.
TEST(SettingsFile, WrittenBesideAndRenamedOverKeepingItsMode)
{
    mst::test::TempDir dir;
    const std::string path = dir.write("QX_WIFI.ini", "[WiFiInfo]\r\nSSID=old\r\n; kept\n");
    ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
    struct stat before {};
    ASSERT_EQ(::stat(path.c_str(), &before), 0);
    ASSERT_EQ(updateSettingsFile(path, wifi::ModuleKind::Quatech, values()), SettingsFileUpdate::Written);
    struct stat after {};
    ASSERT_EQ(::stat(path.c_str(), &after), 0);
    // The mask drops the file type bits and leaves the permission bits for the comparison.
    EXPECT_EQ(after.st_mode & 07777, 0640u);
    EXPECT_NE(after.st_ino, before.st_ino); // a new file took the name
    const std::string text = readFile(path);
    // rfind with position 0 can match only at the start of the text, so this is a prefix test. The
    // comment line keeps its LF although the lines before it end in CR LF.
    EXPECT_EQ(text.rfind("[WiFiInfo]\r\nSSID=Dock\r\n; kept\n", 0), 0u) << text;
    // Nothing is left beside it.
    EXPECT_EQ(dir.list(), (std::vector<std::string>{"QX_WIFI.ini"}));
}

// A symbolic link in place of the file counts as no file, even though its target has a matching
// section. Both the target and the link must be left as they were.
TEST(SettingsFile, APlantedSymlinkIsNeitherReadNorWrittenThrough)
{
    mst::test::TempDir dir;
    const std::string victim = dir.write("victim", "[WiFiInfo]\nSSID=mine\n");
    const std::string path = dir.path() + "/QX_WIFI.ini";
    ASSERT_EQ(::symlink(victim.c_str(), path.c_str()), 0);
    EXPECT_EQ(updateSettingsFile(path, wifi::ModuleKind::Quatech, values()), SettingsFileUpdate::NoFile);
    EXPECT_EQ(readFile(victim), "[WiFiInfo]\nSSID=mine\n");
    struct stat st {};
    // lstat describes the link itself; stat would follow it and report the target.
    ASSERT_EQ(::lstat(path.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
}

// Every byte is first filled with a letter, so a zero in the log can only come from blanking. The
// setters then place secrets that can be searched for in the traces, and an address with a known
// text form.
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

// Blanking covers whole fields, not just the characters in use, and leaves all other bytes equal
// to the record that was sent.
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
        // The four keys of 26 bytes fill 87 to 190. Bytes 191 and 192, WPAAUTH and WPAENC, lie
        // between two blanked ranges and must come through unchanged.
        const bool secret = (i >= 87 && i < 191) || (i >= 193 && i < 257) || (i >= 369 && i < 433);
        EXPECT_EQ(static_cast<uint8_t>(file[i]), secret ? 0 : sent.bytes()[i]) << "byte " << i;
    }
    ASSERT_TRUE(log.readBack);
    // The record handed back equals the file, so it has the secrets blanked as well.
    EXPECT_EQ(textOf(log.readBack->view()), file);
    EXPECT_TRUE(traces.saw("IP[C0A80114]=192.168.1.20"));
    EXPECT_TRUE(traces.saw("PacketVersion=ab"));
    for (const auto& line : traces.lines)
        for (const char* secret : {"1234567890", "ABCDEF1234", "Kite-Harbor", "Gl4ssD00r"})
            EXPECT_EQ(line.find(secret), std::string::npos) << line;
}

// Unlike the settings file, the log is written even when a link has its name: the link gives way
// to a regular file and its target keeps its content.
TEST(ResultLog, APlantedSymlinkIsReplacedNotFollowed)
{
    mst::test::TempDir dir;
    const std::string victim = dir.write("victim", "precious");
    const std::string path = dir.path() + "/result.out";
    ASSERT_EQ(::symlink(victim.c_str(), path.c_str()), 0);
    const ResultLog log = writeResultLog(path, recordWithSecrets());
    ASSERT_EQ(log.status, ResultLogWrite::Written);
    EXPECT_EQ(readFile(victim), "precious");
    struct stat st {};
    ASSERT_EQ(::lstat(path.c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_size, 1013);
    EXPECT_EQ(dir.list(), (std::vector<std::string>{"result.out", "victim"}));
}

// A short file is filled up with zeros to the record size and a long one is cut at 1013 bytes, so
// reading back yields a full record in both cases.
TEST(ResultLog, ReadBackOfAShortOrLongFile)
{
    const Bytes shortFile{'2', '1', 'A'};
    const wifi::WifiSettings a = resultLogRecord(shortFile);
    EXPECT_EQ(a.raw(wifi::field::Version), "21");
    EXPECT_EQ(a.bytes()[2], 'A');
    EXPECT_EQ(a.bytes()[3], 0);
    Bytes longFile(2000, 'x');
    EXPECT_EQ(resultLogRecord(longFile).view().size(), 1013u);
}

// The message names the log by a fixed text, whatever path was passed in.
TEST(ResultLog, AFolderThatCannotTakeItGivesTheMessage)
{
    const ResultLog log = writeResultLog("/nonexistent-folder/result.out", recordWithSecrets());
    EXPECT_EQ(log.status, ResultLogWrite::NotCreated);
    EXPECT_EQ(resultLogMessage(log.status)->en, ".\\result.out is not created !");
}

} // namespace
