#pragma once
// RC4 (the stream cipher as published; test vectors of RFC 6229) for the body of the
// configuration protocol's datagrams, restarted for every datagram.
#include <array>
#include <cstdint>
#include <span>

#include "core/bytes.h"

namespace mst::netcfg {

class Rc4 {
public:
    explicit Rc4(ByteView key); // key of 1 to 256 bytes
    ~Rc4();
    // XORs the next keystream bytes into `data` (enciphers and deciphers alike).
    void apply(std::span<uint8_t> data);

private:
    std::array<uint8_t, 256> m_s{};
    uint8_t m_i = 0, m_j = 0;
};

} // namespace mst::netcfg
