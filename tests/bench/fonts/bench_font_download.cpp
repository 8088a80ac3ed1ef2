// A 4 MiB TrueType font downloaded by mst to mst-sim over TCP on loopback, against a plain copy
// of the same stream to a trivial TCP sink in the same run. Both are timed from the first byte
// read from the file to the last write done: mst reports the time of its send ("seconds" of
// its JSON), the copy is timed here. The copy writes 1,024 bytes at a time, the most the
// download protocol puts in one write, so the ratio is the cost of everything mst does on top
// of the writes themselves; a copy in 64 KiB writes is shown beside it for scale. Goal: the
// download reaches at least 0.8 of the 1 KiB copy's throughput. Also reported: the peak
// resident memory of mst during the download, and during the download of a 300-byte font (it
// reads the font chunk by chunk, so the two should differ by far less than the 4 MiB: the
// goal is at most 1 MiB). The figures are printed in the lines scripts/bench.sh collects.
//
//   build/bin/bench_font_download [--benchmark_...]
#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "bench/figure.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Steady = std::chrono::steady_clock;

constexpr std::size_t kFontSize = 4'194'272; // the largest font a printer takes

std::string program(const char* name)
{
    return std::string(MST_BINARY_DIR) + "/bin/" + name;
}

struct Spawned {
    pid_t pid = -1;
    int out = -1; // the child's standard output
};

Spawned spawn(const std::vector<std::string>& args, const std::vector<std::string>& env = {})
{
    Spawned s;
    int pipeOut[2];
    if (::pipe(pipeOut) != 0) return s;
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, pipeOut[1], 1);
    posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addclose(&fa, pipeOut[0]);
    std::vector<std::string> envStrings;
    for (char** e = environ; *e; ++e) envStrings.emplace_back(*e);
    envStrings.insert(envStrings.end(), env.begin(), env.end());
    std::vector<char*> argv, envp;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    for (auto& e : envStrings) envp.push_back(e.data());
    envp.push_back(nullptr);
    if (posix_spawn(&s.pid, args[0].c_str(), &fa, nullptr, argv.data(), envp.data()) != 0) s.pid = -1;
    posix_spawn_file_actions_destroy(&fa);
    ::close(pipeOut[1]);
    s.out = pipeOut[0];
    return s;
}

// Everything the child writes until it ends, its exit status and its peak resident memory.
struct Finished {
    std::string out;
    int status = -1;
    long maxRssKb = 0;
};
Finished finish(Spawned& s)
{
    Finished f;
    char buf[4096];
    for (ssize_t n; (n = ::read(s.out, buf, sizeof buf)) > 0;) f.out.append(buf, static_cast<std::size_t>(n));
    ::close(s.out);
    rusage usage{};
    int status = 0;
    if (::wait4(s.pid, &status, 0, &usage) == s.pid) {
        f.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        f.maxRssKb = usage.ru_maxrss;
    }
    return f;
}

// mst-sim on a free loopback port, for the whole run.
class Simulator {
public:
    Simulator()
    {
        m_proc = spawn({program("mst-sim"), "--tcp", "127.0.0.1:0", "--emulation", "zpl"},
                       {"MST_PROTOCOL_SETTINGS=" + settings()});
        if (m_proc.pid < 0) return;
        std::string line;
        char c = 0;
        pollfd p{m_proc.out, POLLIN, 0};
        while (line.find('\n') == std::string::npos && ::poll(&p, 1, 10000) > 0 && ::read(m_proc.out, &c, 1) == 1)
            line += c;
        if (const auto at = line.rfind(':'); line.rfind("tcp: listening ", 0) == 0 && at != std::string::npos)
            m_port = std::atoi(line.c_str() + at + 1);
    }
    ~Simulator()
    {
        if (m_proc.pid > 0) {
            ::kill(m_proc.pid, SIGTERM);
            finish(m_proc);
        }
    }
    int port() const { return m_port; }
    static std::string settings() { return std::string(MST_BINARY_DIR) + "/share/mobilesetuptool/protocol.conf"; }

private:
    Spawned m_proc;
    int m_port = 0;
};

// A folder with the font in it, for the whole run.
struct FontFile {
    FontFile()
    {
        char templ[] = "/tmp/mst-bench-XXXXXX";
        if (!::mkdtemp(templ)) return;
        dir = templ;
        path = dir + "/Bench.ttf";
        std::vector<char> bytes(kFontSize);
        uint32_t x = 2463534242u; // xorshift: bytes that do not compress or repeat
        for (char& b : bytes) {
            x ^= x << 13;
            x ^= x >> 17;
            x ^= x << 5;
            b = static_cast<char>(x);
        }
        std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    ~FontFile()
    {
        std::error_code ec;
        if (!dir.empty()) fs::remove_all(dir, ec);
    }
    std::string dir;
    std::string path;
};

// A TCP sink on loopback: takes one connection and reads until it ends.
class Sink {
public:
    Sink()
    {
        m_listen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        if (::bind(m_listen, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(m_listen, 1) != 0 ||
            ::getsockname(m_listen, reinterpret_cast<sockaddr*>(&a), &len) != 0)
            return;
        m_port = ntohs(a.sin_port);
        m_thread = std::thread([this] {
            const int fd = ::accept(m_listen, nullptr, nullptr);
            std::vector<char> buf(64 * 1024);
            for (ssize_t n; fd >= 0 && (n = ::read(fd, buf.data(), buf.size())) > 0;) m_received += static_cast<std::size_t>(n);
            if (fd >= 0) ::close(fd);
        });
    }
    ~Sink()
    {
        if (m_thread.joinable()) m_thread.join();
        ::close(m_listen);
    }
    int port() const { return m_port; }
    std::size_t received()
    {
        if (m_thread.joinable()) m_thread.join();
        return m_received;
    }

private:
    int m_listen = -1;
    int m_port = 0;
    std::thread m_thread;
    std::atomic<std::size_t> m_received{0};
};

// The stream as a plain copy sends it: the file read and written `piece` bytes at a time
// (plus the 47-byte head and the brace, so the byte count is the download's). Seconds from
// the first read to the last write, or nothing when the sink did not get every byte.
std::optional<double> plainCopy(const std::string& path, std::size_t piece)
{
    Sink sink;
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<uint16_t>(sink.port()));
    if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) return std::nullopt;
    const int file = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    std::vector<char> buf(piece, '\0');
    std::size_t sent = 0;
    auto writeAll = [&](const char* data, std::size_t n) {
        for (std::size_t done = 0; done < n;) {
            const ssize_t w = ::send(fd, data + done, n - done, MSG_NOSIGNAL);
            if (w <= 0) return false;
            done += static_cast<std::size_t>(w);
        }
        sent += n;
        return true;
    };
    const auto start = Steady::now();
    bool ok = writeAll(std::string(47, 'h').data(), 47);
    for (ssize_t n; ok && (n = ::read(file, buf.data(), piece)) > 0;) ok = writeAll(buf.data(), static_cast<std::size_t>(n));
    ok = ok && writeAll("}", 1);
    const double seconds = std::chrono::duration<double>(Steady::now() - start).count();
    ::close(file);
    ::close(fd);
    if (!ok || sink.received() != sent) return std::nullopt;
    return seconds;
}

struct Download {
    double seconds = 0;
    double bytes = 0;
    long maxRssKb = 0;
};

std::optional<Download> mstDownload(int port, const std::string& path)
{
    Spawned s = spawn({program("mst"), "--json", "--port", "tcp:127.0.0.1:" + std::to_string(port), "font", "download",
                       path, "--number", "1"},
                      {"MST_PROTOCOL_SETTINGS=" + Simulator::settings(), "LC_ALL=C"});
    if (s.pid < 0) return std::nullopt;
    const Finished f = finish(s);
    const auto j = nlohmann::json::parse(f.out, nullptr, false);
    if (f.status != 0 || j.is_discarded() || !j.contains("seconds")) return std::nullopt;
    return Download{j["seconds"].get<double>(), j["bytes"].get<double>(), f.maxRssKb};
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// The download keeps at least 0.8 of the 1 KiB copy's throughput, and holds no more than
// 1 MiB more memory for a 4 MiB font than for a 300-byte one.
const mst::bench::Goal kRatioGoal = mst::bench::atLeast(0.8);
const mst::bench::Goal kRssGrowthGoal = mst::bench::atMost(1.0);

void printFailedFigures()
{
    using mst::bench::printFigure;
    printFigure("font_download_vs_1k_copy", std::nullopt, kRatioGoal);
    printFigure("font_download_rss_over_300B_font_MiB", std::nullopt, kRssGrowthGoal);
}

void BM_FontDownloadVsPlainCopy(benchmark::State& state)
{
    FontFile font;
    Simulator sim;
    if (font.path.empty() || sim.port() == 0) {
        state.SkipWithError("cannot set up: no temporary folder, or mst-sim did not start (build mst and mst-sim)");
        printFailedFigures();
        return;
    }
    std::vector<double> mstTimes, copyTimes, bigCopyTimes;
    double bytes = 0;
    long peakRssKb = 0;
    for (auto _ : state) {
        const auto d = mstDownload(sim.port(), font.path);
        const auto copy = plainCopy(font.path, 1024);
        const auto bigCopy = plainCopy(font.path, 64 * 1024);
        if (!d || !copy || !bigCopy) {
            state.SkipWithError("the download or a copy failed");
            printFailedFigures();
            return;
        }
        state.SetIterationTime(d->seconds);
        mstTimes.push_back(d->seconds);
        copyTimes.push_back(*copy);
        bigCopyTimes.push_back(*bigCopy);
        bytes = d->bytes;
        peakRssKb = std::max(peakRssKb, d->maxRssKb);
    }
    // The same download of a 300-byte font: what mst needs whatever the font's size.
    const std::string small = font.dir + "/Small.ttf";
    std::ofstream(small, std::ios::binary) << std::string(300, 'x');
    const auto smallDownload = mstDownload(sim.port(), small);
    const double mb = bytes / 1e6;
    if (smallDownload) state.counters["mst_peak_rss_300B_font_MiB"] = static_cast<double>(smallDownload->maxRssKb) / 1024.0;
    state.counters["mst_MBps"] = mb / median(mstTimes);
    state.counters["copy1k_MBps"] = mb / median(copyTimes);
    state.counters["copy64k_MBps"] = mb / median(bigCopyTimes);
    state.counters["ratio"] = median(copyTimes) / median(mstTimes);     // goal: >= 0.8
    state.counters["ratio64k"] = median(bigCopyTimes) / median(mstTimes);
    state.counters["mst_peak_rss_MiB"] = static_cast<double>(peakRssKb) / 1024.0;
    state.counters["font_MiB"] = static_cast<double>(kFontSize) / (1024.0 * 1024.0);
    using mst::bench::printFigure;
    printFigure("font_download_MBps", mb / median(mstTimes), {}, 1);
    printFigure("font_download_vs_1k_copy", median(copyTimes) / median(mstTimes), kRatioGoal, 2);
    printFigure("font_download_vs_64k_copy", median(bigCopyTimes) / median(mstTimes), {}, 2);
    printFigure("font_download_peak_rss_MiB", static_cast<double>(peakRssKb) / 1024.0, {}, 1);
    std::optional<double> growth;
    if (smallDownload) growth = static_cast<double>(peakRssKb - smallDownload->maxRssKb) / 1024.0;
    printFigure("font_download_rss_over_300B_font_MiB", growth, kRssGrowthGoal, 1);
}
BENCHMARK(BM_FontDownloadVsPlainCopy)->Iterations(7)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
