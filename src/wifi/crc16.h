#pragma once
// CRC-16/AUG-CCITT as catalogued (width 16, poly 0x1021, init 0x1D0F, refin/refout false,
// xorout 0; check 0xE5CC over "123456789"): the CRC of every configuration element.
#include <cstdint>

#include "core/bytes.h"

namespace mst::netcfg {

uint16_t Crc16AugCcitt(ByteView data);

} // namespace mst::netcfg
