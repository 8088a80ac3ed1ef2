/*
 * Checks how a printer is asked for its emulation and its model, with neither a printer nor real
 * waiting. A scripted link hands out replies by read number and records what is written, while a
 * manual clock adds up the sleeps, so the polling tests can demand exact numbers of reads and
 * milliseconds. Command bytes and reply decoding are tested on their own first, then the queries
 * that send, poll and decode. Link and clock accumulate their counts, so each polled case gets new
 * ones. Results are preset to known values, which shows whether a failed query left them alone.
 */
#include <gtest/gtest.h>

#include <map>

#include "printer/emulation.h"
#include "printer/model.h"

using namespace mst;

namespace {

// A link whose reads give scripted replies: reply[k] on the k-th read (from 1), nothing
// otherwise. It records what was written and how often it was read.
class ScriptedLink final : public PrinterLink {
public:
    // Keyed by read number and not by time: a reply under 5 is preceded by four reads that find
    // nothing.
    std::map<int, Bytes> replies;
    std::vector<Bytes> writes;
    int reads = 0;

    PortKind kind() const override { return PortKind::Tcp; }
    bool isOpen() const override { return true; }
    int verify() override { return 0; }
    int write(ByteView data) override
    {
        writes.emplace_back(data.begin(), data.end());
        // Reports success whatever the size; it is not a byte count.
        return 1;
    }
    int read(std::span<uint8_t> buffer) override
    {
        // Counted before the lookup, so the first read is number 1 and reads that find nothing
        // count too.
        auto it = replies.find(++reads);
        if (it == replies.end()) return 0;
        // A reply longer than the buffer is cut, and the rest is not offered to a later read.
        const std::size_t n = std::min(buffer.size(), it->second.size());
        std::copy_n(it->second.begin(), n, buffer.begin());
        return static_cast<int>(n);
    }
    void close() override {}
};

} // namespace

TEST(Emulation, NamesAndCodes)
{
    struct Case {
        EmulationKind kind;
        const char* name;
        uint8_t code;
    } cases[] = {{EmulationKind::EscPos, "ESC/POS", 1}, {EmulationKind::Cpcl, "CPCL", 0},
                 {EmulationKind::Mpcl, "MPCL", 2},      {EmulationKind::Zpl, "ZPL", 3},
                 {EmulationKind::Epl, "EPL", 4},        {EmulationKind::Dpl, "DPL", 5}};
    for (const auto& c : cases) {
        EXPECT_EQ(emulationName(c.kind), c.name);
        // The code goes out as a raw byte and not as a digit: ZPL gives 0x1C 'E' 'S' 0x03.
        EXPECT_EQ(setEmulationCommand(c.kind), (Bytes{0x1C, 'E', 'S', c.code})) << c.name;
    }
}

TEST(Emulation, ReplyDecodedByItsLastByte)
{
    // Only the last byte decides, as a raw value 0 to 5 or the matching ASCII digit: 0x41 0x42
    // 0x33 ends in '3' and gives ZPL, while '3' 'x' gives nothing. 0x31 + 0x80 is 0xB1, so a set
    // high bit is not masked away.
    struct Case {
        Bytes reply;
        std::optional<EmulationKind> kind;
    } cases[] = {
        {{0x01}, EmulationKind::EscPos}, {{'1'}, EmulationKind::EscPos}, {{0x00}, EmulationKind::Cpcl},
        {{'0'}, EmulationKind::Cpcl},     {{'2'}, EmulationKind::Mpcl},   {{0x41, 0x42, 0x33}, EmulationKind::Zpl},
        {{'4'}, EmulationKind::Epl},      {{0x05}, EmulationKind::Dpl},   {{'3', 'x'}, std::nullopt},
        {{'9'}, std::nullopt},            {{0x06}, std::nullopt},         {{0x31 + 0x80}, std::nullopt},
        {{}, std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(decodeEmulationReply(c.reply), c.kind) << toHex(c.reply);
}

TEST(Emulation, QueryPollsUntilTheFirstReply)
{
    // -2 means that a reply came but could not be decoded, and -1 that none came. In the third
    // case 'A' on read 2 ends the polling, so the good '1' waiting for read 3 is not fetched. The
    // limit is 201 reads, so a reply on read 202 is too late.
    struct Case {
        const char* what;
        std::map<int, Bytes> replies;
        int result;
        EmulationKind kind;
        int reads;
    } cases[] = {
        {"reply at once", {{1, {'3'}}}, 0, EmulationKind::Zpl, 1},
        {"reply on the fifth poll", {{5, {0x00}}}, 0, EmulationKind::Cpcl, 5},
        {"only the first reply counts", {{2, {'A'}}, {3, {'1'}}}, -2, EmulationKind::Dpl, 2},
        {"reply on the last poll", {{201, {'1'}}}, 0, EmulationKind::EscPos, 201},
        {"too late", {{202, {'1'}}}, -1, EmulationKind::Dpl, 201},
        {"nothing", {}, -1, EmulationKind::Dpl, 201},
    };
    for (const auto& c : cases) {
        ScriptedLink link;
        link.replies = c.replies;
        ManualClock clock;
        EmulationKind kind = EmulationKind::Dpl; // left alone on failure
        EXPECT_EQ(queryEmulation(link, clock, kind), c.result) << c.what;
        EXPECT_EQ(kind, c.kind) << c.what;
        EXPECT_EQ(link.reads, c.reads) << c.what;
        // The sleep comes between reads, not before the first or after the last: a reply on the
        // fifth read costs 4 * 10 = 40 ms, and giving up after 201 reads costs 2000 ms.
        EXPECT_EQ(clock.sleptMs(), 10u * static_cast<unsigned>(c.reads - 1)) << c.what;
        // The request is written once, however many polls follow.
        ASSERT_EQ(link.writes.size(), 1u);
        EXPECT_EQ(link.writes[0], (Bytes{0x1C, 'E', 'C'}));
    }
}

TEST(Model, IndexFromReplyText)
{
    // The index is the place in the model list, RX-A1 being 0 and RX-F6 being 5. The list is
    // searched in that order, so "RX-F6 RX-A1" gives 0 although F6 comes first in the text. A
    // reply with no known name gives 0 too, the same as RX-A1.
    struct Case {
        const char* what;
        Bytes reply;
        int index;
    } cases[] = {
        {"exact", bytesOf("RX-C3"), 2},
        {"inside other text", bytesOf("Printer RX-E5 v1.20\r\n"), 4},
        {"zero terminated", cat({bytesOf("RX-D4"), Bytes{0, 'x'}}), 3},
        {"text ends at the first zero", cat({bytesOf("ab"), Bytes{0}, bytesOf("RX-C3")}), 0},
        {"list order wins over position", bytesOf("RX-F6 RX-A1"), 0},
        {"list order: B2 before F6", bytesOf("RX-F6/RX-B2"), 1},
        {"no name", bytesOf("RX-G7"), 0},
        {"case matters", bytesOf("rx-c3"), 0},
        {"empty", {}, 0},
    };
    for (const auto& c : cases) EXPECT_EQ(modelIndexFromReply(c.reply), c.index) << c.what;
}

TEST(Model, QueryFormPerEmulation)
{
    struct Case {
        EmulationKind kind;
        // nullopt marks the emulations without a model query: the call must return -1 and write
        // nothing to the link.
        std::optional<Bytes> command;
    } cases[] = {{EmulationKind::EscPos, Bytes{0x1D, 'I', 'C'}}, {EmulationKind::Cpcl, Bytes{0x1B, 'v'}},
                 {EmulationKind::Zpl, Bytes{0x1B, 'v'}},        {EmulationKind::Mpcl, std::nullopt},
                 {EmulationKind::Epl, std::nullopt},            {EmulationKind::Dpl, std::nullopt}};
    for (const auto& c : cases) {
        ScriptedLink link;
        // The reply waits for the third read, so the model query is shown to poll as well.
        link.replies[3] = cat({bytesOf("RX-F6"), Bytes{0}});
        ManualClock clock;
        // No model has index -7, so finding it afterwards proves that the variable was not
        // written.
        int index = -7;
        const int r = queryModel(link, clock, c.kind, index);
        if (c.command) {
            EXPECT_EQ(r, 0);
            EXPECT_EQ(index, 5);
            ASSERT_EQ(link.writes.size(), 1u);
            EXPECT_EQ(link.writes[0], *c.command);
        } else {
            EXPECT_EQ(r, -1) << emulationName(c.kind);
            EXPECT_EQ(index, -7);
            EXPECT_TRUE(link.writes.empty()) << emulationName(c.kind);
        }
    }
}

TEST(Model, NoReplyLeavesTheIndex)
{
    ScriptedLink link;
    ManualClock clock;
    int index = 4;
    EXPECT_EQ(queryModel(link, clock, EmulationKind::EscPos, index), -1);
    EXPECT_EQ(index, 4);
    // The same limit as for the emulation query: 201 reads with 200 sleeps of 10 ms between them.
    EXPECT_EQ(link.reads, 201);
    EXPECT_EQ(clock.sleptMs(), 2000u);
}
