// Printer replies to the settings requests, cut into arbitrary pieces: the "R" reassembly
// (alone and through readSettingsBlock's polling), the advanced options decoding and the
// change list built on it, and the Bluetooth and serial line decoders. Each must stay inside
// what arrived, never overrun its accumulator and agree with its stated rule.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <map>

#include "printer/advanced_options.h"
#include "printer/bluetooth_commands.h"
#include "printer/serial_line_command.h"
#include "printer/settings_packet.h"
#include "support/scripted_link.h"

using namespace mst;

namespace {

void require(bool ok)
{
    if (!ok) std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Pieces: a length byte (0 is an empty read; at most 256, as one read gives), then the bytes.
    std::vector<Bytes> pieces;
    Bytes all;
    for (std::size_t at = 0; at < size && pieces.size() < 80;) {
        const std::size_t want = data[at++];
        const std::size_t len = std::min(want, size - at);
        pieces.emplace_back(data + at, data + at + len);
        all.insert(all.end(), data + at, data + at + len);
        at += len;
    }

    // The assembler on its own: the gathered bytes are exactly what came, never above 512.
    SettingsReplyAssembler assembler;
    std::size_t fed = 0;
    auto step = SettingsReplyAssembler::Step::NeedMore;
    std::size_t pollsUsed = 0;
    for (const Bytes& p : pieces) {
        if (step != SettingsReplyAssembler::Step::NeedMore) break;
        ++pollsUsed;
        step = assembler.feed(p);
        if (step != SettingsReplyAssembler::Step::Overflow) fed += p.size();
        require(assembler.count() <= SettingsReplyAssembler::kCapacity);
        if (step == SettingsReplyAssembler::Step::Overflow) require(fed + p.size() > SettingsReplyAssembler::kCapacity);
    }
    if (step == SettingsReplyAssembler::Step::Complete) {
        const ByteView reply = assembler.reply();
        require(reply.size() >= 9 && reply.size() == std::size_t{reply[7]} + 8 && reply[8] == 'R');
        require(std::equal(reply.begin(), reply.end(), all.begin()));
    } else {
        require(assembler.reply().empty());
    }

    // The polling exchange reaches the same end when the pieces come within its 62 polls.
    // The pieces one per read, an empty read where a piece is empty.
    mst::test::ScriptedLink link;
    for (std::size_t i = 0; i < pieces.size(); ++i) link.replies[static_cast<int>(i) + 1] = pieces[i];
    ManualClock clock;
    const SettingsReply r = readSettingsBlock(link, clock, EmulationKind::Zpl);
    std::size_t written = 0;
    for (const Bytes& w : link.writes) written += w.size();
    require(written == 10);
    for (std::size_t capacity : link.readSizes) require(capacity == kSettingsReplySchedule.readSize);
    const bool inTime = step == SettingsReplyAssembler::Step::Complete && pollsUsed <= kSettingsPolls;
    require((r.result == SettingsRead::Complete) == inTime);
    require(clock.sleptMs() <= kSettingsReplySchedule.firstWaitMs + kSettingsPolls * kSettingsReplySchedule.emptyWaitMs);

    // Whatever block came, for every emulation: decoding stays inside it and the change list
    // only ever holds frames that fit.
    const ByteView block = r.result == SettingsRead::Complete
                               ? ByteView(r.block)
                               : ByteView(all).first(std::min<std::size_t>(all.size(), kMaxSettingsData));
    for (EmulationKind e : kAllEmulations) {
        const DecodedOptions d = decodeAdvancedOptions(block, e);
        if (d.result != OptionsDecode::Ok) {
            require(block.size() < (e == EmulationKind::Zpl ? 10u : 9u));
            continue;
        }
        AdvancedOptions wanted{-1, 300, 2, -128, 127, -5, 0, PrintDirection::Inverted};
        for (const SettingsPacket& p : advancedOptionsChanges(d.block, wanted, e)) {
            const auto frame = encodeSettingsPacket(p);
            require(frame.has_value());
            if (p.letter == SettingsLetter::WriteBlock) require(p.data.size() == block.size());
        }
    }

    const SettingsFrame f = parseSettingsFrame(all);
    require(f.used <= all.size());
    if (f.result == SettingsFrameParse::Complete) require(f.used == 9 + f.data.size() && f.used == all[7] + 8u);

    require(btQuotedReplyText(all).size() <= all.size());
    require(btReplyText(all).size() <= all.size());
    if (all.size() == 9) {
        if (const auto line = decodeSerialLineCommand(all); line && checkSerialLine(*line) == SerialLineCheck::Ok)
            require(std::equal(all.begin() + 4, all.end(), serialLineCommand(*line)->begin() + 4));
    }
    return 0;
}
