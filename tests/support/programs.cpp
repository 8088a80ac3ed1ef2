/*
 * Builds paths under the build and source directories fixed at compile time, and reports a failed
 * settings load as a test failure while returning default settings.
 */
#include "support/programs.h"

#include <gtest/gtest.h>

namespace mst::test {

std::string programPath(const std::string& name) { return std::string(MST_BINARY_DIR) + "/bin/" + name; }

std::string sourcePath(const std::string& relative) { return std::string(MST_SOURCE_DIR) + "/" + relative; }

ProtocolSettings protocolSettings()
{
    const ProtocolSettingsLoad loaded = loadProtocolSettings();
    if (!loaded.settings) ADD_FAILURE() << loaded.error;
    return loaded.settings.value_or(ProtocolSettings{});
}

} // namespace mst::test
