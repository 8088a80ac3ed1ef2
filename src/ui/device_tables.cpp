#include "ui/device_tables.h"

#include <memory>

namespace mst::wifi {

void WifiDeviceTables::clearForSearch()
{
    listMap.fill({});
    printerKeyFormats.fill({});
    moduleKeyFormats.fill({});
}

WifiDeviceTables& processWifiDeviceTables()
{
    // About half a megabyte: on the heap, made at first use and kept for the process.
    static const std::unique_ptr<WifiDeviceTables> kTables = std::make_unique<WifiDeviceTables>();
    return *kTables;
}

} // namespace mst::wifi
