#include "sim/module_secret_mask.h"

#include <array>
#include <string_view>

#include "wifi/wifi_settings.h"

namespace mst::sim {

namespace {

constexpr uint8_t kEsc = 0x1B;
constexpr uint8_t kStx = 0x02;
// ESC '[' STX, then "00000" or "11111" and CR LF: the record starts 7 bytes after STX.
constexpr std::size_t kRecordHead = 7;
// "w TT II ": the element address is known at the eighth character, before any data.
constexpr std::size_t kWriteAddress = 8;

// The written elements that hold a key, a passphrase or a PSK.
constexpr std::array<std::string_view, 5> kSecretWrites = {"w 09 02 ", "w 09 03 ", "w 09 04 ", "w 09 05 ", "w 09 15 "};

bool secretField(std::size_t at)
{
    namespace field = wifi::field;
    for (const wifi::Field f : {field::KEY1, field::KEY2, field::KEY3, field::KEY4, field::WPAKEY, field::EAPPASSWORD})
        if (at >= f.offset && at < f.offset + f.length) return true;
    return false;
}

} // namespace

void ModuleSecretMask::textByte(uint8_t& b)
{
    if (b == '\r') {
        // A command ends; the next one of the same text starts afresh.
        m_command.clear();
        m_decision = Command::Undecided;
        return;
    }
    if (m_decision == Command::Secret) {
        b = kMasked;
        return;
    }
    if (m_decision == Command::Plain) return;
    m_command += static_cast<char>(b);
    const char first = m_command[0];
    if ((first == 'u' || first == 'l' || first == 'f') && m_command.size() == 2) {
        // A guard word follows "u ", "l " or "f ".
        m_decision = m_command[1] == ' ' ? Command::Secret : Command::Plain;
    } else if (first == 'w' && m_command.size() == kWriteAddress) {
        m_decision = Command::Plain;
        for (std::string_view w : kSecretWrites)
            if (m_command == w) m_decision = Command::Secret;
    } else if (first != 'u' && first != 'l' && first != 'f' && first != 'w') {
        m_decision = Command::Plain;
    }
}

void ModuleSecretMask::recordByte(uint8_t& b)
{
    // A zero byte is the field's filler, no part of a secret: kept, so that an empty key
    // shows as empty.
    if (secretField(m_at) && b != 0) b = kMasked;
    if (++m_at == wifi::WifiSettings::kSize) m_state = State::Head;
}

Bytes ModuleSecretMask::apply(ByteView read)
{
    Bytes out(read.begin(), read.end());
    for (uint8_t& b : out) {
        switch (m_state) {
        case State::Head:
            if (b == kEsc) m_state = State::Bracket;
            break;
        case State::Bracket:
            m_state = b == '[' ? State::Kind : b == kEsc ? State::Bracket : State::Head;
            break;
        case State::Kind:
            if (b == 'M') {
                m_state = State::Switch;
            } else if (m_passThrough && b == 'D') {
                m_state = State::TextCount;
            } else if (m_passThrough && b == kStx) {
                m_left = kRecordHead;
                m_state = State::RecordHead;
            } else {
                m_state = b == kEsc ? State::Bracket : State::Head;
            }
            break;
        case State::Switch:
            if (b == 0x01) m_passThrough = true;
            if (b == 0x00) m_passThrough = false;
            m_state = State::Head;
            break;
        case State::TextCount:
            m_left = b;
            m_command.clear();
            m_decision = Command::Undecided;
            m_state = m_left == 0 ? State::Head : State::Text;
            break;
        case State::Text:
            textByte(b);
            if (--m_left == 0) m_state = State::Head;
            break;
        case State::RecordHead:
            if (--m_left == 0) {
                m_at = 0;
                m_state = State::Record;
            }
            break;
        case State::Record: recordByte(b); break;
        }
    }
    return out;
}

} // namespace mst::sim
