// The network search's handler against 256 simulated modules and 199 simulated printers on
// 127.0.0.1 (the simulator runs on a thread of its own, in real time): the handler's wall time
// as a ratio to the module exchange's 2-second window (the goal is at most 1.05), the CPU the
// handler's thread used, and the CPU of decoding the modules' replies alone. The figures are
// printed in the lines scripts/bench.sh collects.
#include <benchmark/benchmark.h>

#include <poll.h>
#include <time.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "bench/figure.h"
#include "core/clock.h"
#include "core/protocol_settings.h"
#include "netcfg/config_exchange.h"
#include "netcfg/network_session.h"
#include "netcfg/readable_watch.h"
#include "platform/shared_status.h"
#include "sim/network_devices.h"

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
    double wallMs = 0, cpuMs = 0;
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
            return;
        }
        session.deliverHeld();
        watch.pumpReady();
        modules += session.devices().moduleCount();
        printers += session.devices().printerCount();
        ++runs;
    }
    if (runs == 0) return;
    state.counters["handler_ms"] = wallMs / runs;
    state.counters["window_ratio"] = wallMs / runs / kModuleSearchWindowMs;
    state.counters["handler_cpu_ms"] = cpuMs / runs;
    state.counters["modules"] = static_cast<double>(modules) / runs;
    state.counters["printers"] = static_cast<double>(printers) / runs;
    mst::bench::printFigure("search_handler_vs_window", wallMs / runs / kModuleSearchWindowMs, kWindowGoal);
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

} // namespace

BENCHMARK_MAIN();
