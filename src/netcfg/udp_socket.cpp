#include "netcfg/udp_socket.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/uio.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <vector>

#include "core/trace.h"

namespace mst::netcfg {

namespace {
// The wait's slice: short enough that a reply waiting at the end of a 2-second window costs
// little, long enough that the wait uses no measurable CPU.
constexpr uint32_t kWaitSliceMs = 5;

sockaddr_in socketAddress(const Ipv4Endpoint& e)
{
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(e.address);
    a.sin_port = htons(e.port);
    return a;
}

// Asks for `wanted` bytes of receive buffer. The kernel doubles the request and caps it at
// net.core.rmem_max; a program with CAP_NET_ADMIN may go beyond the cap.
void sizeReceiveBuffer(int fd, std::size_t wanted)
{
    const int request = static_cast<int>(std::min<std::size_t>(wanted / 2, INT_MAX / 2));
    ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &request, sizeof request);
    int granted = 0;
    socklen_t len = sizeof granted;
    ::getsockopt(fd, SOL_SOCKET, SO_RCVBUF, &granted, &len);
    if (static_cast<std::size_t>(granted) < wanted) {
        ::setsockopt(fd, SOL_SOCKET, SO_RCVBUFFORCE, &request, sizeof request);
        ::getsockopt(fd, SOL_SOCKET, SO_RCVBUF, &granted, &len);
    }
    if (static_cast<std::size_t>(granted) < wanted)
        trace::line("UDP receive buffer: " + std::to_string(granted) + " bytes of the " + std::to_string(wanted) +
                    " wanted (net.core.rmem_max limits it; replies are also taken while others are awaited)");
}
} // namespace

UdpOpen UdpSocket::open(const UdpSocketOptions& options)
{
    m_fd.reset();
    m_errno = 0;
    UniqueFd fd(::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    auto fail = [this](UdpOpen why) {
        m_errno = errno;
        return why;
    };
    if (!fd) return fail(UdpOpen::NoSocket);
    const int one = 1;
    // Shared with the other programs of the machine that listen on the protocol's port (a
    // second instance, the simulator): broadcasts reach every one of them.
    ::setsockopt(fd.get(), SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    if (!options.interfaceName.empty() && options.interfaceName != kAllInterfaces &&
        ::setsockopt(fd.get(), SOL_SOCKET, SO_BINDTODEVICE, options.interfaceName.data(),
                     static_cast<socklen_t>(options.interfaceName.size())) != 0)
        return fail(UdpOpen::Interface);
    if (options.queuedDatagrams > 0) sizeReceiveBuffer(fd.get(), options.queuedDatagrams * kDatagramCost);
    const sockaddr_in local = socketAddress(options.local);
    if (::bind(fd.get(), reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0) return fail(UdpOpen::Bind);
    if (::setsockopt(fd.get(), SOL_SOCKET, SO_BROADCAST, &one, sizeof one) != 0) return fail(UdpOpen::SetBroadcast);
    // Each datagram then carries the count of those the system dropped before it, so that a
    // list cut short by a full buffer can say so.
    ::setsockopt(fd.get(), SOL_SOCKET, SO_RXQ_OVFL, &one, sizeof one);
    int value = 0;
    socklen_t len = sizeof value;
    if (::getsockopt(fd.get(), SOL_SOCKET, SO_BROADCAST, &value, &len) != 0) return fail(UdpOpen::GetBroadcast);
    m_fd = std::move(fd);
    return UdpOpen::Ok;
}

uint16_t UdpSocket::localPort() const
{
    sockaddr_in a{};
    socklen_t len = sizeof a;
    if (!m_fd || ::getsockname(m_fd.get(), reinterpret_cast<sockaddr*>(&a), &len) != 0) return 0;
    return ntohs(a.sin_port);
}

int UdpSocket::receiveBufferBytes() const
{
    int granted = 0;
    socklen_t len = sizeof granted;
    if (!m_fd || ::getsockopt(m_fd.get(), SOL_SOCKET, SO_RCVBUF, &granted, &len) != 0) return 0;
    return granted;
}

int UdpSocket::sendTo(ByteView datagram, const Ipv4Endpoint& to)
{
    if (!m_fd) return m_errno = EBADF;
    const sockaddr_in a = socketAddress(to);
    for (;;) {
        const ssize_t n = ::sendto(m_fd.get(), datagram.data(), datagram.size(), MSG_NOSIGNAL,
                                   reinterpret_cast<const sockaddr*>(&a), sizeof a);
        if (n == static_cast<ssize_t>(datagram.size())) return 0;
        if (n >= 0) return m_errno = EMSGSIZE; // a datagram goes whole or not at all
        if (errno != EINTR) return m_errno = errno;
    }
}

UdpSocket::Received UdpSocket::receive(std::span<uint8_t> buffer)
{
    Received r;
    if (!m_fd) {
        m_errno = EBADF;
        r.status = UdpReceive::Error;
        return r;
    }
    sockaddr_in from{};
    iovec io{buffer.data(), buffer.size()};
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(uint32_t))];
    msghdr m{};
    ssize_t n = -1;
    do {
        m = msghdr{};
        m.msg_name = &from;
        m.msg_namelen = sizeof from;
        m.msg_iov = &io;
        m.msg_iovlen = 1;
        m.msg_control = control;
        m.msg_controllen = sizeof control;
        // MSG_TRUNC: the datagram's own length even when the buffer is shorter.
        n = ::recvmsg(m_fd.get(), &m, MSG_TRUNC);
    } while (n < 0 && errno == EINTR);
    if (n < 0) {
        if (errno == EAGAIN || errno == EWOULDBLOCK) return r;
        m_errno = errno;
        r.status = UdpReceive::Error;
        return r;
    }
    r.status = UdpReceive::Datagram;
    r.sent = static_cast<std::size_t>(n);
    r.length = std::min(r.sent, buffer.size());
    r.truncated = r.sent > buffer.size();
    r.sender = ntohl(from.sin_addr.s_addr);
    r.senderPort = ntohs(from.sin_port);
    for (cmsghdr* c = CMSG_FIRSTHDR(&m); c; c = CMSG_NXTHDR(&m, c))
        if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SO_RXQ_OVFL && c->cmsg_len >= CMSG_LEN(sizeof(uint32_t)))
            std::memcpy(&r.dropsBefore, CMSG_DATA(c), sizeof r.dropsBefore);
    return r;
}

int waitReadable(Clock& clock, std::span<const int> fds, uint64_t deadlineMs)
{
    std::vector<pollfd> p;
    p.reserve(fds.size());
    for (int fd : fds) p.push_back({fd, POLLIN, 0});
    for (;;) {
        const uint64_t now = clock.nowMs();
        if (now >= deadlineMs) return -1;
        for (auto& x : p) x.revents = 0;
        if (::poll(p.data(), p.size(), 0) > 0) {
            for (std::size_t i = 0; i < p.size(); ++i)
                if (p[i].revents & (POLLIN | POLLERR)) return static_cast<int>(i);
        }
        clock.sleepMs(static_cast<uint32_t>(std::min<uint64_t>(kWaitSliceMs, deadlineMs - now)));
    }
}

} // namespace mst::netcfg
