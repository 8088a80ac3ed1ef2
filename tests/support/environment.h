#pragma once
// An environment variable set (or unset) for the life of the object, and put back as it was
// afterwards, so that a test leaves the process's environment as it found it.
#include <optional>
#include <string>

namespace mst::test {

class ScopedEnv {
public:
    // Sets NAME to `value`; with nothing, removes NAME.
    ScopedEnv(std::string name, const std::optional<std::string>& value);
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::string m_name;
    std::optional<std::string> m_old;
};

} // namespace mst::test
