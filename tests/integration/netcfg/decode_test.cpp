// mst netcfg decode on a reply captured from the simulated module over UDP.
#include <gtest/gtest.h>

#include <algorithm>
#include <nlohmann/json.hpp>

#include "core/bytes.h"
#include "wifi/config_element.h"
#include "netcfg/config_exchange.h"
#include "netmod_fixture.h"
#include "wpa_reference.h"

using namespace mst;
using namespace mst::netcfg;
using namespace mst::test;
using nlohmann::json;

namespace {

class DecodeCapturedReply : public ::testing::Test {
protected:
    void SetUp() override
    {
        SimulatedModule m;
        ASSERT_TRUE(m.ok()) << m.failure();
        StoredStreamList stored;
        auto found = search(m, stored, s);
        ASSERT_EQ(found.result, AcceptResult::Accepted);
        reply = found.reply->bytes;
        // Every form in which a secret of the module could leak into the output.
        const auto& psk = found.ex.modules[0].config.wpaPsk;
        ASSERT_TRUE(std::any_of(psk.begin(), psk.end(), [](uint8_t b) { return b != 0; }));
        const std::string extra(s.wifiExtraDefault.begin(), s.wifiExtraDefault.end());
        for (const std::string& t : {kPassphrase, kPasswordText, extra}) {
            secrets.push_back(t);
            addHexForms(bytesOf(t));
        }
        addHexForms(psk);
    }

    void addHexForms(ByteView b)
    {
        secrets.push_back(toHex(b));
        secrets.push_back(lowerHex(toHex(b)));
        secrets.push_back(toHex(b, " "));
    }

    RunResult decode(ByteView datagram, const std::string& name = "reply.bin")
    {
        return run(programPath("mst"), {"netcfg", "decode", dir.write(name, datagram)});
    }

    void expectNoSecret(const RunResult& r)
    {
        for (const auto& secret : secrets) {
            EXPECT_EQ(r.out.find(secret), std::string::npos) << "secret in stdout";
            EXPECT_EQ(r.err.find(secret), std::string::npos) << "secret in stderr";
        }
    }

    ProtocolSettings s = protocolSettings();
    TempDir dir;
    Bytes reply;
    std::vector<std::string> secrets;
};

TEST_F(DecodeCapturedReply, HeaderElementsAndRecordAsJson)
{
    auto r = decode(reply);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    auto j = json::parse(r.out, nullptr, false);
    ASSERT_FALSE(j.is_discarded()) << r.out;

    const auto& h = j.at("header");
    EXPECT_EQ(h.at("reply"), true);
    EXPECT_EQ(h.at("doNotStore"), false);
    EXPECT_EQ(h.at("command"), 1);
    EXPECT_EQ(h.at("status"), 0);
    EXPECT_EQ(h.at("mac"), kModuleMacText);
    EXPECT_EQ(h.at("model"), 0x15);
    EXPECT_EQ(h.at("version"), "1.3.7");
    EXPECT_EQ(h.at("crc"), readLe16(reply, 8));

    // The elements as they arrived: element 1 (the MAC) first, the address in network order,
    // secret-carrying elements by length only, and lengths that add up to the body.
    const auto& elements = j.at("elements");
    ASSERT_GT(elements.size(), 5u);
    EXPECT_EQ(elements[0].at("type"), 1);
    EXPECT_EQ(elements[0].at("data").get<std::string>().substr(0, 12), "0030F9123456");
    std::size_t total = 0;
    bool sawAddress = false, sawMaskedPassphrase = false;
    for (const auto& e : elements) {
        total += e.at("length").get<std::size_t>();
        const int type = e.at("type"), index = e.at("index");
        if (type == 3 && index == 0) sawAddress = e.at("data").get<std::string>().substr(0, 8) == "C0A81128";
        if (type == 9 && index == 4) {
            const std::string data = e.at("data");
            sawMaskedPassphrase = data.front() == '(' && data.ends_with(" bytes)");
        }
    }
    EXPECT_EQ(total, reply.size() - kHeaderSize);
    EXPECT_TRUE(sawAddress);
    EXPECT_TRUE(sawMaskedPassphrase);

    const auto& c = j.at("config");
    EXPECT_EQ(c.at("productCode"), 0x15);
    EXPECT_EQ(c.at("localIp"), "192.168.17.40");
    EXPECT_EQ(c.at("subnetMask"), "255.255.255.0");
    EXPECT_EQ(c.at("gateway"), "192.168.17.1");
    EXPECT_EQ(c.at("dnsServer"), "192.168.17.2");
    EXPECT_EQ(c.at("hasWifi"), true);
    EXPECT_EQ(c.at("ssid"), kSsid);
    EXPECT_EQ(c.at("wpaPassphrase"), "(" + std::to_string(kPassphrase.size()) + " bytes)");
    ASSERT_EQ(c.at("ports").size(), 2u);
    EXPECT_EQ(c.at("ports")[0].at("localPort"), 9100);
    EXPECT_EQ(c.at("ports")[1].at("localPort"), 9101);
    EXPECT_EQ(c.at("ports")[1].at("mode"), 3);
    expectNoSecret(r);

    // Standard input is read the same way.
    auto fromStdin = runWithInput(programPath("mst"), {"netcfg", "decode", "-"}, textOf(reply));
    EXPECT_EQ(fromStdin.exitCode, 0) << fromStdin.err;
    EXPECT_EQ(fromStdin.out, r.out);
}

// Damaged copies of the same reply: the command refuses them with exit 6 and a message, and
// AcceptReply drops the very same bytes.
TEST_F(DecodeCapturedReply, DamagedRepliesFailClearly)
{
    auto flip = [this](std::size_t at) {
        Bytes d = reply;
        d[at] ^= 0x01;
        return d;
    };
    auto cut = [this](std::size_t n) { return Bytes(reply.begin(), reply.begin() + static_cast<std::ptrdiff_t>(n)); };
    Bytes oversized = reply;
    oversized.resize(kMaxDatagram + 1, 0);
    struct Case {
        const char* name;
        Bytes datagram;
        const char* message;
    } cases[] = {
        {"cut inside its last element", cut(reply.size() - 5), "runs past the end"},
        {"a flipped body byte", flip(kHeaderSize + 20), "CRC is wrong"},
        {"a flipped header CRC", flip(8), ""},
        {"a wrong magic", flip(2), "wrong magic"},
        {"shorter than its header", cut(kHeaderSize - 1), "this file has 31"},
        {"empty", {}, "this file has 0"},
        {"longer than a datagram", oversized, "this file has more"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        auto r = decode(k.datagram, "damaged.bin");
        EXPECT_EQ(r.exitCode, 6) << r.err;
        EXPECT_EQ(r.err.rfind("mst netcfg decode: ", 0), 0u) << r.err;
        EXPECT_NE(r.err.find(k.message), std::string::npos) << r.err;
        expectNoSecret(r);

        ConfigExchange ex;
        ex.command = ConfigCommand::Search;
        EXPECT_EQ(AcceptReply(ex, 0x7F000001, k.datagram, s), AcceptResult::Dropped);
        EXPECT_TRUE(ex.modules.empty());
    }

    // Input that never ends (a device, a pipe left open) is read only as far as a datagram can go.
    auto endless = runWithInput(programPath("mst"), {"netcfg", "decode", "-"}, textOf(oversized) + textOf(reply),
                              10000, true);
    EXPECT_EQ(endless.exitCode, 6) << endless.err;
    EXPECT_FALSE(endless.timedOut);

    auto missing = run(programPath("mst"), {"netcfg", "decode", dir.path() + "/none.bin"});
    EXPECT_EQ(missing.exitCode, 7);
    EXPECT_NE(missing.err.find("cannot read"), std::string::npos) << missing.err;
}

// A module's texts are bytes: an SSID that is not UTF-8 must print, with the bytes that are
// not UTF-8 escaped as \u00XX and the rest as it is.
TEST(DecodeAnyBytes, TextThatIsNotUtf8IsEscapedNotLost)
{
    const ProtocolSettings s = protocolSettings();
    // "Caf" E9 (Latin-1, not UTF-8), " ", "é" in UTF-8, " ", FF FE (never UTF-8), a quote.
    const Bytes ssidText = {'C', 'a', 'f', 0xE9, ' ', 0xC3, 0xA9, ' ', 0xFF, 0xFE, '"'};
    Bytes ssid(32, 0);
    std::copy(ssidText.begin(), ssidText.end(), ssid.begin());
    Bytes stream;
    appendElement(stream, ElementType::ProductCode, 0, Bytes{0x15, 0x00});
    appendElement(stream, ElementType::Wifi, 1, ssid);
    ConfigHeader h;
    std::copy(kConfigMagic.begin(), kConfigMagic.end(), h.bytes.begin());
    h.bytes[header::kFlags] = header::kReplyFlag;
    h.bytes[header::kCommand] = 1;
    TempDir dir;
    const std::string file = dir.write("reply.bin", sealDatagram(h, stream, s));

    const std::string expected = "\"ssid\": \"Caf\\u00e9 \xC3\xA9 \\u00ff\\u00fe\\\"\"";
    for (const bool jsonFlag : {false, true}) {
        SCOPED_TRACE(jsonFlag ? "--json" : "text");
        std::vector<std::string> args = {"netcfg", "decode", file};
        if (jsonFlag) args.insert(args.begin(), "--json");
        const RunResult r = run(programPath("mst"), args);
        ASSERT_EQ(r.exitCode, 0) << r.err;
        EXPECT_NE(r.out.find(expected), std::string::npos) << r.out;
        const auto j = json::parse(r.out, nullptr, false);
        ASSERT_FALSE(j.is_discarded()) << r.out;
        EXPECT_EQ(j.at("config").at("ssid"), "Caf\xC3\xA9 \xC3\xA9 \xC3\xBF\xC3\xBE\"");
    }
}

} // namespace
