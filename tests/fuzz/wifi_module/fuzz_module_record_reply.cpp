// Any bytes as a record module's answer to a record exchange: collected from pieces, judged,
// filled into what the window shows for every kind and language, and written back by the
// save, which must stay inside the fields and leave the bytes no field covers as they were.
#include <cstdint>
#include <cstdlib>

#include "core/clock.h"
#include "support/scripted_link.h"
#include "module/module_channel.h"
#include "wifi/module_record_fill.h"
#include "module/module_write_flow.h"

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

    ManualClock clock;
    // The module hands out the answer in pieces, with an empty poll between two.
    mst::test::ScriptedLink link(data[0] & 1 ? PortKind::Usb : PortKind::Serial);
    link.everyOtherReadQuiet = true;
    link.replyInPieces(reply, static_cast<std::size_t>(data[0]) * 8 + 1);
    ModuleChannel channel(link, clock, ModuleGuards{});
    const ModuleReply collected = channel.exchangeRecord(RecordFrame::read(), [](int p) { require(p >= 0 && p <= 100); });
    require(collected.count() <= kRecordReplyCapacity);

    const RecordReply parsed = parseRecordReply(reply);
    require((parsed.status == RecordReplyStatus::NothingReceived) == reply.empty());
    if (parsed.status != RecordReplyStatus::Accepted) return 0;

    for (ModuleKind kind : {ModuleKind::Quatech, ModuleKind::Inc, ModuleKind::Other}) {
        for (UiLanguage language : {UiLanguage::English, UiLanguage::Korean}) {
            const RecordFill f = fillFromRecord(*parsed.record, kind, language);
            for (int sel : {f.modeSelection, f.channelSelection, f.authSelection, f.keyIdSelection,
                            f.encryptionSelection})
                require(sel >= -1);
            require(f.channelSelection < static_cast<int>(f.channels.size()));
            require(f.wpaEncSelection < static_cast<int>(f.wpaEncryptions.size()));
            require(f.wpaAuthSelection < static_cast<int>(f.wpaAuthentications.size()));

            WifiValues v;
            v.macText = f.macText;
            v.ssid = f.ssid;
            v.modeIndex = f.modeSelection;
            v.channelIndex = f.channelSelection;
            v.encryptionIndex = f.encryptionSelection;
            v.keyIndex = f.keyIdSelection;
            v.keyInUse = f.keys[0];
            v.wpaKey = f.wpaKey;
            v.tcpPort = f.tcpPortText.empty() ? 0 : std::stol(f.tcpPortText);
            v.extendedFieldsPresent = f.extendedFieldsPresent;
            v.lpdQueue = f.lpdQueue;
            v.channelText = f.channelSelection >= 0 ? f.channels[static_cast<std::size_t>(f.channelSelection)] : "";
            v.bandIndex = f.bandSelection;
            v.countryCode = f.country;
            v.countryChannel = f.countryChannel;
            v.capabilityLevel = f.capabilityLevel;
            WifiSettings entry0 = f.record;
            const auto before = entry0.bytes();
            (void)buildSaveRecord(entry0, kind, v);
            for (auto [from, to] : {std::pair{261, 285}, {287, 301}, {676, 1012}})
                for (int i = from; i <= to; ++i)
                    require(entry0.bytes()[static_cast<std::size_t>(i)] == before[static_cast<std::size_t>(i)]);
        }
    }
    return 0;
}
