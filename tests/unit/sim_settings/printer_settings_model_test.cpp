// The printer's settings model against hand-built frames: what it answers, what it applies,
// what it refuses and why, however the bytes are cut; then the program's own settings
// operations against it, in process and on virtual time.
#include <gtest/gtest.h>

#include <functional>

#include "printer/advanced_options.h"
#include "printer/bluetooth_commands.h"
#include "printer/settings_packet.h"
#include "sim/printer_settings_model.h"
#include "support/hex.h"
#include "support/scripted_link.h"

namespace mst::sim {
namespace {

using E = EmulationKind;
using O = SettingsOutcome;
using P = SettingsProblem;
using State = PrinterSettingsState;

using mst::test::hex;

// "1B 23 76 69 6E 74 61" is ESC '#' "vinta".
Bytes packet(std::string_view rest) { return hex("1B 23 76 69 6E 74 61 " + std::string(rest)); }

// One row of the tables below, a single feed into a fresh model. used is what the model takes from
// the front: a complete command is taken whole even when it is refused, and NeedMore and NotMine
// take 0. The last three members have defaults so that a row can leave them out.
struct Case {
    const char* name;
    E emulation;
    Bytes bytes;
    O outcome;
    std::size_t used;
    P problem = P::None;
    std::vector<Bytes> replies = {};
    std::function<void(const State&)> check = {}; // the state afterwards
};

// googletest finds this overload through the namespace of its argument and uses it to print a
// parameter in messages; without it the struct would be dumped as raw bytes. It has to stay in the
// same namespace as Case.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

const State kDefault{};

// A refused frame leaves the state as it was.
void unchanged(const State& s)
{
    // Compared field by field, so that a failure names the setting that moved.
    EXPECT_EQ(s.block, kDefault.block);
    EXPECT_EQ(s.pin, kDefault.pin);
    EXPECT_EQ(s.deviceName, kDefault.deviceName);
    EXPECT_EQ(s.ble, kDefault.ble);
    EXPECT_EQ(s.serialLine, kDefault.serialLine);
    EXPECT_EQ(s.codePage, kDefault.codePage);
    EXPECT_EQ(s.densityLevel, kDefault.densityLevel);
    EXPECT_EQ(s.media, kDefault.media);
    EXPECT_EQ(s.powerSave, kDefault.powerSave);
}

std::function<void(const State&)> blockIs(std::string_view expected)
{
    // Captured by value, because the returned function runs long after this call has ended. It
    // compares hex text rather than bytes, so that a failure shows both blocks in the notation of
    // the tables.
    const Bytes b = hex(expected);
    return [b](const State& s) { EXPECT_EQ(toHex(s.block, " "), toHex(b, " ")); };
}

// Has no members of its own; it ties the five tables below to OneCommand, which runs once for each
// row.
class ModelCase : public testing::TestWithParam<Case> {};

TEST_P(ModelCase, OneCommand)
{
    const Case& c = GetParam();
    PrinterSettingsModel model;
    const SettingsFeed f = model.feed(c.bytes, c.emulation);
    EXPECT_EQ(f.outcome, c.outcome) << f.detail;
    EXPECT_EQ(f.used, c.used);
    EXPECT_EQ(f.problem, c.problem) << settingsProblemName(f.problem) << ": " << f.detail;
    // Has to stop the test on a mismatch, since the loop below indexes both lists by the expected
    // count.
    ASSERT_EQ(f.replies.size(), c.replies.size());
    for (std::size_t i = 0; i < c.replies.size(); ++i) EXPECT_EQ(toHex(f.replies[i], " "), toHex(c.replies[i], " "));
    // Runs for each refused row without the row asking for it. check is for the rows that change
    // something, and an empty function is skipped.
    if (c.outcome == O::Refused) unchanged(model.state());
    if (c.check) c.check(model.state());
}

// After the seven-byte introducer comes a length that counts the letter and its data, so a command
// takes 8 plus that length: 02 52 00 is 10 bytes, and the reply's 0D is the letter R and 12 block
// bytes. In the block, byte 0 is the language, 1 auto error clear, 2 the peeler, 3 to 5 the
// margins, 8 the tone and 9 the direction. The block keeps a negative v as 127 - v: -5 becomes
// 132, or 84, and -128 becomes 255, or FF. Which emulations are accepted depends on the letter:
// DPL may switch BLE but not the language.
INSTANTIATE_TEST_SUITE_P(
    SettingsPackets, ModelCase,
    testing::Values(
        Case{"ReadAnswersTheBlock", E::EscPos, packet("02 52 00"), O::Answered, 10, P::None,
             {packet("0D 52 00 00 00 00 00 00 00 00 00 4E 00 00")}},
        Case{"ReadInZpl", E::Zpl, packet("02 52 00"), O::Answered, 10, P::None,
             {packet("0D 52 00 00 00 00 00 00 00 00 00 4E 00 00")}},
        Case{"ReadInEpl", E::Epl, packet("02 52 00"), O::Refused, 10, P::WrongEmulation},
        Case{"ReadInMpcl", E::Mpcl, packet("02 52 00"), O::Refused, 10, P::WrongEmulation},
        Case{"ReadWithTwoDataBytes", E::EscPos, packet("03 52 00 00"), O::Refused, 11, P::WrongLength},
        Case{"ReadWithDataOne", E::EscPos, packet("02 52 01"), O::Refused, 10, P::ValueOutOfRange},
        Case{"AutoErrorClear", E::Cpcl, packet("02 45 01"), O::Applied, 10, P::None, {},
             blockIs("00 01 00 00 00 00 00 00 00 4E 00 00")},
        Case{"Language", E::EscPos, packet("02 4C 04"), O::Applied, 10, P::None, {},
             blockIs("04 00 00 00 00 00 00 00 00 4E 00 00")},
        Case{"LanguageOutOfList", E::EscPos, packet("02 4C 05"), O::Refused, 10, P::ValueOutOfRange},
        Case{"LanguageNoEntry255", E::EscPos, packet("02 4C FF"), O::Refused, 10, P::ValueOutOfRange},
        Case{"Peeler", E::Zpl, packet("02 50 01"), O::Applied, 10, P::None, {},
             blockIs("00 00 01 00 00 00 00 00 00 4E 00 00")},
        Case{"PeelerTwo", E::Zpl, packet("02 50 02"), O::Refused, 10, P::ValueOutOfRange},
        Case{"LanguageInDpl", E::Dpl, packet("02 4C 01"), O::Refused, 10, P::WrongEmulation},
        Case{"Margins", E::EscPos, packet("04 4D 84 80 0A"), O::Applied, 12, P::None, {},
             blockIs("00 00 00 84 80 0A 00 00 00 4E 00 00")},
        Case{"MarginsShort", E::EscPos, packet("03 4D 84 80"), O::Refused, 11, P::WrongLength},
        Case{"Tone", E::Cpcl, packet("02 54 FE"), O::Applied, 10, P::None, {},
             blockIs("00 00 00 00 00 00 00 00 FE 4E 00 00")},
        // The w block carries margins and tone as two's complement: -5 (FB), 4, -2 (FE),
        // tone -3 (FD); the printer keeps them as 84, 04, 81 and 82.
        Case{"WriteBlock", E::Zpl, packet("0D 77 01 01 00 FB 04 FE A6 A7 FD 49 B0 B1"), O::Applied, 21, P::None, {},
             blockIs("01 01 00 84 04 81 A6 A7 82 49 B0 B1")},
        Case{"WriteBlockMinus128", E::Zpl, packet("0D 77 00 00 00 80 7F 00 00 00 00 4E 00 00"), O::Applied, 21,
             P::None, {}, blockIs("00 00 00 FF 7F 00 00 00 00 4E 00 00")},
        Case{"WriteBlockOtherLength", E::Zpl, packet("0C 77 00 00 00 00 00 00 00 00 00 49 00"), O::Refused, 20,
             P::WrongLength},
        Case{"WriteBlockInCpcl", E::Cpcl, packet("0D 77 00 00 00 00 00 00 00 00 00 49 00 00"), O::Refused, 21,
             P::WrongEmulation},
        Case{"WriteBlockUnknownDirection", E::Zpl, packet("0D 77 00 00 00 00 00 00 00 00 00 58 00 00"), O::Refused,
             21, P::ValueOutOfRange},
        Case{"BleOnInDpl", E::Dpl, packet("02 42 01"), O::Applied, 10, P::None, {},
             [](const State& s) { EXPECT_TRUE(s.ble); }},
        Case{"BleTwo", E::EscPos, packet("02 42 02"), O::Refused, 10, P::ValueOutOfRange},
        Case{"UnknownLetter", E::EscPos, packet("03 5A 01 02"), O::Refused, 11, P::UnknownLetter},
        Case{"NoLetter", E::EscPos, packet("00 52 00"), O::Refused, 8, P::WrongLength},
        Case{"IntroducerOnly", E::EscPos, hex("1B 23 76 69 6E 74 61"), O::NeedMore, 0},
        Case{"DataCutShort", E::EscPos, packet("04 4D 84"), O::NeedMore, 0},
        Case{"OtherEscHash", E::EscPos, hex("1B 23 41"), O::NotMine, 0}));

// The length after ESC b t counts the code and its data, so a command takes 4 plus that length: a
// PIN of eight digits has length 09 and takes 13 bytes. The limits are tested from both sides, 8
// and 9 digits for the PIN, 18 and 19 characters for the name; an empty PIN is accepted. Replies
// are bare text without a frame, and the name comes in quotes. Numeric comparison wants a capital
// Y (59), and the small y is refused.
INSTANTIATE_TEST_SUITE_P(
    Bluetooth, ModelCase,
    testing::Values(
        Case{"ReadAddress", E::EscPos, hex("1B 62 74 01 0E"), O::Answered, 5, P::None, {bytesOf("00:19:01:AB:CD:EF")}},
        Case{"ReadDiscoverable", E::Zpl, hex("1B 62 74 01 56"), O::Answered, 5, P::None, {bytesOf("on")}},
        Case{"ReadName", E::Cpcl, hex("1B 62 74 01 80"), O::Answered, 5, P::None, {bytesOf("\"RX-PRINTER\"")}},
        Case{"ReadAddressWithData", E::EscPos, hex("1B 62 74 02 0E 00"), O::Refused, 6, P::WrongLength},
        Case{"Pin8", E::EscPos, hex("1B 62 74 09 90 31 32 33 34 35 36 37 38"), O::Applied, 13, P::None, {},
             [](const State& s) { EXPECT_EQ(s.pin, "12345678"); }},
        Case{"PinEmpty", E::EscPos, hex("1B 62 74 01 90"), O::Applied, 5, P::None, {},
             [](const State& s) { EXPECT_EQ(s.pin, ""); }},
        Case{"Pin9", E::EscPos, hex("1B 62 74 0A 90 31 32 33 34 35 36 37 38 39"), O::Refused, 14,
             P::ValueOutOfRange},
        Case{"Name18", E::EscPos, cat({hex("1B 62 74 13 81"), bytesOf("ABCDEFGHIJKLMNOPQR")}), O::Applied, 23, P::None,
             {}, [](const State& s) { EXPECT_EQ(s.deviceName, "ABCDEFGHIJKLMNOPQR"); }},
        Case{"Name19", E::EscPos, cat({hex("1B 62 74 14 81"), bytesOf("ABCDEFGHIJKLMNOPQRS")}), O::Refused, 24,
             P::ValueOutOfRange},
        Case{"DiscoverableOff", E::EscPos, hex("1B 62 74 01 06"), O::Applied, 5, P::None, {},
             [](const State& s) { EXPECT_FALSE(s.discoverable); }},
        Case{"IosAutoOn", E::EscPos, hex("1B 62 74 02 0C 01"), O::Applied, 6, P::None, {},
             [](const State& s) { EXPECT_TRUE(s.iosAutoConnection); }},
        Case{"IosAutoTwo", E::EscPos, hex("1B 62 74 02 0C 02"), O::Refused, 6, P::ValueOutOfRange},
        Case{"IosAutoNoData", E::EscPos, hex("1B 62 74 01 0C"), O::Refused, 5, P::WrongLength},
        Case{"NumericComparisonOn", E::EscPos, hex("1B 62 74 02 9A 59"), O::Applied, 6, P::None, {},
             [](const State& s) { EXPECT_TRUE(s.numericComparison); }},
        Case{"NumericComparisonLowerCase", E::EscPos, hex("1B 62 74 02 9A 79"), O::Refused, 6, P::ValueOutOfRange},
        Case{"UnknownCode", E::EscPos, hex("1B 62 74 02 77 00"), O::Refused, 6, P::UnknownBtCode},
        Case{"ZeroLength", E::EscPos, hex("1B 62 74 00"), O::Refused, 4, P::WrongLength},
        Case{"CutShort", E::EscPos, hex("1B 62 74 05 90 31"), O::NeedMore, 0},
        Case{"EscB", E::EscPos, hex("1B 62"), O::NeedMore, 0},
        Case{"EscBx", E::EscPos, hex("1B 62 78"), O::NotMine, 0}));

// These commands carry no length, so the model has to know the size of each from its first bytes,
// and it takes that size even when it refuses the command. Ranges depend on the emulation: code
// page 0 is refused in EPL, 28 is the last one in ESC/POS, and ZPL has no such command here.
// Continuous media has a separate form for each of three emulations, FS J for EPL, ^MNZ for ZPL
// and the braced text for MPCL, and the first two are shown to be refused under another emulation.
// Density runs from 1 to 5.
INSTANTIATE_TEST_SUITE_P(
    DeviceCommands, ModelCase,
    testing::Values(
        Case{"SerialLine", E::EscPos, hex("1D 53 43 01 34 31 32 33 32"), O::Applied, 9, P::None, {},
             [](const State& s) {
                 // The digits after 01 give the fields in this order: '4' is 115200 baud, '1'
                 // eight data bits, '2' even parity, '3' two stop bits and '2' XON/XOFF. Two stop
                 // bits are therefore '3', and a row below has the digit '2' refused in that
                 // place.
                 EXPECT_EQ(s.serialLine, (SerialLine{115200, DataBits::Eight, Parity::Even,
                                                            StopBits::Two, FlowControl::XonXoff}));
             }},
        Case{"SerialLineInCpcl", E::Cpcl, hex("1D 53 43 01 34 31 32 33 32"), O::Refused, 9, P::WrongEmulation},
        Case{"SerialLineSevenNone", E::Zpl, hex("1D 53 43 01 34 30 30 31 31"), O::Refused, 9, P::ValueOutOfRange},
        Case{"SerialLineStopTwoAsDigit2", E::Epl, hex("1D 53 43 01 34 31 30 32 31"), O::Refused, 9,
             P::ValueOutOfRange},
        Case{"SerialLineNotOne", E::EscPos, hex("1D 53 43 02 34 31 32 33 32"), O::Refused, 9, P::MalformedFrame},
        Case{"PowerSave", E::Cpcl, hex("1D 53 50 01 0F"), O::Applied, 5, P::None, {},
             [](const State& s) {
                 EXPECT_EQ(s.powerSave, PowerSaveMode::PowerOff);
                 // 0F is the plain number 15, not a digit in ASCII as in the serial line command.
                 EXPECT_EQ(s.powerSaveMinutes, 15);
             }},
        Case{"PowerSaveMode3", E::Cpcl, hex("1D 53 50 03 0F"), O::Refused, 5, P::ValueOutOfRange},
        Case{"CodePageEscPos", E::EscPos, hex("1C 45 50 1C"), O::Applied, 4, P::None, {},
             [](const State& s) { EXPECT_EQ(s.codePage, 28); }},
        Case{"CodePageEscPos29", E::EscPos, hex("1C 45 50 1D"), O::Refused, 4, P::ValueOutOfRange},
        Case{"CodePageEpl20", E::Epl, hex("1C 45 50 14"), O::Applied, 4, P::None, {},
             [](const State& s) { EXPECT_EQ(s.codePage, 20); }},
        Case{"CodePageEpl0", E::Epl, hex("1C 45 50 00"), O::Refused, 4, P::ValueOutOfRange},
        Case{"CodePageZpl", E::Zpl, hex("1C 45 50 02"), O::Refused, 4, P::WrongEmulation},
        Case{"Density", E::EscPos, hex("1C 23 23 44 45 4E 53 49 54 59 05"), O::Applied, 11, P::None, {},
             [](const State& s) { EXPECT_EQ(s.densityLevel, 5); }},
        Case{"DensityZero", E::EscPos, hex("1C 23 23 44 45 4E 53 49 54 59 00"), O::Refused, 11, P::ValueOutOfRange},
        Case{"DensitySix", E::EscPos, hex("1C 23 23 44 45 4E 53 49 54 59 06"), O::Refused, 11, P::ValueOutOfRange},
        Case{"DensityCut", E::EscPos, hex("1C 23 23 44 45 4E"), O::NeedMore, 0},
        Case{"GapZpl", E::Zpl, hex("1C 47"), O::Applied, 2, P::None, {},
             [](const State& s) { EXPECT_EQ(s.media, MediaMode::Gap); }},
        Case{"BlackMarkUpperEpl", E::Epl, hex("1C 55"), O::Applied, 2, P::None, {},
             [](const State& s) {
                 EXPECT_EQ(s.media, MediaMode::BlackMark);
                 // FS U sets two things at once, the media mode and the position of the sensor.
                 EXPECT_EQ(s.sensor, SensorPosition::Upper);
             }},
        Case{"GapEscPos", E::EscPos, hex("1C 47"), O::Refused, 2, P::WrongEmulation},
        Case{"ContinuousEpl", E::Epl, hex("1C 4A"), O::Applied, 2, P::None, {},
             [](const State& s) { EXPECT_EQ(s.media, MediaMode::Continuous); }},
        Case{"ContinuousEplFormInZpl", E::Zpl, hex("1C 4A"), O::Refused, 2, P::WrongEmulation},
        Case{"ContinuousZpl", E::Zpl, bytesOf("^MNZ"), O::Applied, 4, P::None, {},
             [](const State& s) { EXPECT_EQ(s.media, MediaMode::Continuous); }},
        Case{"ContinuousZplFormInCpcl", E::Cpcl, bytesOf("^MNZ"), O::Refused, 4, P::WrongEmulation},
        Case{"ContinuousMpcl", E::Mpcl, bytesOf("{,I,B,3,0,0,0|}"), O::Applied, 15, P::None, {},
             [](const State& s) { EXPECT_EQ(s.media, MediaMode::Continuous); }},
        Case{"Centring", E::EscPos, hex("1B 61 01"), O::Applied, 3, P::None, {},
             [](const State& s) { EXPECT_EQ(s.justification, 1); }},
        Case{"JustificationFive", E::EscPos, hex("1B 61 05"), O::Refused, 3, P::ValueOutOfRange}));

// A command is one line, and used includes its CR LF: the gap line is 36 characters and 2. In
// BarTakesOneLine only the first line is taken and the second waits for the next feed. An unknown
// name is UnknownSetting, a known name with a value off its list is ValueOutOfRange, and a value
// without quotes is MalformedText. A line with no end is given up after 128 bytes, while a short
// unfinished one asks for more. The font delete shares the "! U1 " start but belongs to the font
// commands.
INSTANTIATE_TEST_SUITE_P(
    CpclText, ModelCase,
    testing::Values(
        Case{"Gap", E::Cpcl, bytesOf("! U1 setvar \"media.sense_mode\" \"gap\"\r\n"), O::Applied, 38},
        Case{"BarTakesOneLine", E::Cpcl,
             bytesOf("! U1 setvar \"media.sense_mode\" \"bar\"\r\n! U1 setvar \"media.BM_sense_pos\" \"upper\"\r\n"),
             O::Applied, 38, P::None, {}, [](const State& s) { EXPECT_EQ(s.media, MediaMode::BlackMark); }},
        Case{"Journal", E::Cpcl, bytesOf("! U1 setvar \"media.type\" \"journal\"\r\n"), O::Applied, 36, P::None, {},
             [](const State& s) { EXPECT_EQ(s.media, MediaMode::Continuous); }},
        Case{"MediaTypeLabel", E::Cpcl, bytesOf("! U1 setvar \"media.type\" \"label\"\r\n"), O::Refused, 34,
             P::ValueOutOfRange},
        Case{"UnknownVariable", E::Cpcl, bytesOf("! U1 setvar \"comm.speed\" \"9600\"\r\n"), O::Refused, 33,
             P::UnknownSetting},
        Case{"UnknownAction", E::Cpcl, bytesOf("! U1 do \"device.reset\"\r\n"), O::Refused, 24, P::UnknownSetting},
        Case{"UnquotedValue", E::Cpcl, bytesOf("! U1 setvar \"comm.baud\" 9600\r\n"), O::Refused, 30,
             P::MalformedText},
        Case{"BaudNotListed", E::Cpcl, bytesOf("! U1 setvar \"comm.baud\" \"14400\"\r\n"), O::Refused, 33,
             P::ValueOutOfRange},
        Case{"InEscPos", E::EscPos, bytesOf("! U1 setvar \"media.sense_mode\" \"gap\"\r\n"), O::Refused, 38,
             P::WrongEmulation},
        Case{"NoLineEnd", E::Cpcl, cat({bytesOf("! U1 setvar \""), Bytes(200, 'a')}), O::Refused, 128,
             P::LineTooLong},
        Case{"LineNotEndedYet", E::Cpcl, bytesOf("! U1 setvar \"media.type\" \"jour"), O::NeedMore, 0},
        Case{"KeywordCut", E::Cpcl, bytesOf("! U1 se"), O::NeedMore, 0},
        Case{"FontDeleteIsNotMine", E::Cpcl, bytesOf("! U1 DEL FONT1\r\n"), O::NotMine, 0}));

// NotMine takes nothing, so the same bytes can still be offered to whoever does own them. It may
// be said only once the bytes rule out each command of the model. FS E is therefore NeedMore,
// because a P would make it the code page command, while FS E C and FS E S are clearly something
// else. Empty input is NotMine and not NeedMore.
INSTANTIATE_TEST_SUITE_P(
    OthersCommands, ModelCase,
    testing::Values(Case{"EmulationQuery", E::EscPos, hex("1C 45 43"), O::NotMine, 0},
                    Case{"EmulationSwitch", E::EscPos, hex("1C 45 53 01"), O::NotMine, 0},
                    Case{"ModelQueryEsc", E::Cpcl, hex("1B 76"), O::NotMine, 0},
                    Case{"ModelQueryGs", E::EscPos, hex("1D 49 43"), O::NotMine, 0},
                    Case{"SerialChallenge", E::EscPos, hex("1C 5E 3F 01 02 03 04 05 00"), O::NotMine, 0},
                    Case{"WakeUp", E::EscPos, hex("00"), O::NotMine, 0},
                    Case{"FontStream", E::EscPos, hex("1D 7B 57 2C"), O::NotMine, 0},
                    Case{"Nothing", E::EscPos, {}, O::NotMine, 0},
                    Case{"LoneEsc", E::EscPos, hex("1B"), O::NeedMore, 0},
                    Case{"LoneFs", E::EscPos, hex("1C"), O::NeedMore, 0},
                    Case{"FsE", E::EscPos, hex("1C 45"), O::NeedMore, 0},
                    Case{"LoneGs", E::EscPos, hex("1D"), O::NeedMore, 0},
                    Case{"GsS", E::EscPos, hex("1D 53"), O::NeedMore, 0}));

// Feeds a stream the way the firmware does: byte by byte or in one piece, each command
// taken from the front as soon as it is complete, a byte no command claims skipped.
struct StreamRun {
    std::vector<Bytes> replies;
    std::vector<SettingsProblem> problems;
    // Counts bytes, not commands: a foreign command of four bytes can add up to four.
    std::size_t skipped = 0;
};

// pieceSize must not be 0 when there is data, since the loop advances by it.
StreamRun stream(PrinterSettingsModel& model, ByteView data, E emulation, std::size_t pieceSize)
{
    StreamRun run;
    // Lives for this call only. An unfinished command at the end of data is dropped on return, so
    // data should end where a command ends.
    Bytes pending;
    for (std::size_t at = 0; at < data.size(); at += pieceSize) {
        const ByteView piece = data.subspan(at, std::min(pieceSize, data.size() - at));
        pending.insert(pending.end(), piece.begin(), piece.end());
        // One piece can complete several commands, so the front is taken again and again until
        // nothing is left or the model needs more.
        while (!pending.empty()) {
            SettingsFeed f = model.feed(pending, emulation);
            // The bytes stay in pending and are offered again from the start of the command when
            // the next piece has come.
            if (f.outcome == O::NeedMore) break;
            std::size_t used = f.used;
            if (f.outcome == O::NotMine) {
                // The model reports 0 bytes used here; without dropping one the loop would never
                // end.
                used = 1;
                ++run.skipped;
            }
            if (f.outcome == O::Refused) run.problems.push_back(f.problem);
            for (auto& r : f.replies) run.replies.push_back(std::move(r));
            EXPECT_LE(used, pending.size());
            // Checked before the front is removed, so the bytes left over from the last piece
            // together with the new one have to fit in kMaxCommand. Keep this in mind when
            // choosing a larger pieceSize or a longer session.
            EXPECT_LE(pending.size(), PrinterSettingsModel::kMaxCommand);
            pending.erase(pending.begin(), pending.begin() + static_cast<std::ptrdiff_t>(used));
        }
    }
    return run;
}

// The same session has to give the same replies, problems and final state for each way of cutting
// it. It mixes text lines with ESC # and ESC b t frames, so it also shows that the model finds the
// start of the next command after an applied, an answered, a refused and a skipped one.
TEST(SettingsModel, ACpclSessionWhateverTheCuts)
{
    const Bytes session = cat({
        bytesOf("! U1 setvar \"comm.baud\" \"9600\"\r\n"),
        bytesOf("! U1 setvar \"comm.parity\" \"o\"\r\n"),
        bytesOf("! U1 setvar \"comm.stop_bits\" \"2\"\r\n"),
        bytesOf("! U1 do \"comm.comm_apply\"\r\n"),
        bytesOf("! U1 setvar \"media.sense_mode\" \"bar\"\r\n! U1 setvar \"media.BM_sense_pos\" \"upper\"\r\n"),
        hex("77"),                       // a stray byte, skipped
        packet("02 4C 09"),              // refused: no language 9
        packet("04 4D 84 00 0A"),        // margins
        packet("02 52 00"),              // read
        hex("1B 62 74 07 81 4D 59 4E 41 4D 45"), // name "MYNAME"
        hex("1B 62 74 01 80"),           // read name
    });
    // A piece of 1 makes the model judge each prefix of each command, 3 and 7 put the cuts at
    // shifting places, and the last size passes the whole session at once.
    for (std::size_t piece : {std::size_t{1}, std::size_t{3}, std::size_t{7}, session.size()}) {
        PrinterSettingsModel model;
        const StreamRun run = stream(model, session, E::Cpcl, piece);
        // The 77 between the media lines and the first packet.
        EXPECT_EQ(run.skipped, 1u) << piece;
        // Language 9 is the only refusal. Its ten bytes are still consumed, otherwise the margins
        // packet behind it would not be recognised.
        EXPECT_EQ(run.problems, std::vector<SettingsProblem>{P::ValueOutOfRange}) << piece;
        ASSERT_EQ(run.replies.size(), 2u) << piece;
        // The first reply shows the margins 84 00 0A in bytes 3 to 5, and byte 0 still 00 because
        // the language was refused.
        EXPECT_EQ(toHex(run.replies[0], " "), toHex(packet("0D 52 00 00 00 84 00 0A 00 00 00 4E 00 00"), " "));
        EXPECT_EQ(run.replies[1], bytesOf("\"MYNAME\""));
        const State& s = model.state();
        // Baud, parity and stop bits come from the session. It never mentions data bits or flow
        // control, so those two are what a new model starts with.
        EXPECT_EQ(s.serialLine, (SerialLine{9600, DataBits::Eight, Parity::Odd, StopBits::Two,
                                                   FlowControl::DtrDsr}));
        EXPECT_EQ(s.media, MediaMode::BlackMark);
        EXPECT_EQ(s.sensor, SensorPosition::Upper);
        EXPECT_EQ(s.deviceName, "MYNAME");
    }
}

TEST(SettingsModel, CpclLineSettingsWaitForTheApplyLine)
{
    PrinterSettingsModel model;
    stream(model, bytesOf("! U1 setvar \"comm.baud\" \"115200\"\r\n! U1 setvar \"comm.parity\" \"e\"\r\n"), E::Cpcl,
           64);
    // The two lines were accepted but only set aside, and the state still shows the old line. The
    // values wait inside the model, since nothing else is carried from this stream call to the
    // next.
    EXPECT_EQ(model.state().serialLine, kDefault.serialLine);
    stream(model, bytesOf("! U1 do \"comm.comm_apply\"\r\n"), E::Cpcl, 64);
    EXPECT_EQ(model.state().serialLine.baud, 115200);
    EXPECT_EQ(model.state().serialLine.parity, Parity::Even);
    // The apply line changes only what was set before it; the stop bits were not mentioned and
    // stay at one.
    EXPECT_EQ(model.state().serialLine.stopBits, StopBits::One);
}

// The table goes in as 64-byte pieces, so the model has to recognise it across cuts. It must be
// claimed to the last byte, with nothing skipped, and be counted as one print. The centring sent
// before it has to be still in force afterwards.
TEST(SettingsModel, CodePageTableIsOnePrint)
{
    PrinterSettingsModel model;
    const Bytes table = codePageTable();
    const StreamRun run = stream(model, cat({hex("1B 61 01"), table}), E::EscPos, 64);
    EXPECT_EQ(run.skipped, 0u);
    EXPECT_EQ(model.state().codePageTablesPrinted, 1u);
    EXPECT_EQ(model.state().justification, 1);
}

TEST(SettingsModel, ShortOrLongBlocksAsConfigured)
{
    // A block set shorter than the options: "R" reports it as it is, and a write beyond its
    // end extends it.
    State shortBlock;
    shortBlock.block = {1, 2, 3};
    PrinterSettingsModel model(shortBlock);
    // The length follows the block: 04 is the letter and three bytes.
    EXPECT_EQ(model.feed(packet("02 52 00"), E::EscPos).replies.at(0), packet("04 52 01 02 03"));
    EXPECT_EQ(model.feed(packet("02 54 05"), E::EscPos).outcome, O::Applied);
    // The tone belongs at byte 8, so the three-byte block grows to nine, with bytes 3 to 7 filled
    // with zeros.
    EXPECT_EQ(toHex(model.state().block, " "), "01 02 03 00 00 00 00 00 05");

    State longBlock;
    longBlock.block.assign(300, 0x4E);
    PrinterSettingsModel big(longBlock);
    // The length byte of the reply can be 255 at most and also counts the letter, which leaves
    // room for 254 block bytes; the other 46 of the 300 are cut off when the model is built.
    EXPECT_EQ(big.state().block.size(), 254u);
    const SettingsFeed f = big.feed(packet("02 52 00"), E::Zpl);
    ASSERT_EQ(f.replies.size(), 1u);
    // Introducer and length byte are 8, the letter and the block 255, so the reply has 263 bytes
    // and its byte 7 is the length FF.
    EXPECT_EQ(f.replies[0].size(), 8u + 255u);
    EXPECT_EQ(f.replies[0][7], 0xFF);
}

// detail is text meant for people, so it must not give the PIN away whether the command is applied
// or refused. The first PIN is 7391. The second has nine digits, one more than the model takes,
// and so goes down the refusing path.
TEST(SettingsModel, PinNeverInTheDetail)
{
    PrinterSettingsModel model;
    const SettingsFeed f = model.feed(hex("1B 62 74 05 90 37 33 39 31"), E::EscPos);
    EXPECT_EQ(f.outcome, O::Applied);
    EXPECT_EQ(f.detail.find("7391"), std::string::npos) << f.detail;
    const SettingsFeed g = model.feed(hex("1B 62 74 0A 90 37 33 39 31 37 33 39 31 37"), E::EscPos);
    // Looks for three digits rather than all nine, so that a shortened quotation of the PIN would
    // be noticed too.
    EXPECT_EQ(g.detail.find("739"), std::string::npos) << g.detail;
}

// ---- The program's operations against the model ----------------------------------------

// The model behind a scripted link: written bytes are streamed into it, its replies come back
// on later reads, one reply a read, or one `split`-byte piece of it when asked. The commands it
// refuses are kept in `problems`.
void answerFrom(mst::test::ScriptedLink& link, PrinterSettingsModel& model, E emulation,
                std::vector<SettingsProblem>& problems, std::size_t split = 0)
{
    // model and problems are captured by reference, so both have to live as long as the link can
    // be written to.
    link.responder = [&model, emulation, &problems](ByteView data) {
        // Each write goes in as one piece, and stream keeps nothing between calls, so a write has
        // to consist of whole commands.
        StreamRun run = stream(model, data, emulation, data.size());
        // A skipped byte would mean that the program sent something the model has no command for.
        EXPECT_EQ(run.skipped, 0u);
        problems.insert(problems.end(), run.problems.begin(), run.problems.end());
        return run.replies;
    };
    // 0 leaves each reply whole.
    link.responderPieceSize = split;
    link.piecesApart = true;
}

TEST(SettingsModel, AdvancedOptionsSaveThenReadBack)
{
    // The reply to R is 21 bytes long. Whole, in pieces of 5 (four full ones and a single byte)
    // and byte by byte it has to be put together to the same block.
    for (std::size_t split : {std::size_t{0}, std::size_t{5}, std::size_t{1}}) {
        PrinterSettingsModel model;
        mst::test::ScriptedLink link(PortKind::Serial);
        std::vector<SettingsProblem> problems;
        answerFrom(link, model, E::Zpl, problems, split);
        ManualClock clock;
        const SettingsReply first = readSettingsBlock(link, clock, E::Zpl);
        // Must stop the test here: the block decoded next is meaningful only after a complete
        // read.
        ASSERT_EQ(first.result, SettingsRead::Complete) << split;
        const DecodedOptions read = decodeAdvancedOptions(first.block, E::Zpl);
        ASSERT_EQ(read.result, OptionsDecode::Ok);

        // The negative numbers are the point: the model keeps -5 as 84, -127 as FE and -3 as 82,
        // and the reading side has to turn them back into the same numbers. 100 is kept as it is.
        const AdvancedOptions wanted{0, 1, 1, -5, 100, -127, -3, PrintDirection::Inverted};
        for (const SettingsPacket& p : advancedOptionsChanges(read.block, wanted, E::Zpl))
            EXPECT_EQ(sendSettingsPacket(link, p), SettingsSend::Sent);
        // The message is evaluated only when the check fails, so front() is never called on an
        // empty list.
        EXPECT_TRUE(problems.empty()) << settingsProblemName(problems.front());

        const SettingsReply again = readSettingsBlock(link, clock, E::Zpl);
        ASSERT_EQ(again.result, SettingsRead::Complete) << split;
        const DecodedOptions back = decodeAdvancedOptions(again.block, E::Zpl);
        // Closes the circle: what was written as changes to the first block comes back from a
        // second, independent read as the wanted values.
        EXPECT_EQ(back.block.values, wanted) << split;
        EXPECT_EQ(back.block.directionByte, 'I');
    }
}

// Writes first and reads afterwards, so the name and the discoverable flag show that the writes
// reached the model, while the address, which is not written here, is the one the model starts
// with.
TEST(SettingsModel, BluetoothInformationThroughTheLink)
{
    PrinterSettingsModel model;
    mst::test::ScriptedLink link(PortKind::Serial);
    std::vector<SettingsProblem> problems;
    answerFrom(link, model, E::EscPos, problems);
    ManualClock clock;
    ASSERT_EQ(sendBtName(link, "SHOP-7"), BtWrite::Sent);
    sendBtDiscoverable(link, false);
    const BtInfo info = readBtInfo(link, clock);
    EXPECT_EQ(info.result, BtInfoRead::Ok);
    EXPECT_EQ(info.address, "00:19:01:AB:CD:EF");
    // The model answers "on" until it has been switched off, so false here proves the write before
    // it.
    EXPECT_FALSE(info.discoverable);
    // The model sends the name in quotes, and readBtInfo has to hand it over without them.
    EXPECT_EQ(info.name, "SHOP-7");
    EXPECT_TRUE(problems.empty());
}

} // namespace
} // namespace mst::sim
