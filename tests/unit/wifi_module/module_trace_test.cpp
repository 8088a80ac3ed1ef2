// Every module flow with tracing at its most verbose level (frame dumps included), with
// keys, passphrases and an EAP password in play: no trace line may carry any of them, the
// PSK derived from them, or a guard word, in any of the forms a frame dump could show.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/trace.h"
#include "module_test_helpers.h"
#include "support/trace_capture.h"
#include "sim/wifi_module_model.h"
#include "module/module_read_flow.h"
#include "wifi/module_record_fill.h"
#include "module/module_write_flow.h"
#include "wifi/wpa_psk.h"

namespace mst::wifi {
namespace {

using test::testGuards;
using test::testSettings;

// The forms a secret could take in a trace line: as text, as hexadecimal (with and without
// blanks), and as the frame dump of its element hexadecimal text. Six bytes are enough to
// give any of them away.
std::vector<std::string> formsOf(ByteView secret)
{
    const ByteView head = secret.first(std::min<std::size_t>(secret.size(), 6));
    EXPECT_GE(head.size(), 4u) << "too short to look for";
    std::vector<std::string> forms = {toHex(head), toHex(head, " "), toHex(bytesOf(toHex(head, " ")), " ")};
    const std::string text = textOf(head);
    if (std::all_of(text.begin(), text.end(), [](char c) { return c > 0x20 && c < 0x7F; })) forms.push_back(text);
    return forms;
}

const std::string kWpaKey = "Passphrase-Of-Thirty-Three-Chars!TailPart";
const std::string kModuleWpaKey = "ModuleHeldPassphrase-z9";
const std::string kWep64Hex = "7B3E91C4D2";
const std::string kWep128Ascii = "SecretWepKey1";
const std::string kEapPassword = "eap-Password-9";
const Bytes kModuleWep40 = {0x6E, 0x2F, 0xA1, 0x99, 0x17, 0x6E, 0x2F, 0xA1, 0x99, 0x17, 0x6E, 0x2F, 0xA1,
                            0x99, 0x17, 0x6E, 0x2F, 0xA1, 0x99, 0x17};

TEST(ModuleTraces, CarryNoKeyPassphrasePskOrGuardWord)
{
    mst::test::TraceCapture capture(trace::Level::Frames);
    std::vector<std::string> needles;
    auto secret = [&](ByteView b) {
        for (auto& f : formsOf(b)) needles.push_back(f);
    };

    // Element module: open, read (the module holds keys), write WPA2-PSK, WEP64, WEP128,
    // factory settings; and a channel with wrong guard words.
    {
        ManualClock clock;
        sim::WifiModuleModel model(testSettings());
        Bytes passphrase(32, 0);
        std::copy(kModuleWpaKey.begin(), kModuleWpaKey.end(), passphrase.begin());
        model.setElement(0x09, 0x04, passphrase);
        model.setElement(0x09, 0x02, kModuleWep40);
        mst::test::ScriptedLink link(PortKind::Serial, clock);
        test::answerFrom(link, model);
        ModuleChannel channel(link, clock, testGuards());
        ASSERT_EQ(channel.enterPassThrough().kind, ModuleKind::Sollae);
        queryModuleInfo(channel);
        WifiState state;
        ASSERT_EQ(readElementModule(channel, state).outcome, ElementReadOutcome::Complete);

        WifiValues v;
        v.ip = state.ip;
        v.subnet = state.subnet;
        v.ssid = "trace-net";
        v.channelIndex = 5;
        v.tcpPort = 9100;
        v.encryptionIndex = 3;
        v.wpaAuthIndex = 2;
        v.wpaEncIndex = 2;
        v.wpaKey = kWpaKey;
        ASSERT_EQ(saveElementModule(channel, state, v).outcome, ElementSaveOutcome::Saved);
        WpaPsk psk{};
        DeriveWpaPsk(psk, bytesOf(kWpaKey), bytesOf("trace-net"));
        secret(psk);

        v.encryptionIndex = 1;
        v.keyInUse = kWep64Hex;
        ASSERT_EQ(saveElementModule(channel, state, v).outcome, ElementSaveOutcome::Saved);
        v.encryptionIndex = 2;
        v.keyFormat = KeyFormat::Ascii;
        v.keyInUse = kWep128Ascii;
        ASSERT_EQ(saveElementModule(channel, state, v).outcome, ElementSaveOutcome::Saved);
        ASSERT_EQ(readElementModule(channel, state).outcome, ElementReadOutcome::Complete);
        EXPECT_EQ(channel.factorySequence(), FactoryResult::Completed);

        ModuleGuards wrong = testGuards();
        wrong.flashWrite ^= 0x0100;
        ModuleChannel badGuards(link, clock, wrong);
        badGuards.unlock();
        badGuards.flashWrite();
        EXPECT_FALSE(model.problems().empty()); // the model traced its complaint
    }

    // Record modules: a QUATECH record with keys read in Korean (kept), saved with keys;
    // an INC record saved with a WPA key and an EAP password.
    for (sim::WifiModuleKind kind : {sim::WifiModuleKind::Quatech, sim::WifiModuleKind::Inc}) {
        ManualClock clock;
        sim::WifiModuleOptions o;
        o.kind = kind;
        sim::WifiModuleModel model(testSettings(), o);
        WifiSettings held = model.record();
        held.setKey(3, "A1B2C3D4E5F60718293A4B5C6D");
        held.setWpaKey(kModuleWpaKey);
        model.setRecord(held);
        mst::test::ScriptedLink link(PortKind::Usb, clock);
        test::answerFrom(link, model);
        ModuleChannel channel(link, clock, testGuards());
        channel.enterPassThrough();
        const RecordReadResult read = readRecordModule(channel, UiLanguage::Korean);
        ASSERT_EQ(read.outcome, RecordReadOutcome::Read);
        RecordFill fill = fillFromRecord(read.record, channel.moduleKind(), UiLanguage::Korean);
        WifiSettings entry0 = fill.record;
        WifiValues v;
        v.macText = fill.macText;
        v.ssid = "record-net";
        v.modeIndex = 1;
        v.channelIndex = 0;
        v.channelText = "1";
        v.encryptionIndex = 2;
        v.keyFormat = KeyFormat::Ascii;
        v.keyInUse = kWep128Ascii;
        v.wpaKey = kWpaKey;
        v.tcpPort = 9100;
        v.extendedFieldsPresent = fill.extendedFieldsPresent;
        v.enterprise.eapPassword = kEapPassword;
        HeldKeys heldKeys = read.held;
        ASSERT_EQ(saveRecordModule(channel, entry0, heldKeys, v).outcome, RecordSaveOutcome::Saved);
        secret(bytesOf("A1B2C3D4E5F60718293A4B5C6D"));
    }

    secret(bytesOf(kWpaKey));
    secret(bytesOf(kWpaKey.substr(32)));
    secret(bytesOf(kModuleWpaKey));
    secret(*fromHex(kWep64Hex));
    secret(bytesOf(kWep64Hex));
    secret(bytesOf(kWep128Ascii));
    secret(bytesOf(toHex(bytesOf(kWep128Ascii))));
    secret(kModuleWep40);
    secret(bytesOf(kEapPassword));
    for (const char* guard : {"5EC1", "5EC2", "5EC3", "5EC4"}) secret(bytesOf(guard));

    ASSERT_GT(capture.lines.size(), 50u);
    bool sawDump = false;
    for (const std::string& line : capture.lines) {
        if (line.find("wifi module element [") != std::string::npos) sawDump = true;
        for (const std::string& n : needles) EXPECT_EQ(line.find(n), std::string::npos) << "'" << n << "' in: " << line;
    }
    EXPECT_TRUE(sawDump); // the frame dumps were on
}

} // namespace
} // namespace mst::wifi
