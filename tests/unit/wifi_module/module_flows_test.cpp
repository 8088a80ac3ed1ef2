// The read and write flows end to end against the in-process module model on virtual time:
// what the module ends up holding, the step and message where each failure stops a flow,
// and that a correct flow leaves the strict model nothing to complain about.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "module_test_helpers.h"
#include "sim/wifi_module_model.h"
#include "module/module_channel.h"
#include "module/module_read_flow.h"
#include "wifi/module_record_fill.h"
#include "wifi/module_texts.h"
#include "module/module_write_flow.h"

namespace mst::wifi {
namespace {

using sim::WifiModuleKind;
using sim::WifiModuleModel;
using sim::WifiModuleOptions;
using test::testGuards;
using test::testSettings;

// Runs complete read and save flows through a real ModuleChannel whose link is answered by a
// WifiModuleModel. A test opens pass-through, reads the module into a WifiState or a record, turns
// that into WifiValues as a window would hold them, changes some, saves, and compares what the
// model holds. Element modules exchange one setting per command and need a flash command at the
// end, while record modules exchange one block with every field. Model, link and channel live
// together in a Bench, and the derived benches do the read that a save depends on.
WifiModuleOptions optionsFor(WifiModuleKind kind)
{
    WifiModuleOptions o;
    o.kind = kind;
    return o;
}

// A module behind a link, and the channel to it.
struct Bench {
    explicit Bench(WifiModuleOptions o = {}, PortKind kind = PortKind::Serial)
        : model(testSettings(), std::move(o)), link(kind, clock), channel(link, clock, testGuards())
    {
        // The link gets its answers from the model from here on, so this must happen before the
        // first command, which is the identification in open().
        test::answerFrom(link, model);
    }
    Identification open() { return channel.enterPassThrough(); }
    // Gives one line for each complaint of the model and an empty text when there is none.
    // Comparing it with "" therefore prints the complaints themselves when a test fails.
    std::string problems() const
    {
        std::string s;
        for (const auto& p : model.problems()) s += std::string(sim::moduleProblemName(p.problem)) + ": " + p.detail + "\n";
        return s;
    }
    // Addresses of the element writes sent, in order ("09 00" ...), and "f" for the flash.
    std::vector<std::string> writes() const
    {
        std::vector<std::string> r;
        for (const std::string& t : test::frameTexts(link.writes)) {
            // In "w 09 00 0C ..." the five characters from offset 2 are the address "09 00".
            // Reads, the unlock and the identification match neither prefix and are left out.
            if (t.rfind("w ", 0) == 0) r.push_back(t.substr(2, 5));
            if (t.rfind("f ", 0) == 0) r.push_back("f");
        }
        return r;
    }

    // Members are built in this order, and it matters: the link takes the clock, and the channel
    // takes both.
    ManualClock clock;
    WifiModuleModel model;
    mst::test::ScriptedLink link;
    ModuleChannel channel;
};

// Gives the text as a fixed-size element holds it, with zeros behind it. Callers keep the text
// within size.
Bytes area(std::string_view text, std::size_t size)
{
    Bytes b(size, 0);
    std::copy(text.begin(), text.end(), b.begin());
    return b;
}

// ---- Element modules: reading ----

TEST(ElementRead, FactoryModuleReadsIntoTheState)
{
    Bench b;
    ASSERT_EQ(b.open().kind, ModuleKind::Sollae);
    WifiState st;
    std::vector<int> steps;
    const ElementReadResult r =
        readElementModule(b.channel, st, [&](ElementReadStep s, const WifiState&) { steps.push_back(static_cast<int>(s)); });
    EXPECT_EQ(r.outcome, ElementReadOutcome::Complete);
    EXPECT_EQ(r.message(), "");
    // Step 10 is missing because it asks for the second half of the WPA key, which is read only
    // when the first half is full. The 13 steps match the 13 commands checked below.
    EXPECT_EQ(steps, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 11, 12, 13, 14}));
    EXPECT_EQ(st.ip, (Ipv4{192, 168, 0, 50}));
    EXPECT_EQ(st.subnet, (Ipv4{255, 255, 255, 0}));
    EXPECT_EQ(st.gateway, (Ipv4{192, 168, 0, 1}));
    EXPECT_EQ(st.ssid, "MST-SIM");
    EXPECT_EQ(st.modeIndex, 1);
    EXPECT_EQ(st.channel, 6);
    EXPECT_EQ(st.authIndex, 1);
    EXPECT_EQ(st.wpaMode, 0);
    EXPECT_EQ(st.tcpPort, 9100);
    EXPECT_EQ(st.netParams[0], 0x10);
    EXPECT_EQ(st.wpaSupport, WpaSupport::With);
    EXPECT_FALSE(st.dhcp);
    EXPECT_EQ(st.macText, "02:00:00:4d:53:54");
    EXPECT_EQ(test::frameTexts(b.link.writes),
              (std::vector<std::string>{"r 03 00\r", "r 03 01\r", "r 03 02\r", "r 03 03\r", "r 09 01\r", "r 09 00\r",
                                        "r 09 02\r", "r 09 03\r", "r 09 04\r", "r 20 00\r", "r 09 05\r", "r 05 00\r",
                                        "c 0\r"}));
    EXPECT_EQ(b.problems(), "");
}

TEST(ElementRead, DecodesFlagsKeysAndDhcp)
{
    Bench b;
    // In the second byte, 0xC9 = 11 00 10 01, the lowest two bits give encryption 1, the next two
    // key 2 and the highest two authentication 3. In the third, 0x1C = 000 11 100, the low three
    // bits give mode 4 and the next two cipher 3.
    b.model.setElement(0x09, 0x00, {0x3B, 0xC9, 0x1C, 0x00}); // mode 11, ch 3; enc 1, key 2, auth 3; wpa 4, cipher 3
    Bytes wep40(20, 0);
    // Four keys of 5 bytes lie one after the other, and each byte differs so that a wrong offset
    // shows. Key index 1 covers bytes 5 to 9, A5 to A9, and the last byte of index 3 is byte 19,
    // 0xA0 + 19 = 0xB3.
    for (std::size_t i = 0; i < 20; ++i) wep40[i] = static_cast<uint8_t>(0xA0 + i);
    b.model.setElement(0x09, 0x02, wep40);
    // DHCP shows in the first byte, which is 0x2A with it on; the save test below writes 0x02
    // there with it off.
    b.model.setElement(0x05, 0x00, {0x2A, 0, 0x02, 0});
    b.open();
    WifiState st;
    ASSERT_EQ(readElementModule(b.channel, st).outcome, ElementReadOutcome::Complete);
    EXPECT_EQ(st.modeIndex, 11);
    EXPECT_EQ(st.channel, 3);
    EXPECT_EQ(st.encryptionIndex, 1);
    EXPECT_EQ(st.keyIndex, 2);
    EXPECT_EQ(st.authIndex, 3);
    EXPECT_EQ(st.wpaMode, 4);
    EXPECT_EQ(st.wpaCipher, 3);
    EXPECT_EQ(st.wepKeys40[1].hex, "A5A6A7A8A9");
    EXPECT_EQ(st.wepKeys40[3].raw[4], 0xB3);
    EXPECT_TRUE(st.dhcp);
}

// A key of 31 characters leaves a zero in the 32-byte area and so ends there, while 32 characters
// may go on in element 09 15. That element holds "tail" in both rounds, so the shorter key also
// proves that a leftover second half is not appended.
TEST(ElementRead, SecondWpaHalfOnlyAfterAFullFirstHalf)
{
    for (std::size_t first : {std::size_t{31}, std::size_t{32}}) {
        Bench b;
        b.model.setElement(0x09, 0x04, area(std::string(first, 'k'), 32));
        b.model.setElement(0x09, 0x15, area("tail", 32));
        b.open();
        WifiState st;
        ASSERT_EQ(readElementModule(b.channel, st).outcome, ElementReadOutcome::Complete);
        const auto texts = test::frameTexts(b.link.writes);
        const bool asked = std::find(texts.begin(), texts.end(), "r 09 15\r") != texts.end();
        EXPECT_EQ(asked, first == 32);
        EXPECT_EQ(st.wpaKeyText, first == 32 ? std::string(32, 'k') + "tail" : std::string(31, 'k'));
    }
}

// The second half is optional for the flow. A refusal there must not fail the read, and the key
// then consists of the first 32 characters.
TEST(ElementRead, ARefusedSecondWpaHalfIsIgnored)
{
    WifiModuleOptions o;
    o.refuseElement = {{0x09, 0x15}};
    Bench b(o);
    b.model.setElement(0x09, 0x04, area(std::string(32, 'k'), 32));
    b.open();
    WifiState st;
    EXPECT_EQ(readElementModule(b.channel, st).outcome, ElementReadOutcome::Complete);
    EXPECT_EQ(st.wpaKeyText, std::string(32, 'k'));
}

// The flow learns at the PSK step that the module has no WPA and stops there with success. DHCP
// and the MAC address come later in the order, so they are not asked for and macText stays empty.
TEST(ElementRead, ModuleWithoutWpaEndsAfterThePskStep)
{
    WifiModuleOptions o;
    o.withoutWpa = true;
    Bench b(o);
    b.open();
    WifiState st;
    std::vector<int> steps;
    const auto r = readElementModule(b.channel, st, [&](ElementReadStep s, const WifiState&) { steps.push_back(static_cast<int>(s)); });
    EXPECT_EQ(r.outcome, ElementReadOutcome::Complete);
    EXPECT_EQ(r.step, ElementReadStep::WpaPsk);
    EXPECT_EQ(st.wpaSupport, WpaSupport::Without);
    EXPECT_EQ(steps.back(), 12);
    EXPECT_EQ(st.macText, "");
    EXPECT_EQ(b.problems(), "");
}

TEST(ElementRead, EachFailureStopsAtItsStepWithItsMessage)
{
    using Opt = std::function<void(WifiModuleOptions&)>;
    // silentAfterCommands counts the commands answered after the identification. With 4, the IP,
    // netmask, gateway and DNS are answered and the SSID is the first to meet silence. Silence
    // gives NoReply and a "Read Failed" text, while a refusal or an answer that cannot be used
    // gives NotAccepted and a different text.
    const struct {
        const char* name;
        Opt options;
        ElementReadOutcome outcome;
        ElementReadStep step;
        const char* message;
    } cases[] = {
        {"silent", [](auto& o) { o.silentAfterCommands = 0; }, ElementReadOutcome::NoReply, ElementReadStep::Ip,
         "Get IP Read Failed"},
        {"silent after 4", [](auto& o) { o.silentAfterCommands = 4; }, ElementReadOutcome::NoReply, ElementReadStep::Ssid,
         "Get SSID Read Failed"},
        {"silent after 10", [](auto& o) { o.silentAfterCommands = 10; }, ElementReadOutcome::NoReply,
         ElementReadStep::WpaPsk, "Get Wi-Fi WPA PSK Options Read Failed"},
        {"silent after 12", [](auto& o) { o.silentAfterCommands = 12; }, ElementReadOutcome::NoReply,
         ElementReadStep::MacAddress, "Get Mac Address Read Failed"},
        {"refuse 3/0", [](auto& o) { o.refuseElement = {{0x03, 0x00}}; }, ElementReadOutcome::NotAccepted,
         ElementReadStep::Ip, "Get IP Information Failed"},
        {"refuse 9/0", [](auto& o) { o.refuseElement = {{0x09, 0x00}}; }, ElementReadOutcome::NotAccepted,
         ElementReadStep::WifiOptions, "Get Wi-Fi Options Information Failed"},
        {"refuse 9/3", [](auto& o) { o.refuseElement = {{0x09, 0x03}}; }, ElementReadOutcome::NotAccepted,
         ElementReadStep::Wep104Key, "Get Wi-Fi 104-Bit WEP Key Information Failed"},
        {"refuse 32/0", [](auto& o) { o.refuseElement = {{0x20, 0x00}}; }, ElementReadOutcome::NotAccepted,
         ElementReadStep::TcpPort, "Get TCP/IP Port Information Failed"},
        {"refuse 5/0", [](auto& o) { o.refuseElement = {{0x05, 0x00}}; }, ElementReadOutcome::NotAccepted,
         ElementReadStep::DhcpOptions, "Get TCP Active Options Failed"},
        {"cut short", [](auto& o) { o.cutReplies = true; }, ElementReadOutcome::NotAccepted, ElementReadStep::Ip,
         "Get IP Information Failed"},
        {"longer than the buffer", [](auto& o) { o.overlongReplies = true; }, ElementReadOutcome::NotAccepted,
         ElementReadStep::Ip, "Get IP Information Failed"},
        {"garbage", [](auto& o) { o.garbage = true; }, ElementReadOutcome::NotAccepted, ElementReadStep::Ip,
         "Get IP Information Failed"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WifiModuleOptions o;
        c.options(o);
        Bench b(o);
        b.open();
        WifiState st;
        const ElementReadResult r = readElementModule(b.channel, st);
        EXPECT_EQ(r.outcome, c.outcome);
        EXPECT_EQ(r.step, c.step);
        EXPECT_EQ(r.message(), c.message);
        EXPECT_TRUE(b.link.drained()); // nothing left behind for the next exchange
    }
}

// Garbage counts as an answer, so the module is reported as present but of kind Other. The
// information query then has nothing it can parse, and the level falls back to Level1 in place of
// an error.
TEST(ElementRead, IdentificationGarbageGivesOtherAndLevelOneInformation)
{
    WifiModuleOptions o;
    o.garbage = true;
    Bench b(o);
    const Identification id = b.open();
    EXPECT_TRUE(id.answered());
    EXPECT_EQ(id.kind, ModuleKind::Other);
    const ModuleInfoResult info = queryModuleInfo(b.channel);
    EXPECT_TRUE(info.answered);
    EXPECT_FALSE(info.info);
    EXPECT_EQ(info.level, ModuleFirmwareLevel::Level1);
}

// Versions 1.5 and 1.6 lie on the two sides of the border between Level1 and Level2, so both bytes
// of the version have to be compared.
TEST(ElementRead, FirmwareLevelAtOpen)
{
    const struct {
        std::array<uint8_t, 2> version;
        ModuleFirmwareLevel level;
    } cases[] = {{{1, 6}, ModuleFirmwareLevel::Level2}, {{1, 5}, ModuleFirmwareLevel::Level1}, {{2, 0}, ModuleFirmwareLevel::Level3}};
    for (const auto& c : cases) {
        WifiModuleOptions o;
        o.firmwareVersion = c.version;
        Bench b(o, PortKind::Usb);
        b.open();
        const ModuleInfoResult info = queryModuleInfo(b.channel);
        ASSERT_TRUE(info.info);
        EXPECT_EQ(info.level, c.level);
        EXPECT_EQ(info.info->macText(), "02:00:00:4d:53:54");
    }
}

// ---- Element modules: writing ----

WifiValues valuesFrom(const WifiState& s)
{
    // Builds what the window would hold after a read with nothing changed. The key in use, its
    // format and the WPA selections are not taken over, so a test that needs them sets them
    // itself.
    WifiValues v;
    v.ip = s.ip;
    v.subnet = s.subnet;
    v.gateway = s.gateway;
    v.dns = s.dns;
    v.ssid = s.ssid;
    v.modeIndex = s.modeIndex;
    // The state holds the channel number and the window an index from 0, so channel 6 becomes 5.
    v.channelIndex = s.channel - 1;
    v.encryptionIndex = s.encryptionIndex;
    v.keyIndex = s.keyIndex;
    v.authIndex = s.authIndex;
    v.wpaKey = s.wpaKeyText;
    v.tcpPort = s.tcpPort;
    v.dhcp = s.dhcp;
    return v;
}

// Base and channel are ready before this body runs, so the constructor can do the read that each
// save starts from. It uses EXPECT because the ASSERT macros return from the function, which a
// constructor does not allow.
struct ReadElementBench : Bench {
    explicit ReadElementBench(WifiModuleOptions o = {}) : Bench(std::move(o))
    {
        open();
        EXPECT_EQ(readElementModule(channel, state).outcome, ElementReadOutcome::Complete);
        // Taken after the read, so a later equal count proves that nothing more was sent.
        link_written_after_read = link.writes.size();
    }
    WifiState state;
    std::size_t link_written_after_read = 0;
};

TEST(ElementWrite, WlanOptionsForWpa2PskAndForNone)
{
    const struct {
        const char* name;
        int encryption, keyIndex, auth, wpaAuth, wpaEnc;
        const char* element; // hand-built: data bytes, pad, CRC-16/AUG-CCITT
    } cases[] = {
        // WPA: encryption and key index 0, WPA2-PSK = mode 4, AES = cipher 2.
        {"WPA2-PSK", 3, 2, 1, 2, 2, "09 00 0C 00 61 40 14 00 00 00 C6 6A"},
        // None: authentication written as Open System whatever is chosen; WPA fields 0.
        {"None", 0, 2, 3, 2, 2, "09 00 0C 00 61 48 00 00 00 00 BD B9"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ReadElementBench b;
        // Both cases start from the values just read and set a WPA key, so the None case also
        // shows that a key left in its box does not bring WPA fields into the element.
        WifiValues v = valuesFrom(b.state);
        v.encryptionIndex = c.encryption;
        v.keyIndex = c.keyIndex;
        v.authIndex = c.auth;
        v.wpaAuthIndex = c.wpaAuth;
        v.wpaEncIndex = c.wpaEnc;
        v.wpaKey = "correct horse battery staple";
        const ElementSaveResult r = saveElementModule(b.channel, b.state, v);
        ASSERT_EQ(r.outcome, ElementSaveOutcome::Saved) << r.message;
        const auto texts = test::frameTexts(b.link.writes);
        EXPECT_NE(std::find(texts.begin(), texts.end(), std::string("w 09 00 ") + c.element + "\r"), texts.end());
        // Offset 12 skips the four leading bytes "09 00 0C 00 ", and 11 characters are the four
        // data bytes, such as "61 40 14 00". They are compared with the working element and then
        // with the flash, since a value that never reaches the flash is not saved.
        EXPECT_EQ(toHex(*b.model.element(0x09, 0x00), " "), std::string(c.element).substr(12, 11));
        EXPECT_EQ(toHex(b.model.flash().at({0x09, 0x00}), " "), std::string(c.element).substr(12, 11));
        EXPECT_EQ(b.problems(), ""); // unlocked first, PSK consistent with what was written
    }
}

TEST(ElementWrite, ElementsInOrderWithTheirConditions)
{
    // The order of the writes is part of the check, with the flash last. The WPA elements need
    // both WPA encryption and a WPA authentication, 09 15 needs a key of more than 32 characters,
    // and a module without WPA gets neither 09 05 nor 05 00.
    const struct {
        const char* name;
        bool withoutWpa;
        int encryption, wpaAuth;
        std::size_t keyLength;
        std::vector<std::string> writes;
    } cases[] = {
        {"WPA key of 32", false, 3, 1, 32,
         {"03 00", "03 01", "03 02", "03 03", "09 01", "09 00", "09 02", "09 03", "09 04", "20 00", "09 05", "05 00", "f"}},
        {"WPA key of 33", false, 3, 2, 33,
         {"03 00", "03 01", "03 02", "03 03", "09 01", "09 00", "09 02", "09 03", "09 04", "09 15", "20 00", "09 05", "05 00",
          "f"}},
        {"WPA chosen, no WPA authentication", false, 3, 0, 40,
         {"03 00", "03 01", "03 02", "03 03", "09 01", "09 00", "09 02", "09 03", "20 00", "05 00", "f"}},
        {"WEP64", false, 1, 2, 40,
         {"03 00", "03 01", "03 02", "03 03", "09 01", "09 00", "09 02", "09 03", "20 00", "05 00", "f"}},
        {"module without WPA", true, 3, 1, 20,
         {"03 00", "03 01", "03 02", "03 03", "09 01", "09 00", "09 02", "09 03", "09 04", "20 00", "f"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WifiModuleOptions o;
        o.withoutWpa = c.withoutWpa;
        ReadElementBench b(o);
        WifiValues v = valuesFrom(b.state);
        v.encryptionIndex = c.encryption;
        v.wpaAuthIndex = c.wpaAuth;
        // These 10 hex digits are the 5 bytes of a WEP64 key. The WEP64 case needs them to pass
        // the length check.
        v.keyInUse = "0A1B2C3D4E";
        std::string key;
        for (std::size_t i = 0; i < c.keyLength; ++i) key += static_cast<char>('a' + i % 26);
        v.wpaKey = key;
        std::vector<int> progress;
        ElementSaveHooks hooks;
        hooks.progress = [&](int p) { progress.push_back(p); };
        const ElementSaveResult r = saveElementModule(b.channel, b.state, v, hooks);
        ASSERT_EQ(r.outcome, ElementSaveOutcome::Saved) << r.message;
        EXPECT_EQ(b.writes(), c.writes);
        // The bar keeps moving through the last steps.
        ASSERT_GE(progress.size(), 7u);
        // The first six reports are n * 100 / 6 rounded down, for example 200 / 6 = 33 and 500 / 6
        // = 83.
        EXPECT_EQ(std::vector<int>(progress.begin(), progress.begin() + 6), (std::vector<int>{0, 16, 33, 50, 66, 83}));
        // adjacent_find looks for a pair where the first value is not smaller than the next.
        // Finding none means the progress strictly rises, with no value repeated.
        EXPECT_EQ(std::adjacent_find(progress.begin(), progress.end(), std::greater_equal<>()), progress.end());
        EXPECT_GE(progress.back(), 95);
        EXPECT_EQ(b.model.flashWrites(), 1u);
        // The key runs through the alphabet, so its last character, at index 32, is 'a' + 32 % 26
        // = 'g'. It stands alone in the second area.
        if (c.keyLength == 33 && c.encryption == 3) {
            EXPECT_EQ(b.model.flash().at({0x09, 0x04}), area(key.substr(0, 32), 32));
            EXPECT_EQ(b.model.flash().at({0x09, 0x15}), area("g", 32));
        }
        EXPECT_EQ(b.problems(), "");
    }
}

TEST(ElementWrite, KeyInUseFromItsBoxOtherKeysAsRead)
{
    ReadElementBench b;
    // Four keys of 13 bytes with a different value in each byte. They are set after the bench's
    // own read, so the test has to read again into st before it saves.
    Bytes wep104(52);
    for (std::size_t i = 0; i < wep104.size(); ++i) wep104[i] = static_cast<uint8_t>(i + 1);
    b.model.setElement(0x09, 0x03, wep104);
    WifiState st;
    ASSERT_EQ(readElementModule(b.channel, st).outcome, ElementReadOutcome::Complete);

    // WEP128, key 4 in use, ASCII: its 13 characters are its bytes.
    WifiValues v = valuesFrom(st);
    v.encryptionIndex = 2;
    v.keyIndex = 3;
    v.keyFormat = KeyFormat::Ascii;
    v.keyInUse = "ABCDEFGHIJKLM";
    ASSERT_EQ(saveElementModule(b.channel, st, v).outcome, ElementSaveOutcome::Saved);
    Bytes expected = wep104;
    // Key index 3 starts at byte 3 * 13 = 39. The bytes before it must stay as they were read.
    for (std::size_t i = 0; i < 13; ++i) expected[39 + i] = static_cast<uint8_t>('A' + i);
    EXPECT_EQ(*b.model.element(0x09, 0x03), expected);
    EXPECT_EQ(*b.model.element(0x09, 0x02), Bytes(20, 0)); // WEP64 keys as read

    // WEP64, key 2 in use, HEX: its digits in pairs.
    v.encryptionIndex = 1;
    v.keyIndex = 1;
    v.keyFormat = KeyFormat::Hex;
    v.keyInUse = "0a1B2c3D4e";
    // st was not read again after the first save. The 104-bit keys it holds are the ones from
    // before that save, and this second save puts them back.
    ASSERT_EQ(saveElementModule(b.channel, st, v).outcome, ElementSaveOutcome::Saved);
    EXPECT_EQ(toHex(*b.model.element(0x09, 0x02)), "00000000000A1B2C3D4E00000000000000000000");
    EXPECT_EQ(*b.model.element(0x09, 0x03), wep104); // the last read's, not the box's
    EXPECT_EQ(b.problems(), "");
}

// The port stands low byte first in bytes 8 and 9 of its element: 9101 = 0x238D gives "8D23" and
// 9100 gives "8C23". The other bytes keep the values from the read, since a save changes just its
// own part of the element.
TEST(ElementWrite, TcpPortAndDhcpElements)
{
    ReadElementBench b;
    WifiValues v = valuesFrom(b.state);
    v.tcpPort = 9101;
    v.dhcp = true;
    ASSERT_EQ(saveElementModule(b.channel, b.state, v).outcome, ElementSaveOutcome::Saved);
    EXPECT_EQ(toHex(*b.model.element(0x20, 0x00)), "10111213141516178D231A1B1C1D1E1F20212223");
    EXPECT_EQ(toHex(*b.model.element(0x05, 0x00)), "2A000200");

    // Going back to the first values shows that switching DHCP off clears the bits that switching
    // it on had set: 0x2A becomes 0x02 again.
    v.tcpPort = 9100;
    v.dhcp = false;
    ASSERT_EQ(saveElementModule(b.channel, b.state, v).outcome, ElementSaveOutcome::Saved);
    EXPECT_EQ(toHex(*b.model.element(0x20, 0x00)).substr(16, 4), "8C23");
    EXPECT_EQ(toHex(*b.model.element(0x05, 0x00)), "02000200");
}

TEST(ElementWrite, AFailedElementStopsTheSaveBeforeTheFlash)
{
    // A save sends its elements one by one and the flash command makes them last, so stopping
    // before it keeps the stored settings whole. The port is the ninth write because the factory
    // settings use no WPA and skip its elements.
    const struct {
        const char* name;
        std::function<void(WifiModuleOptions&)> options;
        ElementSaveOutcome outcome;
        ElementWriteStep step;
        const char* message;
        std::size_t writes; // elements sent, the failed one included
    } cases[] = {
        {"refused SSID", [](auto& o) { o.refuseElement = {{0x09, 0x01}}; }, ElementSaveOutcome::NotAccepted,
         ElementWriteStep::Ssid, "Set SSID Syntex Error", 5},
        {"refused port", [](auto& o) { o.refuseElement = {{0x20, 0x00}}; }, ElementSaveOutcome::NotAccepted,
         ElementWriteStep::TcpPort, "Set TCP/IP Port Syntex Error", 9},
        // The unlock and 3/0 answered; then the module goes away.
        {"silent after 3/0", [](auto& o) { o.silentAfterCommands = 2; }, ElementSaveOutcome::NoReply,
         ElementWriteStep::Netmask, "Set Netmask and Read Failed", 2},
        {"write answers cut short", [](auto& o) { o.cutReplies = true; }, ElementSaveOutcome::NotAccepted,
         ElementWriteStep::Ip, "Set IP Write Syntex Error", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WifiModuleOptions o;
        c.options(o);
        // The read needs whole answers: it runs against a module that misbehaves only later.
        ReadElementBench good;
        Bench b(o);
        b.open();
        const ElementSaveResult r = saveElementModule(b.channel, good.state, valuesFrom(good.state));
        EXPECT_EQ(r.outcome, c.outcome);
        EXPECT_EQ(r.step, c.step);
        EXPECT_EQ(r.message, c.message);
        EXPECT_EQ(r.title, "ERROR");
        EXPECT_EQ(b.model.flashWrites(), 0u);
        // Elements written before the failure may have changed in the working set, but the flash
        // must still equal the factory content.
        EXPECT_EQ(b.model.flash(), WifiModuleModel::factoryElements());
        const auto w = b.writes();
        EXPECT_EQ(std::find(w.begin(), w.end(), "f"), w.end());
        EXPECT_EQ(w.size(), c.writes); // nothing after the failed element
    }
}

// Each case breaks one rule of the window's values. The write count must stay where the read left
// it, so not even the unlock goes out. The title "Error" also differs from the "ERROR" of a failed
// exchange.
TEST(ElementWrite, ChecksComeBeforeAnythingIsSent)
{
    const struct {
        const char* name;
        std::function<void(WifiValues&)> change;
        const char* message;
    } cases[] = {
        {"WEP64 HEX of 9", [](auto& v) { v.encryptionIndex = 1; v.keyInUse = "0A1B2C3D4"; }, "Key Length is not matched"},
        {"WEP128 ASCII of 14", [](auto& v) { v.encryptionIndex = 2; v.keyFormat = KeyFormat::Ascii; v.keyInUse = std::string(14, 'a'); },
         "Key Length is too long"},
        {"WPA key of 65", [](auto& v) { v.encryptionIndex = 3; v.wpaKey = std::string(65, 'w'); }, "WPA Key Length is too long"},
        {"SSID of 33", [](auto& v) { v.ssid = std::string(33, 's'); }, "SSID Key length should be less than 32"},
        {"TCP port 65536", [](auto& v) { v.tcpPort = 65536; }, "TCP Port should be 0 to 65535"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ReadElementBench b;
        WifiValues v = valuesFrom(b.state);
        c.change(v);
        const ElementSaveResult r = saveElementModule(b.channel, b.state, v);
        EXPECT_EQ(r.outcome, ElementSaveOutcome::Invalid);
        EXPECT_EQ(r.message, c.message);
        EXPECT_EQ(r.title, "Error");
        EXPECT_EQ(b.link.writes.size(), b.link_written_after_read);
    }
}

// The afterUnlock hook runs between the unlock and the first element. When it returns false the
// save ends there with an empty message, and the unlock remains the last frame sent.
TEST(ElementWrite, FailedDataExchangeStopsAfterTheUnlock)
{
    ReadElementBench b;
    ElementSaveHooks hooks;
    hooks.afterUnlock = [] { return false; };
    const ElementSaveResult r = saveElementModule(b.channel, b.state, valuesFrom(b.state), hooks);
    EXPECT_EQ(r.outcome, ElementSaveOutcome::DataExchangeFailed);
    EXPECT_EQ(r.message, "");
    const auto texts = test::frameTexts(b.link.writes);
    EXPECT_EQ(texts.back(), "u 5EC1 5EC2\r");
}

TEST(ElementWrite, WrongGuardWordsLeaveTheModuleLocked)
{
    ReadElementBench b;
    ModuleGuards wrong = testGuards();
    // One changed bit in the second unlock word is enough. The second channel uses the same link
    // and clock, so the module sees one continuing conversation.
    wrong.unlock[1] ^= 1;
    ModuleChannel other(b.link, b.clock, wrong);
    const ElementSaveResult r = saveElementModule(other, b.state, valuesFrom(b.state));
    EXPECT_EQ(r.outcome, ElementSaveOutcome::NotAccepted);
    // An unlock counts as answered whatever the answer says, so the wrong word first shows when
    // the IP element is refused. The model records both causes in that order: the bad guard, then
    // a write while locked.
    EXPECT_EQ(r.message, "Set IP Write Syntex Error");
    ASSERT_GE(b.model.problems().size(), 2u);
    EXPECT_EQ(b.model.problems()[0].problem, sim::ModuleProblem::BadGuard);
    EXPECT_EQ(b.model.problems()[1].problem, sim::ModuleProblem::Locked);
}

// The save comes first so that the flash differs from the factory content; otherwise the sequence
// could do nothing and still pass. The two flash writes are the one of the save and the one inside
// the factory sequence.
TEST(ElementWrite, FactorySequenceRestoresTheFactoryElements)
{
    ReadElementBench b;
    WifiValues v = valuesFrom(b.state);
    v.ssid = "changed";
    ASSERT_EQ(saveElementModule(b.channel, b.state, v).outcome, ElementSaveOutcome::Saved);
    EXPECT_EQ(b.model.flash().at({0x09, 0x01}), area("changed", 32));
    EXPECT_EQ(b.channel.factorySequence(), FactoryResult::Completed);
    EXPECT_EQ(b.model.flash(), WifiModuleModel::factoryElements());
    EXPECT_EQ(b.model.flashWrites(), 2u);
    EXPECT_EQ(b.problems(), "");
}

// ---- Record modules ----

WifiSettings withKeys(WifiSettings r)
{
    // Keys are numbered from 1. Key 1 has the 10 hex digits of a WEP64 key and key 2 the 26 of a
    // WEP128 key.
    r.setKey(1, "0A1B2C3D4E");
    r.setKey(2, "4142434445464748494A4B4C4D");
    r.setWpaKey("module-wpa-passphrase");
    return r;
}

TEST(RecordRead, WriteOnlyKeysAreClearedInEnglishOnly)
{
    const struct {
        WifiModuleKind kind;
        UiLanguage language;
        bool cleared;
    } cases[] = {
        {WifiModuleKind::Quatech, UiLanguage::English, true}, {WifiModuleKind::Quatech, UiLanguage::Korean, false},
        {WifiModuleKind::Other, UiLanguage::English, true},   {WifiModuleKind::Other, UiLanguage::Korean, false},
        {WifiModuleKind::Inc, UiLanguage::English, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(sim::wifiModuleKindName(c.kind)) + (c.language == UiLanguage::Korean ? " ko" : " en"));
        Bench b(optionsFor(c.kind));
        // The keys must be in the model before the read, or an empty key in the result would prove
        // nothing.
        b.model.setRecord(withKeys(b.model.record()));
        b.open();
        std::vector<int> progress;
        const RecordReadResult r = readRecordModule(b.channel, c.language, [&](int p) { progress.push_back(p); });
        ASSERT_EQ(r.outcome, RecordReadOutcome::Read);
        EXPECT_EQ(r.message(), nullptr);
        // Clearing depends on both module kind and language: QUATECH and other modules lose their
        // keys in English and keep them in Korean, and INC keeps them in English too. The SSID is
        // checked as well, to show that the rest of the record is left alone.
        EXPECT_EQ(r.record.key(1), c.cleared ? "" : "0A1B2C3D4E");
        EXPECT_EQ(r.record.wpaKey(), c.cleared ? "" : "module-wpa-passphrase");
        EXPECT_EQ(r.record.ssid(), "MST-SIM");
        EXPECT_EQ(progress.back(), 100);
    }
}

// Silence and an answer that cannot be used have separate outcomes. Each read runs in English, yet
// both texts are checked, because the result carries a message that holds both languages.
TEST(RecordRead, FailuresGiveTheirMessages)
{
    const struct {
        const char* name;
        std::function<void(WifiModuleOptions&)> options;
        RecordReadOutcome outcome;
        const char* english;
        const char* korean;
    } cases[] = {
        {"silent", [](auto& o) { o.silentAfterCommands = 0; }, RecordReadOutcome::NothingReceived, "Reading Error!!!",
         "읽어오기 실패!!!"},
        {"cut short", [](auto& o) { o.cutReplies = true; }, RecordReadOutcome::SyntaxError, "Syntex Error!!!",
         "데이터 구조 에러!!!"},
        {"longer than the buffer", [](auto& o) { o.overlongReplies = true; }, RecordReadOutcome::SyntaxError,
         "Syntex Error!!!", "데이터 구조 에러!!!"},
        {"garbage", [](auto& o) { o.garbage = true; }, RecordReadOutcome::SyntaxError, "Syntex Error!!!",
         "데이터 구조 에러!!!"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WifiModuleOptions o = optionsFor(WifiModuleKind::Quatech);
        c.options(o);
        Bench b(o, PortKind::Usb);
        b.open();
        const RecordReadResult r = readRecordModule(b.channel, UiLanguage::English);
        EXPECT_EQ(r.outcome, c.outcome);
        ASSERT_NE(r.message(), nullptr);
        EXPECT_EQ(r.message()->in(UiLanguage::English), c.english);
        EXPECT_EQ(r.message()->in(UiLanguage::Korean), c.korean);
    }
}

WifiValues valuesFrom(const RecordFill& f)
{
    // Builds the window's values from a filled record without a change, so that a save with them
    // should give back the record that was read.
    WifiValues v;
    v.macText = f.macText;
    v.ssid = f.ssid;
    v.dhcp = f.dhcpChecked;
    v.ip = f.ip;
    v.subnet = f.subnet;
    v.gateway = f.gateway;
    v.dns = f.dns;
    v.modeIndex = f.modeSelection;
    // With the 802.11a box checked the selection points into a different channel list, so the
    // index is taken from the channel number in the record, less 1.
    v.channelIndex = f.checked80211a ? f.state.channel - 1 : f.channelSelection;
    v.using80211a = f.checked80211a;
    v.filledChannel = f.state.channel;
    v.encryptionIndex = f.encryptionSelection;
    v.authIndex = f.authSelection;
    v.keyIndex = f.keyIdSelection;
    // A negative selection means that nothing is selected. Without the max it would become a huge
    // index in the cast, and key 1 is used in its place.
    v.keyInUse = f.keys[static_cast<std::size_t>(std::max(0, f.keyIdSelection))];
    v.wpaAuthIndex = f.wpaAuthSelection;
    v.wpaEncIndex = f.wpaEncSelection;
    v.wpaKey = f.wpaKey;
    v.tcpPort = std::stol(f.tcpPortText);
    v.extendedFieldsPresent = f.extendedFieldsPresent;
    v.lpdEnable = f.lpdEnable;
    v.lpdQueue = f.lpdQueue;
    // The text stays empty when no channel is selected, since there is no list entry to take it
    // from.
    if (f.channelSelection >= 0) v.channelText = f.channels[static_cast<std::size_t>(f.channelSelection)];
    v.enterprise = {f.record.eapId(), f.record.eapPassword(), f.record.caCert(), f.record.clientCert(), f.record.privateKey()};
    v.bandIndex = f.bandSelection;
    v.countryCode = f.country;
    v.countryChannel = f.countryChannel;
    v.capabilityLevel = f.capabilityLevel;
    return v;
}

// A record module that has been read; `entry0` and `fill` are what the window holds.
struct ReadRecordBench : Bench {
    explicit ReadRecordBench(WifiModuleOptions o, UiLanguage language = UiLanguage::English,
                             const std::optional<WifiSettings>& record = std::nullopt)
        : Bench(std::move(o))
    {
        // The record has to be in the model before open() and the read, as the fill, entry0 and
        // the held keys come from that one read.
        if (record) model.setRecord(*record);
        open();
        const RecordReadResult r = readRecordModule(channel, language);
        EXPECT_EQ(r.outcome, RecordReadOutcome::Read);
        fill = fillFromRecord(r.record, channel.moduleKind(), language);
        // Taken from the fill and not from the read result, because filling can change the record:
        // a key field of 26 spaces becomes 26 zeros.
        entry0 = fill.record;
        // The keys the module really holds. A save needs them when the read has cleared the keys
        // from the record that is shown.
        held = r.held;
        // What the module held before any save. If a record was passed in, this is that record and
        // not the factory one.
        factory = model.record();
    }
    RecordFill fill;
    WifiSettings entry0;
    HeldKeys held;
    WifiSettings factory;
};

void expectUntouchedBytes(const WifiSettings& sent, const WifiSettings& original)
{
    // Both ends of each range are compared, so byte 286 is the one between the first two ranges
    // that may change. The index is printed on failure, and the ASSERT leaves just this helper,
    // not the calling test.
    for (auto [from, to] : {std::pair{261, 285}, {287, 301}, {676, 1012}})
        for (int i = from; i <= to; ++i)
            ASSERT_EQ(sent.bytes()[static_cast<std::size_t>(i)], original.bytes()[static_cast<std::size_t>(i)]) << i;
}

// Reading, filling and saving must cancel out exactly. The read is in English, where QUATECH keys
// are cleared, so a key present in the module has to come back from held for the bytes to match.
TEST(RecordWrite, UnchangedQuatechRecordGoesBackByteForByte)
{
    ReadRecordBench b(optionsFor(WifiModuleKind::Quatech));
    std::vector<int> progress;
    const RecordSaveResult r = saveRecordModule(b.channel, b.entry0, b.held, valuesFrom(b.fill), [&](int p) { progress.push_back(p); });
    ASSERT_EQ(r.outcome, RecordSaveOutcome::Saved) << r.message;
    ASSERT_TRUE(b.model.lastWritten());
    EXPECT_EQ(toHex(b.model.lastWritten()->bytes()), toHex(b.factory.bytes()));
    EXPECT_EQ(progress.front(), 0);
    EXPECT_EQ(progress.back(), 100);
    EXPECT_EQ(b.problems(), "");
}

TEST(RecordWrite, OtherModulesTakeTheTypedSsidAndWpaKeyAndSpacesOverTheFastFields)
{
    // Kind 4 writes SSID and WPA key as kind 2 does: a save that reports success writes what
    // was typed.
    ReadRecordBench b(optionsFor(WifiModuleKind::Other));
    WifiValues v = valuesFrom(b.fill);
    v.ssid = "window-ssid";
    v.wpaKey = "window-key";
    ASSERT_EQ(saveRecordModule(b.channel, b.entry0, b.held, v).outcome, RecordSaveOutcome::Saved);
    const WifiSettings& sent = *b.model.lastWritten();
    EXPECT_EQ(sent.raw(field::FASTPROVISION) + sent.raw(field::FASTSERVERS), "    ");
    // The SSID field is 34 bytes wide: 11 characters, CR LF and 21 spaces. The WPA key field below
    // has 64 bytes, no CR LF and zeros as its filling.
    EXPECT_EQ(sent.raw(field::SSID), "window-ssid\r\n" + std::string(21, ' '));
    EXPECT_EQ(sent.raw(field::WPAKEY), "window-key" + std::string(54, '\0'));
    // Apart from those the record goes back as it came.
    WifiSettings expected = b.factory;
    expected.blankFastFields();
    expected.setSsid("window-ssid");
    expected.setWpaKey("window-key");
    EXPECT_EQ(toHex(sent.bytes()), toHex(expected.bytes()));
    EXPECT_EQ(b.problems(), "");
}

TEST(RecordWrite, KeysNotTypedAreTheModulesKeysAndNoKeyAtAllIsRefused)
{
    // QUATECH and other modules show no keys in English. A save that changes something
    // else writes back the keys the module holds, and keeps doing so on the next save.
    for (WifiModuleKind kind : {WifiModuleKind::Quatech, WifiModuleKind::Other}) {
        SCOPED_TRACE(static_cast<int>(kind));
        WifiSettings held = WifiModuleModel::factoryRecord(kind);
        held.setDigit(field::ENCRYPTION, 3);
        held.setKey(1, "0123456789");
        held.setKey(2, "A1B2C3D4E5F60718293A4B5C6D");
        held.setWpaKey("Held-Passphrase-9");
        ReadRecordBench b(optionsFor(kind), UiLanguage::English, held);
        EXPECT_EQ(b.fill.wpaKey, "");
        EXPECT_EQ(b.fill.keys[1], "");
        // The second save starts from an entry whose keys were cleared again after the first. It
        // fails if the held keys are lost or overwritten with the empty ones.
        for (int save = 0; save < 2; ++save) {
            WifiValues v = valuesFrom(b.fill);
            // The index counts from 0, so the two saves write channels "03" and "04". The change
            // also proves that the second record was really sent.
            v.channelIndex = 2 + save;
            ASSERT_EQ(saveRecordModule(b.channel, b.entry0, b.held, v).outcome, RecordSaveOutcome::Saved);
            const WifiSettings& sent = *b.model.lastWritten();
            EXPECT_EQ(sent.wpaKey(), "Held-Passphrase-9");
            EXPECT_EQ(sent.key(1), "0123456789");
            EXPECT_EQ(sent.key(2), "A1B2C3D4E5F60718293A4B5C6D");
            EXPECT_EQ(sent.raw(field::CHANNEL), save == 0 ? "03" : "04");
            EXPECT_EQ(b.entry0.wpaKey(), ""); // still not shown
        }
    }

    // A module that holds no key: WPA or WEP with an empty box is refused, entry 0 unchanged.
    WifiSettings none = WifiModuleModel::factoryRecord(WifiModuleKind::Quatech);
    none.setWpaKey("");
    none.setDigit(field::EAPTYPE, 0);
    ReadRecordBench b(optionsFor(WifiModuleKind::Quatech), UiLanguage::English, none);
    const WifiSettings before = b.entry0;
    WifiValues wpa = valuesFrom(b.fill);
    wpa.encryptionIndex = 3;
    // A change that would show in entry0 if the refused save had already written the values into
    // it. The comparison with before relies on it.
    wpa.ssid = "changed";
    const RecordSaveResult r = saveRecordModule(b.channel, b.entry0, b.held, wpa);
    EXPECT_EQ(r.outcome, RecordSaveOutcome::Invalid);
    EXPECT_EQ(r.message, "WPA Key is a write-only. The input range is 8 to 63 ASCII or 64 hex characters");
    WifiValues wep = valuesFrom(b.fill);
    wep.encryptionIndex = 1;
    wep.keyFormat = KeyFormat::Ascii;
    wep.keyInUse = "";
    EXPECT_EQ(saveRecordModule(b.channel, b.entry0, b.held, wep).message, "Key Length is not matched");
    EXPECT_EQ(toHex(b.entry0.bytes()), toHex(before.bytes()));
    // Neither of the two refused saves reached the module.
    EXPECT_FALSE(b.model.lastWritten());
}

// INC records get a '/' in front of each '/' and '"'. The SSID a/b"c grows from 5 to 7 characters,
// and with CR LF and 25 spaces it still fills the 34 bytes; the key grows from 10 to 12 and is
// followed by 52 zeros.
TEST(RecordWrite, IncEscapesSlashAndDoubleQuote)
{
    ReadRecordBench b(optionsFor(WifiModuleKind::Inc));
    WifiValues v = valuesFrom(b.fill);
    v.ssid = "a/b\"c";
    v.wpaKey = "pa/ss\"word";
    ASSERT_EQ(saveRecordModule(b.channel, b.entry0, b.held, v).outcome, RecordSaveOutcome::Saved);
    const WifiSettings& sent = *b.model.lastWritten();
    EXPECT_EQ(sent.raw(field::SSID), "a//b/\"c\r\n" + std::string(25, ' '));
    EXPECT_EQ(sent.raw(field::WPAKEY), "pa//ss/\"word" + std::string(52, '\0'));
    expectUntouchedBytes(sent, b.factory);
    // INC keys are not write-only: the answer keeps them.
    EXPECT_EQ(b.entry0.wpaKey(), "pa//ss/\"word");
}

// The 13 typed characters become 26 hex digits, 'A' as 41 and the final 'm' as 6D. Window index 1
// is written to KEY2 and as "2" in USEKEY, since the record counts keys from 1.
TEST(RecordWrite, QuatechAsciiWepKeyIsWrittenAsHexAndClearedAfterwards)
{
    ReadRecordBench b(optionsFor(WifiModuleKind::Quatech));
    WifiValues v = valuesFrom(b.fill);
    v.encryptionIndex = 2;
    v.keyIndex = 1;
    v.keyFormat = KeyFormat::Ascii;
    v.keyInUse = "ABCDEFGHIJKLm";
    ASSERT_EQ(saveRecordModule(b.channel, b.entry0, b.held, v).outcome, RecordSaveOutcome::Saved);
    const WifiSettings& sent = *b.model.lastWritten();
    EXPECT_EQ(sent.raw(field::KEY2), "4142434445464748494A4B4C6D");
    EXPECT_EQ(sent.raw(field::USEKEY), "2");
    EXPECT_EQ(sent.raw(field::ENCRYPTION), "2");
    EXPECT_EQ(sent.raw(field::KEY1), std::string(26, '\0'));
    EXPECT_EQ(b.entry0.key(2), ""); // write-only keys are cleared from the answer
}

TEST(RecordWrite, FieldsByTheirRules)
{
    ReadRecordBench b(optionsFor(WifiModuleKind::Quatech));
    WifiValues v = valuesFrom(b.fill);
    v.macText = "aa:bb:cc:dd:ee:0f";
    v.channelIndex = 10;
    v.channelText = "11";
    v.tcpPort = 515;
    v.dhcp = true;
    v.ip = {10, 1, 2, 3};
    v.lpdEnable = true;
    v.lpdQueue = "queue";
    v.bandIndex = 2;
    v.wpaAuthIndex = 1; // WPA2-PSK: WPAAUTH '2', WPAENC index + 1
    v.wpaEncIndex = 1;
    ASSERT_EQ(saveRecordModule(b.channel, b.entry0, b.held, v).outcome, RecordSaveOutcome::Saved);
    const WifiSettings& sent = *b.model.lastWritten();
    EXPECT_EQ(sent.raw(field::MacAddress), "AABBCCDDEE0F");
    EXPECT_EQ(sent.raw(field::CHANNEL), "11");
    EXPECT_EQ(sent.raw(field::TCPPORT), "0203");
    EXPECT_EQ(sent.raw(field::DHCP), "1");
    EXPECT_EQ(sent.raw(field::IP), "0A010203");
    EXPECT_EQ(sent.raw(field::LPDENABLE), "1");
    EXPECT_EQ(sent.raw(field::LPDQUEUE), "queue\r\n" + std::string(27, '\0'));
    EXPECT_EQ(sent.raw(field::CHANNEL5G), "11 ");
    EXPECT_EQ(sent.raw(field::BAND), "2");
    EXPECT_EQ(sent.raw(field::WPAAUTH) + sent.raw(field::WPAENC), "22");
    expectUntouchedBytes(sent, b.factory);

    // A MAC text that is not six parts leaves the field as it was.
    WifiSettings entry = b.factory;
    v.macText = "aa:bb:cc";
    ASSERT_EQ(buildSaveRecord(entry, ModuleKind::Quatech, v, b.held), std::nullopt);
    EXPECT_EQ(entry.raw(field::MacAddress), b.factory.raw(field::MacAddress));
}

TEST(RecordWrite, IncFiveGhzChannelIsRightAligned)
{
    const struct {
        int band, mode;
        const char* channelText;
        int countryChannel;
        const char* channel5g;
        char bandCode;
    } cases[] = {
        {1, 1, "6", 36, " 36", '7'},   // 5 GHz, infrastructure: the country channel
        {1, 2, "6", 149, "149", '7'},  // SoftAP too
        {1, 0, "11", 36, " 11", '7'},  // adhoc: the channel box
        {0, 1, "6", 36, " 06", '2'},   // 2.4 GHz: the channel box, one digit as space, '0', digit
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.channel5g);
        ReadRecordBench b(optionsFor(WifiModuleKind::Inc));
        // Band and country choices are tested for a module of level 3, so the case stops here if
        // the fill reports another level.
        ASSERT_EQ(b.fill.capabilityLevel, 3);
        WifiValues v = valuesFrom(b.fill);
        v.bandIndex = c.band;
        v.modeIndex = c.mode;
        v.channelText = c.channelText;
        v.countryCode = "JP";
        v.countryChannel = c.countryChannel;
        ASSERT_EQ(saveRecordModule(b.channel, b.entry0, b.held, v).outcome, RecordSaveOutcome::Saved);
        const WifiSettings& sent = *b.model.lastWritten();
        EXPECT_EQ(sent.raw(field::CHANNEL5G), c.channel5g);
        EXPECT_EQ(sent.band(), c.bandCode);
        // The chosen country is written for the 5 GHz band; with 2.4 GHz the record keeps the "US"
        // it came with.
        EXPECT_EQ(sent.country(), c.band == 1 ? "JP" : "US");
    }
}

TEST(RecordWrite, ChecksStopTheSaveBeforeAnythingIsSent)
{
    // Lengths are checked after escaping. The INC key has 63 + 1 = 64 characters as typed, but the
    // '/' before the quote makes it 65.
    const struct {
        WifiModuleKind kind;
        std::function<void(WifiValues&)> change;
        const char* message;
    } cases[] = {
        {WifiModuleKind::Quatech, [](auto& v) { v.ssid = std::string(33, 's'); }, "SSID Key length should be less than 32"},
        // Escaped, 32 characters with a '/' no longer fit.
        {WifiModuleKind::Inc, [](auto& v) { v.ssid = std::string(31, 's') + "/"; }, "SSID Key length should be less than 32"},
        {WifiModuleKind::Inc, [](auto& v) { v.wpaKey = std::string(63, 'w') + "\""; }, "WPA Key Length is too long"},
        {WifiModuleKind::Quatech, [](auto& v) { v.lpdQueue = std::string(35, 'q'); }, "LPD Queue Name is too long"},
        {WifiModuleKind::Quatech, [](auto& v) { v.encryptionIndex = 1; v.keyInUse = "123"; }, "Key Length is not matched"},
        {WifiModuleKind::Quatech, [](auto& v) { v.tcpPort = 70000; }, "TCP Port should be 0 to 65535"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        ReadRecordBench b(optionsFor(c.kind));
        WifiValues v = valuesFrom(b.fill);
        c.change(v);
        // Counted after the read that the bench has done, so an equal count afterwards means the
        // save itself sent nothing.
        const std::size_t before = b.link.writes.size();
        const RecordSaveResult r = saveRecordModule(b.channel, b.entry0, b.held, v);
        EXPECT_EQ(r.outcome, RecordSaveOutcome::Invalid);
        EXPECT_EQ(r.message, c.message);
        EXPECT_EQ(b.link.writes.size(), before);
    }
}

TEST(RecordWrite, SilenceAndBadAnswers)
{
    {
        // Silence after the write gives NothingReceived with a message, while an answer that
        // cannot be read gives BadReply with an empty one, so the caller has to look at the
        // outcome and not just at the text.
        WifiModuleOptions o = optionsFor(WifiModuleKind::Quatech);
        o.silentAfterCommands = 1; // answers the read, not the write
        ReadRecordBench b(o);
        const RecordSaveResult r = saveRecordModule(b.channel, b.entry0, b.held, valuesFrom(b.fill));
        EXPECT_EQ(r.outcome, RecordSaveOutcome::NothingReceived);
        EXPECT_EQ(r.message, "Saving Error!!!");
    }
    {
        WifiModuleOptions o = optionsFor(WifiModuleKind::Quatech);
        o.cutReplies = true;
        // Cut replies would spoil the read too, so this part does not use ReadRecordBench. It
        // fills the window's values straight from the factory record and starts with no held keys.
        Bench b(o);
        b.open();
        const RecordFill fill = fillFromRecord(WifiModuleModel::factoryRecord(WifiModuleKind::Quatech), ModuleKind::Quatech,
                                               UiLanguage::English);
        WifiSettings entry0 = fill.record;
        HeldKeys held;
        const RecordSaveResult r = saveRecordModule(b.channel, entry0, held, valuesFrom(fill));
        EXPECT_EQ(r.outcome, RecordSaveOutcome::BadReply);
        EXPECT_EQ(r.message, "");
    }
}

TEST(RecordModule, ResetAndWps)
{
    ReadRecordBench quatech(optionsFor(WifiModuleKind::Quatech));
    WifiValues v = valuesFrom(quatech.fill);
    // The SSID is changed first so that the reset has something to undo; after it the model is
    // back at "MST-SIM".
    v.ssid = "changed";
    ASSERT_EQ(saveRecordModule(quatech.channel, quatech.entry0, quatech.held, v).outcome, RecordSaveOutcome::Saved);
    EXPECT_EQ(quatech.model.record().ssid(), "changed");
    quatech.channel.resetRecordModule();
    EXPECT_EQ(quatech.model.resets(), 1u);
    EXPECT_EQ(quatech.model.record().ssid(), "MST-SIM");

    Bench inc(optionsFor(WifiModuleKind::Inc));
    EXPECT_EQ(inc.open().kind, ModuleKind::Inc);
    inc.channel.startWps();
    EXPECT_EQ(inc.model.wpsPresses(), 1u);
    EXPECT_EQ(inc.problems(), "");

    // A module of kind 4 has no factory reset; the strict model says so.
    Bench other(optionsFor(WifiModuleKind::Other));
    EXPECT_EQ(other.open().kind, ModuleKind::Other);
    other.channel.resetRecordModule();
    ASSERT_EQ(other.model.problems().size(), 1u);
    EXPECT_EQ(other.model.problems()[0].problem, sim::ModuleProblem::WrongFamily);
}

// ---- The filling step ----

TEST(RecordFillStep, IncModuleWithFiveGhz)
{
    const RecordFill f = fillFromRecord(WifiModuleModel::factoryRecord(WifiModuleKind::Inc), ModuleKind::Inc, UiLanguage::Korean);
    EXPECT_EQ(f.modes, (std::vector<std::string>{"adhoc", "infrastructure", "SoftAP"}));
    EXPECT_EQ(f.keys[0], ""); // 26 spaces read as no key
    // The fill also changes the record it keeps, turning the 26 spaces into zeros, which is why
    // the benches take entry0 from the fill.
    EXPECT_EQ(f.record.raw(field::KEY1), std::string(26, '\0'));
    EXPECT_EQ(f.wpaAuthentications, (std::vector<std::string>{"WPA-PSK", "WPA2-PSK", "AUTO"}));
    EXPECT_EQ(f.wpaEncryptions, (std::vector<std::string>{"TKIP", "AES", "AUTO"}));
    EXPECT_EQ(f.keyIds[0], "키 ID 1");
    EXPECT_EQ(f.capabilityLevel, 3);
    EXPECT_TRUE(f.fiveGhzControls);
    EXPECT_EQ(f.bandSelection, 0);
    EXPECT_EQ(f.country, "US");
    EXPECT_EQ(f.macText, "02:00:00:4D:53:54");
    EXPECT_EQ(f.tcpPortText, "9100");
    ASSERT_TRUE(f.incModeEnables);
    EXPECT_TRUE(f.incModeEnables->key); // infrastructure
    EXPECT_FALSE(f.incModeEnables->authentication);
    EXPECT_EQ(f.encryptionSelection, 3); // WPAAUTH '5' is not 0: WPA
}

TEST(RecordFillStep, SelectionsFromTheRecord)
{
    WifiSettings r = WifiModuleModel::factoryRecord(WifiModuleKind::Quatech);
    r.setChannel5g(36, WifiSettings::Align::Left);
    r.setDigit(field::MODE, 0);
    // The bytes are set directly because some of the values, such as the 'x' for the key number,
    // are not digits that setDigit could write.
    auto bytes = r.bytes();
    bytes[field::USEKEY.offset] = 'x';
    bytes[field::EAPTYPE.offset] = '1';
    bytes[field::WPAAUTH.offset] = '2';
    bytes[field::WPAENC.offset] = '2';
    bytes[field::ENCRYPTION.offset] = '4';
    bytes[field::BAND.offset] = '2';
    r = *WifiSettings::fromBytes(bytes);
    const RecordFill f = fillFromRecord(r, ModuleKind::Quatech, UiLanguage::English);
    EXPECT_TRUE(f.checked80211a);
    EXPECT_TRUE(f.show80211a);
    EXPECT_EQ(f.channels.size(), 31u);
    EXPECT_EQ(f.channelSelection, 0);
    // The key number 'x' cannot be read, so the selection falls back to the first key and not to
    // -1.
    EXPECT_EQ(f.keyIdSelection, 0);
    EXPECT_EQ(f.wpaEncryptions, (std::vector<std::string>{"AES", "TKIP+AES"}));
    // The record counts from 1 and the window from 0, so '2' in WPAENC selects entry 1, and '2' in
    // WPAAUTH does the same below. A save adds the 1 again.
    EXPECT_EQ(f.wpaEncSelection, 1);
    EXPECT_TRUE(f.wpaEncryptionEnabled);
    EXPECT_EQ(f.wpaAuthentications.size(), 4u);
    EXPECT_EQ(f.wpaAuthSelection, 1);
    EXPECT_EQ(f.encryptionSelection, 4); // enterprise: 802.1x stays
    EXPECT_EQ(f.bands, (std::vector<std::string>{"AUTO", "2.4GHz", "5GHz"}));
    EXPECT_EQ(f.bandSelection, 2);

    // Modules of the kind Other lack the extended fields, so the 802.11a box is not shown. With
    // "None" selected as WPA authentication there is also no encryption to choose.
    const RecordFill other = fillFromRecord(WifiModuleModel::factoryRecord(WifiModuleKind::Other), ModuleKind::Other,
                                            UiLanguage::English);
    EXPECT_FALSE(other.extendedFieldsPresent);
    EXPECT_FALSE(other.show80211a);
    EXPECT_EQ(other.wpaAuthSelection, 0); // "None"
    EXPECT_FALSE(other.wpaEncryptionEnabled);
}

} // namespace
} // namespace mst::wifi
