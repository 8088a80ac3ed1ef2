// Hostile bytes into the configuration-protocol decoders: the first byte picks the entry
// point (element stream, search reply, write reply, stored-stream patch, and the two replies
// again with the input sealed first), the rest is the input. Raw bytes rarely get past the
// checksum and the cipher; sealed, the input's first 32 bytes are the header (magic and reply
// bit forced) and the rest the plaintext stream, given its CRC and enciphered with the key as
// a module would, so the element walk and the record decoding are what is fuzzed. Invariants
// that must hold on any input abort when broken.
#include <cstdint>
#include <cstdlib>

#include "wifi/config_element.h"
#include "netcfg/config_exchange.h"
#include "netcfg/device_config.h"

using namespace mst;
using namespace mst::netcfg;

static const ProtocolSettings& settings()
{
    static const ProtocolSettings s = loadProtocolSettings().settings.value_or(ProtocolSettings{});
    return s;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0) return 0;
    ByteView in(data + 1, size - 1);
    Bytes sealed;
    const unsigned entry = data[0] % 6;
    if (entry >= 4) {
        ConfigHeader h;
        std::copy_n(in.begin(), std::min(in.size(), kHeaderSize), h.bytes.begin());
        std::copy(kConfigMagic.begin(), kConfigMagic.end(), h.bytes.begin());
        h.bytes[header::kFlags] |= header::kReplyFlag;
        sealed = sealDatagram(h, in.subspan(std::min(in.size(), kHeaderSize)), settings());
        in = sealed;
    }
    switch (entry % 4) {
    case 0: {
        DeviceConfig c;
        if (DecodeElements(in, c) != DecodeStatus::Ok) break;
        // Whatever was decoded must encode into a stream that decodes again.
        DeviceConfig again;
        if (DecodeElements(EncodeElements(c, settings()), again) != DecodeStatus::Ok) std::abort();
        break;
    }
    case 1: {
        StoredStreamList stored;
        ConfigExchange ex;
        ex.command = ConfigCommand::Search;
        ex.stored = &stored;
        auto first = AcceptReply(ex, 0x7F000001, in, settings());
        auto second = AcceptReply(ex, 0x7F000001, in, settings());
        if (ex.modules.size() > 1 || stored.size() > ex.modules.size()) std::abort();
        if (first == AcceptResult::Accepted && second != AcceptResult::Duplicate) std::abort();
        break;
    }
    case 2: {
        StoredStreamList stored;
        ConfigExchange ex;
        ex.command = ConfigCommand::Write;
        if (in.size() >= 16) std::copy(in.begin() + 10, in.begin() + 16, ex.request.mac.begin());
        ex.request.replyAddress = 0x7F000001;
        ex.stored = &stored;
        AcceptReply(ex, 0x7F000001, in, settings());
        if (ex.modules.size() > 1 || ex.replyReceived != (ex.modules.size() == 1)) std::abort();
        break;
    }
    case 3: {
        if (in.empty()) break;
        const std::size_t cut = std::min<std::size_t>(in[0] * 8u, in.size() - 1);
        ByteView rest = in.subspan(1);
        auto patched = PatchStoredStream(rest.first(cut), rest.subspan(cut), kMaxDatagram - kHeaderSize);
        if (patched) {
            DeviceConfig c;
            if (patched->size() > kMaxDatagram - kHeaderSize || DecodeElements(*patched, c) != DecodeStatus::Ok)
                std::abort();
        }
        break;
    }
    }
    return 0;
}
