// One table of operator actions, run through the Wi-Fi settings window and through
// `mst wifi set`: the module must receive the same bytes from both (the whole record of a
// record module, every element write of an element module), or both must refuse. The window
// runs on a memory view with the module model in-process; mst runs as a program against
// mst-sim over a pseudo-terminal.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "integration/probe/sim_fixture.h"
#include "sim/module_secret_mask.h"
#include "sim/wifi_module_model.h"
#include "wifi/band_rules.h"
#include "wifi/country_table.h"
#include "wifi_window_rig.h"

namespace mst::test {
namespace {

using ui::CWiFiSettings;
using W = CWiFiSettings;

// What the operator does, in the order an operator would use the controls (the order in
// which mst applies its options).
enum class Op { Mode, Band, Country, Channel, Encryption, KeyId, KeyFormat, WepKey, Wpa, Cipher, WpaKey, Ssid, Dhcp };

// The value is spelled as the window's lists show it, for example "WPA2-PSK". The mst side lowers
// the case where the option wants it. The key number counts from 1 and is ignored by operations
// that concern no single key.
struct Step {
    Op op;
    std::string value;
    int key = 1; // KeyFormat, WepKey: which key
};

// One row of the table, played from the start on a new module for each path. The name also becomes
// part of the test's name.
struct Case {
    const char* name;
    sim::WifiModuleKind kind;
    std::vector<Step> steps;
};

// What the module received: the record written, or the element writes in order.
struct Written {
    bool refused = false;
    // Shown only when the two paths disagree about refusing. On the mst side it holds the error
    // output even if the run succeeded.
    std::string why; // what refused it
    // Compared for the modules that take a whole record; an Element module is judged by its
    // element writes instead.
    std::optional<Bytes> record;
    std::vector<std::string> elementWrites;
};

std::string lower(std::string s)
{
    // The cast matters: std::tolower is undefined for negative values, which a plain char can have
    // for bytes above 0x7F.
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// The list entry whose text is `value` (case aside), -1 when the list has none.
int entryOf(const ui::MemoryDialogView& view, int id, const std::string& value)
{
    const auto items = view.items(id);
    for (std::size_t i = 0; i < items.size(); ++i)
        if (lower(items[i]) == lower(value)) return static_cast<int>(i);
    return -1;
}

// ---- Through the window

bool chooseText(ui::MemoryDialogView& view, int id, const std::string& text)
{
    // A missing entry or a disabled control makes the step impossible, as it would be for an
    // operator. An entry that is already selected counts as done, and no choice is sent to the
    // window.
    const int i = entryOf(view, id, text);
    if (i < 0 || !view.isEnabled(id)) return false;
    return view.selection(id) == i || view.choose(id, i);
}

// Returns false when the window does not let the step happen, which throughWindow turns into a
// refusal. Controls are checked for being enabled first, so a test cannot set something the
// operator could not.
bool apply(ui::testing::WifiWindowRig& rig, const Step& s)
{
    auto& v = rig.view;
    // Key numbers 1 to 4 become indexes 0 to 3 of the two arrays below. Any other number would
    // index past them.
    const auto key = static_cast<std::size_t>(s.key - 1);
    const std::array<int, 4> keyEdits = {W::kKey1, W::kKey2, W::kKey3, W::kKey4};
    const std::array<int, 4> keyFormats = {W::kKeyFormat1, W::kKeyFormat2, W::kKeyFormat3, W::kKeyFormat4};
    switch (s.op) {
    case Op::Mode: return chooseText(v, W::kMode, s.value);
    case Op::Band: return chooseText(v, W::kBand, s.value + "GHz");
    case Op::Country: {
        // The index from the country table is used directly as the list position, so the window's
        // list has to keep the table's order. An unknown code gives no index and the step fails.
        const auto index = wifi::countryIndexByCode(s.value);
        return index && v.isEnabled(W::kCountry) && v.choose(W::kCountry, *index);
    }
    case Op::Channel: {
        // On the 5 GHz band the country's channel list holds the channel.
        if (v.isVisible(W::kCountryChannel) && v.selection(W::kBand) == entryOf(v, W::kBand, "5GHz")) {
            // The entries are texts that begin with a channel number, so they are compared by that
            // number and not as a whole: "149" picks the entry whose leading channel is 149.
            const auto items = v.items(W::kCountryChannel);
            for (std::size_t i = 0; i < items.size(); ++i)
                if (wifi::leadingChannel(items[i]) == std::stoi(s.value))
                    return v.isEnabled(W::kCountryChannel) && v.choose(W::kCountryChannel, static_cast<int>(i));
            // Does not fall back to the other channel list, because on this band that would choose
            // from the wrong control.
            return false;
        }
        return chooseText(v, W::kChannel, s.value);
    }
    case Op::Encryption: return chooseText(v, W::kEncryption, s.value);
    case Op::KeyId: return chooseText(v, W::kKeyId, "KEY ID " + s.value);
    case Op::KeyFormat: return chooseText(v, keyFormats[key], s.value);
    case Op::WepKey: return v.isEnabled(keyEdits[key]) && v.type(keyEdits[key], s.value);
    case Op::Wpa: return chooseText(v, W::kWpaAuth, s.value);
    case Op::Cipher: return chooseText(v, W::kWpaEnc, s.value);
    case Op::WpaKey: return v.isEnabled(W::kWpaKey) && v.type(W::kWpaKey, s.value);
    case Op::Ssid: return v.isEnabled(W::kSsid) && v.type(W::kSsid, s.value);
    // A click toggles the box, so it is sent only when the state differs from the wanted one.
    // Every value other than "on" means off.
    case Op::Dhcp: return v.isEnabled(W::kDhcp) && (v.isChecked(W::kDhcp) == (s.value == "on") || v.click(W::kDhcp));
    }
    return false;
}

// mst-sim logs the module's secrets masked: the window's frames go through the same mask, so
// that the two compare byte for byte everywhere else (a key written as zero bytes still
// differs from one written in full: the mask keeps the zero filler).
Bytes maskedAsLogged(const Bytes& frame)
{
    // Four bytes go in front of the frame to start the stream and are cut off again after masking,
    // which relies on the mask keeping the length. A new mask for each call means that no state
    // passes from one frame to the next.
    Bytes stream{0x1B, '[', 'M', 0x01};
    stream.insert(stream.end(), frame.begin(), frame.end());
    sim::ModuleSecretMask mask;
    const Bytes out = mask.apply(stream);
    return Bytes(out.begin() + 4, out.end());
}

std::string maskedText(const std::string& text)
{
    // Rebuilds the frame around an element command, in the form moduleCommands takes apart: ESC,
    // '[', 'D', one length byte, then the text. The length byte limits the text to 255 bytes.
    Bytes frame{0x1B, '[', 'D', static_cast<uint8_t>(text.size())};
    frame.insert(frame.end(), text.begin(), text.end());
    const Bytes out = maskedAsLogged(frame);
    return std::string(out.begin() + 4, out.end());
}

Bytes maskedRecord(const Bytes& record)
{
    // The ten header bytes let the mask recognise a record frame. They hold the same "00000\r\n"
    // that throughMst looks for in the log.
    Bytes frame{0x1B, '[', 0x02, '0', '0', '0', '0', '0', '\r', '\n'};
    frame.insert(frame.end(), record.begin(), record.end());
    const Bytes out = maskedAsLogged(frame);
    // Counting back from the end drops both the header and anything else in front, leaving exactly
    // as many bytes as the record has.
    return Bytes(out.end() - static_cast<std::ptrdiff_t>(record.size()), out.end());
}

Written throughWindow(const Case& c)
{
    ui::testing::WifiWindowRig rig(ui::testing::moduleOptions(c.kind));
    // Through COM1, as mst reaches mst-sim through its pseudo-terminal.
    EXPECT_TRUE(rig.openAndRead(0)) << "the window did not read the module";
    // The streamed message is evaluated only when the check fails, so front() is not reached with
    // an empty list.
    EXPECT_TRUE(rig.host.messages.empty()) << rig.messageTexts().front();
    // Opening and reading the module are not part of the comparison, so what was sent up to here
    // is dropped.
    rig.link().written.clear();
    Written w;
    // The first impossible step ends the run before Save is pressed, so a refused case leaves the
    // later steps untried.
    for (const Step& s : c.steps)
        if (!apply(rig, s)) {
            w.refused = true;
            w.why = "step " + std::to_string(static_cast<int>(s.op)) + " " + s.value + " not possible";
            return w;
        }
    // Only messages raised by the save decide about a refusal; those shown during the steps are
    // passed over.
    const std::size_t before = rig.host.messages.size();
    rig.view.click(W::kSaveInfo);
    // Both spellings of the title count as errors. With several errors the text of the last one is
    // kept.
    for (std::size_t i = before; i < rig.host.messages.size(); ++i)
        if (rig.host.messages[i].title == "Error" || rig.host.messages[i].title == "ERROR") {
            w.refused = true;
            w.why = rig.host.messages[i].text;
        }
    if (c.kind == sim::WifiModuleKind::Element) {
        for (const std::string& t : rig.link().frameTexts())
            if (t.rfind("w ", 0) == 0) w.elementWrites.push_back(maskedText(t));
        // A save that neither reports an error nor writes an element counts as a refusal too, so
        // it can be matched with mst's exit code.
        if (w.elementWrites.empty() && !w.refused) {
            w.refused = true;
            w.why = "nothing written";
        }
    } else if (rig.model.lastWritten()) {
        const auto& bytes = rig.model.lastWritten()->bytes();
        w.record = maskedRecord(Bytes(bytes.begin(), bytes.end()));
    } else {
        w.refused = true;
    }
    EXPECT_EQ(rig.problems(), "");
    return w;
}

// ---- Through mst

std::vector<std::string> moduleCommands(const std::string& receivedHex)
{
    // Two hex digits make one byte, so "1B5B" becomes 1B 5B. A single digit left at the end is
    // ignored.
    Bytes b;
    for (std::size_t i = 0; i + 1 < receivedHex.size(); i += 2)
        b.push_back(static_cast<uint8_t>(std::stoi(receivedHex.substr(i, 2), nullptr, 16)));
    std::vector<std::string> texts;
    // Walks the received bytes and picks out the two kinds of frame that carry writes. At least
    // four bytes must remain, so that the length byte can be read.
    for (std::size_t i = 0; i + 4 <= b.size();) {
        // With 1B 5B 44 03 and then "w 1", the length is 3, the text is "w 1" and the walk moves
        // on by 7 bytes. A frame whose text is cut off does not match.
        if (b[i] == 0x1B && b[i + 1] == '[' && b[i + 2] == 'D' && i + 4 + b[i + 3] <= b.size()) {
            texts.emplace_back(b.begin() + static_cast<std::ptrdiff_t>(i + 4),
                               b.begin() + static_cast<std::ptrdiff_t>(i + 4 + b[i + 3]));
            i += 4 + b[i + 3];
        } else if (b[i] == 0x1B && b[i + 1] == '[' && b[i + 2] == 0x02 && i + 1026 <= b.size()) {
            // Three lead bytes are skipped and the other 1023 kept, behind the word "record ",
            // which tells this entry from an element command.
            texts.emplace_back("record " + std::string(b.begin() + static_cast<std::ptrdiff_t>(i + 3),
                                                       b.begin() + static_cast<std::ptrdiff_t>(i + 1026)));
            i += 1026;
        } else {
            // Unrelated bytes are stepped over one at a time, so the walk finds the next frame
            // wherever it begins.
            ++i;
        }
    }
    return texts;
}

Written throughMst(const Case& c)
{
    SimPrinter sim;
    EXPECT_TRUE(sim.start(Via::Serial, {"--wifi-module", std::string(sim::wifiModuleKindName(c.kind))}));
    std::vector<std::string> args{"--json", "wifi", "set"};
    // Keys do not go on the command line. They are collected as lines, such as "wep2=0123456789",
    // and handed over together after the loop.
    std::string secrets;
    for (const Step& s : c.steps) {
        switch (s.op) {
        // The window's spelling is lowered for options that take fixed words, so "SoftAP" becomes
        // "softap". Country and SSID go through unchanged; an SSID is case-sensitive.
        case Op::Mode: args.insert(args.end(), {"--mode", lower(s.value)}); break;
        case Op::Band: args.insert(args.end(), {"--band", s.value}); break;
        case Op::Country: args.insert(args.end(), {"--country", s.value}); break;
        case Op::Channel: args.insert(args.end(), {"--channel", s.value}); break;
        case Op::Encryption: args.insert(args.end(), {"--encryption", lower(s.value)}); break;
        case Op::KeyId: args.insert(args.end(), {"--key-id", s.value}); break;
        case Op::KeyFormat: args.insert(args.end(), {"--key-format", lower(s.value)}); break;
        case Op::WepKey: secrets += "wep" + std::to_string(s.key) + "=" + s.value + "\n"; break;
        case Op::Wpa: args.insert(args.end(), {"--wpa", lower(s.value)}); break;
        case Op::Cipher: args.insert(args.end(), {"--cipher", lower(s.value)}); break;
        case Op::WpaKey: secrets += "wpa=" + s.value + "\n"; break;
        case Op::Ssid: args.insert(args.end(), {"--ssid", s.value}); break;
        case Op::Dhcp: args.insert(args.end(), {"--dhcp", s.value}); break;
        }
    }
    // Added only when a step supplied a key, so cases without one run mst without any secrets.
    if (!secrets.empty()) args.insert(args.end(), {"--secrets-file", "-"});
    // The log also holds what arrived before this run. Its length is remembered so that only the
    // bytes mst causes are examined.
    const std::size_t before = sim.receivedHex("serial").size();
    const RunResult r = sim.mst(args, secrets, {});
    Written w;
    // Exit code 2 is the refusal. Anything other than 0 or 2 fails the test below, so a crash or a
    // lost connection cannot pass as agreement.
    w.refused = r.exitCode == 2;
    w.why = r.err;
    EXPECT_TRUE(r.exitCode == 0 || r.exitCode == 2) << r.out << r.err;
    for (const std::string& t : moduleCommands(sim.receivedHex("serial").substr(before))) {
        if (t.rfind("w ", 0) == 0) w.elementWrites.push_back(t);
        // The 14 characters skipped are "record " (7) and "00000\r\n" (7). The next 1013 bytes are
        // the record, and the last 3 of the frame's 1023 are left out. They come masked from the
        // log, so maskedRecord is not applied here.
        if (t.rfind("record 00000\r\n", 0) == 0) w.record = Bytes(t.begin() + 14, t.begin() + 14 + 1013);
    }
    EXPECT_TRUE(sim.problems().empty()) << sim.problems().front();
    return w;
}

// Lists each differing byte with its offset, for example " @12 window 00 mst 01". Only the common
// length is compared, so records of unequal size can differ with nothing listed.
std::string differences(const Bytes& a, const Bytes& b)
{
    std::string s;
    for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i)
        if (a[i] != b[i]) {
            char buf[64];
            std::snprintf(buf, sizeof buf, " @%zu window %02X mst %02X", i, a[i], b[i]);
            s += buf;
        }
    return s;
}

// At 28 characters this lies within the 8 to 63 that WPA allows for a passphrase. It is defined
// above the table because the rows copy it during static initialisation, which follows the order
// in the source.
const std::string kPassphrase = "correct horse battery staple";
// 64 hex digits, one more than the longest passphrase: the length that stands for a raw 32-byte
// key.
const std::string kRawKey = "00112233445566778899AABBCCDDEEFF00112233445566778899AABBCCDDEEFF";

using K = sim::WifiModuleKind;
// Steps run in the order written, so a row has to enable a control before using it, with the
// encryption ahead of its keys. WEP64 keys have 10 hex digits or 5 characters, WEP128 keys 26 or
// 13. A row does not say whether it should be refused; the test asks only that both paths decide
// alike.
const Case kCases[] = {
    {"element WPA2-PSK passphrase", K::Element,
     {{Op::Encryption, "WPA"}, {Op::Wpa, "WPA2-PSK"}, {Op::WpaKey, kPassphrase}, {Op::Ssid, "Lab"}}},
    {"element WPA-PSK raw key", K::Element, {{Op::Encryption, "WPA"}, {Op::Wpa, "WPA-PSK"}, {Op::WpaKey, kRawKey}}},
    {"element WEP64 hex key 2", K::Element, {{Op::Encryption, "WEP64"}, {Op::KeyId, "2"}, {Op::WepKey, "0123456789", 2}}},
    {"element WEP128 ascii key", K::Element,
     {{Op::Encryption, "WEP128"}, {Op::KeyFormat, "ASCII", 1}, {Op::WepKey, "abcdefghijklm", 1}}},
    {"element WPA key too short", K::Element, {{Op::Encryption, "WPA"}, {Op::Wpa, "WPA-PSK"}, {Op::WpaKey, "short"}}},
    {"QUATECH SSID and channel", K::Quatech, {{Op::Channel, "11"}, {Op::Ssid, "Office"}}},
    {"QUATECH WPA2-PSK TKIP+AES", K::Quatech, {{Op::Wpa, "WPA2-PSK"}, {Op::Cipher, "TKIP+AES"}, {Op::WpaKey, kPassphrase}}},
    {"QUATECH WPA raw key", K::Quatech, {{Op::WpaKey, kRawKey}}},
    {"QUATECH WEP64 ascii", K::Quatech, {{Op::Encryption, "WEP64"}, {Op::KeyFormat, "ASCII", 1}, {Op::WepKey, "abcde", 1}}},
    {"QUATECH WEP128 hex key 3", K::Quatech,
     {{Op::Encryption, "WEP128"}, {Op::KeyId, "3"}, {Op::WepKey, "A1B2C3D4E5F60718293A4B5C6D", 3}}},
    {"QUATECH adhoc", K::Quatech, {{Op::Mode, "adhoc"}, {Op::Encryption, "None"}}},
    {"INC 5 GHz country and channel", K::Inc,
     {{Op::Band, "5"}, {Op::Country, "KR"}, {Op::Channel, "149"}, {Op::Ssid, "a/b\"c"}}},
    {"INC SoftAP", K::Inc, {{Op::Mode, "SoftAP"}, {Op::WpaKey, kPassphrase}}},
    {"INC WEP64 hex", K::Inc, {{Op::Encryption, "WEP64"}, {Op::WepKey, "0123456789", 1}}},
    {"other SSID and WPA key", K::Other, {{Op::Encryption, "WPA"}, {Op::WpaKey, kPassphrase}, {Op::Ssid, "Kind Four"}}},
    {"other WPA without a key", K::Other, {{Op::Encryption, "WPA"}}},
};

class WindowAndMstAgree : public ::testing::TestWithParam<Case> {};

TEST_P(WindowAndMstAgree, SameBytesOrBothRefuse)
{
    const Case& c = GetParam();
    const Written window = throughWindow(c);
    const Written cli = throughMst(c);
    // Checked first and with ASSERT, because comparing bytes makes no sense when just one path
    // wrote something.
    ASSERT_EQ(window.refused, cli.refused) << "window: " << window.why << "; mst: " << cli.why;
    if (window.refused) {
        // Refusing is not enough: mst must decide before it sends anything, or the module would be
        // left with part of the settings.
        EXPECT_FALSE(cli.record) << "mst wrote a record it refused";
        EXPECT_TRUE(cli.elementWrites.empty()) << "mst wrote elements it refused";
        return;
    }
    // Element writes are compared as a list, so their order and number must match as well as their
    // texts.
    if (c.kind == K::Element) {
        EXPECT_EQ(window.elementWrites, cli.elementWrites);
    } else {
        // Both must hold a value before they are dereferenced, hence ASSERT and not EXPECT.
        ASSERT_TRUE(window.record);
        ASSERT_TRUE(cli.record);
        EXPECT_EQ(*window.record, *cli.record) << differences(*window.record, *cli.record);
    }
}

INSTANTIATE_TEST_SUITE_P(Operations, WindowAndMstAgree, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             // GoogleTest accepts only letters, digits and underscores here, so
                             // "QUATECH WPA2-PSK TKIP+AES" becomes "QUATECH_WPA2_PSK_TKIP_AES".
                             // Names must stay unique after this, so two rows must not differ in
                             // punctuation alone.
                             std::string name;
                             for (char ch : std::string(info.param.name))
                                 name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
                             return name;
                         });

} // namespace
} // namespace mst::test
