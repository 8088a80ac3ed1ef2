#pragma once
// Where mst-sim's network printers and modules may listen. They answer searches and take
// writes from whoever reaches them, so they stay on loopback (127.0.0.0/8), which only this
// machine reaches, unless --lan says they may serve a network (inside a network namespace a
// test made, or on a bench LAN with real programs).
#include <cstdint>
#include <string>

namespace mst::sim {

// True when --lan was given.
bool lanAllowed();

// Whether a device may listen on `address` (host order); when not, `error` says why and
// names `option` and --lan.
bool reachAllowed(uint32_t address, const std::string& option, std::string& error);

} // namespace mst::sim
