// End-to-end timing of `mst probe` against mst-sim, over TCP and over a pseudo-terminal.
// Each figure is the median wall time of the runs, less the simulator's own reply latency,
// as a ratio to the waits the protocol itself mandates for that exchange (the challenge
// schedule's fixed sleeps, the serial wake-up pause, the TCP close pause): 1.0 would be a
// probe that waits for nothing but what the protocol demands.
//
//   zero byte   the model reply ends with its zero byte: nothing is waited for after it
//               (goal: ratio <= 1.05)
//   no zero     the model reply is the name alone: it ends when the line has been quiet for
//               the gap, which is added to the mandated waits (goal: ratio <= 1.05)
//   1-byte      every reply in one-byte pieces 20 ms apart, zero byte at the end (no goal:
//               the pieces' own spacing sets the pace)
//
// The simulator answers a serial command after --serial-latency ms (a pseudo-terminal would
// otherwise answer before a real line could); the probe waits for two such answers beyond
// the challenge, whose latency hides in the 100 ms the challenge waits anyway. That latency
// is the peer's, not the program's: it is printed and taken out. TCP answers at once.
//
// A run whose answer is wrong (not the simulator's model) is counted and shown: a fast probe
// that reads the wrong model is no success.
//
// A program, not a test: it never fails on a figure. Usage: bench_probe [RUNS] (default 10).
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "link/challenge.h"
#include "link/exchange.h"
#include "link/serial_link.h"
#include "link/tcp_link.h"
#include "bench/figure.h"
#include "support/child_process.h"
#include "support/programs.h"
#include "support/temp_dir.h"

using mst::test::ChildProcess;
using mst::test::programPath;

namespace {

constexpr const char* kModel = "RX-C3";
constexpr double kGoal = 1.05;
// The simulator's serial answer delay, and the answers of a probe that wait for it: the
// emulation query's and the model query's.
constexpr int kSerialLatencyMs = 80;
constexpr int kLatentSerialAnswers = 2;

// The sleeps of a probe that no printer can shorten.
double mandatedSeconds(bool tcp)
{
    using namespace mst;
    if (tcp) {
        uint32_t ms = kTcpSchedule.firstWaitMs + TcpLink::kCloseSleepMs;
        for (std::size_t i = 0; i < kTcpSchedule.collectWaitsMs.count; ++i) ms += kTcpSchedule.collectWaitsMs.ms[i];
        return ms / 1000.0;
    }
    return (SerialLink::kWakeUpPauseMs + kSerialSchedule.firstWaitMs) / 1000.0;
}

struct Figures {
    std::vector<double> seconds;
    int wrong = 0;
    int failed = 0;
};

Figures probe(const std::vector<std::string>& portArgs, int runs)
{
    Figures f;
    for (int i = 0; i < runs; ++i) {
        std::vector<std::string> args = portArgs;
        args.insert(args.end(), {"--json", "probe"});
        const mst::test::RunResult r =
            mst::test::run(programPath("mst"), args, {{"LC_ALL", "C"}, {"MST_PORT_MAP", ""}}, 60000);
        if (r.exitCode != 0) {
            ++f.failed;
            continue;
        }
        const auto j = nlohmann::json::parse(r.out, nullptr, false);
        if (j.is_discarded() || !j.contains("model") || j["model"] != kModel) ++f.wrong;
        f.seconds.push_back(r.wallSeconds);
    }
    return f;
}

double median(std::vector<double> v)
{
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

enum class Replies { ZeroByte, NoZero, OneBytePieces };

const char* repliesName(Replies r)
{
    switch (r) {
    case Replies::ZeroByte: return "zero byte";
    case Replies::NoZero: return "no zero";
    case Replies::OneBytePieces: return "1-byte";
    }
    return "";
}

} // namespace

int main(int argc, char** argv)
{
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
    std::printf("mst probe against mst-sim, %d runs each; ratio = (median - simulator latency) / mandated waits\n", runs);
    {
        // What no probe can go below: the process's own start-up and end, with an open that
        // fails at once (no device behind the name) and so waits for nothing. Shown so that a
        // ratio above the goal on a loaded machine can be told apart from a wait of the probe.
        mst::test::TempDir dir;
        std::vector<double> starts;
        for (int i = 0; i < runs; ++i) {
            const mst::test::RunResult r = mst::test::run(
                programPath("mst"), {"--port", "COM1", "--map", "COM1=" + dir.path() + "/none", "probe"},
                {{"LC_ALL", "C"}, {"MST_PORT_MAP", ""}}, 60000);
            starts.push_back(r.wallSeconds);
        }
        std::printf("mst start-up and end alone (an open that fails at once): median %.3f s, in every figure below\n",
                    median(starts));
        mst::bench::printFigure("probe_mst_start_and_end_s", median(starts));
    }
    std::printf("%-5s %-9s %9s %8s %10s %7s %6s %-7s  %s\n", "door", "replies", "median s", "sim s", "mandated s",
                "ratio", "goal", "verdict", "result");
    for (const Replies replies : {Replies::ZeroByte, Replies::NoZero, Replies::OneBytePieces}) {
        mst::test::TempDir dir;
        const std::string pty = dir.path() + "/printer";
        std::vector<std::string> simArgs = {"--tcp", "127.0.0.1:0", "--pty-link", pty, "--model", kModel,
                                            "--serial-latency", std::to_string(kSerialLatencyMs)};
        if (replies == Replies::NoZero) simArgs.emplace_back("--model-without-zero");
        if (replies == Replies::OneBytePieces) simArgs.insert(simArgs.end(), {"--split", "1"});
        ChildProcess sim;
        if (!sim.start(programPath("mst-sim"), simArgs)) {
            std::fprintf(stderr, "bench_probe: cannot start %s\n", programPath("mst-sim").c_str());
            return 1;
        }
        const auto ptyLine = sim.waitForLine("pty: ", 10000);
        const auto tcpLine = sim.waitForLine("tcp: listening ", 10000);
        if (!ptyLine || !tcpLine) {
            std::fprintf(stderr, "bench_probe: mst-sim did not start: %s\n", sim.errorOutput().c_str());
            return 1;
        }
        const std::string tcpPort = tcpLine->substr(tcpLine->rfind(':') + 1);
        for (const bool tcp : {true, false}) {
            const std::vector<std::string> port =
                tcp ? std::vector<std::string>{"--port", "tcp:127.0.0.1:" + tcpPort}
                    : std::vector<std::string>{"--port", "COM1", "--map", "COM1=" + pty};
            const Figures f = probe(port, runs);
            const double m = median(f.seconds);
            const double latency = tcp ? 0.0 : kSerialLatencyMs * kLatentSerialAnswers / 1000.0;
            double mandated = mandatedSeconds(tcp);
            if (replies == Replies::NoZero) mandated += mst::kTextReplyQuietGapMs / 1000.0;
            const double ratio = mandated > 0 ? (m - latency) / mandated : 0.0;
            const bool hasGoal = replies != Replies::OneBytePieces;
            std::string result = f.wrong == 0 && f.failed == 0 ? std::string("model ") + kModel + " every run" : "";
            if (f.wrong) result += std::to_string(f.wrong) + " run(s) read a wrong model ";
            if (f.failed) result += std::to_string(f.failed) + " run(s) failed";
            const char* verdict = !hasGoal ? "-" : f.seconds.empty() ? "failed" : ratio <= kGoal ? "meets" : "misses";
            std::printf("%-5s %-9s %9.3f %8.3f %10.3f %7.2f %6s %-7s  %s\n", tcp ? "tcp" : "pty", repliesName(replies), m,
                        latency, mandated, ratio, hasGoal ? "1.05" : "-", verdict, result.c_str());
            const std::string name = std::string("probe_") + (tcp ? "tcp_" : "pty_") +
                                     (replies == Replies::ZeroByte ? "zero_byte"
                                      : replies == Replies::NoZero ? "no_zero_byte"
                                                                   : "1_byte_pieces") +
                                     "_vs_mandated";
            mst::bench::printFigure(name, f.seconds.empty() || f.failed ? std::nullopt : std::optional<double>(ratio),
                                    hasGoal ? mst::bench::atMost(kGoal) : mst::bench::Goal{}, 2);
        }
        sim.stop();
    }
    return 0;
}
