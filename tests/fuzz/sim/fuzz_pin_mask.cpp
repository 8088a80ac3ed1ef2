// Arbitrary reads through the simulator's PIN mask, cut at arbitrary places: the logged
// bytes keep the read's length, and each is the byte received or the mask character.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "sim/pin_mask.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace mst::sim;
    PinMask mask;
    std::size_t at = 0;
    while (at < size) {
        // Each read: a length byte, then up to that many bytes; a zero length resets the stream.
        const std::size_t wanted = data[at++];
        const std::size_t len = std::min(wanted, size - at);
        if (len == 0) {
            mask.reset();
            continue;
        }
        const mst::Bytes shown = mask.apply(mst::ByteView(data + at, len));
        if (shown.size() != len) std::abort();
        for (std::size_t i = 0; i < len; ++i)
            if (shown[i] != data[at + i] && shown[i] != PinMask::kMasked) std::abort();
        at += len;
    }
    return 0;
}
