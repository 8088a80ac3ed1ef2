#pragma once
// How many frames departed from a protocol in this run of the simulator, whichever peer it
// played found them (the printer and its modules, the network printers). mst-sim says the
// total when it ends ("problems: N"), so that a test can assert a whole run was clean.
#include <cstddef>

namespace mst::sim {

void addProblems(std::size_t count);
std::size_t problemTotal();

} // namespace mst::sim
