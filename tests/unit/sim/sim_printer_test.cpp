// The simulator's frame log and reply sender on real descriptors: one parseable line per
// frame, and a peer that does not read cannot make the simulator block or buffer without
// bound.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "sim/sim_printer.h"
#include "support/temp_dir.h"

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

TEST(FrameLog, OneJsonLinePerFrame)
{
    const test::TempDir dir;
    const std::filesystem::path path = std::filesystem::path(dir.path()) / "frames.jsonl";
    {
        FrameLog log;
        std::string error;
        ASSERT_TRUE(log.open(path.string(), error)) << error;
        log.write(Transport::Tcp, Bytes{0x1C, 0x45, 0x43});
        log.write(Transport::Serial, Bytes{});
        log.write(Transport::Usb, Bytes{0x00, 0xFF});
    }
    std::ifstream in(path);
    std::vector<nlohmann::json> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(nlohmann::json::parse(line));
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0]["transport"], "tcp");
    EXPECT_EQ(lines[0]["hex"], "1C4543");
    EXPECT_EQ(lines[1]["transport"], "serial");
    EXPECT_EQ(lines[1]["hex"], "");
    EXPECT_EQ(lines[2]["transport"], "usb");
    EXPECT_EQ(lines[2]["hex"], "00FF");
    EXPECT_TRUE(lines[2]["t"].is_number_unsigned());
}

TEST(FrameLog, PinIsNeverLoggedInClearAndEachStreamKeepsItsOwnFrame)
{
    const test::TempDir dir;
    const std::filesystem::path path = std::filesystem::path(dir.path()) / "frames.jsonl";
    {
        FrameLog log;
        std::string error;
        ASSERT_TRUE(log.open(path.string(), error)) << error;
        // The PIN frame cut over two TCP reads, with a serial read between them.
        log.write(Transport::Tcp, Bytes{0x1B, 'b', 't', 0x05, 0x90, '1'});
        log.write(Transport::Serial, bytesOf("1234"));
        log.write(Transport::Tcp, bytesOf("234"));
    }
    std::ifstream in(path);
    std::vector<std::string> hex;
    for (std::string line; std::getline(in, line);) hex.push_back(nlohmann::json::parse(line)["hex"]);
    EXPECT_EQ(hex, (std::vector<std::string>{"1B627405902A", "31323334", "2A2A2A"}));
}

TEST(FrameLog, ProblemsRideOnTheirFrameAndStayJson)
{
    const test::TempDir dir;
    const std::filesystem::path path = std::filesystem::path(dir.path()) / "frames.jsonl";
    {
        FrameLog log;
        std::string error;
        ASSERT_TRUE(log.open(path.string(), error)) << error;
        log.write(Transport::Serial, Bytes{0x1B, '[', 'M', 0x01});
        log.write(Transport::Usb, Bytes{0x1C, 'E', 'S', '1'},
                  {{"wrong guard word", "unlock \"quoted\" \\ and \x01\xC3"}, {"unknown bytes", ""}});
        log.resetStream(Transport::Usb); // nothing left: no line
        log.resetStream(Transport::Tcp, {{"cut-off", "font frame"}});
    }
    std::ifstream in(path);
    std::vector<nlohmann::json> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(nlohmann::json::parse(line));
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].dump(), R"({"hex":"1B5B4D01","t":)" + lines[0]["t"].dump() + R"(,"transport":"serial"})");
    EXPECT_EQ(lines[1]["hex"], "1C455331");
    EXPECT_EQ(lines[1]["problems"].dump(),
              R"([{"detail":"unlock \"quoted\" \\ and \u0001Ã","name":"wrong guard word"},{"name":"unknown bytes"}])");
    EXPECT_FALSE(lines[2].contains("hex")); // no frame: readers of frames skip it
    EXPECT_EQ(lines[2]["transport"], "tcp");
    EXPECT_EQ(lines[2]["problems"].dump(), R"([{"detail":"font frame","name":"cut-off"}])");
    EXPECT_TRUE(lines[2]["t"].is_number_unsigned());
}

TEST(FrameLog, UnwritablePathIsAClearError)
{
    FrameLog log;
    std::string error;
    EXPECT_FALSE(log.open("/nonexistent-dir/x.jsonl", error));
    EXPECT_NE(error.find("/nonexistent-dir/x.jsonl"), std::string::npos) << error;
}

TEST(ReplySender, PeerThatDoesNotReadNeitherBlocksNorGrows)
{
    int fds[2];
    ASSERT_EQ(::pipe2(fds, O_NONBLOCK), 0);
    EventLoop loop;
    {
        ReplySender sender(loop, fds[1], Transport::Tcp);
        // Far more than a pipe holds, unspaced: must return (the rest is dropped).
        std::vector<Bytes> big(64, Bytes(16 * 1024, 0x41));
        sender.send(big, false);
        // Spaced replies queue, but never beyond the bound.
        std::vector<Bytes> pieces(100000, Bytes(4, 0x42));
        sender.send(pieces, true);
    } // destroying the sender cancels its timers: the loop must not call into it
    int timerRan = 0;
    loop.after(60, [&] {
        ++timerRan;
        loop.stop();
    });
    loop.run();
    EXPECT_EQ(timerRan, 1);
    ::close(fds[0]);
    ::close(fds[1]);
}

TEST(ReplySender, SpacedPiecesArriveInOrder)
{
    int fds[2];
    ASSERT_EQ(::pipe2(fds, O_NONBLOCK), 0);
    EventLoop loop;
    ReplySender sender(loop, fds[1], Transport::Serial);
    sender.send({bytesOf("RX"), bytesOf("-A"), bytesOf("1")}, true);
    // Only the first piece goes out at once; the rest follow on the loop's timers.
    EXPECT_EQ(readSome(fds[0], 2), bytesOf("RX"));
    loop.after(80, [&] { loop.stop(); });
    loop.run();
    EXPECT_EQ(readSome(fds[0], 3), bytesOf("-A1"));
    ::close(fds[0]);
    ::close(fds[1]);
}

TEST(ReplySender, LatencyHoldsTheAnswerBack)
{
    int fds[2];
    ASSERT_EQ(::pipe2(fds, O_NONBLOCK), 0);
    EventLoop loop;
    ReplySender sender(loop, fds[1], Transport::Serial, 30);
    sender.send({bytesOf("1")}, false);
    pollfd p{fds[0], POLLIN, 0};
    EXPECT_EQ(::poll(&p, 1, 0), 0) << "answered before the latency";
    loop.after(80, [&] { loop.stop(); });
    loop.run();
    EXPECT_EQ(readSome(fds[0], 1), bytesOf("1"));
    ::close(fds[0]);
    ::close(fds[1]);
}

} // namespace
} // namespace mst::sim
