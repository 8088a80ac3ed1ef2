// The network search against 256 simulated modules and 199 simulated printers on loopback, all
// answering at once: `mst net search` as a whole process against mst-sim on 127.0.0.2 (its
// wall time as a ratio to the module exchange's 2-second window); in this process (the
// simulator on a thread of its own, in real time) the search's handler over the same window,
// the end of the whole search as `mst net search` runs it (listening until the printers are
// quiet) over the same window, the CPU the handler's thread used, and the CPU of decoding the
// modules' replies alone. The goal of every ratio is at most 1.05 (2.1 s). The figures are
// printed in the lines scripts/bench.sh collects.
#include <benchmark/benchmark.h>

#include <poll.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "bench/figure.h"
#include "core/clock.h"
#include "core/protocol_settings.h"
#include "netcfg/config_exchange.h"
#include "netcfg/network_session.h"
#include "netcfg/readable_watch.h"
#include "platform/shared_status.h"
#include "sim/network_devices.h"
#include "support/child_process.h"
#include "support/programs.h"

namespace {

using namespace mst;
using namespace mst::netcfg;

constexpr uint32_t kLoopback = 0x7F000001;
constexpr int kModules = 256;
constexpr int kPrinters = 199;
// The handler ends within 5 % of the module exchange's window.
const mst::bench::Goal kWindowGoal = mst::bench::atMost(1.05);

double threadCpuMs()
{
    timespec t{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

ProtocolSettings protocol()
{
    auto loaded = loadProtocolSettings();
    return loaded.settings.value_or(ProtocolSettings{});
}

// The simulated devices, answering from a thread of their own.
class Devices {
public:
    explicit Devices(const ProtocolSettings& p)
    {
        std::string error;
        m_printers.socket.open({kLoopback, 0}, error);
        m_modules.socket.open({kLoopback, 0}, error);
        for (int i = 1; i <= kPrinters; ++i) m_printers.printers.emplace_back(sim::simulatedPrinterRecord(static_cast<unsigned>(i)));
        for (int i = 1; i <= kModules; ++i) {
            sim::NetworkModule::Identity id;
            id.mac = {0x00, 0x30, 0xF9, 0x00, static_cast<uint8_t>(i >> 8), static_cast<uint8_t>(i)};
            id.model = 0x26;
            DeviceConfig c;
            c.productCode = product::kWifi;
            c.localIp = 0x0A010000u + static_cast<uint32_t>(i);
            c.subnetMask = 0xFFFF0000;
            c.ports[0].present = true;
            c.ports[0].setLocalPort(9100);
            c.wifiFlags = 0x00040061;
            m_modules.modules.emplace_back(id, c, p);
        }
        m_thread = std::thread([this] { run(); });
    }
    ~Devices()
    {
        m_stop = true;
        m_thread.join();
    }
    uint16_t printerPort() { return m_printers.socket.local().port; }
    uint16_t modulePort() { return m_modules.socket.local().port; }

private:
    void run()
    {
        while (!m_stop) {
            pollfd p[2] = {{m_printers.socket.fd(), POLLIN, 0}, {m_modules.socket.fd(), POLLIN, 0}};
            if (::poll(p, 2, 20) <= 0) continue;
            if (p[0].revents) m_printers.pump();
            if (p[1].revents) m_modules.pump();
        }
    }
    sim::SimulatedPrinters m_printers;
    sim::SimulatedModules m_modules;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

void BM_SearchHandler(benchmark::State& state)
{
    const ProtocolSettings p = protocol();
    Devices devices(p);
    auto status = SharedStatus::processPrivate();
    PolledWatch watch;
    NetSettings s;
    s.broadcastAddress = "127.0.0.1";
    s.bindAddress = kLoopback;
    s.printerBindPort = 0;
    s.moduleBindPort = 0;
    s.printerPort = devices.printerPort();
    s.modulePort = devices.modulePort();
    NetworkSession session(SystemClock::instance(), *status, watch, p, s);
    double wallMs = 0, cpuMs = 0, endMs = 0;
    std::size_t modules = 0, printers = 0, runs = 0;
    for (auto _ : state) {
        const double cpu0 = threadCpuMs();
        const auto t0 = std::chrono::steady_clock::now();
        const SearchResult r = session.search();
        const auto t1 = std::chrono::steady_clock::now();
        cpuMs += threadCpuMs() - cpu0;
        wallMs += std::chrono::duration<double, std::milli>(t1 - t0).count();
        if (r.failure != BroadcastFailure::None) {
            state.SkipWithError(r.message.c_str());
            mst::bench::printFigure("search_handler_vs_window", std::nullopt, kWindowGoal);
            mst::bench::printFigure("search_end_vs_window", std::nullopt, kWindowGoal);
            return;
        }
        session.deliverHeld();
        listenForPrinters(session, watch, SystemClock::instance());
        endMs += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        modules += session.devices().moduleCount();
        printers += session.devices().printerCount();
        ++runs;
    }
    if (runs == 0) return;
    state.counters["handler_ms"] = wallMs / runs;
    state.counters["window_ratio"] = wallMs / runs / kModuleSearchWindowMs;
    state.counters["search_end_ms"] = endMs / runs;
    state.counters["search_end_ratio"] = endMs / runs / kModuleSearchWindowMs;
    state.counters["handler_cpu_ms"] = cpuMs / runs;
    state.counters["modules"] = static_cast<double>(modules) / runs;
    state.counters["printers"] = static_cast<double>(printers) / runs;
    mst::bench::printFigure("search_handler_vs_window", wallMs / runs / kModuleSearchWindowMs, kWindowGoal);
    mst::bench::printFigure("search_end_vs_window", endMs / runs / kModuleSearchWindowMs, kWindowGoal);
    mst::bench::printFigure("search_handler_cpu_ms", cpuMs / runs, {}, 1);
}
BENCHMARK(BM_SearchHandler)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

// Decoding alone: the 256 modules' replies, captured once, through AcceptReply.
void BM_DecodeModuleReplies(benchmark::State& state)
{
    const ProtocolSettings p = protocol();
    std::vector<Bytes> replies;
    for (int i = 1; i <= kModules; ++i) {
        sim::NetworkModule::Identity id;
        id.mac = {0x00, 0x30, 0xF9, 0x00, static_cast<uint8_t>(i >> 8), static_cast<uint8_t>(i)};
        DeviceConfig c;
        c.productCode = product::kWifi;
        c.localIp = 0x0A010000u + static_cast<uint32_t>(i);
        c.subnetMask = 0xFFFF0000;
        c.ports[0].present = true;
        sim::NetworkModule m(id, c, p);
        replies.push_back(*m.handle(buildSearchRequest()));
    }
    for (auto _ : state) {
        StoredStreamList stored;
        ConfigExchange ex;
        ex.stored = &stored;
        for (const auto& r : replies) AcceptReply(ex, kLoopback, r, p);
        benchmark::DoNotOptimize(ex.modules.size());
        if (ex.modules.size() != replies.size()) state.SkipWithError("a reply was not accepted");
    }
    state.counters["replies"] = static_cast<double>(replies.size());
}
BENCHMARK(BM_DecodeModuleReplies)->Unit(benchmark::kMillisecond);

// `mst --json net search` to mst-sim's modules and printers on 127.0.0.2 (no datagram leaves
// loopback), as a user runs it: the median wall time of a few whole runs over the window.
// A run that does not list every simulated device counts as failed: a search that ends early
// by missing answers is no success.
std::optional<double> mstSearchVsWindow(int runs)
{
    using mst::test::ChildProcess;
    using mst::test::programPath;
    ChildProcess sim;
    if (!sim.start(programPath("mst-sim"), {"--netprn-udp", "127.0.0.2:0", "--netprn-count", std::to_string(kPrinters),
                                            "--netmod-udp", "127.0.0.2:0", "--netmod-count", std::to_string(kModules)})) {
        std::fprintf(stderr, "bench_net_search: cannot start %s\n", programPath("mst-sim").c_str());
        return std::nullopt;
    }
    std::string modulePort, printerPort;
    for (const char* prefix : {"netmod: listening 127.0.0.2:", "netprn: listening 127.0.0.2:"}) {
        const auto line = sim.waitForLine(prefix, 10000);
        if (!line) {
            std::fprintf(stderr, "bench_net_search: mst-sim did not start: %s\n", sim.errorOutput().c_str());
            return std::nullopt;
        }
        (std::string(prefix).starts_with("netmod") ? modulePort : printerPort) = line->substr(line->rfind(':') + 1);
    }
    std::vector<double> wallMs;
    for (int i = 0; i < runs; ++i) {
        const auto r = mst::test::run(programPath("mst"), {"--json", "net", "search", "--broadcast", "127.0.0.2",
                                                           "--printer-port", printerPort, "--module-port", modulePort});
        const auto listed = nlohmann::json::parse(r.out, nullptr, false);
        if (r.exitCode != 0 || listed.is_discarded() || listed["modules"].size() != static_cast<std::size_t>(kModules) ||
            listed["printers"].size() != static_cast<std::size_t>(kPrinters)) {
            std::fprintf(stderr, "bench_net_search: mst net search (exit %d) did not list every device: %s\n", r.exitCode,
                         r.err.c_str());
            return std::nullopt;
        }
        wallMs.push_back(r.wallSeconds * 1000.0);
    }
    std::sort(wallMs.begin(), wallMs.end());
    const double median = wallMs[wallMs.size() / 2];
    std::printf("mst net search: median %.0f ms of %d runs (%zu modules, %d printers)\n", median, runs,
                static_cast<std::size_t>(kModules), kPrinters);
    return median / kModuleSearchWindowMs;
}

} // namespace

int main(int argc, char** argv)
{
    mst::bench::printFigure("mst_net_search_vs_window", mstSearchVsWindow(3), kWindowGoal);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
