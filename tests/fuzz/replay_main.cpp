// Replays a fuzz target's seed files, its corpus and deterministic mutations of them, so that
// the decoders see hostile input in every ordinary and sanitizer test run, not only when a
// fuzzer is run by hand: `TARGET --replay DIR...` (a folder that does not exist is skipped).
// In a build with libFuzzer (MST_LIBFUZZER) any other command line goes to libFuzzer, so one
// program is both the test and the fuzzer.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
#ifdef MST_LIBFUZZER
extern "C" int LLVMFuzzerRunDriver(int* argc, char*** argv, int (*callback)(const uint8_t* data, size_t size));
#endif

namespace {

int replay(int argc, char** argv)
{
    // In name order, so that every run makes the same mutations of the same inputs.
    std::vector<std::filesystem::path> files;
    for (int i = 0; i < argc; ++i) {
        if (!std::filesystem::is_directory(argv[i])) continue;
        for (const auto& entry : std::filesystem::directory_iterator(argv[i])) files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    std::vector<std::vector<uint8_t>> seeds;
    for (const auto& file : files) {
        std::ifstream in(file, std::ios::binary);
        seeds.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    seeds.emplace_back();
    std::mt19937 rng(12345);
    std::size_t runs = 0;
    for (const auto& s : seeds) {
        LLVMFuzzerTestOneInput(s.data(), s.size());
        ++runs;
    }
    // Mutations: flips, truncations, extensions and random blobs, all bounded.
    // A target whose every input costs a whole exchange (sockets, virtual seconds of waiting)
    // asks for fewer with MST_FUZZ_REPLAY_INPUTS.
    long mutations = 20000;
    if (const char* n = std::getenv("MST_FUZZ_REPLAY_INPUTS"); n && std::atol(n) > 0) mutations = std::atol(n);
    for (long i = 0; i < mutations; ++i) {
        std::vector<uint8_t> d = seeds[rng() % seeds.size()];
        switch (rng() % 5) {
        case 0:
            for (int k = 0, n = 1 + rng() % 4; k < n && !d.empty(); ++k)
                d[rng() % d.size()] ^= static_cast<uint8_t>(1u << (rng() % 8));
            break;
        case 1:
            if (!d.empty()) d.resize(rng() % d.size());
            break;
        case 2:
            for (int k = 0, n = 1 + rng() % 64; k < n; ++k) d.push_back(static_cast<uint8_t>(rng()));
            break;
        case 3:
            if (!d.empty()) d[rng() % d.size()] = static_cast<uint8_t>(rng());
            break;
        default:
            d.resize(rng() % 2048);
            for (auto& b : d) b = static_cast<uint8_t>(rng());
        }
        LLVMFuzzerTestOneInput(d.data(), d.size());
        ++runs;
    }
    std::printf("replayed %zu inputs from %zu seeds\n", runs, seeds.size() - 1);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc > 1 && std::strcmp(argv[1], "--replay") == 0) return replay(argc - 2, argv + 2);
#ifdef MST_LIBFUZZER
    return LLVMFuzzerRunDriver(&argc, &argv, LLVMFuzzerTestOneInput);
#else
    return replay(argc - 1, argv + 1); // the folders alone, as a developer may give them
#endif
}
