#include "support/loopback.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

namespace mst::test {

namespace {

// Port 0 asks bind for any free port; boundPort() then finds out which one was given.
sockaddr_in loopback(uint16_t port = 0)
{
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(port);
    return a;
}

uint16_t boundPort(int fd)
{
    sockaddr_in a{};
    socklen_t len = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    return ntohs(a.sin_port);
}

} // namespace

TcpListener::TcpListener(int backlog) : m_fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0))
{
    sockaddr_in a = loopback();
    if (::bind(m_fd.get(), reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(m_fd.get(), backlog) != 0) return;
    m_port = boundPort(m_fd.get());
}

int TcpListener::accept()
{
    pollfd p{m_fd.get(), POLLIN, 0};
    if (::poll(&p, 1, 1000) <= 0) return -1;
    m_peer.reset(::accept4(m_fd.get(), nullptr, nullptr, SOCK_CLOEXEC));
    return m_peer.get();
}

// Waits up to firstMs for the first bytes, then collects until 20 ms pass in silence, the peer
// closes or an error occurs. The result is empty if nothing came.
Bytes TcpListener::receive(int firstMs)
{
    Bytes out;
    int wait = firstMs;
    for (;;) {
        pollfd p{m_peer.get(), POLLIN, 0};
        if (::poll(&p, 1, wait) <= 0) break;
        uint8_t buf[65536];
        const ssize_t n = ::recv(m_peer.get(), buf, sizeof buf, 0);
        if (n <= 0) break;
        out.insert(out.end(), buf, buf + n);
        wait = 20;
    }
    return out;
}

bool TcpListener::send(ByteView data) const
{
    // MSG_NOSIGNAL turns a write to a closed connection into an error instead of a SIGPIPE that
    // would end the test program. A partial send also counts as failure.
    return ::send(m_peer.get(), data.data(), data.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(data.size());
}

// The socket is bound but never listens, so connections to the port are refused while no other
// program can take it.
RefusingPort::RefusingPort() : m_fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0))
{
    sockaddr_in a = loopback();
    if (::bind(m_fd.get(), reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) m_port = boundPort(m_fd.get());
}

LoopbackUdp::LoopbackUdp() : m_fd(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0))
{
    sockaddr_in a = loopback();
    if (m_fd && ::bind(m_fd.get(), reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) m_fd.reset();
}

uint16_t LoopbackUdp::port() const
{
    sockaddr_in a{};
    socklen_t len = sizeof a;
    if (!m_fd || ::getsockname(m_fd.get(), reinterpret_cast<sockaddr*>(&a), &len) != 0) return 0;
    return ntohs(a.sin_port);
}

bool LoopbackUdp::send(ByteView datagram, uint16_t port) const
{
    sockaddr_in to = loopback(port);
    return ::sendto(m_fd.get(), datagram.data(), datagram.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to) ==
           static_cast<ssize_t>(datagram.size());
}

std::optional<LoopbackUdp::Datagram> LoopbackUdp::receive(int timeoutMs) const
{
    pollfd p{m_fd.get(), POLLIN, 0};
    if (::poll(&p, 1, timeoutMs) <= 0) return std::nullopt;
    // Larger than any datagram of the protocol, so an oversized reply is seen whole.
    uint8_t buf[4096];
    sockaddr_in from{};
    socklen_t len = sizeof from;
    const ssize_t n = ::recvfrom(m_fd.get(), buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&from), &len);
    // An empty datagram is a valid result: n is 0 and the returned bytes are empty, unlike the
    // nullopt of a time-out.
    if (n < 0) return std::nullopt;
    return Datagram{Bytes(buf, buf + n), ntohl(from.sin_addr.s_addr)};
}

} // namespace mst::test
