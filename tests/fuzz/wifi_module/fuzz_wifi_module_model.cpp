// Arbitrary bytes into the simulator's Wi-Fi module (each kind, with its misbehaviours),
// cut into reads of arbitrary sizes: it must never crash, read out of bounds, or answer
// out of shape.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "sim/wifi_module_model.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace mst::sim;
    if (size < 1) return 0;
    mst::ProtocolSettings settings;
    settings.unlockGuard = {0x1111, 0x2222};
    settings.loadGuard = 0x3333;
    settings.flashWriteGuard = 0x4444;
    // The first byte picks the kind, the misbehaviours and the split size.
    const uint8_t flags = data[0];
    WifiModuleOptions options;
    options.kind = static_cast<WifiModuleKind>(flags & 0x03);
    options.withoutWpa = flags & 0x04;
    options.cutReplies = flags & 0x08;
    options.overlongReplies = flags & 0x10;
    options.splitBytes = (flags >> 5) & 0x07;
    WifiModuleModel model(settings, options);
    model.receive(mst::Bytes{0x1B, '[', 'M', 0x01});
    std::size_t at = 1;
    while (at < size) {
        const std::size_t len = std::min<std::size_t>(data[at] % 64 + 1, size - (at + 1));
        ++at;
        for (const auto& r : model.receive(mst::ByteView(data + at, len))) {
            if (r.empty()) std::abort();
            if (options.splitBytes && r.size() > options.splitBytes) std::abort();
        }
        at += len;
    }
    return 0;
}
