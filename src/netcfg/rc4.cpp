#include "netcfg/rc4.h"

#include <utility>

namespace mst::netcfg {

Rc4::Rc4(ByteView key)
{
    for (int i = 0; i < 256; ++i) m_s[static_cast<std::size_t>(i)] = static_cast<uint8_t>(i);
    if (key.empty()) return;
    uint8_t j = 0;
    for (std::size_t i = 0; i < 256; ++i) {
        j = static_cast<uint8_t>(j + m_s[i] + key[i % key.size()]);
        std::swap(m_s[i], m_s[j]);
    }
}

Rc4::~Rc4()
{
    // The state is derived from a protocol secret: do not leave it on the stack.
    volatile uint8_t* p = m_s.data();
    for (std::size_t i = 0; i < m_s.size(); ++i) p[i] = 0;
}

void Rc4::apply(std::span<uint8_t> data)
{
    for (auto& b : data) {
        m_i = static_cast<uint8_t>(m_i + 1);
        m_j = static_cast<uint8_t>(m_j + m_s[m_i]);
        std::swap(m_s[m_i], m_s[m_j]);
        b ^= m_s[static_cast<uint8_t>(m_s[m_i] + m_s[m_j])];
    }
}

} // namespace mst::netcfg
