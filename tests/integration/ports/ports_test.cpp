// mst as users meet it on Linux: `mst ports` on a fake sysfs tree, the reasons a port does not
// open (a pseudo-terminal only its owner may open, one that another program holds, an rfcomm
// name nothing is bound to, a USB printer of another maker), an unknown command, --version.
#include <gtest/gtest.h>

#include <grp.h>
#include <pty.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <nlohmann/json.hpp>

#include "support/child_process.h"
#include "support/fake_usb_tree.h"
#include "support/port_holder.h"
#include "support/programs.h"

namespace mst::test {
namespace {

namespace fs = std::filesystem;

// The environment of every run: English, no port map, no scheduler (no queues).
std::map<std::string, std::string> baseEnv(const FakeUsbTree* tree = nullptr)
{
    std::map<std::string, std::string> env = {
        {"LC_ALL", "C"}, {"LANG", "C"}, {"MST_PORT_MAP", ""}, {"CUPS_SERVER", "/nonexistent/mst-cups.sock"}};
    if (tree) env["MST_USB_ROOT"] = tree->root().string();
    return env;
}

RunResult mst(const std::vector<std::string>& args, const std::map<std::string, std::string>& env)
{
    return run(programPath("mst"), args, env, 30000);
}

// A pseudo-terminal of this test: the master stays here; the slave is closed unless kept.
class Pty {
public:
    Pty()
    {
        if (::openpty(&m_master, &m_slave, nullptr, nullptr, nullptr) == 0) m_name = ::ttyname(m_slave);
    }
    ~Pty()
    {
        if (m_slave >= 0) ::close(m_slave);
        if (m_master >= 0) ::close(m_master);
    }
    void closeSlave()
    {
        ::close(m_slave);
        m_slave = -1;
    }
    int slave() const { return m_slave; }
    const std::string& name() const { return m_name; }

private:
    int m_master = -1;
    int m_slave = -1;
    std::string m_name;
};

TEST(MstPorts, ListsSerialDevicesUsbPrintersAndQueuesAsJson)
{
    FakeUsbTree tree;
    tree.addUsbTty("ttyUSB0", "ftdi_sio", "0403", "6001", "FT232R USB UART");
    tree.addUsbTty("ttyACM0", "cdc_acm", "2341", "0043", "");
    tree.addVirtualTty("rfcomm0");
    tree.addPrinter(0, "12ee", "9485");
    tree.addPrinter(1, "04b8", "0202");
    const std::string dev = tree.root().string() + "/dev";
    const RunResult r = mst({"--map", "COM3=" + dev + "/ttyUSB0", "ports", "--json"},
                            [&] {
                                auto env = baseEnv(&tree);
                                env["MST_PORT_MAP"] = "COM1=" + dev + "/rfcomm0";
                                return env;
                            }());
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const auto expected = nlohmann::json::parse(R"({
        "serial": [
            {"path": "DEV/ttyUSB0", "com": "COM3", "driver": "ftdi_sio",
             "usb": {"vid": "0403", "pid": "6001", "product": "FT232R USB UART"}},
            {"path": "DEV/ttyACM0", "com": null, "driver": "cdc_acm",
             "usb": {"vid": "2341", "pid": "0043", "product": null}},
            {"path": "DEV/rfcomm0", "com": "COM1", "driver": "rfcomm", "usb": null}
        ],
        "usb": [
            {"path": "DEV/usb/lp0", "vid": "12ee", "pid": "9485", "accepted": true},
            {"path": "DEV/usb/lp1", "vid": "04b8", "pid": "0202", "accepted": false}
        ],
        "queues": []
    })");
    std::string want = expected.dump();
    for (std::size_t at = want.find("DEV"); at != std::string::npos; at = want.find("DEV", at))
        want.replace(at, 3, dev);
    EXPECT_EQ(nlohmann::json::parse(r.out), nlohmann::json::parse(want)) << r.out;
    // One object on one line, as every --json output.
    EXPECT_EQ(r.out.find('\n'), r.out.size() - 1);
}

TEST(MstPorts, TextFormNamesEachDeviceOnALineOfItsOwn)
{
    FakeUsbTree tree;
    tree.addUsbTty("ttyUSB0", "ftdi_sio", "0403", "6001", "FT232R USB UART");
    tree.addPrinter(1, "04b8", "0202");
    const std::string dev = tree.root().string() + "/dev";
    const RunResult r = mst({"--map", "COM3=" + dev + "/ttyUSB0", "ports"}, baseEnv(&tree));
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "Serial ports\n"
                     "  COM3  " + dev + "/ttyUSB0  ftdi_sio  USB 0403:6001 FT232R USB UART\n"
                     "USB printers\n"
                     "  " + dev + "/usb/lp1  04b8:0202  not accepted (the program takes 12ee:9485 or 0525:a702)\n"
                     "Printer queues\n"
                     "  (none)\n");
}

TEST(MstPortFailure, APseudoTerminalOnlyItsOwnerMayOpenGivesTheGroupAndTheCommand)
{
    if (::geteuid() != 0) GTEST_SKIP() << "the pseudo-terminal must belong to another user: the test runs as root";
    Pty pty;
    ASSERT_FALSE(pty.name().empty());
    ASSERT_EQ(::fchmod(pty.slave(), 0600), 0);
    // Pseudo-terminals belong to the tty group where devpts is mounted with gid=5 (the root
    // group, which no one is told to join, elsewhere): give it that group.
    if (const group* tty = ::getgrnam("tty")) {
        ASSERT_EQ(::fchown(pty.slave(), static_cast<uid_t>(-1), tty->gr_gid), 0);
    }
    struct stat st {};
    ASSERT_EQ(::stat(pty.name().c_str(), &st), 0);
    const group* g = ::getgrgid(st.st_gid);
    const std::string groupName = g ? g->gr_name : std::to_string(st.st_gid);
    // mst runs as nobody (setpriv drops root's identity and groups).
    RunResult r = run("/usr/bin/setpriv",
                      {"--reuid=65534", "--regid=65534", "--clear-groups", programPath("mst"), "--port", pty.name(), "probe"},
                      baseEnv());
    if (r.exitCode == 127 || r.err.find("setpriv:") != std::string::npos)
        GTEST_SKIP() << "cannot run as another user here: " << r.err;
    EXPECT_EQ(r.exitCode, 3) << r.err;
    EXPECT_EQ(r.err, "Serial Port Open Failed\nYou have no permission to use " + pty.name() +
                         ". It belongs to the group " + groupName +
                         ": add your user to that group (sudo usermod -aG " + groupName +
                         " nobody), then log in again. Its mode (0600) does not let that group read and write it "
                         "either: install a udev rule that does (MODE=\"0660\").\n");

    // In Korean the message and the window's words; the detail line stays English.
    r = run("/usr/bin/setpriv",
            {"--reuid=65534", "--regid=65534", "--clear-groups", programPath("mst"), "--lang", "ko", "--json", "--port",
             pty.name(), "probe"},
            baseEnv());
    EXPECT_EQ(r.exitCode, 3) << r.err;
    const auto j = nlohmann::json::parse(r.out, nullptr, false);
    EXPECT_EQ(j["error"], "시리얼 포트 열기 실패 !!!") << r.out;
    EXPECT_NE(j["detail"].get<std::string>().find("sudo usermod -aG " + groupName + " nobody"), std::string::npos);
}

TEST(MstPortFailure, APortHeldByAnotherProgramNamesIt)
{
    Pty pty;
    ASSERT_FALSE(pty.name().empty());
    pty.closeSlave(); // only the holder has it open
    PortHolder holder;
    ASSERT_TRUE(holder.start(pty.name(), "label-spooler"));
    const RunResult r = mst({"--json", "--port", pty.name(), "probe"}, baseEnv());
    EXPECT_EQ(r.exitCode, 3) << r.out << r.err;
    const auto j = nlohmann::json::parse(r.out, nullptr, false);
    EXPECT_EQ(j["error"], "Serial Port Open Failed") << r.out;
    EXPECT_EQ(j["detail"], pty.name() + " is in use by label-spooler (pid " + std::to_string(holder.pid()) +
                               "). Close that program and try again.")
        << r.out;
}

TEST(MstPortFailure, MissingDevicesSayWhatToDo)
{
    FakeUsbTree tree; // no rfcomm bound, one USB printer of another maker
    tree.addPrinter(0, "04b8", "0202");
    RunResult r = mst({"--port", "COM3", "--map", "COM3=/dev/rfcomm9", "probe"}, baseEnv(&tree));
    EXPECT_EQ(r.exitCode, 3);
    EXPECT_EQ(r.err, "Serial Port Open Failed\nNo Bluetooth device is bound to /dev/rfcomm9. Pair the printer, then "
                     "bind it: sudo rfcomm bind 9 XX:XX:XX:XX:XX:XX (the printer's Bluetooth address; bluetoothctl "
                     "devices lists the paired ones).\n");
    r = mst({"--port", "USB", "probe"}, baseEnv(&tree));
    EXPECT_EQ(r.exitCode, 3);
    EXPECT_EQ(r.err, "USB Port Open Failed\nNo USB printer with the id 12ee:9485 or 0525:a702 is attached; this "
                     "program does not talk to the USB printers that are (04b8:0202).\n");
}

TEST(MstCommandLine, AnUnknownCommandIsNamedWithTheCommands)
{
    RunResult r = mst({"frobnicate"}, baseEnv());
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_EQ(r.out, "");
    const std::string firstLine = r.err.substr(0, r.err.find('\n'));
    EXPECT_EQ(firstLine, "Unknown command \"frobnicate\"");
    for (const char* command : {"bt", "codepage", "emulation", "font", "net", "ports", "probe", "psk", "wifi"})
        EXPECT_NE(r.err.find(command), std::string::npos) << command << " missing from " << r.err;

    // After global options, under --json and in Korean: the one error object.
    r = mst({"--port", "COM2", "--lang", "ko", "--json", "frobnicate", "now"}, baseEnv());
    EXPECT_EQ(r.exitCode, 2);
    const auto j = nlohmann::json::parse(r.out, nullptr, false);
    ASSERT_TRUE(j.is_object()) << r.out;
    EXPECT_EQ(j["error"], "알 수 없는 명령입니다: \"frobnicate\"");
    EXPECT_EQ(j["code"], 2);
    EXPECT_EQ(j["detail"].get<std::string>().rfind("the commands are bt, ", 0), 0u) << j["detail"];
    EXPECT_EQ(r.err, "");

    // No command at all is not an unknown one.
    r = mst({}, baseEnv());
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_EQ(r.err.find("Unknown command"), std::string::npos) << r.err;
}

TEST(MstCommandLine, VersionOfEachProgram)
{
    EXPECT_EQ(mst({"--version"}, baseEnv()).out, "mst " MST_VERSION "\n");
    EXPECT_EQ(run(programPath("mst-sim"), {"--version"}, baseEnv()).out, "mst-sim " MST_VERSION "\n");
}

} // namespace
} // namespace mst::test
