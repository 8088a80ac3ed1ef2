/*
 * Checks how port names turn into device paths: a COM name is parsed to its number, entries of the
 * form COMn=/path are merged from the map option and the environment text, and a number is then
 * looked up in the merged map. A bad entry must come back as an error that names where it came
 * from.
 */
#include <gtest/gtest.h>

#include "link/port_names.h"

using namespace mst;

TEST(PortNames, ComNumbers)
{
    struct Case {
        const char* name;
        std::optional<int> n;
    } cases[] = {{"COM1", 1}, {"COM9", 9}, {"com3", 3}, {"COM12", 12}, {"COM0", std::nullopt},
                 {"COM01", std::nullopt}, {"COM", std::nullopt}, {"COMx", std::nullopt},
                 {"XCOM1", std::nullopt}, {"COM1 ", std::nullopt}, {"", std::nullopt}};
    for (const auto& c : cases) EXPECT_EQ(comNumber(c.name), c.n) << c.name;
}

TEST(PortNames, MapOptionWinsOverEnvironment)
{
    const PortMapResult r = buildPortMap({"COM3=/dev/pts/7"}, "COM1=/dev/ttyUSB0, COM3=/dev/rfcomm0");
    ASSERT_EQ(r.error, "");
    EXPECT_EQ(comDevicePath(1, r.map), "/dev/ttyUSB0");
    EXPECT_EQ(comDevicePath(3, r.map), "/dev/pts/7");
    // Neither source maps COM2, so the lookup falls back to the built-in numbering, which counts
    // from zero: 2 gives ttyS1.
    EXPECT_EQ(comDevicePath(2, r.map), "/dev/ttyS1");
    EXPECT_EQ(comDevicePath(1, PortMap{}), "/dev/ttyS0");
}

TEST(PortNames, MalformedMapsAreRejectedByName)
{
    for (const char* bad : {"COM3", "COM3=", "COM3=dev/ttyUSB0", "LPT1=/dev/lp0", "COM0=/dev/x"}) {
        const PortMapResult fromOption = buildPortMap({bad}, nullptr);
        EXPECT_NE(fromOption.error.find("--map"), std::string::npos) << bad;
        EXPECT_NE(fromOption.error.find(bad), std::string::npos) << bad;
        const PortMapResult fromEnv = buildPortMap({}, bad);
        EXPECT_NE(fromEnv.error.find("MST_PORT_MAP"), std::string::npos) << bad;
    }
}
