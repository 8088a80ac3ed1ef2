#pragma once
// Where the tests find this build's programs and files, and the protocol settings they share
// with the programs (the launcher points MST_PROTOCOL_SETTINGS at the build's copy).
#include <string>

#include "core/protocol_settings.h"

namespace mst::test {

// bin/NAME of this build ("mst", "mst-sim", "mobilesetuptool").
std::string programPath(const std::string& name);
// A file of the source tree, by its path from the repository's root.
std::string sourcePath(const std::string& relative);

// The protocol settings every program of the test reads; a test failure (and zero values)
// when they cannot be loaded.
ProtocolSettings protocolSettings();

} // namespace mst::test
