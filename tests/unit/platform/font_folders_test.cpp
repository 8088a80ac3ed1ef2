// The user's fonts folder by the XDG base directory rule.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/font_folders.h"
#include "support/environment.h"

namespace mst {
namespace {

TEST(FontFolders, TheUsersFontsFolder)
{
    const test::ScopedEnv home("HOME", std::string("/home/op"));
    struct Case {
        std::optional<std::string> xdgDataHome;
        const char* folder;
    } cases[] = {
        {"/data/op", "/data/op/fonts/"},
        {"/data/op//", "/data/op/fonts/"},
        {"/", "/fonts/"},
        // Unset, empty or relative: the default under the home folder.
        {std::nullopt, "/home/op/.local/share/fonts/"},
        {"", "/home/op/.local/share/fonts/"},
        {"relative/data", "/home/op/.local/share/fonts/"},
    };
    for (const Case& c : cases) {
        const test::ScopedEnv xdg("XDG_DATA_HOME", c.xdgDataHome);
        EXPECT_EQ(userFontFolder(), c.folder) << c.xdgDataHome.value_or("(unset)");
    }
}

} // namespace
} // namespace mst
