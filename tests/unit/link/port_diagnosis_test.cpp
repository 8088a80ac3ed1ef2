// What a failed open is told with: the facts a diagnosis finds on fake sysfs and /proc trees
// and on real pseudo-terminals, and the words the failure-cause table gives them.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <pty.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>

#include "link/failure_cause.h"
#include "link/port_diagnosis.h"
#include "support/fake_usb_tree.h"

namespace mst {
namespace {

namespace fs = std::filesystem;
using test::FakeUsbTree;

// A /proc of processes whose fd links name files of the tree.
class FakeProc {
public:
    // Sits inside the root it is given, beside the fake dev and sysfs folders. It only creates
    // files; nothing here removes them.
    explicit FakeProc(const fs::path& root) : m_root(root / "proc") { fs::create_directories(m_root); }
    // The comm text is written as given, so callers add the newline that the kernel puts after the
    // name.
    void add(int pid, const std::string& comm, const std::vector<std::string>& openFiles)
    {
        const fs::path p = m_root / std::to_string(pid);
        fs::create_directories(p / "fd");
        std::ofstream(p / "comm") << comm;
        int fd = 0;
        // Descriptors are numbered from 0 in the order given. A symlink needs no existing target,
        // which lets a caller pass "socket:[1234]" as the kernel shows it.
        for (const auto& file : openFiles) fs::create_symlink(file, p / "fd" / std::to_string(fd++));
    }
    std::string path() const { return m_root.string(); }

private:
    fs::path m_root;
};

TEST(PortDiagnosis, HoldersAreTheProcessesWithTheNodeOpenByPid)
{
    FakeUsbTree tree;
    FakeProc proc(tree.root());
    const std::string node = tree.roots().dev + "/ttyUSB0";
    // A plain file stands in for the device node. The temporary stream closes at the end of the
    // statement, so the file exists before anything looks it up.
    std::ofstream(node).put('\0');
    fs::create_symlink(node, tree.root() / "by-id");
    // Added first but expected last, which shows the sorting by pid. The node is its second
    // descriptor, so a search that stopped at the first would miss it.
    proc.add(900, "screen\n", {"/dev/null", node});
    proc.add(77, "minicom\n", {node});
    // Has descriptors but not the node; its socket link names no file at all and must simply not
    // match.
    proc.add(78, "bash\n", {"/dev/null", "socket:[1234]"});
    // An escape byte in a process name must not reach the operator's terminal. It is expected back
    // as '?', with the rest of the sequence left as harmless text.
    proc.add(79, "\x1B[31mred\n", {node});
    fs::create_directories(tree.root() / "proc/self/fd"); // not a pid
    fs::create_directories(tree.root() / "proc/80");       // no fd folder (another user's)

    const std::vector<DeviceHolder> expected = {{77, "minicom"}, {79, "?[31mred"}, {900, "screen"}};
    // The expected names have no newline, so the one that ends each comm file is taken off.
    EXPECT_EQ(processesHolding(node, proc.path()), expected);
    // Asked by another name of the node, the same processes.
    EXPECT_EQ(processesHolding((tree.root() / "by-id").string(), proc.path()), expected);
    // The third argument caps the list. With 1 only the lowest pid, 77, is left, not the process
    // added first.
    EXPECT_EQ(processesHolding(node, proc.path(), 1), std::vector<DeviceHolder>{expected[0]});
    EXPECT_TRUE(processesHolding(tree.roots().dev + "/ttyUSB1", proc.path()).empty());
}

// Uses the real /proc: a child process opens the terminal and waits while the parent looks for it.
TEST(PortDiagnosis, ARealPseudoTerminalHeldByAnotherProcessNamesIt)
{
    int master = -1;
    int slave = -1;
    ASSERT_EQ(::openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    // Taken while the slave is still open, since ttyname needs a live descriptor, and copied
    // because its buffer belongs to the C library. With the parent's slave closed afterwards, the
    // child's own open is what the search has to find.
    const std::string name = ::ttyname(slave);
    ::close(slave);
    // Tells the parent when the child has tried its open; without it the search could run too
    // early.
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        ::prctl(PR_SET_NAME, "mst-port-holder");
        // O_NOCTTY keeps the terminal from becoming the child's controlling terminal.
        const int fd = ::open(name.c_str(), O_RDWR | O_NOCTTY);
        // Sent after both the rename and the open, so once the parent has the byte, /proc already
        // shows the two.
        [[maybe_unused]] auto n = ::write(ready[1], fd >= 0 ? "y" : "n", 1);
        ::pause();
        ::_exit(0);
    }
    char c = 0;
    ASSERT_EQ(::read(ready[0], &c, 1), 1);
    // Must come before the kill, as the child's /proc entry goes with it. The result is only
    // stored here and checked after the cleanup, so a mismatch leaves no child waiting.
    const std::vector<DeviceHolder> holders = processesHolding(name, "/proc");
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    ::close(ready[0]);
    ::close(ready[1]);
    ::close(master);
    ASSERT_EQ(c, 'y');
    // This process still had the master open during the search but is not listed, because the
    // master is not the slave's node. The name is 15 characters, the most that PR_SET_NAME keeps.
    EXPECT_EQ(holders, (std::vector<DeviceHolder>{{pid, "mst-port-holder"}}));
}

TEST(PortDiagnosis, EachCauseGetsItsFacts)
{
    FakeUsbTree tree;
    // Neither this printer nor the next has an id the program accepts, so both can be reported as
    // other printers below.
    tree.addPrinter(0, "04b8", "0202");
    tree.addPrinter(2, "1d6b", "0104");
    tree.addVirtualTty("rfcomm1");
    FakeProc proc(tree.root());
    DeviceRoots roots = tree.roots();
    // Points the search for holders at the fake processes instead of the machine's own.
    roots.proc = proc.path();
    const std::string tty = roots.dev + "/ttyUSB0";
    std::ofstream(tty).put('\0');
    ::chmod(tty.c_str(), 0640);
    // A group one may join (the root group is never advised); root may give the file any group.
    const gid_t dialout = 20;
    // An owner of -1 leaves the owner as it is and changes only the group.
    ASSERT_EQ(::chown(tty.c_str(), static_cast<uid_t>(-1), dialout), 0) << "the test runs as root";
    const group* dialoutGroup = ::getgrgid(dialout);
    // On a machine where group 20 has no name, the number itself is the expected text.
    const std::string dialoutName = dialoutGroup ? dialoutGroup->gr_name : "20";
    proc.add(42, "cat\n", {tty});
    const QueueOnDevice queue = [&](std::string_view device) { return device == tty ? "Label" : ""; };

    // The file has a holder and a queue, yet neither is looked for under this cause; the facts are
    // the group, the user and the mode.
    const PortDiagnosis permission = diagnosePort(FailureCause::PermissionDenied, PortKind::Serial, tty, roots, queue);
    EXPECT_EQ(permission.device, tty);
    EXPECT_EQ(permission.group, dialoutName);
    EXPECT_FALSE(permission.user.empty());
    // 0640 lets the group read but not write. Joining the group would not be enough, so the mode
    // is reported too.
    EXPECT_EQ(permission.modeWithoutGroupAccess, 0640u);
    EXPECT_TRUE(permission.holders.empty());

    // The same device under another cause: now the holder and the queue are filled in and the
    // group stays empty.
    const PortDiagnosis busy = diagnosePort(FailureCause::InUse, PortKind::Serial, tty, roots, queue);
    EXPECT_EQ(busy.holders, (std::vector<DeviceHolder>{{42, "cat"}}));
    EXPECT_EQ(busy.queue, "Label");
    EXPECT_TRUE(busy.group.empty());

    // rfcomm names: bound (in sysfs) or not; other missing devices have no fact.
    const auto rfcomm = [&](const std::string& path) {
        return diagnosePort(FailureCause::DeviceMissing, PortKind::Serial, path, roots, queue).unboundRfcomm;
    };
    EXPECT_EQ(rfcomm("/dev/rfcomm7"), 7);
    // addVirtualTty gave rfcomm1 an entry in the fake sysfs, so it counts as bound; rfcomm7 has
    // none and gives its number.
    EXPECT_EQ(rfcomm("/dev/rfcomm1"), std::nullopt);
    EXPECT_EQ(rfcomm("/dev/ttyUSB3"), std::nullopt);

    // No accepted USB printer attached: the ids of those that are.
    const PortDiagnosis usb = diagnosePort(FailureCause::DeviceMissing, PortKind::Usb, {}, roots, queue);
    EXPECT_EQ(usb.otherUsbPrinters, (std::vector<std::string>{"04b8:0202", "1d6b:0104"}));
    EXPECT_TRUE(usb.device.empty());
    // With ours attached, its node is the one looked at.
    tree.addPrinter(5, "0525", "a702");
    // No path is passed for USB. The node comes from the attached printer with an accepted id,
    // here number 5, hence usb/lp5.
    const PortDiagnosis ours = diagnosePort(FailureCause::PermissionDenied, PortKind::Usb, {}, roots, queue);
    EXPECT_EQ(ours.device, roots.dev + "/usb/lp5");
    EXPECT_TRUE(ours.otherUsbPrinters.empty());
    EXPECT_EQ(ours.group, "") << "a node of the root group";

    // A network printer has no device to look at.
    const PortDiagnosis tcp = diagnosePort(FailureCause::NotReachable, PortKind::Tcp, {}, roots, queue);
    EXPECT_TRUE(tcp.device.empty());
}

TEST(PortDiagnosis, TheFactsAreWordedInBothLanguagesInPlaceOfTheGeneralAdvice)
{
    // Has no mode set, so the advice ends with joining the group and says nothing of a udev rule.
    PortDiagnosis group;
    group.device = "/dev/ttyUSB0";
    group.group = "dialout";
    group.user = "ana";
    PortDiagnosis closed = group;
    closed.group = "tty";
    // Neither group bit is set, which adds the udev sentence. The mode is worded in octal with its
    // leading zero, as 0600.
    closed.modeWithoutGroupAccess = 0600;
    PortDiagnosis busy;
    busy.device = "/dev/ttyS2";
    // The pids are out of order on purpose: the text lists 1234 before 99, so the wording keeps
    // the order it is given.
    busy.holders = {{1234, "minicom"}, {99, "screen"}};
    busy.queue = "Label";
    // With no holders the sentence about closing a program drops out and the queue sentence stands
    // alone.
    PortDiagnosis queueOnly;
    queueOnly.device = "/dev/usb/lp0";
    queueOnly.queue = "Receipts";
    PortDiagnosis rfcomm;
    rfcomm.device = "/dev/rfcomm0";
    // Zero is a real device number and differs from an unset value: the advice must still appear
    // and say "rfcomm bind 0".
    rfcomm.unboundRfcomm = 0;
    PortDiagnosis otherUsb;
    otherUsb.otherUsbPrinters = {"04b8:0202", "1d6b:0104"};

    struct Case {
        FailureCause cause;
        PortKind kind;
        // Points at the locals above, which outlive the loop, so one diagnosis can serve several
        // rows.
        const PortDiagnosis* diagnosis;
        UiLanguage language;
        std::string text;
    };
    const Case cases[] = {
        {FailureCause::PermissionDenied, PortKind::Serial, &group, UiLanguage::English,
         "You have no permission to use /dev/ttyUSB0. It belongs to the group dialout: add your user to that group "
         "(sudo usermod -aG dialout ana), then log in again."},
        {FailureCause::PermissionDenied, PortKind::Usb, &closed, UiLanguage::English,
         "You have no permission to use /dev/ttyUSB0. It belongs to the group tty: add your user to that group (sudo "
         "usermod -aG tty ana), then log in again. Its mode (0600) does not let that group read and write it "
         "either: install a udev rule that does (MODE=\"0660\")."},
        {FailureCause::PermissionDenied, PortKind::Serial, &closed, UiLanguage::Korean,
         "/dev/ttyUSB0 장치를 사용할 권한이 없습니다. 이 장치는 tty 그룹의 것입니다. 사용자를 그 그룹에 추가한 "
         "뒤(sudo usermod -aG tty ana) 다시 로그인하십시오. 장치의 권한(0600)은 그 그룹에도 읽기와 쓰기를 "
         "허용하지 않으므로, 그룹에 읽기와 쓰기 권한을 주는 udev 규칙(MODE=\"0660\")도 설치하십시오."},
        {FailureCause::InUse, PortKind::Serial, &busy, UiLanguage::English,
         "/dev/ttyS2 is in use by minicom (pid 1234), screen (pid 99). Close that program and try again. The printer "
         "queue Label prints to /dev/ttyS2: stop that queue or move it to another device, and try again."},
        {FailureCause::InUse, PortKind::Usb, &queueOnly, UiLanguage::Korean,
         "프린터 대기열 Receipts이(가) /dev/usb/lp0 장치로 인쇄합니다. 그 대기열을 멈추거나 다른 장치로 옮긴 뒤 "
         "다시 시도하십시오."},
        {FailureCause::DeviceMissing, PortKind::Serial, &rfcomm, UiLanguage::English,
         "No Bluetooth device is bound to /dev/rfcomm0. Pair the printer, then bind it: sudo rfcomm bind 0 "
         "XX:XX:XX:XX:XX:XX (the printer's Bluetooth address; bluetoothctl devices lists the paired ones)."},
        {FailureCause::DeviceMissing, PortKind::Usb, &otherUsb, UiLanguage::English,
         "No USB printer with the id 12ee:9485 or 0525:a702 is attached; this program does not talk to the USB "
         "printers that are (04b8:0202, 1d6b:0104)."},
        {FailureCause::DeviceMissing, PortKind::Usb, &otherUsb, UiLanguage::Korean,
         "ID가 12ee:9485 또는 0525:a702인 USB 프린터가 연결되어 있지 않습니다. 연결된 USB 프린터(04b8:0202, "
         "1d6b:0104)는 이 프로그램이 통신하지 않는 프린터입니다."},
    };
    // The port is passed as "where", a word found in none of the expected texts: when a diagnosis
    // names a device, the words use that name.
    for (const Case& c : cases)
        EXPECT_EQ(failureCauseText(c.cause, c.kind, "where", c.language, {}, *c.diagnosis), c.text);

    // Facts that do not go with the cause change nothing; no facts give the general advice.
    EXPECT_EQ(failureCauseText(FailureCause::InUse, PortKind::Serial, "/dev/ttyUSB0", UiLanguage::English, {}, group),
              failureCauseText(FailureCause::InUse, PortKind::Serial, "/dev/ttyUSB0", UiLanguage::English));
    // An empty diagnosis must read the same as leaving the argument out, so a caller that found no
    // facts can pass it on as it is.
    EXPECT_EQ(failureCauseText(FailureCause::PermissionDenied, PortKind::Serial, "/dev/ttyUSB0", UiLanguage::English, {},
                               PortDiagnosis{}),
              failureCauseText(FailureCause::PermissionDenied, PortKind::Serial, "/dev/ttyUSB0", UiLanguage::English));
}

} // namespace
} // namespace mst
