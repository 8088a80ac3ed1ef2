// mst against a private CUPS scheduler: `mst ports` lists its queues with their devices, and a
// port that is busy names the queue printing to it.
#include <gtest/gtest.h>

#include <pty.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "private_cupsd.h"
#include "support/child_process.h"
#include "support/port_holder.h"
#include "support/programs.h"

namespace mst {
namespace {

TEST(MstPortsWithQueues, QueuesAreListedAndABusyPortNamesItsQueue)
{
    PrivateCupsd cupsd;
    std::string why;
    if (!cupsd.start(&why)) GTEST_SKIP() << "cupsd cannot run here: " << why;
    int master = -1;
    int slave = -1;
    ASSERT_EQ(::openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    const std::string pts = ::ttyname(slave);
    ::close(slave);
    ASSERT_TRUE(cupsd.addQueue("Label", "serial:" + pts + "?baud=19200"));
    ASSERT_TRUE(cupsd.addQueue("Office", "socket://127.0.0.1:9101"));
    const std::map<std::string, std::string> env = {
        {"LC_ALL", "C"}, {"LANG", "C"}, {"MST_PORT_MAP", ""}, {"CUPS_SERVER", cupsd.socketPath()},
        {"MST_USB_ROOT", "/nonexistent/mst-tree"}};

    test::RunResult r = test::run(test::programPath("mst"), {"--json", "ports"}, env);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const auto j = nlohmann::json::parse(r.out, nullptr, false);
    ASSERT_TRUE(j.is_object()) << r.out;
    EXPECT_EQ(j["queues"], nlohmann::json::parse(R"([{"name": "Label", "device": "serial:)" + pts +
                                                 R"(?baud=19200"}, {"name": "Office", "device": "socket://127.0.0.1:9101"}])"))
        << r.out;
    EXPECT_EQ(j["serial"], nlohmann::json::array());
    EXPECT_EQ(j["usb"], nlohmann::json::array());

    // The queue's backend holds the port (here: a program of that name).
    test::PortHolder holder;
    ASSERT_TRUE(holder.start(pts, "serial"));
    r = test::run(test::programPath("mst"), {"--port", pts, "probe"}, env);
    EXPECT_EQ(r.exitCode, 3);
    EXPECT_EQ(r.err, "Serial Port Open Failed\n" + pts + " is in use by serial (pid " + std::to_string(holder.pid()) +
                         "). Close that program and try again. The printer queue Label prints to " + pts +
                         ": stop that queue or move it to another device, and try again.\n");
    ::close(master);
}

} // namespace
} // namespace mst
