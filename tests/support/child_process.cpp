/*
 * Runs programs and functions in forked processes under a time limit and gathers their output,
 * exit status and CPU time. start() forks and leaves the parent's pipe ends in the object;
 * readSome() moves what arrives into m_outBuf and m_errBuf, and waitForLine(), errorOutput() and
 * finish() are loops around it. A descriptor of -1 means closed and an m_pid of -1 means nothing
 * is left to reap; finish() and stop() both return the object to that state. runInChild() stands
 * apart from the class, with one pipe and no exec.
 */
#include "support/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

extern char** environ;

namespace mst::test {
namespace {

double nowSeconds()
{
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

double seconds(const timeval& tv)
{
    return static_cast<double>(tv.tv_sec) + static_cast<double>(tv.tv_usec) / 1e6;
}

} // namespace

ChildProcess::~ChildProcess()
{
    stop();
}

bool ChildProcess::start(const std::string& path, const std::vector<std::string>& args,
                         const std::map<std::string, std::string>& env, const std::optional<std::string>& input,
                         bool keepInputOpen)
{
    if (input && input->size() > 64 * 1024) return false;
    int out[2], err[2], in[2] = {-1, -1};
    // O_CLOEXEC closes these descriptors at exec, while the copies dup2 makes on 0, 1 and 2 lose
    // the flag and survive. Without it the program would inherit the write end of its own input
    // pipe and never see end of input.
    if (::pipe2(out, O_CLOEXEC) != 0) return false;
    if (::pipe2(err, O_CLOEXEC) != 0 || (input && ::pipe2(in, O_CLOEXEC) != 0)) {
        for (int fd : {out[0], out[1], err[0], err[1], in[0], in[1]})
            if (fd >= 0) ::close(fd);
        return false;
    }
    // Everything exec needs is built before fork: the child only dups and execs.
    std::vector<std::string> envText;
    for (char** e = environ; *e; ++e) {
        std::string entry(*e);
        // An inherited entry is dropped when `env` names the same variable, so no name appears
        // twice: with LANG=C in `env`, an inherited LANG=de is skipped and LANG=C is added below.
        if (!env.count(entry.substr(0, entry.find('=')))) envText.push_back(entry);
    }
    for (auto& [k, v] : env) envText.push_back(k + "=" + v);
    std::vector<char*> argv{const_cast<char*>(path.c_str())};
    for (auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    // Pointers are taken only once envText is complete, since a later push_back could move the
    // strings and leave them dangling.
    for (auto& e : envText) envp.push_back(e.data());
    envp.push_back(nullptr);

    m_pid = ::fork();
    // A failed exec happens after start() can report it, so it shows up as exit code 127. _exit
    // skips the exit handlers and stdio buffers copied from the parent.
    if (m_pid == 0) {
        if (in[0] >= 0) ::dup2(in[0], 0);
        ::dup2(out[1], 1);
        ::dup2(err[1], 2);
        ::execve(path.c_str(), argv.data(), envp.data());
        ::_exit(127);
    }
    ::close(out[1]);
    ::close(err[1]);
    if (in[0] >= 0) ::close(in[0]);
    if (m_pid < 0) {
        ::close(out[0]);
        ::close(err[0]);
        if (in[1] >= 0) ::close(in[1]);
        return false;
    }
    m_out = out[0];
    m_err = err[0];
    if (input) {
        // The input fits the pipe, so these writes finish whether or not the child reads.
        for (std::size_t done = 0; done < input->size();) {
            const ssize_t n = ::write(in[1], input->data() + done, input->size() - done);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            done += static_cast<std::size_t>(n);
        }
        if (keepInputOpen) {
            m_in = in[1];
        } else {
            ::close(in[1]);
        }
    }
    return true;
}

bool ChildProcess::readSome(int timeoutMs)
{
    // poll ignores negative descriptors, so a stream that is already closed needs no special case
    // here.
    pollfd p[2] = {{m_out, POLLIN, 0}, {m_err, POLLIN, 0}};
    if (m_out < 0 && m_err < 0) return false;
    if (::poll(p, 2, timeoutMs) <= 0) return false;
    char buf[4096];
    bool any = false;
    for (int i = 0; i < 2; ++i) {
        int& fd = i == 0 ? m_out : m_err;
        // Any event leads to a read, not just POLLIN: a hang-up without data makes read return 0,
        // which closes the stream below.
        if (fd < 0 || !p[i].revents) continue;
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n > 0) {
            (i == 0 ? m_outBuf : m_errBuf).append(buf, static_cast<std::size_t>(n));
            any = true;
        } else if (n == 0 || errno != EINTR) {
            ::close(fd);
            fd = -1;
            // Closing a stream counts as progress, so errorOutput() goes round again instead of
            // taking it for silence.
            any = true;
        }
    }
    return any;
}

const std::string& ChildProcess::errorOutput()
{
    // Standard output that arrives during this loop is stored in m_outBuf, so a later
    // waitForLine() or finish() still gets it.
    while (m_err >= 0 && readSome(0)) {
    }
    return m_errBuf;
}

// Complete lines are taken out of m_outBuf as they are examined. With "a\nready 1\nb" and prefix
// "ready", "a" goes to m_lines, "ready 1" is recorded and returned, and "b" stays until its
// newline arrives or finish() collects it.
std::optional<std::string> ChildProcess::waitForLine(const std::string& prefix, int timeoutMs)
{
    const double deadline = nowSeconds() + timeoutMs / 1000.0;
    std::size_t scanned = 0;
    for (;;) {
        for (auto nl = m_outBuf.find('\n', scanned); nl != std::string::npos; nl = m_outBuf.find('\n', scanned)) {
            std::string line = m_outBuf.substr(scanned, nl - scanned);
            scanned = nl + 1;
            m_lines.push_back(line);
            if (line.rfind(prefix, 0) == 0) {
                m_outBuf.erase(0, scanned);
                return line;
            }
        }
        m_outBuf.erase(0, scanned);
        scanned = 0;
        const double left = deadline - nowSeconds();
        if (left <= 0 || m_out < 0) return std::nullopt;
        // The extra millisecond rounds up: with 0.4 ms left the cast gives 0, and poll would spin
        // without waiting until the deadline.
        readSome(static_cast<int>(left * 1000) + 1);
    }
}

RunResult ChildProcess::finish(int timeoutMs)
{
    RunResult r;
    const double started = nowSeconds();
    const double deadline = started + timeoutMs / 1000.0;
    // Output is drained before the wait, because a child blocked on a full pipe would never get to
    // exit.
    while (m_out >= 0 || m_err >= 0) {
        const double left = deadline - nowSeconds();
        if (left <= 0) {
            r.timedOut = true;
            ::kill(m_pid, SIGKILL);
            break;
        }
        readSome(static_cast<int>(left * 1000) + 1);
    }
    int status = 0;
    rusage usage{};
    if (m_pid > 0 && ::wait4(m_pid, &status, 0, &usage) == m_pid) {
        r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        // The SIGKILL sent above on a time-out is not reported as the program's own signal.
        if (WIFSIGNALED(status) && !r.timedOut) r.termSignal = WTERMSIG(status);
        r.cpuSeconds = seconds(usage.ru_utime) + seconds(usage.ru_stime);
    }
    m_pid = -1;
    r.out = m_outBuf;
    r.err = m_errBuf;
    r.wallSeconds = nowSeconds() - started;
    if (m_out >= 0) ::close(m_out);
    if (m_err >= 0) ::close(m_err);
    if (m_in >= 0) ::close(m_in);
    m_out = m_err = m_in = -1;
    return r;
}

bool ChildProcess::running() const
{
    if (m_pid <= 0) return false;
    siginfo_t info{};
    // WNOWAIT leaves the ended child to be reaped later. With WNOHANG, waitid also returns 0 while
    // the child still runs, and only a zero si_pid tells the two apart.
    return ::waitid(P_PID, static_cast<id_t>(m_pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == 0;
}

void ChildProcess::signal(int sig)
{
    // The guard matters because kill with a pid of -1 would signal every process this user may
    // signal.
    if (m_pid > 0) ::kill(m_pid, sig);
}

std::optional<int> ChildProcess::stop()
{
    std::optional<int> code;
    if (m_pid > 0) {
        ::kill(m_pid, SIGTERM);
        int status = 0;
        bool reaped = false;
        // 200 tries with 10 ms sleeps make the two seconds of grace after SIGTERM.
        for (int i = 0; i < 200 && !reaped; ++i) {
            reaped = ::waitpid(m_pid, &status, WNOHANG) == m_pid;
            if (!reaped) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        if (!reaped) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, &status, 0);
        }
        // `reaped` stays false on the SIGKILL path, so a forced end gives -1.
        code = reaped && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        m_pid = -1;
    }
    if (m_out >= 0) ::close(m_out);
    if (m_err >= 0) ::close(m_err);
    if (m_in >= 0) ::close(m_in);
    m_out = m_err = m_in = -1;
    return code;
}

RunResult run(const std::string& path, const std::vector<std::string>& args,
              const std::map<std::string, std::string>& env, int timeoutMs)
{
    ChildProcess p;
    // A failed start gives a default result: exitCode -1 with timedOut false.
    if (!p.start(path, args, env)) return {};
    return p.finish(timeoutMs);
}

RunResult runWithInput(const std::string& path, const std::vector<std::string>& args, const std::string& input,
              int timeoutMs, bool keepInputOpen)
{
    ChildProcess p;
    if (!p.start(path, args, {}, input, keepInputOpen)) return {};
    return p.finish(timeoutMs);
}

} // namespace mst::test

namespace mst::test {

namespace {
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kAddressSanitizer = true;
#else
constexpr bool kAddressSanitizer = false;
#endif
#else
constexpr bool kAddressSanitizer = false;
#endif
} // namespace

// The text `fn` returns reaches the parent through the pipe; anything else it changes in memory is
// lost with the copy.
RunResult runInChild(const std::function<std::string()>& fn, int timeoutMs, std::size_t memoryLimitBytes)
{
    RunResult r;
    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) return r;
    const double started = nowSeconds();
    const pid_t pid = ::fork();
    if (pid < 0) {
        ::close(pipeFds[0]);
        ::close(pipeFds[1]);
        return r;
    }
    if (pid == 0) {
        ::close(pipeFds[0]);
        // AddressSanitizer reserves terabytes of address space for its shadow: under it the
        // limit would fail every allocation, so there the time limit alone stops a runaway
        // (and the sanitizer's own allocation checks end one that asks for too much).
        if (memoryLimitBytes != 0 && !kAddressSanitizer) {
            const rlimit limit{memoryLimitBytes, memoryLimitBytes};
            ::setrlimit(RLIMIT_AS, &limit);
        }
        // Nothing may leave the copy: an exception would go on to run the rest of the tests.
        std::string text;
        try {
            text = fn();
        } catch (...) {
            ::_exit(3);
        }
        for (std::size_t done = 0; done < text.size();) {
            const ssize_t n = ::write(pipeFds[1], text.data() + done, text.size() - done);
            if (n <= 0) ::_exit(2);
            done += static_cast<std::size_t>(n);
        }
        ::_exit(0);
    }
    ::close(pipeFds[1]);
    bool ended = false;
    for (;;) {
        // The time left is worked out afresh each round, so output trickling in cannot extend the
        // limit: of 500 ms, 300 remain after 0.2 s.
        const int left = static_cast<int>(timeoutMs - (nowSeconds() - started) * 1000);
        pollfd p{pipeFds[0], POLLIN, 0};
        if (left <= 0 || ::poll(&p, 1, left) <= 0) break;
        char buf[4096];
        const ssize_t n = ::read(pipeFds[0], buf, sizeof buf);
        if (n <= 0) {
            // End of file comes when the write end closes as the copy exits, including after an
            // exception, so those runs are not counted as time-outs.
            ended = true;
            break;
        }
        r.out.append(buf, static_cast<std::size_t>(n));
    }
    ::close(pipeFds[0]);
    // The kill must come before wait4, which has no limit of its own.
    if (!ended) {
        r.timedOut = true;
        ::kill(pid, SIGKILL);
    }
    int status = 0;
    rusage usage{};
    ::wait4(pid, &status, 0, &usage);
    r.wallSeconds = nowSeconds() - started;
    r.cpuSeconds = seconds(usage.ru_utime) + seconds(usage.ru_stime);
    r.exitCode = WIFEXITED(status) && !r.timedOut ? WEXITSTATUS(status) : -1;
    return r;
}

} // namespace mst::test
