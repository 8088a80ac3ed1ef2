// Hostile bytes as the result log read back after a printer save (the file is in the current
// folder, where anyone with access may change it between the write and the read): the
// record is always whole, holds exactly what the file did where the file reaches, and its
// trace lines never go past the record.
#include <cstdint>
#include <cstdlib>

#include "core/trace.h"
#include "netcfg/result_log.h"

using namespace mst;
using namespace mst::netcfg;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool quiet = [] {
        trace::setSink([](std::string_view) {});
        trace::setLevel(trace::Level::Lines);
        return true;
    }();
    (void)quiet;
    const ByteView file(data, size);
    const wifi::WifiSettings r = resultLogRecord(file);
    if (r.view().size() != wifi::WifiSettings::kSize) std::abort();
    for (std::size_t i = 0; i < wifi::WifiSettings::kSize; ++i)
        if (r.bytes()[i] != (i < size ? data[i] : 0)) std::abort();
    traceResultRecord(r);
    return 0;
}
