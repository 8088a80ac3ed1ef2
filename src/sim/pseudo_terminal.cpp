/*
 * Builds a master and slave pair in steps, each needing the one before: the master is unlocked,
 * its slave is looked up by name and opened, and that descriptor puts the terminal into raw mode.
 * A step that fails closes whatever was opened, so the object ends up either complete or empty.
 */
#include "sim/pseudo_terminal.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace mst::sim {

bool PseudoTerminal::open(std::string& error)
{
    close();
    // The message is built before close(), which could overwrite errno.
    auto fail = [&](const char* what) {
        error = std::string(what) + ": " + std::strerror(errno);
        close();
        return false;
    };
    m_master.reset(::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
    if (!m_master) return fail("cannot open a pseudo-terminal");
    if (::grantpt(m_master.get()) != 0 || ::unlockpt(m_master.get()) != 0) return fail("cannot unlock the pseudo-terminal");
    char name[128];
    if (::ptsname_r(m_master.get(), name, sizeof name) != 0) return fail("cannot name the pseudo-terminal");
    m_slavePath = name;
    m_slave.reset(::open(name, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
    if (!m_slave) return fail("cannot open the pseudo-terminal slave");
    termios tio{};
    if (::tcgetattr(m_slave.get(), &tio) != 0) return fail("cannot read the pseudo-terminal settings");
    ::cfmakeraw(&tio);
    // cfmakeraw clears IXON but leaves IXOFF and IXANY alone; with all three off, bytes 0x11 and
    // 0x13 pass as data.
    tio.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY);
    tio.c_cflag |= CLOCAL | CREAD;
    if (::tcsetattr(m_slave.get(), TCSANOW, &tio) != 0) return fail("cannot set the pseudo-terminal to raw mode");
    return true;
}

void PseudoTerminal::holdSlaveOutput()
{
    if (m_slave) ::tcflow(m_slave.get(), TCOOFF);
}

void PseudoTerminal::close()
{
    m_slave.reset();
    m_master.reset();
    m_slavePath.clear();
}

} // namespace mst::sim
