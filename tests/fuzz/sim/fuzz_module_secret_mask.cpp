// Arbitrary reads through the simulator's Wi-Fi module mask, cut at arbitrary places: the
// logged bytes keep the read's length, and each is the byte received or the mask character.
// The input is prefixed with a pass-through switch, so the module frames it holds are read
// as frames.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "sim/module_secret_mask.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace mst::sim;
    ModuleSecretMask mask;
    const mst::Bytes on{0x1B, '[', 'M', 0x01};
    if (mask.apply(on) != on) std::abort();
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
            if (shown[i] != data[at + i] && shown[i] != ModuleSecretMask::kMasked) std::abort();
        at += len;
    }
    return 0;
}
