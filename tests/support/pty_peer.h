#pragma once
// A pseudo-terminal that plays the printer's side of a tty: the link under test opens the
// slave by name, the test reads and writes the master. The test keeps its own slave
// descriptor so it can wait until bytes it wrote are readable on the link's side.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <string>

#include "core/bytes.h"

namespace mst::test {

class PtyPeer {
public:
    PtyPeer()
    {
        if (::openpty(&m_master, &m_slave, nullptr, nullptr, nullptr) != 0) return;
        // A child program must not inherit the far end: its copy would keep the line up after
        // hangUp().
        ::fcntl(m_master, F_SETFD, FD_CLOEXEC);
        ::fcntl(m_slave, F_SETFD, FD_CLOEXEC);
        termios tio{};
        ::tcgetattr(m_slave, &tio);
        ::cfmakeraw(&tio);
        ::tcsetattr(m_slave, TCSANOW, &tio);
        m_name = ::ttyname(m_slave);
        ::fcntl(m_master, F_SETFL, ::fcntl(m_master, F_GETFL) | O_NONBLOCK);
    }
    ~PtyPeer() { hangUp(); }
    PtyPeer(const PtyPeer&) = delete;
    PtyPeer& operator=(const PtyPeer&) = delete;

    bool ok() const { return m_master >= 0 && !m_name.empty(); }
    const std::string& slaveName() const { return m_name; }
    int slaveFd() const { return m_slave; }

    // Everything the link wrote so far: waits up to `firstMs` for the first byte, then takes
    // what follows without a gap longer than 20 ms.
    Bytes drain(int firstMs = 200)
    {
        Bytes out;
        int wait = firstMs;
        for (;;) {
            pollfd p{m_master, POLLIN, 0};
            if (::poll(&p, 1, wait) <= 0) break;
            uint8_t buf[4096];
            const ssize_t n = ::read(m_master, buf, sizeof buf);
            if (n <= 0) break;
            out.insert(out.end(), buf, buf + n);
            wait = 20;
        }
        return out;
    }

    // Sends bytes to the link and waits until they are readable on its side.
    void send(ByteView data)
    {
        if (::write(m_master, data.data(), data.size()) != static_cast<ssize_t>(data.size())) return;
        pollfd p{m_slave, POLLIN, 0};
        ::poll(&p, 1, 1000);
    }

    // The far side goes away: writes on the slave fail from now on.
    void hangUp()
    {
        if (m_master >= 0) ::close(m_master);
        if (m_slave >= 0) ::close(m_slave);
        m_master = m_slave = -1;
    }

private:
    int m_master = -1;
    int m_slave = -1;
    std::string m_name;
};

} // namespace mst::test
