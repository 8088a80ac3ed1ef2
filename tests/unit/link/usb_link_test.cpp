/*
 * Runs a UsbLink against a fake device tree, so that the search by vendor and product id, the
 * permission message and the transfers can be tested without hardware. In the fixture the printer
 * node leads to a pseudo-terminal, whose far side shows what the link wrote and supplies what it
 * reads. Pauses run on a manual clock, and its callback is where a test answers the challenge or
 * plugs a printer back in while the link is waiting. Searches that might be refused, hang or use
 * up memory run in a child process, which reports back by exit code or output.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <fstream>
#include <memory>
#include <numeric>

#include "link/usb_link.h"
#include "support/child_process.h"
#include "support/fake_usb_tree.h"
#include "support/pty_peer.h"

using namespace mst;
using mst::test::FakeUsbTree;
using mst::test::PtyPeer;
namespace fs = std::filesystem;

namespace {

const ChallengeMask kMask = {0x11, 0x22, 0x33, 0x44, 0x55};

} // namespace

TEST(UsbLinkFind, AcceptsExactIdsAndTakesTheLowestIndex)
{
    struct Printer {
        int n;
        const char* vendor;
        const char* product;
    };
    struct Case {
        const char* what;
        std::vector<Printer> printers;
        const char* chosen; // empty: none
    } cases[] = {
        {"first id", {{0, "12ee", "9485"}}, "lp0"},
        {"second id", {{3, "0525", "a702"}}, "lp3"},
        {"upper case is another id", {{0, "12EE", "9485"}, {1, "0525", "A702"}}, ""},
        {"other product", {{0, "12ee", "9486"}, {1, "0525", "a703"}}, ""},
        {"lowest matching index wins", {{0, "1d6b", "0002"}, {2, "0525", "a702"}, {1, "12ee", "9485"}}, "lp1"},
        {"numeric, not text order", {{10, "12ee", "9485"}, {9, "12ee", "9485"}}, "lp9"},
        {"nothing attached", {}, ""},
    };
    // Each case gets a fresh tree and link, so no printer of an earlier case can be found.
    for (const auto& c : cases) {
        FakeUsbTree tree;
        for (const auto& p : c.printers) tree.addPrinter(p.n, p.vendor, p.product);
        ManualClock clock;
        UsbLink link(clock, kMask, tree.roots());
        if (*c.chosen == '\0') {
            EXPECT_EQ(link.open(), UsbOpen::NotFound) << c.what;
            EXPECT_NE(link.lastError().find("no USB printer"), std::string::npos) << c.what << ": " << link.lastError();
            EXPECT_EQ(link.lastCause(), FailureCause::DeviceMissing) << c.what;
            EXPECT_FALSE(link.isOpen());
        } else {
            EXPECT_EQ(link.open(), UsbOpen::Ok) << c.what << ": " << link.lastError();
            // Only the file name is compared, as the rest of the path depends on the tree's root.
            // With lp10 and lp9 both matching, text order would pick lp10; the expected lp9 shows
            // that indexes are compared as numbers.
            EXPECT_EQ(fs::path(link.devicePath()).filename(), c.chosen) << c.what;
        }
    }
}

TEST(UsbLinkFind, MissingPermissionIsExplained)
{
    FakeUsbTree tree;
    tree.addPrinter(0, "12ee", "9485");
    const fs::path node = tree.root() / "dev/usb/lp0";
    fs::permissions(node, fs::perms::owner_read | fs::perms::owner_write);
    // Root is never refused, so the open is tried by an unprivileged child process.
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    // A failed expectation in the child would not reach the parent's test result, so the outcome
    // travels as an exit code: 0 is good, 10 means the privileges could not be dropped, 11 a wrong
    // result or message. _exit also skips destructors, so the child does not tear down its copy of
    // the tree.
    if (pid == 0) {
        // The group has to go first: once the user id is dropped, the process may no longer change
        // its group.
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(10);
        ManualClock clock;
        UsbLink link(clock, kMask, tree.roots());
        const UsbOpen r = link.open();
        const std::string e = link.lastError();
        const bool explained = link.lastCause() == FailureCause::PermissionDenied &&
                               e.find("permission denied") != std::string::npos &&
                               e.find("lp group") != std::string::npos && e.find("udev") != std::string::npos &&
                               e.find(node.string()) != std::string::npos;
        ::_exit(r == UsbOpen::NotFound && explained ? 0 : 11);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(UsbLinkFind, AttributesThatAreNoRegularSmallFileAreNotRead)
{
    // Under a moved root the id files can be anything. Each open runs in a copy of this
    // program with bounded time and memory: a FIFO once hung the search, /dev/zero ate memory.
    struct Case {
        const char* what;
        std::function<void(const fs::path&)> make; // replaces idVendor
    } cases[] = {
        {"FIFO", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }},
        {"endless device", [](const fs::path& p) { fs::create_symlink("/dev/zero", p); }},
        {"huge file", [](const fs::path& p) { std::ofstream(p) << "12ee\n" << std::string(1 << 20, 'x'); }},
    };
    for (const auto& c : cases) {
        FakeUsbTree tree;
        // Both printers carry a matching id, so lp0 would win if its vendor file were still
        // accepted. The huge file even starts with the right id line, so reading just that line
        // would wrongly choose lp0.
        tree.addPrinter(0, "12ee", "9485");
        tree.addPrinter(1, "12ee", "9485");
        const fs::path vendor = tree.root() / "sys/devices/fake-usb/1-0/idVendor";
        // The old file has to go first, since mkfifo and create_symlink fail on a path that
        // exists.
        fs::remove(vendor);
        c.make(vendor);
        // The child gets 5000 ms and 512 MiB; the name it found, or none, comes back as its
        // output.
        test::RunResult r = test::runInChild(
            [&] {
                ManualClock clock;
                UsbLink link(clock, kMask, tree.roots());
                return link.open() == UsbOpen::Ok ? fs::path(link.devicePath()).filename().string() : "none";
            },
            5000, 512u << 20);
        EXPECT_FALSE(r.timedOut) << c.what << ": the search hangs";
        EXPECT_EQ(r.exitCode, 0) << c.what << ": the search crashed";
        // The printer behind the bad attribute is passed over; the next one is found.
        EXPECT_EQ(r.out, "lp1") << c.what;
    }
}

class UsbLinkTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(pty->ok());
        // The node must exist before the open, which searches the tree. Through it the link talks
        // to the terminal's slave side while the test holds the other end.
        tree.addPrinter(0, "12ee", "9485", pty->slaveName());
        ASSERT_EQ(link.open(), UsbOpen::Ok) << link.lastError();
    }
    // The callbacks refer to locals of the finished test, so the clock must drop them before the
    // fixture's members are destroyed.
    void TearDown() override { clock.setOnAdvance({}); }

    FakeUsbTree tree;
    std::unique_ptr<PtyPeer> pty = std::make_unique<PtyPeer>();
    ManualClock clock;
    UsbLink link{clock, kMask, tree.roots()};
};

TEST_F(UsbLinkTest, WritesGoOutInPiecesOf1024)
{
    // 2500 bytes: two full pieces and a remainder of 452, which goes out short and is not padded.
    Bytes data(2 * 1024 + 452);
    std::iota(data.begin(), data.end(), uint8_t{0});
    EXPECT_EQ(link.write(data), LinkWrite::Sent);
    EXPECT_EQ(link.lastPieces(), (std::vector<std::size_t>{1024, 1024, 452}));
    EXPECT_EQ(pty->drain(), data);
}

TEST_F(UsbLinkTest, VerifyReadsOnceAndFailsAtOnceWithoutAReply)
{
    for (bool answer : {true, false}) {
        clock.setOnAdvance([&](uint64_t) {
            const Bytes frame = pty->drain();
            // With no answer wanted the frame is still drained, so it cannot mix with the frame of
            // a later pass.
            if (!answer || frame.size() != 10) return;
            Bytes reply;
            for (std::size_t k = 0; k < 5; ++k) reply.push_back(static_cast<uint8_t>(frame[3 + k] ^ kMask[k]));
            pty->send(reply);
        });
        const uint64_t before = clock.sleptMs();
        EXPECT_EQ(link.verify(), answer ? Verify::Ok : Verify::NoAnswer);
        // One 100 ms pause, one read: no polling for a late reply.
        EXPECT_EQ(clock.sleptMs() - before, 100u);
    }
}

TEST_F(UsbLinkTest, ReadGivesWhatArrivedAndZeroAtOnceOtherwise)
{
    uint8_t buf[64];
    EXPECT_EQ(link.read(buf), 0);
    pty->send(bytesOf("RX-A1"));
    ASSERT_EQ(link.read(buf), 5);
    EXPECT_EQ(textOf(ByteView(buf, 5)), "RX-A1");
}

TEST_F(UsbLinkTest, CloseSaysWhenTheLinkWasNotOpen)
{
    EXPECT_EQ(link.closeLink(), UsbClose::Closed);
    EXPECT_EQ(link.closeLink(), UsbClose::WasNotOpen);
    uint8_t buf[4];
    EXPECT_EQ(link.write(bytesOf("x")), LinkWrite::NotOpen);
    EXPECT_EQ(link.read(buf), 0);
    ManualClock clock2;
    // A link that was never opened reports the same as one closed twice.
    UsbLink never(clock2, kMask, tree.roots());
    EXPECT_EQ(never.closeLink(), UsbClose::WasNotOpen);
}

TEST_F(UsbLinkTest, UnplugDuringWriteReconnectsAndResendsThePiece)
{
    // The printer goes away before the write; the worker finds it again 2 s later (virtual
    // time), when the test plugs a new one in from the worker's own sleep.
    auto replug = std::make_unique<PtyPeer>();
    // The second terminal is made while the first still exists, so the two have different names,
    // and whatever is drained from the new one was written after the reconnect.
    ASSERT_TRUE(replug->ok());
    // Both steps are needed: the hang-up makes the open handle fail, and removing the node keeps
    // the search from finding the printer again at once.
    pty->hangUp();
    tree.unplug(0);
    const uint64_t start = clock.nowMs();
    bool plugged = false;
    clock.setOnAdvance([&](uint64_t now) {
        // The clock moves only when the link sleeps, so the printer returns in the first pause
        // that reaches 2000 ms; the flag keeps it from being plugged in twice.
        if (!plugged && now - start >= 2000) {
            tree.plug(0, replug->slaveName());
            plugged = true;
        }
    });
    // 1500 bytes make a piece of 1024 and one of 476. The first is the one interrupted, so the new
    // terminal must see all 1500 in order, with nothing missing or doubled.
    Bytes data(1500);
    std::iota(data.begin(), data.end(), uint8_t{7});
    // A write that went out after the reconnect is a write that went out.
    EXPECT_EQ(link.write(data), LinkWrite::SentAfterReconnect);
    EXPECT_TRUE(link.isOpen());
    EXPECT_EQ(replug->drain(), data) << "the interrupted piece is sent again from its start";
    EXPECT_GE(clock.nowMs() - start, 2000u);
    EXPECT_LT(clock.nowMs() - start, 3000u);
    // The reconnect is reported only by the write that went through it; the next one is a plain
    // Sent.
    EXPECT_EQ(link.write(bytesOf("ok")), LinkWrite::Sent);
    EXPECT_EQ(replug->drain(), bytesOf("ok"));
}

TEST_F(UsbLinkTest, TheWaitForAnUnpluggedPrinterIsToldAsItGoes)
{
    struct Told {
        uint64_t waited;
        uint64_t limit;
        bool ended;
        bool open;
    };
    std::vector<Told> told;
    link.setReconnectWatch([&](uint64_t waited, uint64_t limit, bool ended) {
        // The open state is taken inside the call, because after the write only the final state
        // could be seen.
        told.push_back({waited, limit, ended, link.isOpen()});
    });
    // Back after 2 s: told at the start, after each look, and at the end with the link open.
    auto replug = std::make_unique<PtyPeer>();
    ASSERT_TRUE(replug->ok());
    pty->hangUp();
    tree.unplug(0);
    const uint64_t start = clock.nowMs();
    bool plugged = false;
    clock.setOnAdvance([&](uint64_t now) {
        if (!plugged && now - start >= 2000) {
            tree.plug(0, replug->slaveName());
            plugged = true;
        }
    });
    link.write(bytesOf("data"));
    clock.setOnAdvance({});
    ASSERT_GE(told.size(), 3u);
    EXPECT_EQ(told.front().waited, 0u);
    EXPECT_FALSE(told.front().ended);
    for (std::size_t i = 1; i < told.size(); ++i) EXPECT_GE(told[i].waited, told[i - 1].waited);
    EXPECT_EQ(told.back().limit, UsbLink::kReconnectLimitMs);
    EXPECT_TRUE(told.back().ended);
    EXPECT_TRUE(told.back().open);
    // The end is told exactly once, so a watcher can rely on it to take down whatever it showed
    // during the wait.
    EXPECT_EQ(std::count_if(told.begin(), told.end(), [](const Told& t) { return t.ended; }), 1);

    // Never back: the last word comes at the limit, with the link closed.
    told.clear();
    // The link now runs on the second terminal, so that is the one to hang up. With the clock
    // callback removed, nothing plugs a printer in again.
    replug->hangUp();
    tree.unplug(0);
    link.write(bytesOf("lost"));
    ASSERT_FALSE(told.empty());
    EXPECT_TRUE(told.back().ended);
    EXPECT_FALSE(told.back().open);
    EXPECT_GE(told.back().waited, UsbLink::kReconnectLimitMs);
}

TEST_F(UsbLinkTest, PrinterThatNeverComesBackEndsTheWriteClosed)
{
    pty->hangUp();
    tree.unplug(0);
    const uint64_t start = clock.nowMs();
    EXPECT_EQ(link.write(bytesOf("lost")), LinkWrite::Failed);
    EXPECT_FALSE(link.isOpen());
    EXPECT_GE(clock.nowMs() - start, UsbLink::kReconnectLimitMs);
    // The wait may overrun the limit by at most one interval between looks.
    EXPECT_LE(clock.nowMs() - start, UsbLink::kReconnectLimitMs + UsbLink::kReconnectIntervalMs);
    EXPECT_NE(link.lastError().find("30 seconds"), std::string::npos);
    // The failed write has already closed the link, so there is nothing left to close here.
    EXPECT_EQ(link.closeLink(), UsbClose::WasNotOpen);
}
