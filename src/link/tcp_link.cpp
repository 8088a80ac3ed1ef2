#include "link/tcp_link.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

#include "core/fixed_traces.h"
#include "core/trace.h"
#include "link/failure_cause.h"

namespace mst {

namespace {

// A connect that fails at once because no route or nobody at the address takes it.
bool unreachable(int err)
{
    return err == ECONNREFUSED || err == ENETUNREACH || err == EHOSTUNREACH || err == ETIMEDOUT;
}

} // namespace

TcpLink::TcpLink(Clock& clock, const ChallengeMask& mask) : m_clock(clock), m_mask(mask), m_rng(std::random_device{}()) {}

TcpOpen TcpLink::open(const std::string& address, uint16_t port)
{
    m_lastError.clear();
    m_lastCause = FailureCause::Unknown;
    if (m_fd) {
        // A socket left from a failed open: release it; the next open starts afresh.
        m_fd.reset();
        m_open = false;
        m_lastError = "a stale connection was released; try again";
        return TcpOpen::Failed;
    }
    UniqueFd fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!fd) {
        m_lastError = std::string("cannot create a socket: ") + std::strerror(errno);
        return TcpOpen::NoSocket;
    }
    m_fd = std::move(fd);
    m_address = address;
    m_port = port;
    sockaddr_in dest{};
    dest.sin_family = AF_INET;
    dest.sin_port = htons(port);
    if (::inet_pton(AF_INET, address.c_str(), &dest.sin_addr) != 1) {
        m_lastCause = FailureCause::BadAddress;
        m_lastError = "\"" + address + "\" is not an IPv4 address";
        return TcpOpen::Failed;
    }
    // Receive time-out as the printer expects; the send bound is enforced by write itself.
    timeval rcv{0, 500000};
    ::setsockopt(m_fd.get(), SOL_SOCKET, SO_RCVTIMEO, &rcv, sizeof rcv);
    const int flags = ::fcntl(m_fd.get(), F_GETFL);
    if (flags < 0 || ::fcntl(m_fd.get(), F_SETFL, flags | O_NONBLOCK) != 0) {
        m_lastError = std::string("cannot make the socket non-blocking: ") + std::strerror(errno);
        return TcpOpen::Failed;
    }
    if (::connect(m_fd.get(), reinterpret_cast<const sockaddr*>(&dest), sizeof dest) != 0 && errno != EINPROGRESS) {
        m_lastCause = unreachable(errno) ? FailureCause::NotReachable : FailureCause::Unknown;
        m_lastError = "cannot connect to " + address + ":" + std::to_string(port) + ": " + std::strerror(errno);
        trace::line("tcp: " + m_lastError);
        return TcpOpen::Failed;
    }
    pollfd p{m_fd.get(), POLLOUT, 0};
    int r;
    do {
        r = m_clock.pollFd(p, kConnectWaitMs);
    } while (r < 0 && errno == EINTR);
    if (r < 0) {
        m_lastError = std::string("waiting for the connection failed: ") + std::strerror(errno);
        return TcpOpen::Failed;
    }
    int soError = 0;
    socklen_t len = sizeof soError;
    if (r > 0) ::getsockopt(m_fd.get(), SOL_SOCKET, SO_ERROR, &soError, &len);
    if (r == 0 || soError != 0) {
        // Not connected: timed out, or refused / unreachable (which a non-blocking connect
        // reports as a writable socket with an error).
        m_fd.reset();
        m_lastCause = FailureCause::NotReachable;
        trace::fixedLine(trace::fixed::kConnectFailed, soError);
        m_lastError = "no connection to " + address + ":" + std::to_string(port) +
                      (r == 0 ? std::string(" within 3 seconds") : std::string(": ") + std::strerror(soError));
        return TcpOpen::NoConnection;
    }
    m_open = true;
    trace::line("tcp: connected to " + address + ":" + std::to_string(port));
    return TcpOpen::Ok;
}

LinkWrite TcpLink::write(ByteView data)
{
    if (!m_open) return LinkWrite::NotOpen;
    // The whole buffer goes out: a partial send is continued (bounded by kSendWaitMs), so a
    // long download is not cut short when the socket buffer fills.
    const auto start = std::chrono::steady_clock::now();
    std::size_t done = 0;
    while (done < data.size()) {
        const ssize_t n = ::send(m_fd.get(), data.data() + done, data.size() - done, MSG_NOSIGNAL);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EPIPE || errno == ECONNRESET)) {
            peerGone(errno);
            return LinkWrite::Failed;
        }
        if (n < 0 && errno != EAGAIN) {
            m_lastError = std::string("send failed: ") + std::strerror(errno);
            return LinkWrite::Failed;
        }
        const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
        pollfd p{m_fd.get(), POLLOUT, 0};
        if (waited >= kSendWaitMs || m_clock.pollFd(p, static_cast<int>(kSendWaitMs - waited)) <= 0) {
            m_lastError = "send not accepted within 5 seconds";
            return LinkWrite::Failed;
        }
    }
    return LinkWrite::Sent;
}

int TcpLink::read(std::span<uint8_t> buffer)
{
    if (!m_open || buffer.empty()) return 0;
    ssize_t n = 0;
    do {
        n = ::recv(m_fd.get(), buffer.data(), buffer.size(), MSG_DONTWAIT);
    } while (n < 0 && errno == EINTR);
    if (n > 0) return static_cast<int>(n);
    if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) peerGone(n == 0 ? 0 : errno);
    return 0;
}

void TcpLink::peerGone(int err)
{
    // Nothing more will come: the socket is released at once, so the next open starts afresh.
    m_open = false;
    m_fd.reset();
    m_lastCause = FailureCause::Closed;
    m_lastError = err == 0 ? "the printer closed the connection"
                           : std::string("the connection to the printer failed: ") + std::strerror(err);
    trace::line("tcp: " + m_lastError);
}

void TcpLink::waitForInput(Clock& clock, uint32_t ms)
{
    if (m_open && m_fd) clock.sleepUntilReadable(m_fd.get(), ms);
    else clock.sleepMs(ms);
}

void TcpLink::discardInput()
{
    if (!m_open) return;
    // Bounded: a peer that keeps sending cannot hold us here.
    uint8_t sink[4096];
    for (int i = 0; i < 64; ++i)
        if (read(sink) <= 0) return;
}

Verify TcpLink::verify()
{
    const Verify answer = exchangeChallenge(*this, m_clock, m_mask, m_rng);
    // A printer that hung up during the exchange could not answer: that stays the cause.
    if (answer != Verify::Ok && m_lastCause != FailureCause::Closed) {
        m_lastError = challenge::failureText(answer);
        m_lastCause = causeOf(answer);
    }
    return answer;
}

void TcpLink::close()
{
    if (!m_open) return; // a stale socket of a failed open is released by the next open
    m_open = false;
    m_fd.reset();
    m_clock.sleepMs(kCloseSleepMs);
}

} // namespace mst
