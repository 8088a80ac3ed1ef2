// The desktop program's start as a user meets it: the time from starting `mobilesetuptool`
// to its main window being mapped on the display, and its resident memory then and once the
// window has been shown for half a second. It runs under a private Xvfb server (started here
// with -displayfd, so that two runs never share one) and watches the root window for the
// first MapNotify: the X server's own word that the window is on the screen. Each figure is
// the median of the runs; the first run, with cold caches, counts like the others.
//
// A program, not a test: it never fails on a figure. Usage: bench_window_start [RUNS]
// (default 7).
#include <xcb/xcb.h>

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bench/figure.h"
#include "support/child_process.h"
#include "support/programs.h"
#include "support/temp_dir.h"

namespace {

using mst::bench::atMost;
using mst::bench::printFigure;
using Steady = std::chrono::steady_clock;

// Goals: a window that appears within half a second of the start, and a program that holds
// no more memory than a small Qt Widgets program does.
constexpr double kMappedGoalMs = 500;
constexpr double kRssGoalMiB = 80;

// A value of /proc/PID/status in MiB ("VmRSS", "VmHWM"), nothing when it cannot be read.
std::optional<double> statusMiB(pid_t pid, const std::string& key)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(in, line);) {
        if (line.rfind(key + ":", 0) == 0) return std::strtod(line.c_str() + key.size() + 1, nullptr) / 1024.0;
    }
    return std::nullopt;
}

struct Connection {
    // A server that has just named its display may not take connections for a moment on a
    // busy machine: a few tries, 100 ms apart, within two seconds.
    explicit Connection(const std::string& display) : c(xcb_connect(display.c_str(), nullptr))
    {
        for (int tries = 1; xcb_connection_has_error(c) && tries < 20; ++tries) {
            xcb_disconnect(c);
            ::poll(nullptr, 0, 100);
            c = xcb_connect(display.c_str(), nullptr);
        }
    }
    ~Connection() { xcb_disconnect(c); }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    xcb_connection_t* c;
};

// Waits at most `timeoutMs` for a top-level window to be mapped; true when one was.
bool waitForMap(xcb_connection_t* c, int timeoutMs)
{
    const auto deadline = Steady::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        while (xcb_generic_event_t* e = xcb_poll_for_event(c)) {
            const bool mapped = (e->response_type & 0x7F) == XCB_MAP_NOTIFY;
            std::free(e);
            if (mapped) return true;
        }
        if (xcb_connection_has_error(c)) return false;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Steady::now()).count();
        if (left <= 0) return false;
        pollfd p{xcb_get_file_descriptor(c), POLLIN, 0};
        ::poll(&p, 1, static_cast<int>(left));
    }
}

double median(std::vector<double> v)
{
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

void failAll(const std::string& why)
{
    std::fprintf(stderr, "bench_window_start: %s\n", why.c_str());
    printFigure("window_start_to_mapped_ms", std::nullopt, atMost(kMappedGoalMs), 0);
    printFigure("window_rss_at_mapped_MiB", std::nullopt, {}, 1);
    printFigure("window_rss_shown_MiB", std::nullopt, atMost(kRssGoalMiB), 1);
}

} // namespace

int main(int argc, char** argv)
{
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
    mst::test::ChildProcess xvfb;
    if (!xvfb.start("/usr/bin/Xvfb", {"-displayfd", "1", "-screen", "0", "1280x800x24", "-nolisten", "tcp"})) {
        failAll("cannot start /usr/bin/Xvfb (Debian package xvfb)");
        return 1;
    }
    const auto number = xvfb.waitForLine("", 15000);
    if (!number) {
        failAll("Xvfb did not start: " + xvfb.errorOutput());
        return 1;
    }
    const std::string display = ":" + *number;
    mst::test::TempDir home; // the program's settings and caches stay out of the user's
    std::vector<double> mappedMs, rssAtMap, rssShown;
    for (int run = 0; run < runs; ++run) {
        Connection x(display);
        if (xcb_connection_has_error(x.c)) {
            failAll("cannot connect to Xvfb on " + display);
            return 1;
        }
        xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(x.c)).data;
        const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(x.c, screen->root, XCB_CW_EVENT_MASK, &mask);
        xcb_flush(x.c);
        mst::test::ChildProcess app;
        const auto t0 = Steady::now();
        if (!app.start(mst::test::programPath("mobilesetuptool"), {"--lang", "en"},
                       {{"DISPLAY", display},
                        {"QT_QPA_PLATFORM", "xcb"},
                        {"LANG", "C.UTF-8"},
                        {"XDG_CONFIG_HOME", home.path() + "/config"},
                        {"MST_PORT_MAP", ""}})) {
            failAll("cannot start mobilesetuptool");
            return 1;
        }
        if (!waitForMap(x.c, 30000)) {
            failAll("no window was mapped within 30 s: " + app.errorOutput());
            return 1;
        }
        mappedMs.push_back(std::chrono::duration<double, std::milli>(Steady::now() - t0).count());
        const auto atMap = statusMiB(app.pid(), "VmRSS");
        ::usleep(500 * 1000);
        const auto shown = statusMiB(app.pid(), "VmRSS");
        if (!atMap || !shown) {
            failAll("cannot read the program's memory in /proc");
            return 1;
        }
        rssAtMap.push_back(*atMap);
        rssShown.push_back(*shown);
        app.stop();
    }
    xvfb.stop();
    std::printf("mobilesetuptool under Xvfb %s, %d runs\n", display.c_str(), runs);
    printFigure("window_start_to_mapped_ms", median(mappedMs), atMost(kMappedGoalMs), 0);
    printFigure("window_rss_at_mapped_MiB", median(rssAtMap), {}, 1);
    printFigure("window_rss_shown_MiB", median(rssShown), atMost(kRssGoalMiB), 1);
    return 0;
}
