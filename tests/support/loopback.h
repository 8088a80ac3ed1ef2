#pragma once
// The far ends of network tests, on 127.0.0.1 only: a TCP listener that plays the printer,
// a port that refuses, and a UDP socket that sends only to loopback.
#include <cstdint>
#include <optional>

#include "core/bytes.h"
#include "core/unique_fd.h"

namespace mst::test {

// A listening TCP socket on 127.0.0.1 with a free port; it accepts one peer at a time.
class TcpListener {
public:
    explicit TcpListener(int backlog = 4);
    uint16_t port() const { return m_port; }
    int fd() const { return m_fd.get(); }

    // The next connection (waiting at most 1 s), which replaces the previous peer; -1 when none.
    int accept();
    int peer() const { return m_peer.get(); }
    // What the peer sent: waits up to `firstMs` for the first byte, then takes what follows
    // without a gap longer than 20 ms.
    Bytes receive(int firstMs = 200);
    bool send(ByteView data) const;
    // Closes the connection to the peer, as a printer that hangs up.
    void hangUp() { m_peer.reset(); }

private:
    UniqueFd m_fd;
    UniqueFd m_peer;
    uint16_t m_port = 0;
};

// A TCP port on 127.0.0.1 that is bound but never listened on: connecting to it is refused.
class RefusingPort {
public:
    RefusingPort();
    uint16_t port() const { return m_port; }

private:
    UniqueFd m_fd;
    uint16_t m_port = 0;
};

// A UDP socket on 127.0.0.1 with a free port; it sends only to loopback.
class LoopbackUdp {
public:
    struct Datagram {
        Bytes bytes;
        uint32_t sender = 0; // host order
    };
    LoopbackUdp();
    bool ok() const { return m_fd.valid(); }
    bool send(ByteView datagram, uint16_t port) const;
    // The port it sends from.
    uint16_t port() const;
    // The next datagram, waiting at most `timeoutMs`.
    std::optional<Datagram> receive(int timeoutMs) const;

private:
    UniqueFd m_fd;
};

} // namespace mst::test
