/*
 * Pins the checksum to a known check value and the empty-input result.
 */
#include <gtest/gtest.h>

#include "wifi/crc16.h"

using namespace mst;
using namespace mst::netcfg;

TEST(Crc16AugCcitt, CatalogueCheckValues)
{
    EXPECT_EQ(Crc16AugCcitt(bytesOf("123456789")), 0xE5CC);
    EXPECT_EQ(Crc16AugCcitt({}), 0x1D0F);
}
