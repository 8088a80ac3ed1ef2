#pragma once
// The Bluetooth PIN travels in clear in its ESC "bt" frame (code 0x90). The simulator logs
// every byte it receives, so before a read reaches the log the characters of a PIN frame are
// replaced by '*', keeping their number and everything around them. The frame may be cut
// across reads: each stream keeps its own mask state.
#include <cstddef>
#include <cstdint>

#include "core/bytes.h"

namespace mst::sim {

class PinMask {
public:
    static constexpr uint8_t kMasked = '*';

    // The bytes of one read as they may be logged.
    Bytes apply(ByteView read);
    // The peer went away: a frame in progress is over.
    void reset() { m_state = State::Head; m_matched = 0; m_left = 0; }

private:
    enum class State { Head, Length, Code, Secret };
    State m_state = State::Head;
    std::size_t m_matched = 0; // bytes of ESC 'b' 't' seen in a row
    std::size_t m_length = 0;  // the frame's length byte
    std::size_t m_left = 0;    // PIN characters still to hide
};

} // namespace mst::sim
