// DeriveWpaPsk against wpa_passphrase (Debian's wpasupplicant) on the same inputs, in the
// same run. Each wpa_passphrase result is compared byte for byte with ours; a mismatch
// stops the benchmark with an error. The "ratio" counter is wpa_passphrase's time per key
// (process start included, as a script calling it would pay) over ours.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "core/bytes.h"
#include "wifi/wpa_psk.h"

extern char** environ;

namespace {

struct Input {
    const char* ssid;
    const char* passphrase;
};
// Test inputs only: the IEEE 802.11i vectors and a long passphrase.
const Input kInputs[] = {
    {"IEEE", "password"},
    {"ThisIsASSID", "ThisIsAPassword"},
    {"ZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZ", "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"},
    {"bench-net", "a fairly long passphrase of sixty-three characters, for timing"},
};

std::string ours(const Input& in)
{
    mst::wifi::WpaPsk psk{};
    std::string pass(in.passphrase), ssid(in.ssid);
    mst::wifi::DeriveWpaPsk(psk, mst::bytesOf(pass), mst::bytesOf(ssid));
    std::string hex = mst::toHex(psk);
    for (auto& c : hex) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return hex;
}

// Runs "wpa_passphrase SSID" with the passphrase on standard input (not on its command
// line) and returns the psk= line's value.
std::optional<std::string> wpaPassphrase(const Input& in)
{
    int toChild[2], fromChild[2];
    if (::pipe(toChild) != 0) return std::nullopt;
    if (::pipe(fromChild) != 0) return std::nullopt;
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, toChild[0], 0);
    posix_spawn_file_actions_adddup2(&fa, fromChild[1], 1);
    posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addclose(&fa, toChild[1]);
    posix_spawn_file_actions_addclose(&fa, fromChild[0]);
    std::string ssid(in.ssid);
    char prog[] = "wpa_passphrase";
    char* argv[] = {prog, ssid.data(), nullptr};
    pid_t pid = 0;
    int rc = posix_spawnp(&pid, "wpa_passphrase", &fa, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&fa);
    ::close(toChild[0]);
    ::close(fromChild[1]);
    if (rc != 0) {
        ::close(toChild[1]);
        ::close(fromChild[0]);
        return std::nullopt;
    }
    std::string line = std::string(in.passphrase) + "\n";
    [[maybe_unused]] auto w = ::write(toChild[1], line.data(), line.size());
    ::close(toChild[1]);
    std::string out;
    char buf[512];
    for (ssize_t n; (n = ::read(fromChild[0], buf, sizeof buf)) > 0;) out.append(buf, static_cast<std::size_t>(n));
    ::close(fromChild[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    auto at = out.find("\tpsk=");
    if (at == std::string::npos) return std::nullopt;
    return out.substr(at + 5, 64);
}

void BM_DeriveWpaPsk(benchmark::State& state)
{
    const Input& in = kInputs[state.range(0)];
    for (auto _ : state) benchmark::DoNotOptimize(ours(in));
}
BENCHMARK(BM_DeriveWpaPsk)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

void BM_DeriveWpaPskVsWpaPassphrase(benchmark::State& state)
{
    using Clock = std::chrono::steady_clock;
    double oursNs = 0, theirsNs = 0;
    std::size_t keys = 0;
    for (auto _ : state) {
        for (const auto& in : kInputs) {
            auto t0 = Clock::now();
            std::string a = ours(in);
            auto t1 = Clock::now();
            auto b = wpaPassphrase(in);
            auto t2 = Clock::now();
            if (!b) {
                state.SkipWithError("wpa_passphrase did not run (install wpasupplicant)");
                return;
            }
            if (*b != a) {
                state.SkipWithError(("PSK differs from wpa_passphrase for SSID " + std::string(in.ssid)).c_str());
                return;
            }
            oursNs += std::chrono::duration<double, std::nano>(t1 - t0).count();
            theirsNs += std::chrono::duration<double, std::nano>(t2 - t1).count();
            ++keys;
        }
    }
    if (keys == 0) return;
    state.counters["ours_ms"] = oursNs / keys / 1e6;
    state.counters["wpa_passphrase_ms"] = theirsNs / keys / 1e6;
    state.counters["ratio"] = theirsNs / oursNs;
    state.counters["matched"] = static_cast<double>(keys);
}
BENCHMARK(BM_DeriveWpaPskVsWpaPassphrase)->Iterations(5)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
