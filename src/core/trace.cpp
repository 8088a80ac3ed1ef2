#include "core/trace.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>

namespace mst::trace {
namespace {

struct State {
    std::mutex mutex;
    int level = -1; // not read from the environment yet
    std::function<void(std::string_view)> sink;
};

State& state()
{
    static State s;
    return s;
}

int levelLocked(State& s)
{
    if (s.level < 0) {
        const char* env = std::getenv("MST_TRACE");
        s.level = env && *env ? std::atoi(env) : Off;
        if (s.level < 0) s.level = Off;
    }
    return s.level;
}

void emit(State& s, std::string_view text)
{
    if (s.sink) {
        s.sink(text);
    } else {
        std::fprintf(stderr, "mst: %.*s\n", static_cast<int>(text.size()), text.data());
    }
}

} // namespace

int level()
{
    auto& s = state();
    std::lock_guard lock(s.mutex);
    return levelLocked(s);
}

void setLevel(int l)
{
    auto& s = state();
    std::lock_guard lock(s.mutex);
    s.level = l < 0 ? Off : l;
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
    if (levelLocked(s) >= Lines) emit(s, text);
}

void frame(std::string_view label, ByteView bytes)
{
    auto& s = state();
    std::lock_guard lock(s.mutex);
    if (levelLocked(s) < Frames) return;
    std::string text(label);
    text += " [" + std::to_string(bytes.size()) + "] " + toHex(bytes, " ");
    emit(s, text);
}

} // namespace mst::trace
