// mst net search and save against mst-sim's network printers and modules on loopback. The
// simulator answers on 127.0.0.2 (mst, bound to the protocols' ports on all addresses, then
// receives the replies sent to 127.0.0.1); everything is sent to 127.0.0.2.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "support/child_process.h"
#include "support/loopback.h"
#include "support/programs.h"
#include "support/temp_dir.h"

using namespace mst;
using namespace mst::test;
using nlohmann::json;

namespace {

class NetOnLoopback : public ::testing::Test {
protected:
    void startSim(std::vector<std::string> extra = {}, const std::string& modules = "2")
    {
        std::vector<std::string> args{"--netprn-udp", "127.0.0.2:0", "--netprn-count", "2",
                                      "--netmod-udp", "127.0.0.2:0", "--netmod-count", modules};
        args.insert(args.end(), extra.begin(), extra.end());
        ASSERT_TRUE(m_sim.start(programPath("mst-sim"), args));
        for (const char* prefix : {"netmod: listening 127.0.0.2:", "netprn: listening 127.0.0.2:"}) {
            auto line = m_sim.waitForLine(prefix, 10000);
            ASSERT_TRUE(line) << m_sim.errorOutput();
            const std::string port = line->substr(line->rfind(':') + 1);
            (std::string(prefix).starts_with("netmod") ? m_modulePort : m_printerPort) = port;
        }
    }

    // mst in the test's folder (where a printer save leaves result.out), sending to 127.0.0.2.
    RunResult mst(std::vector<std::string> args, const std::string& input = "", std::map<std::string, std::string> env = {})
    {
        for (const std::string& a : {std::string("--broadcast"), std::string("127.0.0.2"), std::string("--printer-port"),
                                     m_printerPort, std::string("--module-port"), m_modulePort})
            args.push_back(a);
        std::string command = "cd '" + m_dir.path() + "' && exec \"$0\" \"$@\"";
        std::vector<std::string> shArgs{"-c", command, programPath("mst")};
        shArgs.insert(shArgs.end(), args.begin(), args.end());
        if (input.empty()) return run("/bin/sh", shArgs, env);
        return runWithInput("/bin/sh", shArgs, input);
    }

    json search()
    {
        const RunResult r = mst({"--json", "net", "search"});
        EXPECT_EQ(r.exitCode, 0) << r.err;
        return json::parse(r.out, nullptr, false);
    }

    void TearDown() override
    {
        // The simulated devices heard nothing that departs from the protocol, and the
        // simulator counted none in the whole run.
        EXPECT_EQ(m_sim.errorOutput().find("problem"), std::string::npos) << m_sim.errorOutput();
        if (!m_sim.running()) return;
        m_sim.signal(SIGTERM);
        const RunResult end = m_sim.finish(10000);
        EXPECT_EQ(end.exitCode, 0) << end.err;
        EXPECT_NE(end.out.find("problems: 0\n"), std::string::npos) << end.out;
    }

    TempDir m_dir;
    ChildProcess m_sim;
    std::string m_printerPort, m_modulePort;
};

TEST_F(NetOnLoopback, SearchListsModulesByMacThenPrinters)
{
    startSim();
    const json j = search();
    ASSERT_FALSE(j.is_discarded());
    ASSERT_EQ(j.at("modules").size(), 2u);
    EXPECT_EQ(j["modules"][0].at("mac"), "00:30:F9:00:00:01");
    EXPECT_EQ(j["modules"][1].at("mac"), "00:30:F9:00:00:02");
    EXPECT_EQ(j["modules"][0].at("ip"), "127.0.0.2");
    EXPECT_EQ(j["modules"][0].at("model"), 0x15);
    EXPECT_EQ(j["modules"][0].at("version"), "1.2.4");
    EXPECT_EQ(j["modules"][1].at("settings").at("localIp"), "10.1.0.2");
    EXPECT_EQ(j["modules"][0].at("settings").at("password"), "(10 bytes)");
    ASSERT_EQ(j.at("printers").size(), 2u);
    EXPECT_EQ(j["printers"][0].at("settings").at("ssid"), "SimPrinter-1");
    EXPECT_EQ(j["printers"][1].at("settings").at("wpaKey"), "(24 bytes)");
    EXPECT_EQ(j.at("dropped"), (json{{"modules", 0}, {"printers", 0}}));
    // Every printer answered at once: the search ends with the module window (about 2 s), not
    // with a wait of 1.5 s after it (3.5 s at least).
    EXPECT_GE(j.at("elapsedMs").get<int>(), 2000);
    EXPECT_LT(j.at("elapsedMs").get<int>(), 3500);

    const RunResult text = mst({"net", "search"});
    ASSERT_EQ(text.exitCode, 0) << text.err;
    EXPECT_NE(text.out.find("Searching Completed !!!"), std::string::npos);
    EXPECT_NE(text.out.find("2 module(s), 2 printer(s)"), std::string::npos) << text.out;
}

TEST_F(NetOnLoopback, ModuleSaveWithAKeyFromTheSecretsFile)
{
    startSim();
    const std::string secrets = m_dir.write("secrets", "wep2=abcde\nwpa=Never-On-Screen-42\n");
    // The module answered from 127.0.0.2, the address a save starts from: --ip gives its own.
    const RunResult r = mst({"--json", "net", "save", "--mac", "00:30:F9:00:00:02", "--ip", "10.1.0.2", "--encryption",
                             "wep64", "--key-id", "2", "--key-format", "ascii", "--channel", "3", "--secrets-file", secrets},
                            "", {{"MST_TRACE", "2"}});
    ASSERT_EQ(r.exitCode, 0) << r.err << r.out;
    const json saved = json::parse(r.out);
    EXPECT_EQ(saved.at("kind"), "module");
    EXPECT_EQ(saved.at("message"), "Save Completed !!!");
    for (const std::string secret : {"abcde", "6162636465", "Never-On-Screen"}) {
        EXPECT_EQ(r.out.find(secret), std::string::npos) << secret;
        EXPECT_EQ(r.err.find(secret), std::string::npos) << secret;
    }
    const json j = search();
    const uint32_t flags = j["modules"][1]["settings"]["wifiFlags"];
    EXPECT_EQ(flags >> 4 & 0x0F, 3u);  // channel 3
    EXPECT_EQ(flags >> 8 & 0x03, 1u);  // WEP64
    EXPECT_EQ(flags >> 10 & 0x03, 1u); // key 2 in use
    EXPECT_EQ(j["modules"][0]["settings"]["wifiFlags"], 0x61); // the other module untouched
}

TEST_F(NetOnLoopback, EveryFailureHasItsMessageAndExitCode)
{
    startSim({"--netmod-write-status", "2", "--netprn-no-save-reply"});
    struct Case {
        std::vector<std::string> args;
        int code;
        std::string message;
    } cases[] = {
        {{"--json", "net", "save", "--mac", "00:30:F9:00:00:01", "--ip", "10.1.0.1", "--ssid", "X"}, 8,
         "Password mismatch error occured."},
        {{"--json", "--lang", "ko", "net", "save", "--mac", "0030F9000001", "--ip", "10.1.0.1"}, 8,
         "Password가 일기하지 않는 에러 발생."},
        {{"--json", "net", "save", "--mac", "00:30:F9:00:00:01", "--ip", "127.0.0.1"}, 2, "Wrong Local IP address."},
        // Without --ip a module save starts from where the module answered: here loopback.
        {{"--json", "net", "save", "--mac", "00:30:F9:00:00:01"}, 2, "Wrong Local IP address."},
        {{"--json", "net", "save", "--mac", "00:1B:0A:00:00:02", "--encryption", "wep64", "--key-id", "1"}, 2,
         "Key1 Length is not matched"},
        {{"--json", "net", "save", "--mac", "00:1B:0A:00:00:02"}, 5, "Save Error !!!"},
        {{"--json", "net", "save", "--mac", "00:1B:0A:00:00:99"}, 5, "mst net save: no device with MAC 00:1B:0A:00:00:99 answered the search"},
        {{"--json", "net", "search", "--interface", "no-such-if0"}, 2, "mst net search: no IPv4 interface no-such-if0"},
        {{"--json", "net", "save", "--mac", "00:30:F9:00:00:01", "--mode", "softap"}, 2, "mst net save: --mode takes adhoc or infrastructure"},
    };
    for (const auto& c : cases) {
        const RunResult r = mst(c.args);
        EXPECT_EQ(r.exitCode, c.code) << c.message << ": " << r.out << r.err;
        const json j = json::parse(r.out, nullptr, false);
        ASSERT_FALSE(j.is_discarded()) << r.out;
        EXPECT_EQ(j.at("error"), c.message);
        EXPECT_EQ(j.at("code"), c.code);
    }
    // The unconfirmed printer save still leaves its result log.
    struct stat st {};
    ASSERT_EQ(::stat((m_dir.path() + "/result.out").c_str(), &st), 0);
    EXPECT_EQ(st.st_size, 1013);
}

TEST_F(NetOnLoopback, PrinterSaveIsConfirmedAndShowsInTheNextSearch)
{
    startSim();
    const RunResult r = mst({"net", "save", "--mac", "001B0A000001", "--ssid", "Loading Dock", "--dhcp", "on"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("Save Completed !!!"), std::string::npos);
    const json j = search();
    EXPECT_EQ(j["printers"][0]["settings"]["ssid"], "Loading Dock");
    EXPECT_EQ(j["printers"][0]["settings"]["dhcp"], true);
    EXPECT_EQ(j["printers"][1]["settings"]["ssid"], "SimPrinter-2");
}

TEST_F(NetOnLoopback, OptionValuesAndSecretsAreRefusedBeforeAnySearch)
{
    // No simulator runs: a value that is checked only after the search would end in "no
    // device answered" (exit 5) instead.
    m_printerPort = "9";
    m_modulePort = "9";
    const std::string swapped = m_dir.write("swapped", "# keys\nZqSecretPass-77=wpa\n");
    const std::string eap = m_dir.write("eap", "eap-password=ZqSecretPass-77\n");
    struct Case {
        std::vector<std::string> args;
        int code;
        std::string message;
    } cases[] = {
        {{"--channel", "99"}, 2, "mst net save: --channel takes 1 to 14"},
        {{"--ip", "1.2.3.4.5"}, 2, "mst net save: --ip takes an IPv4 address"},
        {{"--ip", "010.0.0.1"}, 2, "mst net save: --ip takes an IPv4 address"},
        {{"--mode", "mesh"}, 2, "mst net save: --mode takes adhoc or infrastructure"},
        {{"--port", "65536"}, 2, "mst net save: --port takes 0 to 65535"},
        {{"--cipher", "gcmp"}, 2, "mst net save: --cipher takes tkip or aes for a printer"},
        {{"--netmask", "255.0.255.0"}, 2, "mst net save: --netmask takes a mask of leading one bits, such as 255.255.255.0"},
        {{"--secrets-file", swapped}, 2, "mst net save: line 2 of the secrets names no secret this command takes"},
        {{"--secrets-file", eap}, 2, "mst net save: the secret eap-password is not taken here"},
        {{"--secrets-file", m_dir.path() + "/none"}, 7, "mst net save: cannot read the secrets file " + m_dir.path() + "/none"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args{"--json", "net", "save", "--mac", "00:30:F9:00:00:01"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const RunResult r = mst(args);
        EXPECT_EQ(r.exitCode, c.code) << c.message << ": " << r.out << r.err;
        const json j = json::parse(r.out, nullptr, false);
        ASSERT_FALSE(j.is_discarded()) << r.out;
        EXPECT_EQ(j.value("error", ""), c.message);
        EXPECT_EQ(r.out.find("ZqSecretPass"), std::string::npos) << r.out;
        EXPECT_EQ(r.err.find("ZqSecretPass"), std::string::npos) << r.err;
    }
    // A mask of leading ones is taken (the search then finds nobody).
    EXPECT_EQ(mst({"net", "save", "--mac", "00:30:F9:00:00:01", "--netmask", "255.255.254.0"}).exitCode, 5);
}

TEST_F(NetOnLoopback, AFloodOnThePrinterPortDuringTheWindowEndsOnTime)
{
    // 100,000 datagrams reach mst's printer port during the module window (from 127.0.0.1,
    // where the simulator does not listen). The search ends within its bound, uses bounded
    // CPU, and lists the real devices.
    startSim();
    ChildProcess search;
    std::vector<std::string> args{"--json", "net", "search", "--broadcast", "127.0.0.2", "--printer-port", m_printerPort,
                                  "--module-port", m_modulePort};
    ASSERT_TRUE(search.start(programPath("mst"), args));
    mst::test::LoopbackUdp flooder;
    const auto port = static_cast<uint16_t>(std::stoi(m_printerPort));
    // Spread over about 1.6 s: in batches, with a pause between them.
    for (int batch = 0; batch < 100; ++batch) {
        for (int i = 0; i < 1000; ++i) flooder.send(Bytes{0x41}, port);
        ::usleep(16000);
    }
    const RunResult r = search.finish(30000);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // Generous bounds: the search's own is the window, the wait and 10 s; a spin never ends.
    EXPECT_LT(r.wallSeconds, 15.0);
    EXPECT_LT(r.cpuSeconds, 6.0);
    const json j = json::parse(r.out, nullptr, false);
    ASSERT_FALSE(j.is_discarded()) << r.out;
    EXPECT_EQ(j.at("modules").size(), 2u);
    EXPECT_EQ(j.at("printers").size(), 2u);
}

TEST_F(NetOnLoopback, ModulesPastTheTableAreCountedInJsonAndText)
{
    startSim({}, "260");
    const json j = search();
    EXPECT_EQ(j.at("modules").size(), 256u);
    EXPECT_EQ(j.at("dropped"), (json{{"modules", 4}, {"printers", 0}}));
    const RunResult text = mst({"net", "search"});
    ASSERT_EQ(text.exitCode, 0) << text.err;
    EXPECT_NE(text.out.find("not listed: 4 more module(s) and 0 more printer reply(ies) answered (at most 256 modules "
                            "and 65536 printers are listed)"),
              std::string::npos)
        << text.out;
}

TEST_F(NetOnLoopback, DeviceTextsAreEscapedInTheTextOutput)
{
    // A module whose SSID would retitle the terminal and print a line of its own.
    const std::string config = m_dir.write("module.conf", "ssid = \x1B]0;owned\x07\x1B[2K\rprinter  fake\n");
    startSim({"--netmod-config", config});
    const RunResult text = mst({"net", "search"});
    ASSERT_EQ(text.exitCode, 0) << text.err;
    EXPECT_EQ(text.out.find('\x1B'), std::string::npos);
    EXPECT_EQ(text.out.find('\x07'), std::string::npos);
    EXPECT_NE(text.out.find("SSID \"\\x1B]0;owned\\x07\\x1B[2K\\x0Dprinter  fake\""), std::string::npos) << text.out;
    // JSON carries the bytes, escaped as JSON escapes them.
    const json j = search();
    EXPECT_EQ(j["modules"][0]["settings"]["ssid"], "\x1B]0;owned\x07\x1B[2K\rprinter  fake");
}

TEST_F(NetOnLoopback, WaitListensLongerForSlowPrinters)
{
    startSim();
    const RunResult r = mst({"--json", "net", "search", "--wait", "4000"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_GE(json::parse(r.out).at("elapsedMs").get<int>(), 4000);
    const RunResult tooLong = mst({"net", "search", "--wait", "60001"});
    EXPECT_EQ(tooLong.exitCode, 2) << tooLong.err;
}

TEST(SimReach, NetworkDevicesAnswerBeyondThisMachineOnlyWhenAsked)
{
    // A simulated module or printer bound to an address other machines reach would answer
    // their searches and take their writes: loopback unless --lan says otherwise.
    struct Case {
        std::vector<std::string> args;
        bool starts;
    } cases[] = {
        {{"--netmod-udp", "0.0.0.0:0"}, false},
        {{"--netprn-udp", "0.0.0.0:0"}, false},
        {{"--netmod-udp", "127.0.0.3:0"}, true},
        {{"--netprn-udp", "127.0.0.3:0"}, true},
        {{"--netmod-udp", "0.0.0.0:0", "--lan"}, true},
        {{"--netprn-udp", "0.0.0.0:0", "--lan"}, true},
    };
    for (const auto& c : cases) {
        const std::string what = c.args[0] + " " + c.args[1] + (c.args.size() > 2 ? " --lan" : "");
        ChildProcess sim;
        ASSERT_TRUE(sim.start(programPath("mst-sim"), c.args));
        const bool ready = sim.waitForLine(c.args[0] == "--netmod-udp" ? "netmod: listening " : "netprn: listening ", 5000)
                               .has_value();
        EXPECT_EQ(ready, c.starts) << what;
        if (!c.starts) {
            const RunResult r = sim.finish(5000);
            EXPECT_EQ(r.exitCode, 1) << what;
            EXPECT_NE(r.err.find("--lan"), std::string::npos) << what << ": " << r.err;
        }
    }
}

} // namespace

