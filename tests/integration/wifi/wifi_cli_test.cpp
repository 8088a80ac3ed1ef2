// mst wifi against mst-sim's Wi-Fi module behind the printer, over a pseudo-terminal (and
// once over the fake USB printer): what get shows, what set writes (the record the module
// received compared whole with one written here by hand; an element module's writes frame by
// frame), refusals that send nothing, a module that goes silent mid-save, the JSON shapes,
// and that no key, passphrase, PSK or guard word shows in any output, log or trace.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>

#include "integration/probe/sim_fixture.h"
#include "sim/wifi_module_model.h"
#include "wifi/wpa_psk.h"

namespace mst::test {
namespace {

using nlohmann::json;

const std::string kPassphrase = "correct horse battery staple";
const std::map<std::string, std::string> kTrace = {{"MST_TRACE", "2"}};

// ---- Bytes written by hand

std::string hexOf(std::string_view bytes)
{
    std::string s;
    char buf[4];
    for (unsigned char c : bytes) {
        std::snprintf(buf, sizeof buf, "%02X", c);
        s += buf;
    }
    return s;
}

Bytes fromHexText(const std::string& hex)
{
    Bytes b;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) b.push_back(static_cast<uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return b;
}

void put(Bytes& r, std::size_t offset, std::string_view text)
{
    std::copy(text.begin(), text.end(), r.begin() + static_cast<std::ptrdiff_t>(offset));
}

// CRC-16/AUG-CCITT as the CRC catalogue gives it (poly 0x1021, init 0x1D0F, no reflection,
// no final XOR; check value 0xE5CC), bit by bit.
uint16_t crcAugCcitt(const Bytes& data)
{
    uint16_t crc = 0x1D0F;
    for (uint8_t b : data) {
        crc ^= static_cast<uint16_t>(b << 8);
        for (int i = 0; i < 8; ++i) crc = static_cast<uint16_t>(crc & 0x8000 ? (crc << 1) ^ 0x1021 : crc << 1);
    }
    return crc;
}

// A configuration element: type, index, total length (little-endian), data, zero pad so that
// the CRC ends on a multiple of 4, the CRC low byte first.
Bytes element(uint8_t type, uint8_t index, Bytes data)
{
    Bytes e(4 + data.size(), 0);
    e[0] = type;
    e[1] = index;
    std::copy(data.begin(), data.end(), e.begin() + 4);
    while ((e.size() + 2) % 4) e.push_back(0);
    const std::size_t total = e.size() + 2;
    e[2] = static_cast<uint8_t>(total);
    e[3] = static_cast<uint8_t>(total >> 8);
    const uint16_t crc = crcAugCcitt(e);
    e.push_back(static_cast<uint8_t>(crc));
    e.push_back(static_cast<uint8_t>(crc >> 8));
    return e;
}

// "XX XX ... XX" CR.
std::string spacedHex(const Bytes& b)
{
    std::string s;
    char buf[4];
    for (std::size_t i = 0; i < b.size(); ++i) {
        std::snprintf(buf, sizeof buf, i ? " %02X" : "%02X", b[i]);
        s += buf;
    }
    return s + "\r";
}

// The texts of the module frames (ESC '[' 'D' n text) in what the printer received.
std::vector<std::string> moduleCommands(const std::string& receivedHex)
{
    const Bytes b = fromHexText(receivedHex);
    std::vector<std::string> texts;
    for (std::size_t i = 0; i + 4 <= b.size();) {
        if (b[i] == 0x1B && b[i + 1] == '[' && b[i + 2] == 'D' && i + 4 + b[i + 3] <= b.size()) {
            texts.emplace_back(b.begin() + static_cast<std::ptrdiff_t>(i + 4),
                               b.begin() + static_cast<std::ptrdiff_t>(i + 4 + b[i + 3]));
            i += 4 + b[i + 3];
        } else {
            ++i;
        }
    }
    return texts;
}

// The record of the first whole-record write request the printer received, if any.
std::optional<Bytes> writtenRecord(const std::string& receivedHex)
{
    const std::string head = "1B5B02" + hexOf("00000\r\n");
    for (auto at = receivedHex.find(head); at != std::string::npos; at = receivedHex.find(head, at + 1)) {
        if (at % 2 || receivedHex.size() < at + 2 * 1026) continue;
        EXPECT_EQ(receivedHex.substr(at + 2 * 1023, 6), "0D0A03") << "the frame's end";
        return fromHexText(receivedHex.substr(at + head.size(), 2 * 1013));
    }
    return std::nullopt;
}

// A record as the simulator's frame log shows it: the bytes of the keys (KEY1..KEY4), the
// WPA key and the EAP password that are not zero filler are masked.
Bytes asLogged(Bytes record)
{
    for (const auto& [at, length] : {std::pair{87, 104}, std::pair{193, 64}, std::pair{369, 64}})
        for (int i = at; i < at + length; ++i)
            if (record[static_cast<std::size_t>(i)] != 0) record[static_cast<std::size_t>(i)] = '*';
    return record;
}

std::string differences(const Bytes& got, const Bytes& want)
{
    std::string s;
    for (std::size_t i = 0; i < std::min(got.size(), want.size()); ++i)
        if (got[i] != want[i]) s += " @" + std::to_string(i) + " got " + std::to_string(got[i]) + " want " + std::to_string(want[i]);
    return s;
}

// The record the simulator's module of `kind` holds when it starts (what a read returns).
Bytes factoryRecord(sim::WifiModuleKind kind)
{
    const auto r = sim::WifiModuleModel::factoryRecord(kind);
    return Bytes(r.bytes().begin(), r.bytes().end());
}

json parsed(const RunResult& r)
{
    json j = json::parse(r.out, nullptr, false);
    EXPECT_FALSE(j.is_discarded()) << r.out << r.err;
    return j;
}

std::set<std::string> keysOf(const json& j)
{
    std::set<std::string> k;
    for (auto it = j.begin(); it != j.end(); ++it) k.insert(it.key());
    return k;
}

// ---- Secrets

// Texts that must never show: the passphrase (as it is and in hexadecimal), its PSK for
// `ssid`, and the guard words.
std::vector<std::string> forbiddenTexts(const std::string& ssid)
{
    std::vector<std::string> t = {kPassphrase, hexOf(kPassphrase)};
    wifi::WpaPsk psk{};
    wifi::DeriveWpaPsk(psk, bytesOf(kPassphrase), bytesOf(ssid));
    const std::string pskHex = hexOf(std::string_view(reinterpret_cast<const char*>(psk.data()), psk.size()));
    t.push_back(pskHex);
    std::string lower = pskHex;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    t.push_back(lower);
    const ProtocolSettings s = protocolSettings();
    char buf[8];
    for (uint16_t guard : {s.unlockGuard[0], s.unlockGuard[1], s.loadGuard, s.flashWriteGuard}) {
        std::snprintf(buf, sizeof buf, "%04X", guard);
        t.emplace_back(buf);
    }
    return t;
}

void expectNoSecret(const std::string& where, const std::string& text, const std::vector<std::string>& forbidden)
{
    for (const std::string& f : forbidden) EXPECT_EQ(text.find(f), std::string::npos) << where << " shows a secret";
}

std::string fileText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Everything the runs of one simulator put anywhere but the module's own frames: mst's
// output and traces, the simulator's output, and the frame log as text.
void expectNoSecretAnywhere(SimPrinter& sim, const std::vector<RunResult>& runs, const std::string& ssid)
{
    const auto forbidden = forbiddenTexts(ssid);
    for (const RunResult& r : runs) {
        expectNoSecret("mst's output", r.out, forbidden);
        expectNoSecret("mst's standard error and trace", r.err, forbidden);
    }
    std::string simOut;
    for (const auto& line : sim.process().seen()) simOut += line + "\n";
    expectNoSecret("mst-sim's output", simOut + sim.process().errorOutput(), forbidden);
    // The frame log holds the frames in hexadecimal: the texts themselves must not be there.
    expectNoSecret("the frame log", fileText(sim.logPath()), {kPassphrase});
}

// ---- A record module (QUATECH)

TEST(WifiRecordModule, GetSetAndReadBack)
{
    SimPrinter sim;
    ASSERT_TRUE(sim.start(Via::Serial, {"--wifi-module", "quatech"}));

    const RunResult get = sim.mst({"--json", "wifi", "get"});
    ASSERT_EQ(get.exitCode, 0) << get.err;
    const json before = parsed(get);
    EXPECT_EQ(keysOf(before), (std::set<std::string>{"port", "module", "settings"}));
    EXPECT_EQ(before["module"], (json{{"kind", "quatech"}, {"firmwareLevel", nullptr},
                                      {"identification", "QUATECH Airborne WLAN module"}}));
    EXPECT_EQ(keysOf(before["settings"]),
              (std::set<std::string>{"Version", "MacAddress", "SSID", "DHCP", "IP", "SUBNET", "GATEWAY", "DNS", "MODE",
                                     "CHANNEL", "ENCRYPTION", "AUTHENTICATION", "USEKEY", "KEY1", "KEY2", "KEY3", "KEY4",
                                     "WPAAUTH", "WPAENC", "WPAKEY", "TCPPORT", "EAPTYPE", "EAPID", "EAPPASSWORD", "CACERT",
                                     "CLIENTCERT", "PRIVATEKEY", "FASTPROVISION", "FASTSERVERS", "LPDENABLE", "LPDQUEUE",
                                     "CHANNEL5G", "BAND"}));
    const json& s = before["settings"];
    EXPECT_EQ(s["SSID"], "MST-SIM");
    EXPECT_EQ(s["IP"], "192.168.0.50");
    EXPECT_EQ(s["MODE"], "infrastructure");
    EXPECT_EQ(s["CHANNEL"], 6);
    EXPECT_EQ(s["ENCRYPTION"], "wpa");
    EXPECT_EQ(s["WPAAUTH"], "wpa-psk");
    EXPECT_EQ(s["WPAENC"], "aes");
    EXPECT_EQ(s["WPAKEY"], "(0 bytes)");
    EXPECT_EQ(s["TCPPORT"], 9100);
    EXPECT_EQ(s["MacAddress"], "02:00:00:4D:53:54");
    EXPECT_EQ(s["BAND"], "auto");

    const RunResult set = sim.mst({"--json", "wifi", "set", "--ssid", "Office", "--channel", "11", "--ip", "10.0.0.7", "--wpa",
                                   "wpa2-psk", "--cipher", "tkip+aes", "--secrets-file", "-"},
                                  "wpa=" + kPassphrase + "\n", kTrace);
    ASSERT_EQ(set.exitCode, 0) << set.err;
    // The answer: the record the module now holds, its keys not shown.
    const json after = parsed(set);
    EXPECT_EQ(keysOf(after), (std::set<std::string>{"port", "module", "settings"}));
    EXPECT_EQ(after["settings"]["SSID"], "Office");
    EXPECT_EQ(after["settings"]["WPAKEY"], "(0 bytes)");

    Bytes want = factoryRecord(sim::WifiModuleKind::Quatech);
    put(want, 14, "Office\r\n" + std::string(26, ' '));
    put(want, 49, "0A000007");
    put(want, 82, "11");
    put(want, 191, "22"); // WPA2-PSK, TKIP+AES
    put(want, 193, kPassphrase);
    put(want, 670, "11 "); // the channel box's text, left-aligned
    const auto written = writtenRecord(sim.receivedHex("serial"));
    ASSERT_TRUE(written) << "no record written";
    want = asLogged(want);
    EXPECT_EQ(*written, want) << differences(*written, want);
    EXPECT_EQ(std::string(written->begin() + 193, written->begin() + 193 + 28), std::string(28, '*'));

    const RunResult back = sim.mst({"--json", "wifi", "get"});
    ASSERT_EQ(back.exitCode, 0) << back.err;
    const json b = parsed(back)["settings"];
    EXPECT_EQ(b["SSID"], "Office");
    EXPECT_EQ(b["CHANNEL"], 11);
    EXPECT_EQ(b["IP"], "10.0.0.7");
    EXPECT_EQ(b["WPAAUTH"], "wpa2-psk");
    EXPECT_EQ(b["WPAENC"], "tkip+aes");
    EXPECT_EQ(b["WPAKEY"], "(0 bytes)"); // write-only: an English read clears it

    EXPECT_TRUE(sim.problems().empty()) << sim.problems().front();
    expectNoSecretAnywhere(sim, {get, set, back}, "Office");
}

TEST(WifiRecordModule, FromJsonChangesOnlyWhatDiffers)
{
    SimPrinter sim;
    ASSERT_TRUE(sim.start(Via::Serial, {"--wifi-module", "quatech"}));
    const RunResult get = sim.mst({"--json", "wifi", "get"});
    ASSERT_EQ(get.exitCode, 0) << get.err;
    const std::string file = sim.dir() + "/settings.json";
    std::ofstream(file) << get.out;
    const RunResult set = sim.mst({"wifi", "set", "--from-json", file, "--ssid", "Renamed"});
    ASSERT_EQ(set.exitCode, 0) << set.err;
    Bytes want = factoryRecord(sim::WifiModuleKind::Quatech);
    put(want, 14, "Renamed\r\n" + std::string(25, ' '));
    const auto written = writtenRecord(sim.receivedHex("serial"));
    ASSERT_TRUE(written);
    want = asLogged(want);
    EXPECT_EQ(*written, want) << differences(*written, want);
}

TEST(WifiRecordModule, IncEscapesAndTakesACountryChannel)
{
    SimPrinter sim;
    ASSERT_TRUE(sim.start(Via::Serial, {"--wifi-module", "inc"}));
    // Keys of 26 spaces are no keys, as the window shows them.
    const json first = parsed(sim.mst({"--json", "wifi", "get"}));
    for (const char* key : {"KEY1", "KEY2", "KEY3", "KEY4"}) EXPECT_EQ(first["settings"][key], "(0 bytes)") << key;
    const RunResult set =
        sim.mst({"wifi", "set", "--ssid", "a/b\"c", "--band", "5", "--country", "KR", "--channel", "149"});
    ASSERT_EQ(set.exitCode, 0) << set.err;
    Bytes want = factoryRecord(sim::WifiModuleKind::Inc);
    put(want, 14, "a//b/\"c\r\n" + std::string(25, ' '));
    put(want, 84, "3");                      // an INC client chooses WPA itself: shown and saved as WPA
    put(want, 87, std::string(104, '\0'));   // keys of 26 spaces are no keys
    put(want, 670, "149");
    put(want, 673, "7");
    put(want, 674, "KR");
    const auto written = writtenRecord(sim.receivedHex("serial"));
    ASSERT_TRUE(written);
    want = asLogged(want);
    EXPECT_EQ(*written, want) << differences(*written, want);

    const json back = parsed(sim.mst({"--json", "wifi", "get"}));
    EXPECT_EQ(back["settings"]["SSID"], "a//b/\"c"); // as the module holds it
    EXPECT_EQ(back["settings"]["BAND"], "5");
    EXPECT_EQ(back["settings"]["COUNTRY"], "KR");
    EXPECT_EQ(back["settings"]["CHANNEL5G"], 149);
    EXPECT_TRUE(sim.problems().empty()) << sim.problems().front();
}

TEST(WifiRecordModule, RefusalsSendNothing)
{
    SimPrinter sim;
    ASSERT_TRUE(sim.start(Via::Serial, {"--wifi-module", "quatech"}));
    struct Case {
        const char* what;
        std::vector<std::string> args;
        const char* message;
        bool reads; // the refusal needs the module's settings: read, never written
    } cases[] = {
        {"country not in the table", {"--json", "wifi", "set", "--band", "5", "--country", "XX"}, "XX is not a country", false},
        {"channel outside the country", {"--json", "wifi", "set", "--country", "ID", "--channel", "36"},
         "channel 36 is not a 5 GHz channel of Indonesia", false},
        {"data bits 7 with no parity", {"--data-bits", "7", "--json", "wifi", "get"},
         "Data Bits=7, Parity=NONE is not supported", false},
        {"nothing to change", {"--json", "wifi", "set"}, "mst wifi set: no setting to change", false},
        {"a WEP key that is not there", {"--json", "wifi", "set", "--encryption", "wep64"}, "Key Length is not matched", true},
        {"a country for a module without one", {"--json", "wifi", "set", "--band", "5", "--country", "KR"},
         "the module has no country list", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::size_t before = sim.receivedHex("serial").size();
        const RunResult r = sim.mst(c.args);
        EXPECT_EQ(r.exitCode, 2) << r.err;
        const json j = parsed(r);
        EXPECT_EQ(keysOf(j), (std::set<std::string>{"error", "detail", "code"}));
        EXPECT_EQ(j["error"].get<std::string>().rfind(c.message, 0), 0u) << j["error"];
        EXPECT_EQ(j["code"], 2);
        const std::string sent = sim.receivedHex("serial").substr(before);
        if (!c.reads) {
            EXPECT_EQ(sent, "") << "bytes reached the printer";
        }
        EXPECT_FALSE(writtenRecord(sent)) << "a record was written";
    }
    EXPECT_TRUE(sim.problems().empty()) << sim.problems().front();
}

TEST(WifiRecordModule, KindFourTakesTheSsidAndAPartialSetKeepsTheKeys)
{
    // A module of kind 4 takes the SSID typed, as the window's save writes it.
    SimPrinter other;
    ASSERT_TRUE(other.start(Via::Serial, {"--wifi-module", "other"}));
    const RunResult set = other.mst({"wifi", "set", "--ssid", "Kind Four"});
    ASSERT_EQ(set.exitCode, 0) << set.err;
    EXPECT_EQ(parsed(other.mst({"--json", "wifi", "get"}))["settings"]["SSID"], "Kind Four");

    // A QUATECH module holds a passphrase the English read does not show: changing the
    // channel writes it back, not zero bytes.
    SimPrinter quatech;
    ASSERT_TRUE(quatech.start(Via::Serial, {"--wifi-module", "quatech"}));
    ASSERT_EQ(quatech.mst({"wifi", "set", "--channel", "3"}).exitCode, 0);
    Bytes want = factoryRecord(sim::WifiModuleKind::Quatech);
    put(want, 82, "03");
    put(want, 670, "3  ");
    // The simulator's log shows each byte of the passphrase as '*' and keeps the zero filler:
    // a passphrase written back shows as its length in stars, zero bytes would stay zero.
    const std::string passphrase(sim::kQuatechFactoryPassphrase);
    put(want, 193, std::string(passphrase.size(), '*'));
    const auto written = writtenRecord(quatech.receivedHex("serial"));
    ASSERT_TRUE(written);
    EXPECT_EQ(*written, want) << differences(*written, want);
    EXPECT_TRUE(quatech.problems().empty()) << quatech.problems().front();
}

TEST(WifiRecordModule, ChangesTheWindowCannotMakeAreRefused)
{
    SimPrinter quatech;
    ASSERT_TRUE(quatech.start(Via::Serial, {"--wifi-module", "quatech"}));
    // After WPA2-PSK, WPA-PSK takes TKIP and the window leaves its cipher list disabled.
    ASSERT_EQ(quatech.mst({"wifi", "set", "--wpa", "wpa2-psk"}).exitCode, 0);
    const std::size_t before = quatech.receivedHex("serial").size();
    const RunResult r = quatech.mst({"--json", "wifi", "set", "--wpa", "wpa-psk", "--cipher", "aes"});
    EXPECT_EQ(r.exitCode, 2) << r.out << r.err;
    EXPECT_EQ(parsed(r)["error"], "the WPA encryption cannot be chosen here");
    EXPECT_FALSE(writtenRecord(quatech.receivedHex("serial").substr(before)));

    // An element module without WPA elements lists three encryptions.
    SimPrinter element;
    ASSERT_TRUE(element.start(Via::Serial, {"--wifi-module", "element", "--wifi-without-wpa"}));
    const RunResult wpa = element.mst({"--json", "wifi", "set", "--encryption", "wpa"}, "", {});
    EXPECT_EQ(wpa.exitCode, 2) << wpa.out << wpa.err;
    EXPECT_EQ(parsed(wpa)["error"], "the module offers the encryptions none, wep64, wep128");
    for (const std::string& t : moduleCommands(element.receivedHex("serial")))
        EXPECT_TRUE(t.rfind("r ", 0) == 0 || t == "c 0\r") << "sent: " << t.substr(0, 2);
}

TEST(WifiRecordModule, ResetWpsAndTheirRefusals)
{
    SimPrinter inc;
    ASSERT_TRUE(inc.start(Via::Serial, {"--wifi-module", "inc"}));
    const RunResult wps = inc.mst({"--json", "wifi", "wps"});
    ASSERT_EQ(wps.exitCode, 0) << wps.err;
    EXPECT_EQ(parsed(wps)["module"]["kind"], "inc");
    EXPECT_TRUE(holdsBytes(inc.receivedHex("serial"), "1B5B5750")) << "ESC [ W P";
    const RunResult reset = inc.mst({"wifi", "reset"});
    ASSERT_EQ(reset.exitCode, 0) << reset.err;
    EXPECT_NE(reset.out.find("Printer is reset to factory settings."), std::string::npos) << reset.out;
    EXPECT_TRUE(holdsBytes(inc.receivedHex("serial"), "1B5B4453")) << "ESC [ D S";
    EXPECT_TRUE(inc.problems().empty()) << inc.problems().front();

    SimPrinter other;
    ASSERT_TRUE(other.start(Via::Serial, {"--wifi-module", "other"}));
    for (const char* command : {"wps", "reset"}) {
        const RunResult r = other.mst({"wifi", command});
        EXPECT_EQ(r.exitCode, 2) << command << r.err;
    }
    EXPECT_FALSE(holdsBytes(other.receivedHex("serial"), "1B5B5750"));
    EXPECT_FALSE(holdsBytes(other.receivedHex("serial"), "1B5B4453"));
}

TEST(WifiRecordModule, SilentOnTheWriteIsASavingError)
{
    // The read is answered, the record written is not: the save waits out its 4000 polls.
    SimPrinter sim;
    ASSERT_TRUE(sim.start(Via::Serial, {"--wifi-module", "quatech", "--wifi-silent-after", "1"}));
    const RunResult r = sim.mst({"--json", "wifi", "set", "--ssid", "Late"});
    EXPECT_EQ(r.exitCode, 5) << r.err;
    EXPECT_EQ(parsed(r)["error"], "Saving Error!!!");
    EXPECT_TRUE(writtenRecord(sim.receivedHex("serial"))) << "the record was sent";
    EXPECT_LT(r.cpuSeconds, 2.0) << "waiting took CPU";
    const RunResult probe = sim.mst({"probe"});
    EXPECT_EQ(probe.exitCode, 0) << probe.err;
}

TEST(WifiRecordModule, OverUsb)
{
    SimPrinter sim;
    ASSERT_TRUE(sim.start(Via::Usb, {"--wifi-module", "inc"}));
    const RunResult r = sim.mst({"--json", "wifi", "get"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const json j = parsed(r);
    EXPECT_EQ(j["port"], "USB");
    EXPECT_EQ(j["module"]["kind"], "inc");
    EXPECT_EQ(j["settings"]["FEATURELEVEL"], 3);
    EXPECT_EQ(j["settings"]["COUNTRY"], "US");
}

TEST(WifiRecordModule, AModuleThatFailsItsAnswers)
{
    struct Case {
        const char* what;
        std::vector<std::string> simOptions;
        int exitCode;
        const char* message;
    } cases[] = {
        {"no identification", {"--wifi-module", "quatech", "--wifi-mute"}, 5, "ISP Mode Set Failed"},
        {"a record cut short", {"--wifi-module", "quatech", "--wifi-cut"}, 6, "Syntex Error!!!"},
        {"a TCP port text", {}, 2, "the Wi-Fi module is reached through the printer's serial or USB port"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SimPrinter sim;
        ASSERT_TRUE(sim.start(c.simOptions.empty() ? Via::Tcp : Via::Serial, c.simOptions));
        const RunResult r = sim.mst({"wifi", "get"});
        EXPECT_EQ(r.exitCode, c.exitCode) << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_TRUE(r.out.empty()) << r.out;
    }
}

// ---- An element module

TEST(WifiElementModule, GetSetAndReadBack)
{
    SimPrinter sim;
    ASSERT_TRUE(sim.start(Via::Serial, {"--wifi-module", "element"}));

    const RunResult get = sim.mst({"--json", "wifi", "get"});
    ASSERT_EQ(get.exitCode, 0) << get.err;
    const json before = parsed(get);
    EXPECT_EQ(before["module"], (json{{"kind", "element"}, {"firmwareLevel", 2},
                                      {"identification", "Sollae Systems WLAN module"}}));
    EXPECT_EQ(keysOf(before["settings"]),
              (std::set<std::string>{"MacAddress", "SSID", "DHCP", "IP", "SUBNET", "GATEWAY", "DNS", "MODE", "CHANNEL",
                                     "ENCRYPTION", "AUTHENTICATION", "USEKEY", "KEY1", "KEY2", "KEY3", "KEY4", "WPAAUTH",
                                     "WPAENC", "WPAKEY", "TCPPORT"}));
    EXPECT_EQ(before["settings"]["MacAddress"], "02:00:00:4d:53:54");
    EXPECT_EQ(before["settings"]["ENCRYPTION"], "none");
    EXPECT_EQ(before["settings"]["KEY1"], "(5 bytes)");

    const std::size_t readSoFar = sim.receivedHex("serial").size();
    const RunResult set = sim.mst({"--json", "wifi", "set", "--ssid", "Lab", "--encryption", "wpa", "--wpa", "wpa2-psk",
                                   "--secrets-file", "-"},
                                  "wpa=" + kPassphrase + "\n", kTrace);
    ASSERT_EQ(set.exitCode, 0) << set.err;
    EXPECT_EQ(parsed(set)["settings"]["WPAAUTH"], "wpa2-psk");

    // The writes in order, the flash write last; the SSID and the WLAN options whole.
    std::vector<std::string> addresses;
    std::string ssidWrite, optionsWrite;
    for (const std::string& t : moduleCommands(sim.receivedHex("serial").substr(readSoFar))) {
        if (t.rfind("w ", 0) == 0) addresses.push_back(t.substr(2, 5));
        if (t.rfind("f ", 0) == 0) addresses.push_back("flash");
        if (t.rfind("w 09 01 ", 0) == 0) ssidWrite = t;
        if (t.rfind("w 09 00 ", 0) == 0) optionsWrite = t;
    }
    EXPECT_EQ(addresses, (std::vector<std::string>{"03 00", "03 01", "03 02", "03 03", "09 01", "09 00", "09 02", "09 03",
                                                   "09 04", "20 00", "09 05", "05 00", "flash"}));
    Bytes ssid(32, 0);
    put(ssid, 0, "Lab");
    EXPECT_EQ(ssidWrite, "w 09 01 " + spacedHex(element(0x09, 0x01, ssid)));
    // Infrastructure on channel 6 (0x61); encryption 0, key 0, open system (0x40); WPA2-PSK
    // (4) with AES (2 << 3).
    EXPECT_EQ(optionsWrite, "w 09 00 " + spacedHex(element(0x09, 0x00, {0x61, 0x40, 0x14, 0x00})));

    const RunResult back = sim.mst({"--json", "wifi", "get", "--show-secrets"}, "", kTrace);
    ASSERT_EQ(back.exitCode, 0) << back.err;
    const json b = parsed(back)["settings"];
    EXPECT_EQ(b["SSID"], "Lab");
    EXPECT_EQ(b["ENCRYPTION"], "wpa");
    EXPECT_EQ(b["WPAAUTH"], "wpa2-psk");
    EXPECT_EQ(b["WPAENC"], "aes");
    EXPECT_EQ(b["WPAKEY"], kPassphrase); // asked for
    EXPECT_TRUE(sim.problems().empty()) << sim.problems().front();
    // --show-secrets put the passphrase on that run's output, as asked: the other runs and
    // every trace, log and the simulator must not have it.
    RunResult backTrace = back;
    backTrace.out.clear();
    expectNoSecretAnywhere(sim, {get, set, backTrace}, "Lab");
}

TEST(WifiElementModule, OverUsbWithRepliesWhoseEndFallsOnAPieceBoundary)
{
    // Every answer in pieces of 60 bytes, 20 ms apart. The SSID's answer has the CR LF after
    // its element text at byte 120, the end of its second piece, while its last bytes are
    // still on the way: it is read whole, and nothing of it is taken for the next answer.
    SimPrinter whole;
    ASSERT_TRUE(whole.start(Via::Usb, {"--wifi-module", "element"}));
    const RunResult expected = whole.mst({"--json", "wifi", "get"});
    ASSERT_EQ(expected.exitCode, 0) << expected.err;

    SimPrinter sim;
    ASSERT_TRUE(sim.start(Via::Usb, {"--wifi-module", "element", "--split", "60"}));
    const RunResult r = sim.mst({"--json", "wifi", "get"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(parsed(r)["settings"], parsed(expected)["settings"]);
    EXPECT_TRUE(sim.problems().empty()) << sim.problems().front();
}

TEST(WifiElementModule, RefusalAfterTheReadWritesNothing)
{
    SimPrinter sim;
    ASSERT_TRUE(sim.start(Via::Serial, {"--wifi-module", "element"}));
    const RunResult r = sim.mst({"wifi", "set", "--band", "5"});
    EXPECT_EQ(r.exitCode, 2) << r.err;
    EXPECT_NE(r.err.find("the module offers no choice of band"), std::string::npos) << r.err;
    for (const std::string& t : moduleCommands(sim.receivedHex("serial")))
        EXPECT_TRUE(t.rfind("r ", 0) == 0 || t == "c 0\r") << "sent: " << t.substr(0, 2);
}

TEST(WifiElementModule, SilentMidSaveStoresNothingAndLeavesThePrinterUsable)
{
    // 14 commands read the module; then the unlock and the first three elements are answered.
    SimPrinter sim;
    ASSERT_TRUE(sim.start(Via::Serial, {"--wifi-module", "element", "--wifi-silent-after", "18"}));
    const RunResult r = sim.mst({"--json", "wifi", "set", "--ssid", "Lab2"});
    EXPECT_EQ(r.exitCode, 5) << r.err;
    const json j = parsed(r);
    EXPECT_EQ(j["error"], "Set DNS and Read Failed");
    std::vector<std::string> writes;
    for (const std::string& t : moduleCommands(sim.receivedHex("serial")))
        if (t.rfind("w ", 0) == 0 || t.rfind("f ", 0) == 0) writes.push_back(t.substr(0, 7));
    EXPECT_EQ(writes, (std::vector<std::string>{"w 03 00", "w 03 01", "w 03 02", "w 03 03"}));
    // Pass-through was left: the printer answers its own commands again.
    EXPECT_TRUE(holdsBytes(sim.receivedHex("serial"), "1B5B4D00"));
    const RunResult probe = sim.mst({"probe"});
    EXPECT_EQ(probe.exitCode, 0) << probe.err;
}

// ---- The frame log

TEST(WifiFrameLog, AFullSaveLeavesNoSecretInTheLog)
{
    // Every secret a save sends the module: WEP keys, the WPA passphrase (and for an element
    // module its PSK), and the guard words of the flash write. The simulator logs every frame
    // it receives, with those bytes masked as the Bluetooth PIN is.
    const std::string wep1 = "ZqWepOne00001", wep2 = "ZqWepTwo00002";
    const ProtocolSettings p = protocolSettings();
    char guards[3][16];
    std::snprintf(guards[0], sizeof guards[0], "u %04X %04X", p.unlockGuard[0], p.unlockGuard[1]);
    std::snprintf(guards[1], sizeof guards[1], "l %04X", p.loadGuard);
    std::snprintf(guards[2], sizeof guards[2], "f %04X", p.flashWriteGuard);
    wifi::WpaPsk psk{};
    wifi::DeriveWpaPsk(psk, bytesOf(kPassphrase), bytesOf("MST-SIM"));
    for (const char* kind : {"element", "quatech"}) {
        SCOPED_TRACE(kind);
        SimPrinter sim;
        ASSERT_TRUE(sim.start(Via::Serial, {"--wifi-module", kind}));
        const RunResult wep = sim.mst({"wifi", "set", "--encryption", "wep128", "--key-id", "2", "--key-format", "ascii",
                                       "--secrets-file", "-"},
                                      // An element module takes the key in use only.
                                      (std::string(kind) == "element" ? "" : "wep1=" + wep1 + "\n") + "wep2=" + wep2 + "\n",
                                      kTrace);
        ASSERT_EQ(wep.exitCode, 0) << wep.err;
        const RunResult wpa = sim.mst({"wifi", "set", "--encryption", "wpa", "--wpa", "wpa2-psk", "--secrets-file", "-"},
                                      "wpa=" + kPassphrase + "\n", kTrace);
        ASSERT_EQ(wpa.exitCode, 0) << wpa.err;

        const std::string log = sim.logText();
        const Bytes received = fromHexText(sim.receivedHex("serial"));
        const std::string bytes(received.begin(), received.end());
        const bool element = std::string(kind) == "element";
        ASSERT_NE(bytes.find(element ? "\x1B[D" : "\x1B[\x02" "00000\r\n"), std::string::npos) << "nothing written was logged";
        for (const std::string& secret : {wep1, wep2, kPassphrase}) {
            // As text (a record's field), as the module's element hexadecimal, and as the
            // log's own hexadecimal.
            EXPECT_EQ(bytes.find(secret), std::string::npos) << secret;
            const Bytes b = bytesOf(secret);
            EXPECT_EQ(bytes.find(spacedHex(Bytes(b.begin(), b.begin() + 6)).substr(0, 17)), std::string::npos) << secret;
            EXPECT_EQ(log.find(hexOf(secret)), std::string::npos) << secret;
        }
        EXPECT_EQ(bytes.find(spacedHex(Bytes(psk.begin(), psk.begin() + 6)).substr(0, 17)), std::string::npos);
        for (const char* g : guards) EXPECT_EQ(bytes.find(g), std::string::npos) << g;
        // What is not secret is logged as sent.
        if (element) {
            EXPECT_NE(bytes.find("w 09 00 "), std::string::npos);
            EXPECT_NE(bytes.find("w 09 02 ***"), std::string::npos);
            EXPECT_NE(bytes.find("u *********\r"), std::string::npos);
        } else {
            EXPECT_NE(bytes.find("MST-SIM"), std::string::npos);
        }
    }
}

// ---- The country table

TEST(WifiCountries, EveryCountryWithItsChannels)
{
    const RunResult r = run(mstPath(), {"--json", "wifi", "countries"}, {{"LC_ALL", "C"}});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const json j = parsed(r);
    ASSERT_EQ(j["countries"].size(), 46u);
    EXPECT_EQ(j["countries"][0], (json{{"code", "AT"}, {"name", "Austria"},
                                       {"channels", {36, 40, 44, 48, 52, 56, 60, 64, 100, 104, 108, 112, 116, 120, 124, 128,
                                                     132, 136, 140}}}));
    EXPECT_EQ(j["countries"][23]["code"], "KR");
    EXPECT_EQ(j["countries"][23]["channels"].size(), 21u);
    EXPECT_EQ(j["countries"][44]["name"], "United Kingdom");
    EXPECT_EQ(j["countries"][44]["channels"][17], 140); // no 136
    const RunResult text = run(mstPath(), {"wifi", "countries"}, {{"LC_ALL", "C"}});
    ASSERT_EQ(text.exitCode, 0);
    EXPECT_NE(text.out.find("TW  Taiwan" + std::string(11, ' ') + "56 60 64"), std::string::npos) << text.out;
}

} // namespace
} // namespace mst::test
