// Any bytes as a module's answer to an element command, the information query and the
// identification: judged, decoded and stored into the window's state for every position,
// directly and as collected by the channel from pieces. Nothing may read past the answer,
// and a collected answer never exceeds its buffer.
#include <cstdint>
#include <cstdlib>

#include "core/clock.h"
#include "support/scripted_link.h"
#include "module/module_channel.h"
#include "module/module_read_flow.h"

using namespace mst;
using namespace mst::wifi;

namespace {
void require(bool ok)
{
    if (!ok) std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1) return 0;
    const ByteView reply(data + 1, size - 1);

    const ReadReply read = judgeReadReply(reply);
    if (read.judgement == ElementReply::Accepted) {
        require(reply.size() >= 13);
        require(read.element.size() <= (reply.size() - 13) / 2);
    }
    const ElementReply write = judgeWriteReply(reply);
    require((write == ElementReply::NoReply) == reply.empty());
    (void)decodeModuleInfo(read.element);
    (void)identifyModuleKind(textOf(reply));

    ModuleReply direct;
    direct.bytes.assign(reply.begin(), reply.end());
    for (int p = 0; p <= 13; ++p) {
        WifiState state;
        const ElementParse parsed = parseElementReply(static_cast<SettingPosition>(p), direct, state);
        if (parsed == ElementParse::Applied) require(read.judgement == ElementReply::Accepted);
        require(state.wpaKeyText.size() <= 64);
    }

    // The first byte picks the transport and the piece size of the collection.
    ManualClock clock;
    // The module hands out the answer in pieces, with an empty poll between two.
    mst::test::ScriptedLink link(data[0] & 1 ? PortKind::Usb : PortKind::Serial);
    link.everyOtherReadQuiet = true;
    link.replyInPieces(reply, (data[0] >> 1) + 1);
    ModuleChannel channel(link, clock, ModuleGuards{});
    const Identification id = channel.enterPassThrough();
    require(id.reply.count() <= kElementReplyCapacity);
    const ModuleReply collected = channel.readElement(SettingPosition::Ssid);
    require(collected.count() <= kElementReplyCapacity);
    WifiState state;
    (void)parseElementReply(SettingPosition::Ssid, collected, state);
    (void)queryModuleInfo(channel);
    (void)channel.unlock();
    (void)channel.flashWrite();
    (void)channel.factorySequence();
    return 0;
}
