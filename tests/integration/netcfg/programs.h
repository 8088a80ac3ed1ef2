#pragma once
// What the network-module tests need besides the child programs (child_process.h): the
// programs' paths, a private temporary folder and a loopback-only UDP socket.
#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

#include "child_process.h"
#include "core/bytes.h"

namespace mst::test {

// bin/mst and bin/mst-sim of this build.
std::string programPath(const std::string& name);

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
