/*
 * Passes each byte through a state machine that finds ESC "bt" frames and overwrites the PIN
 * characters in a copy of the read. The state outlives the call, so reads must arrive in stream
 * order.
 */
#include "sim/pin_mask.h"

#include <array>

#include "printer/bluetooth_commands.h"

namespace mst::sim {

Bytes PinMask::apply(ByteView read)
{
    static constexpr std::array<uint8_t, 3> kHead = {0x1B, 'b', 't'};
    Bytes out(read.begin(), read.end());
    for (uint8_t& b : out) {
        switch (m_state) {
        case State::Head:
            if (b == kHead[m_matched]) {
                if (++m_matched == kHead.size()) m_state = State::Length;
            } else {
                // In ESC ESC 'b' 't' the second ESC fails as 'b' but still starts a match.
                m_matched = b == kHead[0] ? 1 : 0;
            }
            break;
        case State::Length:
            m_length = b;
            m_state = State::Code;
            break;
        case State::Code:
            m_matched = b == kHead[0] ? 1 : 0;
            m_state = State::Head;
            if (b == static_cast<uint8_t>(BtCode::SetPin) && m_length > 1) {
                // The length includes the code byte: 5 leaves 4 characters to hide.
                m_left = m_length - 1;
                m_state = State::Secret;
            }
            break;
        case State::Secret:
            b = kMasked;
            if (--m_left == 0) {
                m_matched = 0;
                m_state = State::Head;
            }
            break;
        }
    }
    return out;
}

} // namespace mst::sim
