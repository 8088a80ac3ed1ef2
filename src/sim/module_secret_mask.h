#pragma once
// What the simulator logs of the traffic to the printer's Wi-Fi module, with its secrets
// masked as the Bluetooth PIN is (PinMask): the guard words of the unlock, load and flash
// write commands ("u XXXX XXXX", "l XXXX", "f XXXX", also inside the factory sequence), the
// hexadecimal text of every written key element (WEP keys 09/02 and 09/03, the passphrase
// 09/04 and 09/15, the PSK 09/05) and, in a record write, the fields KEY1..KEY4, WPAKEY and
// EAPPASSWORD (their zero filler stays zero). Each masked byte becomes '*'; the count and
// everything around stay. Frames
// are recognised only while the stream is in pass-through to the module (ESC '[' 'M' 1 up
// to ESC '[' 'M' 0), so font data and other printer traffic are logged as sent. A frame may
// be cut across reads: each stream keeps its own state.
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/bytes.h"

namespace mst::sim {

class ModuleSecretMask {
public:
    static constexpr uint8_t kMasked = '*';

    // The bytes of one read as they may be logged.
    Bytes apply(ByteView read);
    // The peer went away: the stream starts again outside pass-through.
    void reset() { *this = ModuleSecretMask{}; }

private:
    enum class State {
        Head,        // looking for ESC '['
        Bracket,     // ESC seen
        Kind,        // ESC '[' seen: 'M', 'D' or STX follows
        Switch,      // ESC '[' 'M': the on/off byte
        TextCount,   // ESC '[' 'D': the count byte
        Text,        // the count's bytes of command text
        RecordHead,  // ESC '[' STX: five command bytes and CR LF before the record
        Record,      // the 1013 bytes of the record
    };
    enum class Command { Undecided, Plain, Secret };

    void textByte(uint8_t& b);
    void recordByte(uint8_t& b);

    State m_state = State::Head;
    bool m_passThrough = false;
    std::size_t m_left = 0;   // bytes of the text or of the record head still to come
    std::size_t m_at = 0;     // position in the record
    std::string m_command;    // the current command's first characters (up to 8)
    Command m_decision = Command::Undecided;
};

} // namespace mst::sim
