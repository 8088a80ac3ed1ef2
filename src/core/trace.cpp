/*
 * Writes diagnostic text to a replaceable sink or to stderr, filtered by a level. All functions
 * share one State and hold its mutex while the sink runs, so output of several threads does not
 * mix. A sink must therefore not call back into these functions: the mutex is not recursive and
 * the call would block.
 */
#include "core/trace.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

namespace mst::trace {
namespace {

struct State {
    std::mutex mutex;
    bool levelKnown = false; // read from the environment at the first use
    Level level = Level::Off;
    std::function<void(std::string_view)> sink;
};

State& state()
{
    static State s;
    return s;
}

// The caller must hold the mutex. Text that is not a number reads as 0 and means Off; 2 or more
// means Frames.
Level levelLocked(State& s)
{
    if (!s.levelKnown) {
        const char* env = std::getenv("MST_TRACE");
        const int n = env && *env ? std::atoi(env) : 0;
        s.level = n >= 2 ? Level::Frames : n == 1 ? Level::Lines : Level::Off;
        s.levelKnown = true;
    }
    return s.level;
}

void emit(State& s, std::string_view text)
{
    if (s.sink) {
        s.sink(text);
    } else {
        // The precision is needed because a string_view need not end in a zero byte.
        std::fprintf(stderr, "mst: %.*s\n", static_cast<int>(text.size()), text.data());
    }
}

} // namespace

Level level()
{
    auto& s = state();
    std::lock_guard lock(s.mutex);
    return levelLocked(s);
}

void setLevel(Level l)
{
    auto& s = state();
    std::lock_guard lock(s.mutex);
    s.level = l;
    // Marks the level as decided, so a later first use does not replace it from the environment.
    s.levelKnown = true;
}

void setSink(std::function<void(std::string_view)> sink)
{
    auto& s = state();
    std::lock_guard lock(s.mutex);
    s.sink = std::move(sink);
}

void line(std::string_view text)
{
    auto& s = state();
    std::lock_guard lock(s.mutex);
    if (levelLocked(s) >= Level::Lines) emit(s, text);
}

void frame(std::string_view label, ByteView bytes)
{
    auto& s = state();
    std::lock_guard lock(s.mutex);
    // Tested before the dump is built, so a disabled trace costs no hex conversion.
    if (levelLocked(s) < Level::Frames) return;
    std::string text(label);
    text += " [" + std::to_string(bytes.size()) + "] " + toHex(bytes, " ");
    emit(s, text);
}

void fixedLine(std::string_view fixedText, int linuxErrno)
{
    auto& s = state();
    std::lock_guard lock(s.mutex);
    if (levelLocked(s) < Level::Lines) return;
    emit(s, fixedText);
    // Written under the same lock, so the cause directly follows its fixed text.
    if (linuxErrno != 0) emit(s, "errno " + std::to_string(linuxErrno) + ": " + std::strerror(linuxErrno));
}

} // namespace mst::trace
