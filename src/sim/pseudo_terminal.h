#pragma once
// A pseudo-terminal pair for the simulator's serial port and its fake USB printer. The
// program under test opens the slave as its device; the simulator reads and writes the
// master. The simulator keeps a slave descriptor of its own so that the program may close
// and reopen the port at will: without it the master would report a hang-up (and poll()
// would never stop returning) between two opens.
#include <string>

#include "core/unique_fd.h"

namespace mst::sim {

class PseudoTerminal {
public:
    PseudoTerminal() = default;
    PseudoTerminal(const PseudoTerminal&) = delete;
    PseudoTerminal& operator=(const PseudoTerminal&) = delete;
    ~PseudoTerminal() { close(); }

    // Makes a new pair: master non-blocking, slave in raw mode (no echo, no line editing,
    // no flow control, 8 bits). False with `error` set on failure.
    bool open(std::string& error);
    void close();
    bool isOpen() const { return m_master.valid(); }

    // Stops the slave's output, so that the program's writes to the slave no longer reach
    // the master (they wait or fail). Used before an unplug so that every byte the program
    // was told went out is read by the simulator first.
    void holdSlaveOutput();

    int master() const { return m_master.get(); }
    const std::string& slavePath() const { return m_slavePath; }

private:
    UniqueFd m_master;
    UniqueFd m_slave;
    std::string m_slavePath;
};

} // namespace mst::sim
