// `mst psk` against wpa_passphrase (Debian's wpasupplicant) as whole processes on the same
// inputs, as a script that derives keys pays for them: start-up, the derivation and the end.
// Each run gets the passphrase on standard input and its SSID on the command line; the runs
// of the two programs alternate, and each figure is the median of its runs. Every key is
// compared byte for byte with wpa_passphrase's and with DeriveWpaPsk's in this process; a
// mismatch is a failed measurement, not a figure. Also shown: DeriveWpaPsk alone, in process.
//
// A program, not a test: it never fails on a figure. Usage: bench_psk [ROUNDS] (default 40;
// each round runs both programs once per input).
#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

#include "bench/figure.h"
#include "core/bytes.h"
#include "support/child_process.h"
#include "support/programs.h"
#include "wifi/wpa_psk.h"

namespace {

using mst::bench::atMost;
using mst::bench::printFigure;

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

std::string inProcess(const Input& in)
{
    mst::wifi::WpaPsk psk{};
    const std::string pass(in.passphrase), ssid(in.ssid);
    mst::wifi::DeriveWpaPsk(psk, mst::bytesOf(pass), mst::bytesOf(ssid));
    std::string hex = mst::toHex(psk);
    for (auto& c : hex) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return hex;
}

std::optional<std::string> onPath(const std::string& name)
{
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/bin:/bin";
    for (std::size_t at = 0; at <= dirs.size();) {
        const std::size_t end = std::min(dirs.find(':', at), dirs.size());
        const std::string candidate = dirs.substr(at, end - at) + "/" + name;
        if (::access(candidate.c_str(), X_OK) == 0) return candidate;
        at = end + 1;
    }
    return std::nullopt;
}

struct Run {
    std::optional<std::string> key; // nothing when the program failed
    double wallMs = 0;
    double cpuMs = 0;
};

// One whole process: the key it printed (mst psk prints the key alone; wpa_passphrase a
// network block whose psk= line holds it) and its times.
Run runOnce(const std::string& program, bool wpaPassphrase, const Input& in)
{
    const std::vector<std::string> args =
        wpaPassphrase ? std::vector<std::string>{in.ssid} : std::vector<std::string>{"psk", "--ssid", in.ssid};
    const auto t0 = std::chrono::steady_clock::now();
    const mst::test::RunResult r = mst::test::runWithInput(program, args, std::string(in.passphrase) + "\n", 30000);
    Run run;
    run.wallMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    run.cpuMs = r.cpuSeconds * 1000;
    if (r.exitCode != 0) return run;
    std::string out = r.out;
    if (wpaPassphrase) {
        const auto at = out.find("\tpsk=");
        if (at == std::string::npos) return run;
        out = out.substr(at + 5);
    }
    run.key = out.substr(0, out.find('\n'));
    return run;
}

double median(std::vector<double> v)
{
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

void failAll(const char* why)
{
    std::fprintf(stderr, "bench_psk: %s\n", why);
    for (const char* name : {"psk_mst_process_ms", "psk_wpa_passphrase_process_ms", "psk_process_ratio"})
        printFigure(name, std::nullopt, std::string(name) == "psk_process_ratio" ? atMost(1.05) : mst::bench::Goal{});
}

} // namespace

int main(int argc, char** argv)
{
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 40;
    const std::string mst = mst::test::programPath("mst");
    const auto wpa = onPath("wpa_passphrase");
    if (!wpa) {
        failAll("wpa_passphrase is not installed (Debian package wpasupplicant)");
        return 1;
    }
    std::vector<double> mstWall, wpaWall, mstCpu, wpaCpu;
    for (int round = 0; round < rounds; ++round) {
        for (const auto& in : kInputs) {
            // Alternate which program goes first, so that neither always finds the caches warm.
            const bool mstFirst = round % 2 == 0;
            const Run a = runOnce(mstFirst ? mst : *wpa, !mstFirst, in);
            const Run b = runOnce(mstFirst ? *wpa : mst, mstFirst, in);
            const Run& ours = mstFirst ? a : b;
            const Run& theirs = mstFirst ? b : a;
            if (!ours.key || !theirs.key) {
                failAll(!ours.key ? "mst psk failed" : "wpa_passphrase failed");
                return 1;
            }
            if (*ours.key != *theirs.key || *ours.key != inProcess(in)) {
                failAll(("the keys differ for SSID " + std::string(in.ssid)).c_str());
                return 1;
            }
            mstWall.push_back(ours.wallMs);
            wpaWall.push_back(theirs.wallMs);
            mstCpu.push_back(ours.cpuMs);
            wpaCpu.push_back(theirs.cpuMs);
        }
    }
    std::vector<double> derive;
    for (int i = 0; i < rounds; ++i) {
        for (const auto& in : kInputs) {
            const auto t0 = std::chrono::steady_clock::now();
            const std::string key = inProcess(in);
            derive.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
        }
    }
    std::printf("%zu runs of each program (%d rounds of %zu inputs), keys equal in every run\n", mstWall.size(),
                rounds, std::size(kInputs));
    printFigure("psk_mst_process_ms", median(mstWall));
    printFigure("psk_wpa_passphrase_process_ms", median(wpaWall));
    printFigure("psk_process_ratio", median(mstWall) / median(wpaWall), atMost(1.05));
    printFigure("psk_process_cpu_ratio", median(mstCpu) / median(wpaCpu));
    printFigure("psk_derive_in_process_ms", median(derive));
    return 0;
}
