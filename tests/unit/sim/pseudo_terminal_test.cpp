// The simulator's pseudo-terminal on real descriptors: every byte passes untouched, and the
// program may close and reopen the port at will.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/bytes.h"
#include "sim/pseudo_terminal.h"

namespace mst::sim {
namespace {

// Reads from `fd` until `want` bytes arrived or 2 s passed.
Bytes readSome(int fd, std::size_t want)
{
    Bytes got;
    for (int i = 0; i < 40 && got.size() < want; ++i) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 50) <= 0) continue;
        uint8_t buf[256];
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n > 0) got.insert(got.end(), buf, buf + n);
    }
    return got;
}

TEST(PseudoTerminal, PassesControlBytesUntouchedBothWays)
{
    PseudoTerminal pty;
    std::string error;
    ASSERT_TRUE(pty.open(error)) << error;
    int slave = ::open(pty.slavePath().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(slave, 0);
    // CR, LF, XON, XOFF, ^C, ^D, ^Z, zero and high bytes: a cooked terminal would change,
    // swallow or act on several of these.
    const Bytes bytes = {0x0D, 0x0A, 0x11, 0x13, 0x03, 0x04, 0x1A, 0x00, 0x7F, 0xFF, 0x1C, 0x1B};
    ASSERT_EQ(::write(slave, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    EXPECT_EQ(readSome(pty.master(), bytes.size()), bytes);
    ASSERT_EQ(::write(pty.master(), bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    EXPECT_EQ(readSome(slave, bytes.size()), bytes);
    ::close(slave);
}

TEST(PseudoTerminal, SurvivesTheProgramClosingThePort)
{
    PseudoTerminal pty;
    std::string error;
    ASSERT_TRUE(pty.open(error)) << error;
    for (int round = 0; round < 2; ++round) {
        int slave = ::open(pty.slavePath().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        ASSERT_GE(slave, 0);
        ::close(slave);
        // No hang-up on the master between opens: poll() must not report anything.
        pollfd p{pty.master(), POLLIN, 0};
        EXPECT_EQ(::poll(&p, 1, 0), 0) << "round " << round;
    }
}

} // namespace
} // namespace mst::sim
