// mobilesetuptool started without a display, with a display that is not there, and with a
// port it does not have: a clear message and an exit code, never Qt's abort.
#include <gtest/gtest.h>

#include "support/child_process.h"

namespace mst::test {
namespace {

const std::string kProgram = std::string(MST_BINARY_DIR) + "/bin/mobilesetuptool";

// The environment of a machine without a graphical session.
std::map<std::string, std::string> headless(std::map<std::string, std::string> extra = {})
{
    std::map<std::string, std::string> env{{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}, {"QT_QPA_PLATFORM", ""}};
    for (auto& [k, v] : extra) env[k] = v;
    return env;
}

TEST(Startup, WithoutADisplaySaysSoAndPointsToTheCommandLine)
{
    struct Case {
        const char* what;
        std::map<std::string, std::string> env;
        const char* says;
    };
    const Case cases[] = {
        {"no display at all", headless(), "no display to show the window on (DISPLAY and WAYLAND_DISPLAY are empty)"},
        // A display number nobody serves: no socket, so the connection fails at once.
        {"a display that is not there", headless({{"DISPLAY", ":9731"}}), "cannot open the X11 display \":9731\""},
        {"X11 asked for, no DISPLAY", headless({{"QT_QPA_PLATFORM", "xcb"}}), "DISPLAY is empty"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const RunResult r = run(kProgram, {}, c.env, 20000);
        EXPECT_EQ(r.exitCode, 1) << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("command line program mst"), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("xvfb-run"), std::string::npos) << r.err;
        EXPECT_EQ(r.err.find("qt.qpa"), std::string::npos) << r.err; // not Qt's own message
    }
}

TEST(Startup, WrongArgumentsAreRefusedBeforeAnyWindow)
{
    // Refused even where no window could be shown at all: the arguments come first.
    struct Case {
        std::vector<std::string> args;
        const char* says;
    };
    const Case cases[] = {
        {{"--open", "COM12"}, "--open: no port called COM12 (the ports are COM1, COM2"},
        {{"--open", "com1"}, "no port called com1"},
        {{"--show", "nothing"}, "no window called nothing"},
        {{"--lang", "fr"}, "--lang takes en or ko"},
        {{"--open"}, "--open needs a value"},
        {{"--colour"}, "unknown argument --colour"},
        // Qt's own options pass through to Qt; ours are still checked.
        {{"-platform", "offscreen", "--open", "COM12"}, "no port called COM12"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.says);
        const RunResult r = run(kProgram, c.args, headless(), 20000);
        EXPECT_EQ(r.exitCode, 2) << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    }
    const RunResult help = run(kProgram, {"--help"}, headless(), 20000);
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_NE(help.out.find("--open PORT"), std::string::npos);
}

TEST(Startup, AnOffscreenPlatformNeedsNoDisplay)
{
    // -platform offscreen passes the display check: the program starts and shows its window
    // (nobody sees it), so it is still running after a second.
    ChildProcess app;
    ASSERT_TRUE(app.start(kProgram, {"-platform", "offscreen", "--show", "about"}, headless()));
    EXPECT_FALSE(app.waitForLine("never printed", 1000));
    EXPECT_EQ(app.errorOutput().find("no display"), std::string::npos) << app.errorOutput();
    EXPECT_EQ(app.stop(), std::optional<int>(-1)) << "ended on its own: " << app.errorOutput();
}

} // namespace
} // namespace mst::test
