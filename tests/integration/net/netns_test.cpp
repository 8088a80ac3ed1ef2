// mst net inside a private network namespace made by the test, with the real broadcast
// address (255.255.255.255) and ports (61001, 50005): 256 simulated modules and 199 simulated
// printers in a second namespace behind a veth pair, every one of them listed in the window's
// order. Skipped, saying why, where no namespace may be made.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "support/child_process.h"
#include "support/programs.h"
#include "support/temp_dir.h"

using namespace mst;
using namespace mst::test;
using nlohmann::json;

namespace {

constexpr int kPrinters = 199;
constexpr int kModules = 256;
const std::string kSearchPath = "/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin";

std::string findProgram(const std::string& name)
{
    std::string dirs = kSearchPath + ":";
    for (std::size_t at = 0; at < dirs.size();) {
        const std::size_t colon = dirs.find(':', at);
        const std::string path = dirs.substr(at, colon - at) + "/" + name;
        if (::access(path.c_str(), X_OK) == 0) return path;
        at = colon + 1;
    }
    return {};
}

std::string readFile(const std::string& path)
{
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string macText(const char* prefix, int n)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "%s:%02X:%02X:%02X", prefix, n >> 16 & 0xFF, n >> 8 & 0xFF, n & 0xFF);
    return buf;
}

class NetworkNamespace : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_unshare = findProgram("unshare");
        if (m_unshare.empty() || findProgram("ip").empty())
            GTEST_SKIP() << "needs unshare (util-linux) and ip (iproute2) to make a private network namespace";
        // As root a network namespace is enough; otherwise a user namespace makes us its root.
        m_flags = ::geteuid() == 0 ? "-n" : "-rn";
        const RunResult probe = run(m_unshare, {m_flags, "true"}, {{"PATH", kSearchPath}}, 10000);
        if (probe.exitCode != 0)
            GTEST_SKIP() << "private network namespaces are not allowed here (unshare " << m_flags
                         << " true: " << probe.err << ")";
    }

    // Runs each line of `commands` as mst's arguments inside the namespaces.
    RunResult runInside(const std::vector<std::string>& commands)
    {
        std::string list;
        for (const auto& c : commands) list += c + "\n";
        const std::string file = m_work.write("commands", list);
        std::string bin = programPath("mst");
        bin.resize(bin.rfind('/'));
        return run(m_unshare,
                   {m_flags, "sh", sourcePath("tests/integration/net/netns_run.sh"), bin, m_work.path(),
                    std::to_string(kPrinters), std::to_string(kModules), file},
                   {{"PATH", kSearchPath}}, 120000);
    }

    std::string out(int n) const { return readFile(m_work.path() + "/mst." + std::to_string(n) + ".out"); }
    std::string err(int n) const { return readFile(m_work.path() + "/mst." + std::to_string(n) + ".err"); }
    int rc(int n) const { return std::atoi(readFile(m_work.path() + "/mst." + std::to_string(n) + ".rc").c_str()); }
    std::string work(const std::string& name) const { return readFile(m_work.path() + "/" + name); }

    std::string m_unshare, m_flags;
    TempDir m_work;
};

TEST_F(NetworkNamespace, EveryModuleAndPrinterThatAnswersIsListedInTheWindowsOrder)
{
    const RunResult r = runInside({"--json net search",
                                   "--json net save --mac 00:30:F9:00:00:80 --ssid Warehouse --channel 11",
                                   "--json net save --mac 00:1B:0A:00:00:63 --ssid Loading-Dock --port 9101",
                                   "--json net search"});
    ASSERT_EQ(r.exitCode, 0) << r.err << work("sim.err");

    // mst ran in a namespace of its own, whose only IPv4 addresses are loopback and the veth
    // end: whatever it sent stayed in these namespaces.
    char own[64] = {};
    ASSERT_GT(::readlink("/proc/self/ns/net", own, sizeof own - 1), 0);
    EXPECT_NE(work("ns"), std::string(own) + "\n");
    const std::string addrs = work("addrs");
    EXPECT_NE(addrs.find("inet 127.0.0.1/8"), std::string::npos) << addrs;
    EXPECT_NE(addrs.find("inet 10.77.0.1/24"), std::string::npos) << addrs;
    int addresses = 0;
    for (std::size_t at = 0; (at = addrs.find(" inet ", at)) != std::string::npos; ++at) ++addresses;
    EXPECT_EQ(addresses, 2) << addrs;

    ASSERT_EQ(rc(1), 0) << err(1);
    const json found = json::parse(out(1), nullptr, false);
    ASSERT_FALSE(found.is_discarded()) << out(1);
    const auto& modules = found.at("modules");
    ASSERT_EQ(modules.size(), static_cast<std::size_t>(kModules));
    for (int i = 0; i < kModules; ++i) {
        // Sorted by MAC, although the simulator answers in another order.
        EXPECT_EQ(modules[static_cast<std::size_t>(i)].at("mac"), macText("00:30:F9", i + 1));
        EXPECT_EQ(modules[static_cast<std::size_t>(i)].at("ip"), "10.77.0.2");
    }
    const auto& printers = found.at("printers");
    ASSERT_EQ(printers.size(), static_cast<std::size_t>(kPrinters));
    std::set<std::string> macs;
    for (const auto& p : printers) macs.insert(p.at("mac").get<std::string>());
    EXPECT_EQ(macs.size(), static_cast<std::size_t>(kPrinters));
    for (int i = 1; i <= kPrinters; ++i) EXPECT_TRUE(macs.count(macText("00:1B:0A", i))) << i;
    // Every printer answered at once: the search ends with the module window (2 s), not with a
    // 1.5 s wait after it (3.5 s at least).
    EXPECT_GE(found.at("elapsedMs").get<int>(), 2000);
    EXPECT_LT(found.at("elapsedMs").get<int>(), 3500);
    EXPECT_EQ(found.at("dropped"), (json{{"modules", 0}, {"printers", 0}}));
    // Secrets are masked.
    EXPECT_EQ(printers[0].at("settings").at("wpaKey").get<std::string>().front(), '(');
    EXPECT_EQ(out(1).find("passphrase\""), std::string::npos);
    EXPECT_EQ(out(1).find("sim-printer-"), std::string::npos);

    // Saves, by broadcast, to one module and one printer among them.
    ASSERT_EQ(rc(2), 0) << err(2) << out(2);
    EXPECT_EQ(json::parse(out(2)).at("kind"), "module");
    ASSERT_EQ(rc(3), 0) << err(3) << out(3);
    const json printerSave = json::parse(out(3));
    EXPECT_EQ(printerSave.at("kind"), "printer");
    EXPECT_EQ(printerSave.at("message"), "Save Completed !!!");
    struct stat st {};
    ASSERT_EQ(::stat((m_work.path() + "/result.out").c_str(), &st), 0);
    EXPECT_EQ(st.st_size, 1013);

    ASSERT_EQ(rc(4), 0) << err(4);
    const json again = json::parse(out(4));
    ASSERT_EQ(again.at("modules").size(), static_cast<std::size_t>(kModules));
    const auto& saved = again.at("modules")[0x7F].at("settings");
    EXPECT_EQ(saved.at("ssid"), "Warehouse");
    // The save started from where the module answered, as the window fills its IP box.
    EXPECT_EQ(saved.at("localIp"), "10.77.0.2");
    EXPECT_EQ(saved.at("wifiFlags").get<uint32_t>() >> 4 & 0x0F, 11u);
    bool printerSaved = false;
    for (const auto& p : again.at("printers"))
        if (p.at("mac") == "00:1B:0A:00:00:63")
            printerSaved = p.at("settings").at("ssid") == "Loading-Dock" && p.at("settings").at("tcpPort") == 9101;
    EXPECT_TRUE(printerSaved);
    EXPECT_EQ(again.at("printers").size(), static_cast<std::size_t>(kPrinters));

    // The simulated devices heard nothing that departs from the protocol.
    EXPECT_EQ(work("sim.err").find("problem"), std::string::npos) << work("sim.err");
}

} // namespace
