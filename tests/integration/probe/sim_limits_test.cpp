// mst-sim under a shortage of descriptors: a connection that cannot be taken waits in the
// listen queue while the simulator sleeps, and is served once descriptors are free again.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <set>
#include <sstream>
#include <thread>

#include "core/unique_fd.h"
#include "sim_fixture.h"

namespace mst::test {
namespace {

// The lowest descriptor number the process does not use.
int lowestFreeDescriptor(pid_t pid)
{
    std::set<int> used;
    const std::string dir = "/proc/" + std::to_string(pid) + "/fd";
    if (DIR* d = ::opendir(dir.c_str())) {
        while (const dirent* e = ::readdir(d))
            if (e->d_name[0] != '.') used.insert(std::atoi(e->d_name));
        ::closedir(d);
    }
    int n = 0;
    while (used.count(n)) ++n;
    return n;
}

// User and system CPU seconds the process has used (fields 14 and 15 of its stat line).
double cpuSeconds(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::istringstream fields(text.substr(text.rfind(')') + 2));
    std::string f;
    unsigned long long utime = 0, stime = 0;
    for (int i = 3; i <= 15 && fields >> f; ++i) {
        if (i == 14) utime = std::stoull(f);
        if (i == 15) stime = std::stoull(f);
    }
    return static_cast<double>(utime + stime) / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

TEST(SimLimits, OutOfDescriptorsWithAConnectionPendingUsesNoCpu)
{
    SimPrinter sim;
    ASSERT_TRUE(sim.start(Via::Tcp, {}));
    const pid_t pid = sim.process().pid();
    rlimit old{};
    ASSERT_EQ(::prlimit(pid, RLIMIT_NOFILE, nullptr, &old), 0);
    // From now on the simulator cannot take another descriptor: accept fails with EMFILE.
    const rlimit tight{static_cast<rlim_t>(lowestFreeDescriptor(pid)), old.rlim_max};
    ASSERT_EQ(::prlimit(pid, RLIMIT_NOFILE, &tight, nullptr), 0);

    UniqueFd client(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(static_cast<uint16_t>(sim.tcpPort()));
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::connect(client.get(), reinterpret_cast<sockaddr*>(&sa), sizeof sa), 0);

    // A loop that polls the listener again at once would burn a whole core here.
    const double before = cpuSeconds(pid);
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    const double used = cpuSeconds(pid) - before;
    EXPECT_LT(used, 0.3) << "mst-sim used " << used << " s of CPU in 1.5 s while out of descriptors";

    // Descriptors free again: the waiting client is taken (and goes), the next is served.
    ASSERT_EQ(::prlimit(pid, RLIMIT_NOFILE, &old, nullptr), 0);
    client.reset();
    RunResult r = sim.mst({"probe"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(sim.process().running());
}

} // namespace
} // namespace mst::test
