// The module channel's frames and texts byte for byte, the element hexadecimal text both
// ways, the reply judging rules, identification and firmware levels, and the record frame.
// Element CRCs below were worked out with a separate CRC-16/AUG-CCITT (check 0xE5CC).
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "module_test_helpers.h"
#include "wifi/module_frames.h"
#include "wifi/wifi_settings.h"

namespace mst::wifi {
namespace {

using test::testGuards;

// Joins the bytes with blanks, so expected values throughout can be written as spaced upper-case
// hex and a mismatch shows the whole frame.
std::string hexOf(const Bytes& b) { return toHex(b, " "); }

TEST(ModuleFrames, SwitchResetAndWpsAreFourBytes)
{
    EXPECT_EQ(hexOf(passThroughCommand(true)), "1B 5B 4D 01");
    EXPECT_EQ(hexOf(passThroughCommand(false)), "1B 5B 4D 00");
    // The first three bytes are the same 1B 5B 44 that open a text frame, where the fourth byte is
    // the length; here 53 stands in that place and no text follows.
    EXPECT_EQ(hexOf(factoryResetCommand()), "1B 5B 44 53");
    EXPECT_EQ(hexOf(wpsCommand()), "1B 5B 57 50");
}

struct ReadCase {
    SettingPosition position;
    const char* frame;
};

TEST(ModuleFrames, ReadCommandIsEightCharactersInItsFrame)
{
    // After 1B 5B 44 comes one length byte, then the text. The length counts the closing CR but
    // not the four bytes before the text: "r 03 00" plus CR gives 08. Type and index are written
    // as two hex digits each, so index 0x15 goes out as the characters 31 35, not as decimal 21.
    const ReadCase cases[] = {
        {SettingPosition::Ip, "1B 5B 44 08 72 20 30 33 20 30 30 0D"},                    // r 03 00
        {SettingPosition::Dns, "1B 5B 44 08 72 20 30 33 20 30 33 0D"},                   // r 03 03
        {SettingPosition::Ssid, "1B 5B 44 08 72 20 30 39 20 30 31 0D"},                  // r 09 01
        {SettingPosition::WifiFlags, "1B 5B 44 08 72 20 30 39 20 30 30 0D"},             // r 09 00
        {SettingPosition::WpaPsk, "1B 5B 44 08 72 20 30 39 20 30 35 0D"},                // r 09 05
        {SettingPosition::Options, "1B 5B 44 08 72 20 30 35 20 30 30 0D"},               // r 05 00
        {SettingPosition::WpaPassphraseExtended, "1B 5B 44 08 72 20 30 39 20 31 35 0D"}, // r 09 15
        {SettingPosition::NetParams, "1B 5B 44 08 72 20 32 30 20 30 30 0D"},             // r 20 00
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.position));
        EXPECT_EQ(hexOf(ModuleFrame{readElementText(c.position)}.encode()), c.frame);
    }
    EXPECT_EQ(hexOf(ModuleFrame{infoQueryText()}.encode()), "1B 5B 44 04 63 20 30 0D");
    EXPECT_EQ(settingKey(SettingPosition::WpaPassphraseExtended).indexByte, 0x15);
    EXPECT_EQ(settingKey(SettingPosition::NetParams).typeByte, 0x20);
}

TEST(ModuleFrames, GuardedCommandsCarryTheGuardWordsAsUpperCaseHex)
{
    const ModuleGuards g = testGuards();
    EXPECT_EQ(unlockText(g), "u 5EC1 5EC2\r");
    EXPECT_EQ(flashWriteText(g), "f 5EC4\r");
    // The four commands travel in one text, each closed by its own CR: 12 + 4 + 7 + 7 characters
    // make the 30 checked below.
    EXPECT_EQ(factorySequenceText(g), "u 5EC1 5EC2\re 4\rl 5EC3\rf 5EC4\r");
    EXPECT_EQ(factorySequenceText(g).size(), 30u);
    EXPECT_EQ(ModuleFrame{unlockText(g)}.encode()[3], 12);
    ModuleGuards lower;
    // Small words are padded to four digits, which keeps the unlock text at 12 characters for
    // every 16-bit value.
    lower.unlock = {0x00ab, 0x0001};
    EXPECT_EQ(unlockText(lower), "u 00AB 0001\r");
}

TEST(ModuleFrames, WriteCommandCarriesTheElementAsHexText)
{
    // Four value bytes become a 12-byte element. The third byte, 0C, is the size of the whole
    // element, not of the value alone.
    const Bytes element = buildElement(SettingPosition::Ip, Bytes{192, 168, 0, 50});
    EXPECT_EQ(hexOf(element), "03 00 0C 00 C0 A8 00 32 00 00 3D 19");
    const std::string hex = elementHexText(element);
    EXPECT_EQ(hex, "03 00 0C 00 C0 A8 00 32 00 00 3D 19\r");
    // Each byte takes two digits and one separator, and the CR takes the place of the last blank,
    // so 12 bytes give exactly 36 characters.
    EXPECT_EQ(hex.size(), 3 * element.size());
    const Bytes frame = ModuleFrame{writeElementText(SettingPosition::Ip, hex)}.encode();
    // "w 03 00 " is 8 characters and the element text 36, so the length byte holds 44. The type
    // and index therefore appear twice: once in the command, once inside the element.
    EXPECT_EQ(frame[3], 8 + 36);
    EXPECT_EQ(textOf(ByteView(frame).subspan(4)), "w 03 00 03 00 0C 00 C0 A8 00 32 00 00 3D 19\r");

    // The largest element the window writes still fits one frame.
    const Bytes wep104 = buildElement(SettingPosition::Wep104Keys, Bytes(52, 0x41));
    EXPECT_EQ(wep104.size(), 60u);
    // 52 key bytes plus 8 around them make 60, or 180 characters of hex; with the 8 of the command
    // that is 188, below the 255 a single length byte can hold.
    EXPECT_EQ(writeElementText(SettingPosition::Wep104Keys, elementHexText(wep104)).size(), 8u + 180u);
}

TEST(ModuleFrames, ElementHexTextDecodesDigitsInPairs)
{
    const struct {
        const char* text;
        const char* bytes;
    } cases[] = {
        {"03 00 0C 00", "03 00 0C 00"},
        {"0a B c", "0A BC"},     // either case; blanks anywhere
        {"x1y2-3", "12"},        // other characters skipped, the unpaired 3 dropped
        {"ABC", "AB"},
        {"\r\n\r\nOK\r\n", ""},  // the read trailer holds no digit
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(hexOf(decodeElementHex(bytesOf(c.text))), c.bytes) << c.text;
}

TEST(ModuleFrames, ReadRepliesNeed701CrLfAndTheirFrame)
{
    const std::string trailer = "\r\n\r\nOK\r\n";
    // The smallest accepted reply is 13 bytes: 5 for "701" with CR LF and 8 for the trailer.
    // Dropping one trailer byte leaves 12 and is refused. The reply with a blank after 701 is long
    // enough, so it fails only for the missing CR LF.
    const struct {
        std::string reply;
        ElementReply judgement;
        const char* element;
    } cases[] = {
        {"701\r\n03 00 0C 00 C0 A8 00 32 00 00 3D 19" + trailer, ElementReply::Accepted, "03 00 0C 00 C0 A8 00 32 00 00 3D 19"},
        {"701\r\n" + trailer, ElementReply::Accepted, ""}, // 13 bytes: framed, but empty
        {"701\r\n" + trailer.substr(1), ElementReply::Refused, ""}, // 12 bytes
        {"701 03 00 0C 00 C0 A8 00 32 00 00 3D 19" + trailer, ElementReply::Refused, ""},
        {"702\r\n03 00 0C 00 C0 A8 00 32" + trailer, ElementReply::Refused, ""},
        {"", ElementReply::NoReply, ""},
    };
    for (const auto& c : cases) {
        const ReadReply r = judgeReadReply(bytesOf(c.reply));
        EXPECT_EQ(r.judgement, c.judgement) << c.reply;
        // A refused or absent reply must leave the element empty, so none of its digits can be
        // taken for settings.
        EXPECT_EQ(hexOf(r.element), c.element) << c.reply;
    }
}

TEST(ModuleFrames, WriteRepliesNeedOnly701)
{
    // Only the first three characters count here, unlike a read reply, which also needs CR LF and
    // a minimum size. They must stand at the very start: a leading blank is refused.
    EXPECT_EQ(judgeWriteReply(bytesOf("701\r\n")), ElementReply::Accepted);
    EXPECT_EQ(judgeWriteReply(bytesOf("701")), ElementReply::Accepted);
    EXPECT_EQ(judgeWriteReply(bytesOf("701 anything at all")), ElementReply::Accepted);
    EXPECT_EQ(judgeWriteReply(bytesOf("70")), ElementReply::Refused);
    EXPECT_EQ(judgeWriteReply(bytesOf(" 701\r\n")), ElementReply::Refused);
    EXPECT_EQ(judgeWriteReply(bytesOf("703\r\n")), ElementReply::Refused);
    EXPECT_EQ(judgeWriteReply({}), ElementReply::NoReply);
}

TEST(ModuleFrames, IdentificationFirstMatchWins)
{
    // The order of the checks decides, not the position in the text: "INC QUATECH" is Quatech
    // although INC comes first. The strings holding a zero byte are built with an explicit length,
    // since a plain literal would be cut at that byte.
    const struct {
        std::string reply;
        ModuleKind kind;
    } cases[] = {
        {"QUATECH and Sollae\r\n", ModuleKind::Sollae},
        {"Sollae Systems\r\n", ModuleKind::Sollae},
        {"INC QUATECH\r\n", ModuleKind::Quatech},
        {"xxINCxx", ModuleKind::Inc},
        {"sollae quatech inc\r\n", ModuleKind::Other}, // case matters
        {"", ModuleKind::Other},
        {std::string("\xA5\x3F\0\xEE", 4), ModuleKind::Other},
        {std::string("\0Sollae", 7), ModuleKind::Sollae}, // a zero byte does not end the text
    };
    for (const auto& c : cases) EXPECT_EQ(identifyModuleKind(c.reply), c.kind) << c.reply;
}

TEST(ModuleFrames, FirmwareLevelFromVersionBytes)
{
    // b3 matters only while b2 is 1: 1.5 is Level1 and 1.6 up to 1.255 is Level2. With b2 at 0
    // even 0.9 stays Level1, and from 2.0 on it is Level3.
    const struct {
        uint8_t b2, b3;
        ModuleFirmwareLevel level;
    } cases[] = {
        {1, 6, ModuleFirmwareLevel::Level2}, {1, 5, ModuleFirmwareLevel::Level1}, {2, 0, ModuleFirmwareLevel::Level3},
        {1, 255, ModuleFirmwareLevel::Level2}, {0, 9, ModuleFirmwareLevel::Level1}, {9, 9, ModuleFirmwareLevel::Level3},
    };
    // The casts make a failure print numbers; a uint8_t would be streamed as a character.
    for (const auto& c : cases) EXPECT_EQ(firmwareLevelFromVersion(c.b2, c.b3), c.level) << int(c.b2) << "." << int(c.b3);
}

TEST(ModuleFrames, InformationBlockGivesVersionAndLowerCaseMac)
{
    // 14 bytes is the least that decodes: the version sits in the first four and the MAC in the
    // last six, from offset 8. Cutting one byte would leave the MAC incomplete, and the result is
    // then empty.
    const Bytes block = {1, 0, 1, 6, 0, 0, 0, 0, 0x02, 0xAB, 0x00, 0x4D, 0x53, 0xFE};
    const auto info = decodeModuleInfo(block);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->version[2], 1);
    EXPECT_EQ(info->version[3], 6);
    EXPECT_EQ(info->macText(), "02:ab:00:4d:53:fe");
    EXPECT_FALSE(decodeModuleInfo(ByteView(block).first(13)));
}

TEST(ModuleFrames, RecordFramesAre1026Bytes)
{
    const Bytes read = RecordFrame::read().encode();
    // Stops the test on a wrong size, because the iterator offsets below would otherwise run past
    // the end.
    ASSERT_EQ(read.size(), 1026u);
    EXPECT_EQ(hexOf(Bytes(read.begin(), read.begin() + 10)), "1B 5B 02 31 31 31 31 31 0D 0A");
    // A read request carries no record, yet it is filled with 1013 blanks between the 10-byte head
    // and the 3-byte tail, so it is as long as a write.
    EXPECT_TRUE(std::all_of(read.begin() + 10, read.begin() + 1023, [](uint8_t b) { return b == ' '; }));
    EXPECT_EQ(hexOf(Bytes(read.end() - 3, read.end())), "0D 0A 03");

    WifiSettings record;
    record.setSsid("net");
    const Bytes write = RecordFrame::write(record).encode();
    ASSERT_EQ(write.size(), 1026u);
    EXPECT_EQ(hexOf(Bytes(write.begin(), write.begin() + 10)), "1B 5B 02 30 30 30 30 30 0D 0A");
    EXPECT_TRUE(std::equal(record.bytes().begin(), record.bytes().end(), write.begin() + 10));
    EXPECT_EQ(hexOf(Bytes(write.end() - 3, write.end())), "0D 0A 03");
}

TEST(ModuleFrames, RecordRepliesAreJudgedByStxAndCrLf)
{
    WifiSettings record;
    record.setSsid("reply");
    // A reply head is 8 bytes, two fewer than in a sent frame, as it starts at STX without 1B 5B.
    // The five x bytes show that their content is not judged.
    Bytes good = {kStx, 'x', 'x', 'x', 'x', 'x', '\r', '\n'};
    good.insert(good.end(), record.bytes().begin(), record.bytes().end());
    good.insert(good.end(), {'\r', '\n', kEtx});
    ASSERT_EQ(good.size(), kRecordReplySize);

    auto r = parseRecordReply(good);
    ASSERT_EQ(r.status, RecordReplyStatus::Accepted);
    EXPECT_EQ(r.record->ssid(), "reply");
    EXPECT_TRUE(endsRecordReply(good));

    // Bytes after the record are not looked at.
    Bytes noEnd(good.begin(), good.begin() + 8 + WifiSettings::kSize);
    EXPECT_EQ(parseRecordReply(noEnd).status, RecordReplyStatus::Accepted);
    // The two functions answer different questions: the parser accepts a record without its tail,
    // while endsRecordReply reports whether the closing bytes have arrived.
    EXPECT_FALSE(endsRecordReply(noEnd));

    Bytes bad = good;
    bad[0] = 'X';
    EXPECT_EQ(parseRecordReply(bad).status, RecordReplyStatus::BadFraming);
    // Starts again from the good reply so that each case has a single fault.
    bad = good;
    bad[7] = ' ';
    EXPECT_EQ(parseRecordReply(bad).status, RecordReplyStatus::BadFraming);
    // The head is intact here, so the refusal comes from the size alone: 1020 bytes do not hold
    // the head and a full record.
    EXPECT_EQ(parseRecordReply(ByteView(good).first(1020)).status, RecordReplyStatus::BadFraming);
    EXPECT_EQ(parseRecordReply({}).status, RecordReplyStatus::NothingReceived);
}

TEST(ModuleFrames, ModuleFrameDecodeNeedsItsWholeText)
{
    const Bytes frame = ModuleFrame{"c 0\r"}.encode();
    ModuleFrame f;
    std::size_t used = 0;
    // Every shorter prefix, the empty one included, must ask for more bytes rather than be called
    // invalid, so a caller can feed data as it arrives.
    for (std::size_t n = 0; n < frame.size(); ++n)
        EXPECT_EQ(ModuleFrame::decode(ByteView(frame).first(n), f, used), FrameParse::NeedMore) << n;
    Bytes more = frame;
    more.push_back('z');
    ASSERT_EQ(ModuleFrame::decode(more, f, used), FrameParse::Complete);
    // The frame is 4 + 4 bytes; the extra z is not counted, so it stays for whatever is decoded
    // next.
    EXPECT_EQ(used, 8u);
    EXPECT_EQ(f.text, "c 0\r");
    // This is the pass-through switch: it shares 1B 5B but has 4D where a text frame has 44, so
    // more bytes could never complete it.
    EXPECT_EQ(ModuleFrame::decode(bytesOf("\x1b[M\x01"), f, used), FrameParse::Invalid);
}

} // namespace
} // namespace mst::wifi
