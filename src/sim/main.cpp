// mst-sim: the virtual printer and its network peers. Runs until SIGINT or SIGTERM.
#include <signal.h>
#include <poll.h>
#include <unistd.h>

#include <cstdio>

#include "sim/problem_tally.h"
#include "sim/sim_feature.h"

namespace mst::sim {

// A function-local static is built on the first call, so the list is ready even for a static
// initialiser that runs before this file's own.
std::vector<std::function<std::unique_ptr<Feature>()>>& featureFactories()
{
    static std::vector<std::function<std::unique_ptr<Feature>()>> f;
    return f;
}

} // namespace mst::sim

namespace {
// Global because a signal handler gets no context: the handler writes to [1] and the event loop
// watches [0].
int g_stopPipe[2] = {-1, -1};
void onStopSignal(int)
{
    // write() may be called from a signal handler, unlike most of the library; its result is
    // dropped as the handler could do nothing about it.
    char c = 0;
    [[maybe_unused]] auto n = ::write(g_stopPipe[1], &c, 1);
}
} // namespace

int main(int argc, char** argv)
{
    using namespace mst::sim;
    CLI::App app{"mst-sim: the virtual printer, its modules and network peers"};
    app.set_version_flag("--version", "mst-sim " MST_VERSION);
    std::vector<std::unique_ptr<Feature>> features;
    for (auto& make : featureFactories()) features.push_back(make());
    for (auto& f : features) f->addOptions(app);
    CLI11_PARSE(app, argc, argv);

    EventLoop loop;
    // The pipe must exist before the handlers do, or an early signal would write to descriptor -1.
    if (::pipe(g_stopPipe) != 0) return 1;
    struct sigaction sa {};
    sa.sa_handler = onStopSignal;
    ::sigaction(SIGINT, &sa, nullptr);
    ::sigaction(SIGTERM, &sa, nullptr);
    ::signal(SIGPIPE, SIG_IGN);
    // A signal that comes while features start leaves its byte in the pipe, so the loop still
    // finds it once it runs.
    loop.watch(g_stopPipe[0], POLLIN, [&](short) { loop.stop(); });

    int rc = 0;
    std::string error;
    for (auto& f : features) {
        if (!f->start(loop, error)) {
            std::fprintf(stderr, "mst-sim: %s\n", error.c_str());
            rc = 1;
            break;
        }
    }
    const bool ran = rc == 0;
    if (ran) rc = loop.run();
    // Stops every feature, also one whose start() failed or was never reached, so stop() must cope
    // with that.
    for (auto& f : features) f->stop();
    if (ran) {
        // The last line of a run: tests assert that a whole run departed from no protocol.
        std::printf("problems: %zu\n", problemTotal());
        std::fflush(stdout);
    }
    return rc;
}
