// The shared status really is shared: two mappings of one name see each other's writes, the
// area is the user's alone, and a name held with wider permissions is refused.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/shared_status.h"
#include "support/child_process.h"

namespace mst {
namespace {

class SharedStatusTest : public testing::Test {
protected:
    std::string name = "/mst-test-status-" + std::to_string(getpid()) + "-" +
                       testing::UnitTest::GetInstance()->current_test_info()->name();
    void TearDown() override { shm_unlink(name.c_str()); }
};

TEST_F(SharedStatusTest, TwoMappingsShareTheSixValuesStartingAtZero)
{
    std::string error;
    auto a = SharedStatus::open(name, &error);
    ASSERT_TRUE(a) << error;
    auto b = SharedStatus::open(name, &error);
    ASSERT_TRUE(b) << error;
    for (int f = 0; f < SharedStatus::kFieldCount; ++f) EXPECT_EQ(a->get(SharedStatus::Field(f)), 0);

    for (int f = 0; f < SharedStatus::kFieldCount; ++f) a->set(SharedStatus::Field(f), 100 + f);
    for (int f = 0; f < SharedStatus::kFieldCount; ++f) EXPECT_EQ(b->get(SharedStatus::Field(f)), 100 + f);
    b->set(SharedStatus::SaveResult, -7);
    EXPECT_EQ(a->saveResult(), -7);

    // A second process sees them too (as a second running program would).
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        auto c = SharedStatus::open(name);
        const bool ok = c && c->get(SharedStatus::PrinterCount) == 103;
        if (c) c->set(SharedStatus::ModuleCount, 42);
        _exit(ok ? 0 : 1);
    }
    int st = 0;
    ASSERT_EQ(waitpid(child, &st, 0), child);
    EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0);
    EXPECT_EQ(a->moduleCount(), 42);
}

TEST_F(SharedStatusTest, CreatedForTheUserOnly)
{
    const mode_t old = umask(0);
    auto a = SharedStatus::open(name);
    umask(old);
    ASSERT_TRUE(a);
    const int fd = shm_open(name.c_str(), O_RDONLY, 0);
    ASSERT_GE(fd, 0);
    struct stat s {};
    ASSERT_EQ(fstat(fd, &s), 0);
    close(fd);
    EXPECT_EQ(s.st_mode & 0777, 0600u);
    EXPECT_EQ(s.st_uid, geteuid());
    EXPECT_NE(SharedStatus::userAreaName().find(std::to_string(geteuid())), std::string::npos);
}

TEST_F(SharedStatusTest, NameHeldWithWiderPermissionsIsRefused)
{
    const int fd = shm_open(name.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
    ASSERT_GE(fd, 0);
    fchmod(fd, 0666);
    close(fd);
    std::string error;
    EXPECT_FALSE(SharedStatus::open(name, &error));
    EXPECT_NE(error.find("not used"), std::string::npos);
}

TEST_F(SharedStatusTest, AreaShrunkByAnotherProcessIsNoCrash)
{
    // Another process of the user cuts the area short (to nothing, or mid-way): reads and
    // writes go on, the values that are gone read as 0, and a write puts the area back.
    // It runs in a copy of this program: with a mapping, the first access died of SIGBUS.
    for (const off_t size : {off_t{0}, off_t{10}}) {
        SCOPED_TRACE(size);
        shm_unlink(name.c_str());
        test::RunResult r = test::runInChild(
            [&] {
                auto a = SharedStatus::open(name);
                if (!a) return std::string("no area");
                a->set(SharedStatus::SearchDone, 7);
                a->set(SharedStatus::FoundTotal, 9);
                const int fd = shm_open(name.c_str(), O_RDWR, 0);
                if (fd < 0 || ftruncate(fd, size) != 0) return std::string("cannot shrink");
                close(fd);
                std::string seen = std::to_string(a->searchDone()) + " " + std::to_string(a->foundTotal());
                a->set(SharedStatus::FoundTotal, 11);
                auto b = SharedStatus::open(name);
                return seen + " " + (b ? std::to_string(b->foundTotal()) : std::string("-"));
            },
            5000);
        EXPECT_EQ(r.exitCode, 0) << "the access crashed";
        EXPECT_EQ(r.out, size == 0 ? "0 0 11" : "7 0 11");
    }
}

TEST(SharedStatusTicks, ElapsedTimeSurvivesThe32BitWrap)
{
    auto s = SharedStatus::processPrivate();
    ASSERT_TRUE(s);
    s->markSearchStart(0xFFFF'FFFFull - 100);
    EXPECT_EQ(s->msSinceSearchStart(0x1'0000'0000ull + 1399), 1500u);
    s->markSearchStart(5'000'000);
    EXPECT_EQ(s->msSinceSearchStart(5'001'501), 1501u);
}

} // namespace
} // namespace mst
