#include "sim/problem_tally.h"

namespace mst::sim {
namespace {
std::size_t g_total = 0; // the simulator is one thread: its event loop
} // namespace

void addProblems(std::size_t count) { g_total += count; }

std::size_t problemTotal() { return g_total; }

} // namespace mst::sim
