/*
 * Carries UDP datagrams between the network and the simulated devices. PeerSocket owns a
 * non-blocking socket and its pump() hands each datagram to a callback, then sends the returned
 * replies to the sender. SimulatedPrinters and SimulatedModules supply callbacks that offer the
 * datagram to their devices and gather the replies, each in its own order. open() must succeed
 * first; without a socket pump() takes nothing and returns 0.
 */
#include "sim/network_devices.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <utility>

#include "core/trace.h"

namespace mst::sim {

namespace {
// Bursts of hundreds of replies leave at once; the queue must not refuse them.
constexpr int kSendBuffer = 4 << 20;
constexpr int kReceiveBuffer = 1 << 20;
// A full send queue is waited for this long per reply, at most.
constexpr int kSendWaitMs = 200;

sockaddr_in socketAddress(const netcfg::Ipv4Endpoint& e)
{
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(e.address);
    a.sin_port = htons(e.port);
    return a;
}
} // namespace

// The new descriptor stays local until bind succeeds, so a failed open leaves an earlier socket in
// place. The address option has to be set before bind to have effect on it.
bool PeerSocket::open(const netcfg::Ipv4Endpoint& at, std::string& error)
{
    UniqueFd fd(::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    const int one = 1;
    const sockaddr_in a = socketAddress(at);
    if (fd) {
        ::setsockopt(fd.get(), SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        ::setsockopt(fd.get(), SOL_SOCKET, SO_BROADCAST, &one, sizeof one);
        ::setsockopt(fd.get(), SOL_SOCKET, SO_SNDBUF, &kSendBuffer, sizeof kSendBuffer);
        ::setsockopt(fd.get(), SOL_SOCKET, SO_RCVBUF, &kReceiveBuffer, sizeof kReceiveBuffer);
    }
    if (!fd || ::bind(fd.get(), reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0) {
        error = "cannot bind UDP " + netcfg::ipv4Text(at.address) + ":" + std::to_string(at.port) + ": " +
                std::strerror(errno);
        return false;
    }
    m_fd = std::move(fd);
    return true;
}

// Asks the system for the bound address, which gives the real port after opening with port 0.
// Returns an empty endpoint if there is no socket.
netcfg::Ipv4Endpoint PeerSocket::local() const
{
    sockaddr_in a{};
    socklen_t len = sizeof a;
    if (!m_fd || ::getsockname(m_fd.get(), reinterpret_cast<sockaddr*>(&a), &len) != 0) return {};
    return {ntohl(a.sin_addr.s_addr), ntohs(a.sin_port)};
}

std::size_t PeerSocket::pump(const Answer& answer, std::size_t maxDatagrams)
{
    std::size_t taken = 0;
    // Larger than any UDP payload over IPv4 (65507 bytes), so no datagram is cut. The buffer is
    // reused for the next one, so an answer must not keep its view.
    std::array<uint8_t, 65536> buf{};
    while (m_fd && taken < maxDatagrams) {
        sockaddr_in from{};
        socklen_t len = sizeof from;
        const ssize_t n = ::recvfrom(m_fd.get(), buf.data(), buf.size(), 0, reinterpret_cast<sockaddr*>(&from), &len);
        // Normally the queue is empty here, as the socket never blocks; other receive errors end
        // the round too. An empty datagram gives n = 0 and is still answered.
        if (n < 0) break;
        ++taken;
        for (const Bytes& reply : answer(ByteView(buf.data(), static_cast<std::size_t>(n)), ntohl(from.sin_addr.s_addr))) {
            for (;;) {
                const ssize_t s = ::sendto(m_fd.get(), reply.data(), reply.size(), MSG_NOSIGNAL,
                                           reinterpret_cast<const sockaddr*>(&from), len);
                if (s >= 0) {
                    ++m_sent;
                    break;
                }
                if (errno == EINTR) continue;
                pollfd p{m_fd.get(), POLLOUT, 0};
                // poll runs only when the queue was full. If room appears in time the loop sends
                // the same reply again; on a timeout or another error this reply is dropped and
                // the next one is tried.
                if ((errno != EAGAIN && errno != EWOULDBLOCK) || ::poll(&p, 1, kSendWaitMs) <= 0) {
                    trace::line(std::string("network peer: a reply was not sent: ") + std::strerror(errno));
                    break;
                }
            }
        }
    }
    return taken;
}

std::size_t SimulatedPrinters::pump()
{
    return socket.pump([this](ByteView d, uint32_t) {
        std::vector<Bytes> out;
        for (auto& p : printers) {
            // A grown problem count shows that this printer objected. Its replies are already
            // gathered by then; the printers after it don't see the datagram.
            const std::size_t problemsBefore = p.problems().size();
            for (auto& r : p.handle(d)) out.push_back(std::move(r));
            // One printer notes a bad request for all of them.
            if (p.problems().size() > problemsBefore) break;
        }
        return out;
    });
}

std::vector<std::string> SimulatedPrinters::newProblems()
{
    std::vector<std::string> out;
    // m_reported[i] counts the problems of printers[i] already handed out. Printers added since
    // start at 0; as the match is by index, existing ones must keep their places.
    m_reported.resize(printers.size(), 0);
    for (std::size_t i = 0; i < printers.size(); ++i) {
        const auto& all = printers[i].problems();
        for (; m_reported[i] < all.size(); ++m_reported[i]) out.push_back(all[m_reported[i]]);
    }
    return out;
}

std::size_t SimulatedModules::pump()
{
    return socket.pump([this](ByteView d, uint32_t) {
        std::vector<Bytes> out;
        const std::size_t n = modules.size();
        // A stride that shares no factor with n visits every module once, out of MAC order.
        std::size_t stride = 7;
        // Euclid's algorithm. For n = 14 the stride goes from 7 past 8 to 9, the first without a
        // common factor. With n = 0 the gcd would be the stride itself and never reach 1, hence
        // the n > 0 test in the loop below.
        auto gcd = [](std::size_t a, std::size_t b) {
            while (b) a = std::exchange(b, a % b);
            return a;
        };
        while (n > 0 && gcd(stride, n) != 1) ++stride;
        // With five modules and stride 7 the order is 2, 4, 1, 3, 0.
        for (std::size_t k = 0; k < n; ++k)
            if (auto r = modules[(k * stride + n / 2) % n].handle(d)) out.push_back(std::move(*r));
        return out;
    });
}

} // namespace mst::sim
