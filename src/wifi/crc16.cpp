/*
 * Feeds each byte into a 16-bit register from the top, bit by bit; empty input gives 0x1D0F.
 */
#include "wifi/crc16.h"

namespace mst::netcfg {

uint16_t Crc16AugCcitt(ByteView data)
{
    uint16_t crc = 0x1D0F;
    for (uint8_t b : data) {
        crc ^= static_cast<uint16_t>(b << 8);
        for (int i = 0; i < 8; ++i)
            crc = static_cast<uint16_t>(crc & 0x8000 ? (crc << 1) ^ 0x1021 : crc << 1);
    }
    return crc;
}

} // namespace mst::netcfg
