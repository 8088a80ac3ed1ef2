/*
 * Checks that a descriptor has one owner at a time through move, reset and release, by asking the
 * kernel whether its number is still open.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <utility>

#include "core/unique_fd.h"

using namespace mst;

namespace {
// F_GETFD changes nothing and fails on a closed number.
bool isOpenFd(int fd) { return ::fcntl(fd, F_GETFD) != -1; }
} // namespace

TEST(UniqueFd, ClosesOnceWhateverPathTheOwnerTakes)
{
    int raw = -1;
    {
        UniqueFd fd(::open("/dev/null", O_RDONLY | O_CLOEXEC));
        ASSERT_TRUE(fd.valid());
        raw = fd.get();
        UniqueFd moved(std::move(fd));
        EXPECT_FALSE(fd.valid()) << "the moved-from owner holds nothing";
        EXPECT_EQ(moved.get(), raw);
        EXPECT_TRUE(isOpenFd(raw));
    }
    EXPECT_FALSE(isOpenFd(raw)) << "closed by the last owner";

    UniqueFd a(::open("/dev/null", O_RDONLY | O_CLOEXEC));
    const int first = a.get();
    // The new file is opened before reset runs, while `first` is still in use, so it cannot
    // receive the same number and hide the close.
    a.reset(::open("/dev/null", O_RDONLY | O_CLOEXEC));
    EXPECT_FALSE(isOpenFd(first)) << "reset closes what was held";
    const int kept = a.release();
    EXPECT_FALSE(a.valid());
    EXPECT_TRUE(isOpenFd(kept)) << "release gives the descriptor up unclosed";
    ::close(kept);
}
