#include "programs.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

namespace mst::test {
namespace {

using Clock = std::chrono::steady_clock;

int msLeft(Clock::time_point deadline)
{
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left <= 0 ? 0 : static_cast<int>(left);
}

std::vector<char*> argvOf(const std::string& path, const std::vector<std::string>& args)
{
    std::vector<char*> argv{const_cast<char*>(path.c_str())};
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    return argv;
}

// Reaps a child (after SIGTERM when `terminate`), with SIGKILL when it has not ended after
// `graceMs`. Its exit code, or -1 when it died of a signal.
int endChild(pid_t pid, bool terminate, int graceMs)
{
    int status = 0;
    if (terminate) ::kill(pid, SIGTERM);
    for (int waited = 0; waited < graceMs; waited += 10) {
        if (::waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
    return -1;
}

} // namespace

std::string programPath(const std::string& name)
{
    return std::string(MST_BINARY_DIR) + "/bin/" + name;
}

RunResult runProgram(const std::string& path, const std::vector<std::string>& args, const std::string& input,
                     int timeoutMs, bool endlessInput)
{
    // A child that exits without reading its input must not kill the test with SIGPIPE.
    ::signal(SIGPIPE, SIG_IGN);
    RunResult r;
    int in[2], out[2], err[2];
    if (::pipe2(in, O_CLOEXEC) != 0) return r;
    if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0) return r;
    auto argv = argvOf(path, args);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(in[0], 0);
        ::dup2(out[1], 1);
        ::dup2(err[1], 2);
        ::execv(path.c_str(), argv.data());
        ::_exit(127);
    }
    ::close(in[0]);
    ::close(out[1]);
    ::close(err[1]);
    if (pid < 0) {
        ::close(in[1]);
        ::close(out[0]);
        ::close(err[0]);
        return r;
    }
    // The inputs are far smaller than a pipe's buffer: written at once, then closed for EOF.
    if (!input.empty()) [[maybe_unused]] auto n = ::write(in[1], input.data(), input.size());
    if (!endlessInput) ::close(in[1]);

    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    pollfd p[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
    std::string* sink[2] = {&r.out, &r.err};
    while (p[0].fd >= 0 || p[1].fd >= 0) {
        const int left = msLeft(deadline);
        if (left == 0) {
            r.timedOut = true;
            break;
        }
        if (::poll(p, 2, left) < 0 && errno != EINTR) break;
        for (int i = 0; i < 2; ++i) {
            if (p[i].fd < 0 || !p[i].revents) continue;
            char buf[4096];
            const ssize_t n = ::read(p[i].fd, buf, sizeof buf);
            if (n > 0) {
                sink[i]->append(buf, static_cast<std::size_t>(n));
            } else if (n == 0 || errno != EINTR) {
                ::close(p[i].fd);
                p[i].fd = -1;
            }
        }
    }
    for (auto& x : p)
        if (x.fd >= 0) ::close(x.fd);
    // Both pipes at their end: the child has exited or is about to.
    if (r.timedOut) endChild(pid, false, 0);
    else r.exitCode = endChild(pid, false, 5000);
    if (endlessInput) ::close(in[1]);
    return r;
}

bool Server::start(const std::string& path, const std::vector<std::string>& args, const std::string& errFile)
{
    int out[2];
    if (::pipe2(out, O_CLOEXEC) != 0) return false;
    const int err = ::open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    const int null = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    auto argv = argvOf(path, args);
    m_pid = ::fork();
    if (m_pid == 0) {
        ::dup2(null, 0);
        ::dup2(out[1], 1);
        ::dup2(err, 2);
        ::execv(path.c_str(), argv.data());
        ::_exit(127);
    }
    ::close(out[1]);
    ::close(err);
    ::close(null);
    if (m_pid < 0) {
        ::close(out[0]);
        return false;
    }
    m_out = out[0];
    return true;
}

std::optional<std::string> Server::waitForLine(const std::string& prefix, int timeoutMs)
{
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        for (auto nl = m_buf.find('\n'); nl != std::string::npos; nl = m_buf.find('\n')) {
            std::string line = m_buf.substr(0, nl);
            m_buf.erase(0, nl + 1);
            if (line.rfind(prefix, 0) == 0) return line;
        }
        const int left = msLeft(deadline);
        if (m_out < 0 || left == 0) return std::nullopt;
        pollfd p{m_out, POLLIN, 0};
        const int ready = ::poll(&p, 1, left);
        if (ready < 0 && errno != EINTR) return std::nullopt;
        if (ready <= 0) continue;
        char buf[1024];
        const ssize_t n = ::read(m_out, buf, sizeof buf);
        if (n > 0) {
            m_buf.append(buf, static_cast<std::size_t>(n));
        } else if (n == 0 || errno != EINTR) {
            ::close(m_out);
            m_out = -1;
        }
    }
}

int Server::stop()
{
    const int code = m_pid > 0 ? endChild(m_pid, true, 2000) : -1;
    m_pid = -1;
    if (m_out >= 0) ::close(m_out);
    m_out = -1;
    return code;
}

TempDir::TempDir()
{
    const char* base = std::getenv("TMPDIR");
    std::string templ = std::string(base && *base ? base : "/tmp") + "/mst-netcfg-XXXXXX";
    if (::mkdtemp(templ.data())) m_path = templ;
}

TempDir::~TempDir()
{
    std::error_code ec;
    if (!m_path.empty()) std::filesystem::remove_all(m_path, ec);
}

std::string TempDir::write(const std::string& name, const std::string& content) const
{
    return write(name, ByteView(reinterpret_cast<const uint8_t*>(content.data()), content.size()));
}

std::string TempDir::write(const std::string& name, ByteView content) const
{
    const std::string path = m_path + "/" + name;
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(content.data()), static_cast<std::streamsize>(content.size()));
    return path;
}

LoopbackUdp::LoopbackUdp()
{
    m_fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (m_fd >= 0 && ::bind(m_fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0) {
        ::close(m_fd);
        m_fd = -1;
    }
}

LoopbackUdp::~LoopbackUdp()
{
    if (m_fd >= 0) ::close(m_fd);
}

bool LoopbackUdp::send(ByteView datagram, uint16_t port) const
{
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    to.sin_port = htons(port);
    return ::sendto(m_fd, datagram.data(), datagram.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to) ==
           static_cast<ssize_t>(datagram.size());
}

std::optional<LoopbackUdp::Datagram> LoopbackUdp::receive(int timeoutMs) const
{
    pollfd p{m_fd, POLLIN, 0};
    if (::poll(&p, 1, timeoutMs) <= 0) return std::nullopt;
    // Larger than any datagram of the protocol, so an oversized reply is seen whole.
    uint8_t buf[4096];
    sockaddr_in from{};
    socklen_t len = sizeof from;
    const ssize_t n = ::recvfrom(m_fd, buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&from), &len);
    if (n < 0) return std::nullopt;
    return Datagram{Bytes(buf, buf + n), ntohl(from.sin_addr.s_addr)};
}

} // namespace mst::test
