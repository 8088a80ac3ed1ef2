// Replies of unknown length as a printer or its modules may send them: pieces of any size at
// any time, collected by collect() under every completion test, and read as the Bluetooth
// module's and the model query's text replies. The collection must keep only what fits,
// keep it in order, end within its limits, and the readers must report a value only in its
// field's form.
#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "link/collect.h"
#include "link/exchange.h"
#include "printer/bluetooth_commands.h"
#include "printer/model.h"
#include "support/scripted_link.h"

using namespace mst;

namespace {

void require(bool ok)
{
    if (!ok) std::abort();
}

struct Piece {
    uint64_t afterMs;
    Bytes bytes;
};

// Pieces: a delay byte (ms after the command, in steps of 5), a length byte, the bytes.
std::vector<Piece> piecesOf(ByteView in, std::size_t from)
{
    std::vector<Piece> pieces;
    uint64_t at = 0;
    for (std::size_t i = from; i + 1 < in.size() && pieces.size() < 64;) {
        at += std::size_t{in[i]} * 5;
        const std::size_t len = std::min<std::size_t>(in[i + 1], in.size() - i - 2);
        pieces.push_back({at, Bytes(in.begin() + static_cast<std::ptrdiff_t>(i + 2),
                                    in.begin() + static_cast<std::ptrdiff_t>(i + 2 + len))});
        i += 2 + len;
    }
    return pieces;
}

void queue(test::ScriptedLink& link, const std::vector<Piece>& pieces)
{
    for (const Piece& p : pieces) link.reply(p.bytes, p.afterMs);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 6) return 0;
    const ByteView in(data, size);
    // The schedule from the first bytes, within the ranges the program's schedules use.
    CollectSchedule s;
    s.readSize = 1 + data[0] % 64;
    s.emptyWaitMs = data[1] % 60;
    s.dataWaitMs = data[2] % 60;
    s.silentPolls = 1 + data[3] % 40;
    s.quietPolls = data[4] % 3 == 0 ? 0 : 1 + data[4] % 30;
    s.quietGapMs = data[4] % 3 == 1 ? 50 : 0;
    s.endGapMs = data[5] % 2 ? 50 : 0;
    s.maxPolls = 400;
    s.capacity = 1 + data[5] % 200;
    s.overrun = data[5] % 3 == 0 ? s.capacity : 0;
    const std::vector<Piece> pieces = piecesOf(in, 6);
    Bytes all;
    for (const Piece& p : pieces) all.insert(all.end(), p.bytes.begin(), p.bytes.end());

    const CompletionTest tests[] = {completeAtFirstData(), completeAtZeroByte(), completeAtEnding(bytesOf("\r\n")), {}};
    for (const CompletionTest& complete : tests) {
        ManualClock clock;
        test::ScriptedLink link(PortKind::Usb, clock);
        queue(link, pieces);
        link.write(Bytes{0x1B});
        const CollectedReply r = collect(link, clock, s, complete);
        require(r.bytes.size() <= s.capacity);
        require(r.dropped <= s.overrun + s.readSize);
        require(link.reads() <= static_cast<int>(s.maxPolls));
        // What is kept is what came, in order, from its first byte.
        require(r.bytes.size() <= all.size() && std::equal(r.bytes.begin(), r.bytes.end(), all.begin()));
        if (r.end == CollectEnd::NoReply) require(r.bytes.empty() && r.dropped == 0);
        if (r.end == CollectEnd::Full) require(r.bytes.size() == s.capacity && r.dropped >= s.overrun);
    }

    // The Bluetooth module's replies: the three reads share the pieces in turn.
    {
        ManualClock clock;
        test::ScriptedLink link(PortKind::Tcp, clock);
        std::size_t next = 0;
        link.responder = [&](ByteView) -> std::vector<Bytes> {
            std::vector<Bytes> out;
            for (std::size_t k = 0; k < 3 && next < pieces.size(); ++k) out.push_back(pieces[next++].bytes);
            return out;
        };
        link.piecesApart = data[0] % 2 == 0;
        const BtInfo info = readBtInfo(link, clock);
        if (info.result == BtInfoRead::Ok) {
            require(btAddressHasForm(info.address));
            require(info.name.size() <= kBtNameReplySchedule.capacity);
        }
        if (info.result == BtInfoRead::UnreadableName) require(btAddressHasForm(info.address));
        require(link.writes.size() <= 3);
    }

    // The model query's text.
    {
        ManualClock clock;
        test::ScriptedLink link(PortKind::Serial, clock);
        queue(link, pieces);
        const ModelReply m = askModel(link, clock, EmulationKind::Cpcl);
        require(m.text.size() <= kModelSchedule.capacity);
        require(m.text.find('\0') == std::string::npos);
        if (m.nameIndex) require(m.text.find(kModelNames[static_cast<std::size_t>(*m.nameIndex)]) != std::string::npos);
        require(m.index == m.nameIndex.value_or(0));
    }
    return 0;
}
