#pragma once
// The real programs as children of a test: started with fork and exec, every wait bounded,
// always killed and reaped. Waiting is poll or sleep, never a spin.
#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

#include "core/bytes.h"

namespace mst::test {

// bin/mst and bin/mst-sim of this build.
std::string programPath(const std::string& name);

struct RunResult {
    int exitCode = -1; // -1 when it was killed or died of a signal
    bool timedOut = false;
    std::string out;
    std::string err;
};

// Runs a program to its end with `input` on its standard input. With `endlessInput` the
// input is never closed: a program that waits for its end runs into the time-out.
RunResult runProgram(const std::string& path, const std::vector<std::string>& args, const std::string& input = {},
                     int timeoutMs = 30000, bool endlessInput = false);

// A long-running child (the simulator): stdout piped for its ready line, stderr to a file.
class Server {
public:
    Server() = default;
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;
    ~Server() { stop(); }

    bool start(const std::string& path, const std::vector<std::string>& args, const std::string& errFile);
    // The first stdout line starting with `prefix`, waiting at most `timeoutMs`.
    std::optional<std::string> waitForLine(const std::string& prefix, int timeoutMs);
    // SIGTERM, SIGKILL after 2 s; reaps the child. Its exit code, -1 when it died of a signal.
    int stop();

private:
    pid_t m_pid = -1;
    int m_out = -1;
    std::string m_buf;
};

// A temporary folder (mode 0700) removed with everything in it.
class TempDir {
public:
    TempDir();
    ~TempDir();
    const std::string& path() const { return m_path; }
    std::string write(const std::string& name, const std::string& content) const;
    std::string write(const std::string& name, ByteView content) const;

private:
    std::string m_path;
};

// A UDP socket on 127.0.0.1 with a free port; it sends only to loopback.
class LoopbackUdp {
public:
    struct Datagram {
        Bytes bytes;
        uint32_t sender = 0; // host order
    };
    LoopbackUdp();
    ~LoopbackUdp();
    bool ok() const { return m_fd >= 0; }
    bool send(ByteView datagram, uint16_t port) const;
    // The next datagram, waiting at most `timeoutMs`.
    std::optional<Datagram> receive(int timeoutMs) const;

private:
    int m_fd = -1;
};

} // namespace mst::test
