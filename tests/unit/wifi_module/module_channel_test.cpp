// The channel's waiting rules against scripted reply pieces on virtual time: when the
// first read comes, how many empty polls end a wait, what ends a reply, read sizes per
// transport, and buffers that are never overrun.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "core/trace.h"
#include "link/exchange.h"
#include "module_test_helpers.h"
#include "support/trace_capture.h"
#include "module/module_channel.h"

namespace mst::wifi {
namespace {

using mst::test::ScriptedLink;
using test::testGuards;

// Each test queues scripted reply pieces in a ScriptedLink, runs one or more ModuleChannel
// commands on it, and then checks the returned bytes, the frames written and the number, time and
// size of the reads. Link and channel share the fixture's ManualClock, so waits of many seconds
// cost no real time and can be checked to the millisecond. The link is built before the channel
// that refers to it, and a reply is queued before the command it answers. Tests that loop over
// cases build a new link and channel for each case but keep the same clock.
class ChannelTest : public testing::Test {
protected:
    ManualClock clock;
};

// The first piece has a CR LF in its middle but does not end with one, so the wait must go on
// until the second piece brings the end. A channel that searched for CR LF anywhere would return
// after "701".
TEST_F(ChannelTest, ReadWaits200MsThenEndsAtCrLf)
{
    ScriptedLink link(PortKind::Serial, clock);
    link.reply(bytesOf("701\r\n03 00"), 250);
    link.reply(bytesOf(" 0C\r\n"), 300);
    ModuleChannel ch(link, clock, testGuards());
    const ModuleReply r = ch.readElement(SettingPosition::Ip);
    EXPECT_EQ(textOf(r.bytes), "701\r\n03 00 0C\r\n");
    EXPECT_FALSE(r.overflowed);
    ASSERT_FALSE(link.readTimes.empty());
    // Nothing has arrived at 200 ms, as the first piece comes at 250 ms, so this proves a fixed
    // wait before the first read and not a reaction to data.
    EXPECT_EQ(link.readTimes.front(), 200u);
    EXPECT_TRUE(link.drained());
    // The fourth byte is the length of the text after it: "r 03 00" and its CR make 8 characters.
    EXPECT_EQ(textOf(link.writes.at(0)), "\x1b[D\x08r 03 00\r");
}

// With a silent link each command must give up after its own number of empty polls. Polls are 10
// ms apart, so 501 of them span about 5 s and 4001 about 40 s; a limit changed by one shows up in
// the count.
TEST_F(ChannelTest, EmptyPollLimitsEndEachWait)
{
    const struct {
        const char* name;
        std::function<void(ModuleChannel&)> run;
        std::size_t reads;       // polls when nothing ever comes
        uint64_t firstReadAtMs;  // after the write
    } cases[] = {
        {"read", [](ModuleChannel& c) { c.readElement(SettingPosition::Ssid); }, 31, 200},
        {"info", [](ModuleChannel& c) { c.queryInfo(); }, 31, 200},
        {"write", [](ModuleChannel& c) { c.writeElement(SettingPosition::Ssid, "00\r"); }, 11, 1000},
        {"pass-through", [](ModuleChannel& c) { c.enterPassThrough(); }, 101, 1000},
        {"unlock", [](ModuleChannel& c) { c.unlock(); }, 76, 10},
        {"factory", [](ModuleChannel& c) { c.factorySequence(); }, 151, 200},
        {"record read", [](ModuleChannel& c) { c.exchangeRecord(RecordFrame::read()); }, 501, 0},
        {"record write", [](ModuleChannel& c) { c.exchangeRecord(RecordFrame::write(WifiSettings{})); }, 4001, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedLink link(PortKind::Serial, clock);
        ModuleChannel ch(link, clock, testGuards());
        c.run(ch);
        EXPECT_EQ(link.reads(), c.reads);
        // The clock runs on from case to case, so this comparison works because read times are
        // counted from the write and not from the clock's start.
        EXPECT_EQ(link.readTimes.front(), c.firstReadAtMs);
    }
}

// A reply that stops without CR LF does not get the short quiet gap that follows a proper end. It
// uses up the command's full limit of empty polls, and the bytes collected so far are still handed
// to the caller.
TEST_F(ChannelTest, AReplyWithoutEndIsReturnedAfterTheEmptyPolls)
{
    ScriptedLink link(PortKind::Serial, clock);
    link.reply(bytesOf("701\r\n03"));
    ModuleChannel ch(link, clock, testGuards());
    const ModuleReply r = ch.readElement(SettingPosition::Ip);
    EXPECT_EQ(textOf(r.bytes), "701\r\n03");
    EXPECT_EQ(link.reads(), 1u + 31u); // the empty count starts again after data
}

TEST_F(ChannelTest, TransportsReadWithTheirCapacities)
{
    for (PortKind kind : {PortKind::Serial, PortKind::Usb}) {
        // The read size depends on the transport and on the kind of exchange. Serial takes 256
        // bytes for elements and 1024 for records, while USB takes 64 for both.
        const std::size_t element = kind == PortKind::Serial ? 256 : 64;
        const std::size_t record = kind == PortKind::Serial ? 1024 : 64;
        ScriptedLink link(kind, clock);
        ModuleChannel ch(link, clock, testGuards());
        EXPECT_EQ(ch.linkKind(), kind);
        link.reply(bytesOf("x\r\n"));
        ch.readElement(SettingPosition::Ip);
        EXPECT_EQ(link.readSizes.back(), element);
        link.reply(bytesOf("x\r\n"));
        ch.enterPassThrough();
        EXPECT_EQ(link.readSizes.back(), 256u); // identification reads 256 on USB too
        // A record ends at CR LF followed by ETX, so the CR LF used for the two text replies above
        // would not end this exchange.
        link.reply(Bytes{'\r', '\n', kEtx});
        ch.exchangeRecord(RecordFrame::read());
        EXPECT_EQ(link.readSizes.back(), record);
    }
}

// Entering costs 1000 + 50 ms on serial and 50 ms on USB; leaving costs 500 ms and nothing. The
// two are timed apart, so a pause moved from one side to the other is noticed.
TEST_F(ChannelTest, SerialSwitchPausesUsbDoesNot)
{
    for (PortKind kind : {PortKind::Serial, PortKind::Usb}) {
        ScriptedLink link(kind, clock);
        link.reply(bytesOf("Sollae\r\n"));
        ModuleChannel ch(link, clock, testGuards());
        const uint64_t t0 = clock.nowMs();
        const Identification id = ch.enterPassThrough();
        EXPECT_EQ(id.kind, ModuleKind::Sollae);
        EXPECT_EQ(ch.moduleKind(), ModuleKind::Sollae);
        // Serial: 1 s first; both: the 50 ms after CR LF that confirm the end.
        EXPECT_EQ(clock.nowMs() - t0, (kind == PortKind::Serial ? 1000u : 0u) + kTextReplyQuietGapMs);
        const uint64_t t1 = clock.nowMs();
        ch.leavePassThrough();
        EXPECT_EQ(clock.nowMs() - t1, kind == PortKind::Serial ? 500u : 0u);
        EXPECT_EQ(toHex(link.writes.back()), "1B5B4D00");
    }
}

// The second write comes from enterPassThrough itself, as the test never calls leavePassThrough.
// Silence gives the kind Other, just as an unknown answer does, so a caller has to ask answered()
// to tell the two apart.
TEST_F(ChannelTest, NoIdentificationLeavesPassThroughAtOnce)
{
    ScriptedLink link(PortKind::Usb, clock);
    ModuleChannel ch(link, clock, testGuards());
    const Identification id = ch.enterPassThrough();
    EXPECT_FALSE(id.answered());
    EXPECT_EQ(id.kind, ModuleKind::Other);
    ASSERT_EQ(link.writes.size(), 2u);
    EXPECT_EQ(toHex(link.writes[0]), "1B5B4D01");
    EXPECT_EQ(toHex(link.writes[1]), "1B5B4D00");
}

// A buffer limit must not leave the tail of a long reply on the link, where the next command would
// meet it. The three parts cover a reply that just fits, one that is too long over several USB
// reads, and a record that is too long.
TEST_F(ChannelTest, RepliesLongerThanTheBufferAreCutAndDrained)
{
    // Exactly 256 bytes ending in CR LF fits.
    {
        ScriptedLink link(PortKind::Serial, clock);
        Bytes reply(254, 'A');
        reply.insert(reply.end(), {'\r', '\n'});
        link.reply(reply);
        ModuleChannel ch(link, clock, testGuards());
        const ModuleReply r = ch.readElement(SettingPosition::Ip);
        EXPECT_EQ(r.count(), 256u);
        EXPECT_FALSE(r.overflowed);
        EXPECT_TRUE(r.complete);
        EXPECT_EQ(link.reads(), 1u + 5u); // and 50 ms of quiet that confirm the end
    }
    // 300 bytes: 256 kept, the rest read and dropped up to its end.
    {
        ScriptedLink link(PortKind::Usb, clock);
        // 298 + 2 makes 300 bytes, which USB delivers as four reads of 64 and one of 44. The
        // buffer is full after the fourth, and the fifth has to be read for drained() to hold.
        Bytes reply(298, 'A');
        reply.insert(reply.end(), {'\r', '\n'});
        link.reply(reply);
        ModuleChannel ch(link, clock, testGuards());
        const ModuleReply r = ch.readElement(SettingPosition::Ip);
        EXPECT_EQ(r.count(), 256u);
        EXPECT_TRUE(r.overflowed);
        EXPECT_TRUE(link.drained());
    }
    // A record reply over 2048 bytes.
    {
        ScriptedLink link(PortKind::Serial, clock);
        // 3000 + 3 bytes take three serial reads of up to 1024. The cut at kRecordReplyCapacity
        // therefore falls inside a read and not between two.
        Bytes reply(3000, ' ');
        reply.insert(reply.end(), {'\r', '\n', kEtx});
        link.reply(reply);
        ModuleChannel ch(link, clock, testGuards());
        const ModuleReply r = ch.exchangeRecord(RecordFrame::read());
        EXPECT_EQ(r.count(), kRecordReplyCapacity);
        EXPECT_TRUE(r.overflowed);
    }
}

// The flood has no CR LF and no pause, so neither the end of a reply nor the empty poll limit can
// stop the reading. A cap on the reads themselves has to.
TEST_F(ChannelTest, APeerThatNeverStopsCannotHoldTheChannel)
{
    ScriptedLink link(PortKind::Usb, clock);
    link.flood = Bytes(64, 'Z');
    ModuleChannel ch(link, clock, testGuards());
    const ModuleReply r = ch.readElement(SettingPosition::Ip);
    EXPECT_EQ(r.count(), 256u);
    EXPECT_TRUE(r.overflowed);
    // Four reads of 64 fill the 256 bytes, which leaves at most four more for draining.
    EXPECT_LE(link.reads(), 8u);
    // Unlock asks whether anything came back and not what it says, so even this noise counts as an
    // answer. The factory sequence below does look at the content and reports Incomplete.
    EXPECT_EQ(ch.unlock(), UnlockResult::Answered);
    EXPECT_LE(link.reads(), 8u + 4u);
    EXPECT_EQ(ch.factorySequence(), FactoryResult::Incomplete);
}

// The unlock reply is not ended by CR LF. A full 64-byte piece means more may follow, and a
// shorter one ends the reply at once, here at the third read.
TEST_F(ChannelTest, UnlockCollectsFullUsbPiecesUntilAShortOne)
{
    ScriptedLink link(PortKind::Usb, clock);
    link.reply(Bytes(64, 'a'));
    link.reply(Bytes(64, 'b'));
    link.reply(Bytes(10, 'c'));
    link.reply(Bytes(5, 'd'), 100); // after the short piece: not waited for
    ModuleChannel ch(link, clock, testGuards());
    EXPECT_EQ(ch.unlock(), UnlockResult::Answered);
    EXPECT_EQ(link.reads(), 3u);
    // The first four bytes are the frame's head with its length, so the command text starts at
    // offset 4.
    EXPECT_EQ(textOf(ByteView(link.writes.at(0)).subspan(4)), "u 5EC1 5EC2\r");

    // A reply that is exactly one full piece looks unfinished. The channel then polls through its
    // whole limit of 76 empty reads, but the result is still Answered because bytes did arrive.
    ScriptedLink late(PortKind::Usb, clock);
    late.reply(Bytes(64, 'a'));
    ModuleChannel ch2(late, clock, testGuards());
    EXPECT_EQ(ch2.unlock(), UnlockResult::Answered);
    EXPECT_EQ(late.reads(), 1u + 76u);

    ScriptedLink none(PortKind::Serial, clock);
    ModuleChannel ch3(none, clock, testGuards());
    EXPECT_EQ(ch3.unlock(), UnlockResult::NoAnswer);
}

// A refusal and silence give different results, so a caller can treat them differently. Checking
// drained() in each case shows that the answer is taken off the link and not left for the next
// command.
TEST_F(ChannelTest, FlashWriteAnswerIsReadAndOnlyARefusalCounts)
{
    const struct {
        const char* answer;
        FlashWriteResult result;
    } cases[] = {{"701\r\n", FlashWriteResult::Stored}, {"702\r\n", FlashWriteResult::Refused}, {"", FlashWriteResult::NoAnswer}};
    for (const auto& c : cases) {
        ScriptedLink link(PortKind::Serial, clock);
        // For the silent case no reply is queued at all, in place of queuing an empty piece.
        if (*c.answer) link.reply(bytesOf(c.answer));
        ModuleChannel ch(link, clock, testGuards());
        EXPECT_EQ(ch.flashWrite(), c.result) << c.answer;
        EXPECT_EQ(textOf(ByteView(link.writes.at(0)).subspan(4)), "f 5EC4\r");
        EXPECT_TRUE(link.drained());
    }
}

TEST_F(ChannelTest, FactorySequenceIsOneFrameAndTracesWhatCameBack)
{
    // The capture has to exist before the command runs, because the trace line checked below is
    // written during the exchange.
    const mst::test::TraceCapture capture(trace::Level::Frames);

    ScriptedLink link(PortKind::Serial, clock);
    link.reply(bytesOf("701\r\nu 5EC1 5EC2 701\r\n"));
    ModuleChannel ch(link, clock, testGuards());
    const uint64_t t0 = clock.nowMs();
    EXPECT_EQ(ch.factorySequence(), FactoryResult::Completed);
    // The time is made of 200 ms before the first read, the 50 ms quiet gap after CR LF, and
    // another 200 ms before the call returns.
    EXPECT_EQ(clock.nowMs() - t0, 200u + kTextReplyQuietGapMs + 200u);
    ASSERT_EQ(link.writes.size(), 1u);
    // One length byte covers the four commands together: 12 + 4 + 7 + 7 = 30 characters, each
    // count including its CR.
    EXPECT_EQ(link.writes[0][3], 30);
    EXPECT_EQ(textOf(ByteView(link.writes[0]).subspan(4)), "u 5EC1 5EC2\re 4\rl 5EC3\rf 5EC4\r");
    // An echo of the guard words is masked.
    EXPECT_TRUE(capture.saw("Received size=22 [701..u **** **** 701..]"));

    // The second answer breaks off after "70", so the sequence may not be reported as completed
    // although the first answer was good.
    ScriptedLink cut(PortKind::Serial, clock);
    cut.reply(bytesOf("701\r\n70"));
    ModuleChannel ch2(cut, clock, testGuards());
    EXPECT_EQ(ch2.factorySequence(), FactoryResult::Incomplete);
}

// The bar is driven by waiting, not by bytes received, so a silent module is enough to run it from
// 0 to 100.
TEST_F(ChannelTest, RecordProgressFollowsTheEmptyPolls)
{
    for (RecordRequest request : {RecordRequest::Read, RecordRequest::Write}) {
        ScriptedLink link(PortKind::Serial, clock);
        ModuleChannel ch(link, clock, testGuards());
        std::vector<int> progress;
        const RecordFrame frame = request == RecordRequest::Read ? RecordFrame::read() : RecordFrame::write(WifiSettings{});
        const ModuleReply r = ch.exchangeRecord(frame, [&](int p) { progress.push_back(p); });
        EXPECT_TRUE(r.empty());
        ASSERT_FALSE(progress.empty());
        EXPECT_EQ(progress.front(), 0);
        EXPECT_EQ(progress.back(), 100);
        EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
        // Read: every empty poll (501) reports empties / 5; write: every poll, empties / 40.
        EXPECT_EQ(progress.size(), request == RecordRequest::Read ? 1u + 501u : 1u + 4001u);
        if (request == RecordRequest::Read) {
            // Entry 0 is the report made at the start, so entry n belongs to empty poll n: 4 / 5 =
            // 0, 5 / 5 = 1, and the last one, 501 / 5, gives 100.
            EXPECT_EQ(progress[4], 0);
            EXPECT_EQ(progress[5], 1);
        } else {
            // The same count with a divisor of 40: 39 / 40 = 0, 40 / 40 = 1, and 4001 / 40 = 100
            // at the end.
            EXPECT_EQ(progress[39], 0);
            EXPECT_EQ(progress[40], 1);
        }
    }
}

TEST_F(ChannelTest, RecordReplyInUsbPiecesEndsAtCrLfEtx)
{
    ScriptedLink link(PortKind::Usb, clock);
    Bytes reply(kRecordReplySize, ' ');
    reply[0] = kStx;
    // This CR LF near the start has no ETX behind it and must not be taken for the end of the
    // record.
    reply[6] = '\r';
    reply[7] = '\n';
    reply[kRecordReplySize - 3] = '\r';
    reply[kRecordReplySize - 2] = '\n';
    reply[kRecordReplySize - 1] = kEtx;
    link.reply(reply, 30);
    ModuleChannel ch(link, clock, testGuards());
    int last = -1;
    const ModuleReply r = ch.exchangeRecord(RecordFrame::read(), [&](int p) { last = p; });
    EXPECT_EQ(r.count(), kRecordReplySize);
    // Only a few empty polls happened, so the 100 comes from the finished reply and not from the
    // poll count.
    EXPECT_EQ(last, 100);
    // Three empty polls first; after the last piece, 50 ms of quiet confirm the end.
    EXPECT_EQ(link.reads(), 3u + (kRecordReplySize + 63) / 64 + 5u);
    EXPECT_EQ(parseRecordReply(r.bytes).status, RecordReplyStatus::Accepted);
}

TEST_F(ChannelTest, AReplyWhoseEndFallsOnAReadBoundaryIsCollectedWhole)
{
    // A reply holds CR LF (records CR LF ETX) before its end, and a read of the transport's
    // size ends right after it while the rest is already there or on its way. The reply is
    // collected whole, and the next command's reply is its own.
    struct Case {
        const char* what;
        PortKind kind;
        bool record;
        std::size_t boundary; // bytes up to the inner end
        std::size_t restAfterMs;
    } cases[] = {
        {"USB element, first read", PortKind::Usb, false, 64, 0},
        {"USB element, second read", PortKind::Usb, false, 128, 0},
        {"USB element, the rest 30 ms later", PortKind::Usb, false, 64, 30},
        {"serial element, first read (cut at 256)", PortKind::Serial, false, 256, 0},
        {"USB record, first read", PortKind::Usb, true, 64, 0},
        {"USB record, eighth read", PortKind::Usb, true, 512, 0},
        {"serial record, the rest 30 ms later", PortKind::Serial, true, 1021, 30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScriptedLink link(c.kind, clock);
        Bytes reply;
        if (c.record) {
            reply.assign(kRecordReplySize, ' ');
            reply[0] = kStx;
            reply[6] = '\r';
            reply[7] = '\n';
            for (std::size_t i = 0; i < 3; ++i) reply[c.boundary - 3 + i] = Bytes{'\r', '\n', kEtx}[i];
            for (std::size_t i = 0; i < 3; ++i) reply[kRecordReplySize - 3 + i] = Bytes{'\r', '\n', kEtx}[i];
        } else {
            reply = bytesOf("701\r\n");
            // For a boundary of 64 the text is filled to 62 bytes and the first tail brings it to
            // 64. The second tail then adds 6 bytes that belong to the same reply.
            reply.resize(c.boundary - 2, 'A');
            for (const char* tail : {"\r\n", "\r\nOK\r\n"}) reply.insert(reply.end(), tail, tail + std::strlen(tail));
        }
        const std::ptrdiff_t cut = static_cast<std::ptrdiff_t>(c.boundary);
        link.reply(Bytes(reply.begin(), reply.begin() + cut));
        link.reply(Bytes(reply.begin() + cut, reply.end()), c.restAfterMs);
        ModuleChannel ch(link, clock, testGuards());
        const ModuleReply r = c.record ? ch.exchangeRecord(RecordFrame::read()) : ch.readElement(SettingPosition::Ssid);
        EXPECT_TRUE(r.complete);
        const std::size_t capacity = c.record ? kRecordReplyCapacity : kElementReplyCapacity;
        // The serial case of 256 + 6 bytes exceeds the element buffer, so the expected bytes are
        // limited to its capacity and overflowed must be set.
        EXPECT_EQ(r.bytes, Bytes(reply.begin(), reply.begin() + static_cast<std::ptrdiff_t>(std::min(reply.size(), capacity))));
        EXPECT_EQ(r.overflowed, reply.size() > capacity);
        EXPECT_TRUE(link.drained());

        // A second command on the same link shows that no byte was left over. Had the channel
        // stopped at the inner end, the rest would turn up in discarded or in this answer.
        link.reply(bytesOf("701\r\n"));
        EXPECT_EQ(ch.flashWrite(), FlashWriteResult::Stored);
        EXPECT_TRUE(link.discarded.empty());
    }
}

TEST_F(ChannelTest, WhatIsLeftOnTheLinkIsDroppedBeforeTheNextCommand)
{
    // An answer that comes after its command's wait ended (a module that paused longer than
    // the gap) is not taken for the next command's reply.
    ScriptedLink link(PortKind::Usb, clock);
    link.reply(bytesOf("701\r\n"));
    // The first read is at 200 ms and the quiet gap ends at 250 ms, so an answer at 260 ms just
    // misses its own command.
    link.reply(bytesOf("702\r\n"), 260);
    ModuleChannel ch(link, clock, testGuards());
    EXPECT_EQ(textOf(ch.readElement(SettingPosition::Ip).bytes), "701\r\n");
    clock.advance(100);
    link.reply(bytesOf("701\r\n"));
    // Had the late 702 been taken as the answer, the result would be Refused.
    EXPECT_EQ(ch.flashWrite(), FlashWriteResult::Stored);
    EXPECT_EQ(textOf(link.discarded), "702\r\n");
}

// A channel built without a link must be usable, so callers need no check of their own. Each
// command returns its "nothing came" result at once, and the unchanged clock proves that none of
// the waits ran.
TEST_F(ChannelTest, WithoutALinkNothingIsSentOrWaitedFor)
{
    ModuleChannel ch(clock, testGuards());
    EXPECT_EQ(ch.linkKind(), PortKind::None);
    const uint64_t t0 = clock.nowMs();
    const Identification id = ch.enterPassThrough();
    EXPECT_FALSE(id.answered());
    EXPECT_EQ(id.kind, ModuleKind::Other);
    EXPECT_FALSE(ch.readElement(SettingPosition::Ip).sent);
    EXPECT_EQ(ch.unlock(), UnlockResult::NoAnswer);
    EXPECT_EQ(ch.factorySequence(), FactoryResult::Incomplete);
    EXPECT_TRUE(ch.exchangeRecord(RecordFrame::read()).empty());
    ch.close();
    EXPECT_EQ(clock.nowMs(), t0);
}

// Once the write has failed no reply can come, so the channel skips the 1000 ms pause and the
// polls. The sent flag tells this apart from a module that stayed silent, and close() still
// reaches the link.
TEST_F(ChannelTest, AWriteTheLinkRefusesIsNotWaitedFor)
{
    ScriptedLink link(PortKind::Serial, clock);
    link.refuseFromWrite = 1;
    ModuleChannel ch(link, clock, testGuards());
    const ModuleReply r = ch.writeElement(SettingPosition::Ip, "00\r");
    EXPECT_FALSE(r.sent);
    EXPECT_EQ(link.reads(), 0u);
    ch.close();
    EXPECT_EQ(link.closes, 1);
}

} // namespace
} // namespace mst::wifi
