/*
 * Gives the tests a way to find the built programs, a scratch folder and a loopback UDP socket.
 * The folder and the socket are acquired in constructors and released in destructors. Neither
 * constructor throws on a failed system call: an empty path or a descriptor of -1 marks the
 * failure, so callers check before use.
 */
#include "programs.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace mst::test {
std::string programPath(const std::string& name)
{
    return std::string(MST_BINARY_DIR) + "/bin/" + name;
}

TempDir::TempDir()
{
    const char* base = std::getenv("TMPDIR");
    std::string templ = std::string(base && *base ? base : "/tmp") + "/mst-netcfg-XXXXXX";
    // mkdtemp replaces the X's in place, so it needs the string's own writable buffer.
    if (::mkdtemp(templ.data())) m_path = templ;
}

TempDir::~TempDir()
{
    // With an error code, a failed removal doesn't throw out of the destructor.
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
    // Close-on-exec keeps started child programs from inheriting the socket.
    m_fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The port in the address is still 0, so the system picks a free one.
    if (m_fd >= 0 && ::bind(m_fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0) {
        ::close(m_fd);
        // Makes ok() false and keeps the destructor from closing the descriptor twice.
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
    // A datagram of zero bytes comes back as empty bytes, distinct from the nothing of a timeout.
    return Datagram{Bytes(buf, buf + n), ntohl(from.sin_addr.s_addr)};
}

} // namespace mst::test
