#pragma once
// Child programs for the end-to-end tests: started with fork and exec, their output read
// through pipes, every wait bounded, and always killed and reaped by the destructor.
#include <sys/resource.h>
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace mst::test {

struct RunResult {
    int exitCode = -1;     // -1 when killed (time-out or signal)
    int termSignal = 0;    // the signal that ended it; 0 when it returned or timed out
    bool timedOut = false;
    std::string out;
    std::string err;
    double wallSeconds = 0;
    double cpuSeconds = 0; // user + system of the child alone (from wait4)
};

class ChildProcess {
public:
    ChildProcess() = default;
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;
    ~ChildProcess();

    // Starts `path` with `args`; `env` entries are added to (or replace) this process's
    // environment. stdout and stderr are piped. With `input` the child's standard input is a
    // pipe holding those bytes (at most 64 KiB, what a pipe takes without a reader), closed
    // after them unless `keepInputOpen`: then the child waits for more that never comes.
    // False when the program cannot be started.
    bool start(const std::string& path, const std::vector<std::string>& args,
               const std::map<std::string, std::string>& env = {},
               const std::optional<std::string>& input = std::nullopt, bool keepInputOpen = false);

    // The next stdout line that starts with `prefix`, waiting at most `timeoutMs`; lines
    // read meanwhile are kept in seen().
    std::optional<std::string> waitForLine(const std::string& prefix, int timeoutMs);
    const std::vector<std::string>& seen() const { return m_lines; }
    // What the program has written to stderr so far (without waiting).
    const std::string& errorOutput();

    // Waits for the program to end (at most `timeoutMs`, then kills it), collecting its output.
    RunResult finish(int timeoutMs);

    // True while the program has not ended (it is not reaped here: stop() and finish() still
    // give its exit code).
    bool running() const;
    void signal(int sig);
    // SIGTERM, then SIGKILL if it has not ended within 2 s; reaps it. Its exit code, or
    // -1 when it had to be killed or died of a signal; nothing when it was not running.
    std::optional<int> stop();
    pid_t pid() const { return m_pid; }

private:
    bool readSome(int timeoutMs);

    pid_t m_pid = -1;
    int m_out = -1;
    int m_err = -1;
    int m_in = -1;
    std::string m_outBuf;
    std::string m_errBuf;
    std::vector<std::string> m_lines;
};

// Runs a program to its end (bounded) and returns what it did.
RunResult run(const std::string& path, const std::vector<std::string>& args,
              const std::map<std::string, std::string>& env = {}, int timeoutMs = 30000);
// The same with `input` on the program's standard input (see ChildProcess::start).
RunResult runWithInput(const std::string& path, const std::vector<std::string>& args, const std::string& input,
              int timeoutMs = 30000, bool keepInputOpen = false);

// Runs `fn` in a forked copy of this test program, so that a call that hangs or eats memory
// fails the test instead of stopping it: at most `timeoutMs` (then the copy is killed) and,
// when `memoryLimitBytes` is not 0, that much address space. `out` is what `fn` returned,
// `exitCode` 0 when it returned, 3 when it threw, -1 when it was killed or died of a signal.
RunResult runInChild(const std::function<std::string()>& fn, int timeoutMs, std::size_t memoryLimitBytes = 0);

} // namespace mst::test
