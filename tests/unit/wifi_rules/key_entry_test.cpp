// Security key entry: the HEX filter and conversions, what each key control stores for a
// network module (DeviceConfig) and for a printer record, the length limits, the key-control
// rule, WPA Authentication per target and module kind, and the WPA key length rule.
#include <gtest/gtest.h>

#include "netcfg/device_config.h"
#include "wifi/key_entry.h"

using namespace mst;
using namespace mst::wifi;

namespace {

using Items = std::vector<std::string>;
constexpr KeyFormat H = KeyFormat::Hex;
constexpr KeyFormat A = KeyFormat::Ascii;

// A module whose configuration holds what the test puts in; the view goes over its fields.
struct Module {
    // The configuration has to be declared before the view: members are initialised in declaration
    // order, and the view's initialiser takes three of its fields. The tests write through keys
    // and read the result back from config.
    netcfg::DeviceConfig config;
    ModuleKeys keys{config.wifiFlags, config.wep40Keys, config.wep104Keys};
};

std::string field(const WifiSettings& r, Field f) { return r.raw(f); }
// Builds n real zero characters. The count is needed because a string made from a literal would
// end at its first zero byte.
std::string zeros(std::size_t n) { return std::string(n, '\0'); }

TEST(KeyText, FilterAndConversions)
{
    EXPECT_EQ(hexFilter("12G"), "12");
    // Letter case survives and digits after a dropped character are still taken: the dash, both z
    // letters and the space go, the final f stays.
    EXPECT_EQ(hexFilter("a1B2-zZ f"), "a1B2f");
    EXPECT_EQ(filterKeyText("12G", A), "12G");
    EXPECT_EQ(filterKeyText("12G", H), "12");

    struct Case {
        const char* hex;
        Bytes bytes;
    };
    // Digits pair up after filtering, so separators never split a byte: "1 2-3" becomes the digits
    // 1, 2, 3, which give 0x12 and then 0x30 for the lone 3. Text without any digit gives no bytes
    // at all.
    const Case cases[] = {
        {"12", {0x12}},
        {"4142", {0x41, 0x42}},
        {"ab", {0xAB}},
        {"abc", {0xAB, 0xC0}},       // a final unpaired digit fills the upper half
        {"1 2-3", {0x12, 0x30}},     // other characters are skipped
        {"G", {}},
        {"", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(bytesOfHexText(c.hex), c.bytes) << c.hex;

    EXPECT_EQ(asciiToHexText("abc"), "616263");
    EXPECT_EQ(asciiToHexText("AB"), "4142");
    EXPECT_EQ(hexTextToAscii("4142"), "AB");
    EXPECT_EQ(hexTextToAscii("616263"), "abc");
    // The bytes are 41 00 41 42. The zero in second place ends the text, so the later 41 42 never
    // shows.
    EXPECT_EQ(hexTextToAscii("41004142"), "A"); // a text ends at a zero byte
}

TEST(KeyLimits, TableByEncryptionAndFormat)
{
    struct Case {
        int encryption;
        int hex;
        int ascii;
    };
    // WEP64 takes 5 bytes and WEP128 takes 13, and each byte is two HEX digits or one ASCII
    // character. The other values, -1 included, get 26 in both formats.
    const Case cases[] = {{1, 10, 5}, {2, 26, 13}, {3, 26, 26}, {0, 26, 26}, {4, 26, 26}, {-1, 26, 26}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.encryption);
        EXPECT_EQ(keyEditLimit(c.encryption, H), c.hex);
        EXPECT_EQ(keyEditLimit(c.encryption, A), c.ascii);
    }
    // Each limit follows the format of its own key, so one list can mix them: H, A, A, H under
    // WEP64 gives 10, 5, 5, 10.
    EXPECT_EQ(keyLimits(1, {H, A, A, H}), (KeyLimits{{10, 5, 5, 10}, false}));
    EXPECT_EQ(keyLimits(2, {A, H, H, A}), (KeyLimits{{13, 26, 26, 13}, false}));
    // "None" disables all four key edits and their format lists, with limits 26.
    EXPECT_EQ(keyLimits(0, {A, A, H, H}), (KeyLimits{{26, 26, 26, 26}, true}));
}

TEST(KeyControlRule, ByEncryptionAndKeyInUse)
{
    struct Case {
        const char* name;
        int encryption;
        int keyIndex;
        KeyFormats formats;
        KeyControls expected;
    };
    // The key index counts from 0, so index 2 enables the third edit, while -1 enables none and
    // still yields limits. An empty optional means the rule has nothing to say about that control
    // or about the limits, which differs from false, which disables it.
    const Case cases[] = {
        {"None", 0, 1, {H, H, H, H}, {{false, false, false, false}, false, false, false, std::nullopt}},
        {"Wep64Key3", 1, 2, {H, A, H, H}, {{false, false, true, false}, true, false, false, {{10, 5, 10, 10}}}},
        {"Wep128Key2", 2, 1, {H, A, H, H}, {{false, true, false, false}, true, false, false, {{26, 13, 26, 26}}}},
        {"Wpa", 3, 0, {H, H, H, H}, {{false, false, false, false}, false, true, true, std::nullopt}},
        {"Dot1xLeavesUsingKeyId", 4, 0, {H, H, H, H}, {{false, false, false, false}, std::nullopt, false, false, std::nullopt}},
        {"Wep64NoKeySelected", 1, -1, {H, H, H, H}, {{false, false, false, false}, true, false, false, {{10, 10, 10, 10}}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(keyControlRule(c.encryption, c.keyIndex, c.formats), c.expected);
    }
}

TEST(ModuleKeys, FlagBits)
{
    // The WEP kind sits in bits 8 and 9: 0x100 shifted down by 8 is 1, 0x200 is 2. The value 3
    // reads as 0, the same as no WEP, and 0xFFFFFCFF shows that the bits around the pair do not
    // count.
    EXPECT_EQ(wepKind(0x00000100), 1);
    EXPECT_EQ(wepKind(0x00000200), 2);
    EXPECT_EQ(wepKind(0x00000300), 0); // no such WEP kind
    EXPECT_EQ(wepKind(0xFFFFFCFF), 0);
    // The key in use sits in bits 10 and 11 and counts from 0. Writing 2 into a word of all ones
    // clears only bit 10, which gives 0xFFFFFBFF; the old pair must be cleared first, or the
    // result would still read 3.
    EXPECT_EQ(withKeyInUse(0xFFFFFFFF, 2), 0xFFFFFBFFu);
    EXPECT_EQ(withKeyInUse(0, 3), 0x00000C00u);
    EXPECT_EQ(keyInUse(0x00000800), 2);
    EXPECT_TRUE(hasWpaKind(0x00010000));
    EXPECT_TRUE(hasWpaKind(0x00040000));
    EXPECT_FALSE(hasWpaKind(0x00080000)); // bit 19 is the cipher
    // The selection replaces bits 16 to 18 and keeps the cipher bit 19 and the lower bits. From
    // 0xF0131, selection 0 leaves 0x80131, selection 1 adds 0x20000 and selection 2 adds 0x40000.
    // Selection 3 is outside the list and returns the word as it was.
    EXPECT_EQ(withWpaAuthentication(0x000F0131, 0), 0x00080131u);
    EXPECT_EQ(withWpaAuthentication(0x000F0131, 1), 0x000A0131u);
    EXPECT_EQ(withWpaAuthentication(0x000F0131, 2), 0x000C0131u);
    EXPECT_EQ(withWpaAuthentication(0x000F0131, 3), 0x000F0131u);
}

TEST(ModuleKeys, TypingHexDropsANonHexCharacterAndStoresTheByte)
{
    Module m;
    // A filler that is neither zero nor a typed byte makes every written position visible,
    // including the zero padding.
    m.config.wep40Keys.fill(0xEE);
    // WEP64, HEX: the operator types 1, 2 and G into KEY ID 1.
    EXPECT_EQ(moduleKeyTyped(m.keys, 1, 1, H, "1"), "1");
    EXPECT_EQ(moduleKeyTyped(m.keys, 1, 1, H, "12"), "12");
    EXPECT_EQ(moduleKeyTyped(m.keys, 1, 1, H, "12G"), "12");
    // Each keystroke rewrites the whole 5-byte slot, so the filler in slot 0 becomes 0x12 and four
    // zeros. The 15 bytes of the other three slots keep 0xEE.
    const std::array<uint8_t, 20> expected = {0x12, 0, 0, 0, 0, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE,
                                              0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE};
    EXPECT_EQ(m.config.wep40Keys, expected);
}

TEST(ModuleKeys, TypedKeysLandInTheirSlotAndNoFurther)
{
    Module m;
    m.config.wep104Keys.fill(0xEE);
    // WEP128, ASCII, key 2: thirteen characters fill slot 1 exactly.
    EXPECT_EQ(moduleKeyTyped(m.keys, 2, 2, A, "ABCDEFGHIJKLM"), "ABCDEFGHIJKLM");
    // Another encryption than WEP64 writes the 104-bit slots too; a text longer than the slot
    // (the edit allows 26 there) keeps what fits.
    EXPECT_EQ(moduleKeyTyped(m.keys, 4, 3, A, "abcdefghijklmnopqrstuvwxyz"), "abcdefghijklmnopqrstuvwxyz");
    std::array<uint8_t, 52> expected{};
    expected.fill(0xEE);
    const std::string key2 = "ABCDEFGHIJKLM", key4 = "abcdefghijklm";
    // Slots are 13 bytes wide, so key n starts at (n - 1) * 13: key 2 at 13 and key 4 at 39. Key 4
    // ends exactly at byte 52, the end of the array, so writing all 26 typed characters would run
    // past it.
    std::copy(key2.begin(), key2.end(), expected.begin() + 13);
    std::copy(key4.begin(), key4.end(), expected.begin() + 39);
    EXPECT_EQ(m.config.wep104Keys, expected);
    // The encryption argument picks the array, and the 40-bit slots stay untouched here. The view
    // takes the encryption from the caller; the flags in this configuration were not set for it.
    EXPECT_EQ(m.config.wep40Keys, (std::array<uint8_t, 20>{}));
    // A shorter key leaves zero bytes after it.
    moduleKeyTyped(m.keys, 2, 2, H, "0102");
    EXPECT_EQ(m.config.wep104Keys[13], 0x01);
    EXPECT_EQ(m.config.wep104Keys[14], 0x02);
    // Without this padding, the tail of the earlier thirteen-character key would remain behind the
    // two new bytes and become part of the key.
    for (int i = 15; i < 26; ++i) EXPECT_EQ(m.config.wep104Keys[i], 0) << i;
    // A key number outside 1..4 stores nothing.
    const auto before = m.config;
    moduleKeyTyped(m.keys, 5, 2, H, "FF");
    moduleKeyTyped(m.keys, 0, 1, H, "FF");
    EXPECT_EQ(m.config, before);
}

TEST(ModuleKeys, SwitchingFormatShowsTheStoredBytes)
{
    Module m;
    m.config.wifiFlags = 0x00000100; // WEP64
    m.config.wep40Keys[0] = 0x41;
    m.config.wep40Keys[1] = 0x42;
    KeyFormats formats{H, H, H, H};

    // The call also updates the formats list passed in, so the order of calls matters: the limits
    // already use the new ASCII format of key 1, and the next call starts from it.
    KeyFormatResult r = moduleKeyFormatChanged(m.keys, 1, A, formats);
    EXPECT_EQ(r.keyText, "AB");
    EXPECT_EQ(r.encryptionSelection, 1);
    EXPECT_EQ(formats, (KeyFormats{A, H, H, H}));
    EXPECT_EQ(r.limits, (KeyLimits{{5, 10, 10, 10}, false}));
    EXPECT_EQ(r.usingKeyIdEnabled, true);
    EXPECT_EQ(r.wpaAuthenticationEnabled, false);
    EXPECT_EQ(r.wpaKeyEnabled, false);
    // The first number is the format before the change and the second the new one, with 0 for HEX
    // and 1 for ASCII. Going back to HEX below therefore gives 1 and then 0.
    EXPECT_EQ(r.trace, "DispDeviceList[idx].key1 =0 key=1");

    r = moduleKeyFormatChanged(m.keys, 1, H, formats);
    EXPECT_EQ(r.keyText, "4142");
    EXPECT_EQ(formats, (KeyFormats{H, H, H, H}));
    EXPECT_EQ(r.trace, "DispDeviceList[idx].key1 =1 key=0");
}

TEST(ModuleKeys, FormatChangeByWepKind)
{
    // A 104-bit key 4 of thirteen characters.
    Module wep128;
    wep128.config.wifiFlags = 0x00000200;
    const std::string k4 = "ABCDEFGHIJKLM";
    std::copy(k4.begin(), k4.end(), wep128.config.wep104Keys.begin() + 39);
    KeyFormats formats{H, H, H, H};
    // Asking for the format a key already has still reads the slot and returns its text. The flags
    // choose the array here: 0x200 leads to the 104-bit slots, 0x100 to the 40-bit ones.
    KeyFormatResult r = moduleKeyFormatChanged(wep128.keys, 4, H, formats);
    EXPECT_EQ(r.keyText, "4142434445464748494A4B4C4D");
    EXPECT_EQ(r.encryptionSelection, 2);
    r = moduleKeyFormatChanged(wep128.keys, 4, A, formats);
    EXPECT_EQ(r.keyText, "ABCDEFGHIJKLM");
    EXPECT_EQ(r.limits, (KeyLimits{{26, 26, 26, 13}, false}));

    // A HEX key may hold zero bytes; only those after the key are padding.
    Module zeroInside;
    zeroInside.config.wifiFlags = 0x00000100;
    // Key 2 starts at byte 5, so its slot holds 00 12 00 00 00. HEX drops only the trailing zeros
    // and shows 0012; ASCII stops at the first zero and shows nothing.
    zeroInside.config.wep40Keys[5 + 1] = 0x12;
    EXPECT_EQ(moduleKeyFormatChanged(zeroInside.keys, 2, H, formats).keyText, "0012");
    EXPECT_EQ(moduleKeyFormatChanged(zeroInside.keys, 2, A, formats).keyText, "");

    // No WEP: the edits are disabled; a WPA module hands over to the WPA controls.
    Module wpa;
    wpa.config.wifiFlags = 0x00020000;
    // A stored byte is needed for the check to mean something: the empty text below then comes
    // from the missing WEP kind, not from an empty slot.
    wpa.config.wep40Keys[0] = 0x41;
    r = moduleKeyFormatChanged(wpa.keys, 1, A, formats);
    EXPECT_EQ(r.keyText, "");
    EXPECT_FALSE(r.encryptionSelection);
    EXPECT_EQ(r.limits, (KeyLimits{{26, 26, 26, 26}, true}));
    EXPECT_EQ(r.usingKeyIdEnabled, false);
    EXPECT_EQ(r.wpaAuthenticationEnabled, true);
    EXPECT_EQ(r.wpaKeyEnabled, true);

    Module open;
    r = moduleKeyFormatChanged(open.keys, 3, H, formats);
    // With neither WEP nor WPA flags, Using KEY ID stays enabled although the four key edits do
    // not depend on it here; only the WPA kind turns it off.
    EXPECT_EQ(r.usingKeyIdEnabled, true);
    EXPECT_EQ(r.wpaAuthenticationEnabled, false);
    EXPECT_EQ(r.wpaKeyEnabled, false);
    EXPECT_EQ(r.trace, "DispDeviceList[idx].key3 =0 key=0");
}

TEST(PrinterKeys, TypedKeysAreStoredAsHexText)
{
    WifiSettings record;
    // Key 3 is filled first so that the check at the end can show that writing keys 2 and 4 on
    // either side of it did not spill over.
    ASSERT_TRUE(record.setKey(3, "0123456789"));
    // WEP64, ASCII: a, b, c.
    EXPECT_EQ(printerKeyTyped(record, 1, A, "abc"), "abc");
    // The field is 26 characters wide and zero-filled: three letters give six digits, and 20 zero
    // bytes follow.
    EXPECT_EQ(field(record, field::KEY1), "616263" + zeros(20));
    // WEP128, ASCII: thirteen characters give 26 upper-case digits.
    printerKeyTyped(record, 2, A, "ABCDEFGHIJKLM");
    EXPECT_EQ(field(record, field::KEY2), "4142434445464748494A4B4C4D");
    // HEX: the filter drops the G from the edit and from the field.
    EXPECT_EQ(printerKeyTyped(record, 4, H, "ab1G"), "ab1");
    EXPECT_EQ(field(record, field::KEY4), "ab1" + zeros(23));
    // Never past the 26-character field: an ASCII text keeps its first 13 characters.
    printerKeyTyped(record, 2, A, "abcdefghijklmnopqrstuvwxyz");
    EXPECT_EQ(field(record, field::KEY2), "6162636465666768696A6B6C6D");
    EXPECT_EQ(field(record, field::KEY3), "0123456789" + zeros(16));
    EXPECT_EQ(record.key(5), "");
}

TEST(PrinterKeys, SwitchingFormatConvertsTheStoredField)
{
    WifiSettings record;
    ASSERT_TRUE(record.setDigit(field::ENCRYPTION, 1));
    ASSERT_TRUE(record.setKey(1, "616263"));
    ASSERT_TRUE(record.setKey(4, "41424344454647484950515253")); // longer than WEP64 reads
    KeyFormats formats{H, H, H, H};

    KeyFormatResult r = printerKeyFormatChanged(record, 1, A, formats);
    EXPECT_EQ(r.keyText, "abc");
    EXPECT_EQ(r.encryptionSelection, 1);
    EXPECT_EQ(r.limits, (KeyLimits{{5, 10, 10, 10}, false}));
    EXPECT_EQ(r.trace, "PeltoDispDeviceList[idx].key1 =0 key=1");
    EXPECT_FALSE(r.usingKeyIdEnabled); // records leave those controls alone
    // A format change converts only the text shown. The record field still holds 616263, so
    // switching back loses nothing.
    r = printerKeyFormatChanged(record, 1, H, formats);
    EXPECT_EQ(r.keyText, "616263");

    // WEP64 reads 10 characters of the field; the fourth key's trace names one format.
    r = printerKeyFormatChanged(record, 4, H, formats);
    EXPECT_EQ(r.keyText, "4142434445");
    EXPECT_EQ(r.trace, "PeltoDispDeviceList[idx].key4 =0");

    ASSERT_TRUE(record.setDigit(field::ENCRYPTION, 2));
    EXPECT_EQ(printerKeyFormatChanged(record, 4, A, formats).keyText, "ABCDEFGHIPQRS");

    // Without WEP the field is not shown.
    ASSERT_TRUE(record.setDigit(field::ENCRYPTION, 3));
    r = printerKeyFormatChanged(record, 1, H, formats);
    EXPECT_EQ(r.keyText, "");
    EXPECT_FALSE(r.encryptionSelection);
    // The edits are not disabled here, unlike for a module without WEP: the record passes its
    // encryption 3 on to the limits, and only 0 sets the disabling flag.
    EXPECT_EQ(r.limits, (KeyLimits{{26, 26, 26, 26}, false}));
}

TEST(UsingKeyId, EnablesTheKeyInUseOnly)
{
    // The key index comes first and the encryption second, the reverse of keyControlRule. Here
    // index 2 enables the third edit and encryption 1 gives the WEP64 limits.
    EXPECT_EQ(usingKeyIdChanged(2, 1, {H, A, A, H}), (KeyIdResult{{false, false, true, false}, {{10, 5, 5, 10}, false}}));
    EXPECT_EQ(usingKeyIdChanged(0, 2, {A, H, H, H}), (KeyIdResult{{true, false, false, false}, {{13, 26, 26, 26}, false}}));
    // "None" disables all four again.
    EXPECT_EQ(usingKeyIdChanged(1, 0, {H, H, H, H}), (KeyIdResult{{false, false, false, false}, {{26, 26, 26, 26}, true}}));
}

struct WpaAuthCase {
    const char* name;
    WpaAuthInput input;
    WpaAuthResult expected;
};
// GoogleTest finds this overload by argument-dependent lookup, so it must stay in the namespace of
// WpaAuthCase. Failure output then names the case.
void PrintTo(const WpaAuthCase& c, std::ostream* os) { *os << c.name; }

// Each input ends with the selected position and the module flags; each result gives the new list,
// its selection, the enabled state, a digit and the new flags. An empty optional leaves that part
// alone, so an empty Items list clears the entries while std::nullopt keeps them, and {} changes
// nothing. Only module entry rows return flags. In the printer entry rows positions 0 and 1 both
// select 0, and position 2 selects 1.
const WpaAuthCase kWpaAuth[] = {
    {"ModuleNone", {KeyTarget::ModuleEntry, ModuleKind::None, 3, 0, 0x000F0131},
     {std::nullopt, 0, false, std::nullopt, 0x00080131}},
    {"ModuleWpaPsk", {KeyTarget::ModuleEntry, ModuleKind::None, 3, 1, 0x000F0131},
     {std::nullopt, 1, false, std::nullopt, 0x000A0131}},
    {"ModuleWpa2PskLevel3Enables", {KeyTarget::ModuleEntry, ModuleKind::None, 3, 2, 0x000F0131},
     {std::nullopt, 2, true, std::nullopt, 0x000C0131}},
    {"ModuleWpa2PskLevel2LeavesIt", {KeyTarget::ModuleEntry, ModuleKind::None, 2, 2, 0},
     {std::nullopt, 2, std::nullopt, std::nullopt, 0x00040000}},
    {"PrinterNone", {KeyTarget::PrinterEntry, ModuleKind::Quatech, 1, 0, 0}, {std::nullopt, 0, false, '0', std::nullopt}},
    {"PrinterWpaPsk", {KeyTarget::PrinterEntry, ModuleKind::Inc, 1, 1, 0}, {std::nullopt, 0, false, '0', std::nullopt}},
    {"PrinterWpa2Psk", {KeyTarget::PrinterEntry, ModuleKind::Other, 3, 2, 0}, {std::nullopt, 1, false, '1', std::nullopt}},
    {"ElementLinkNone", {KeyTarget::PrinterLink, ModuleKind::Sollae, 3, 0, 0}, {std::nullopt, 0, false, std::nullopt, std::nullopt}},
    {"ElementLinkWpaPsk", {KeyTarget::PrinterLink, ModuleKind::None, 3, 1, 0}, {std::nullopt, 1, false, std::nullopt, std::nullopt}},
    {"ElementLinkWpa2PskLevel3", {KeyTarget::PrinterLink, ModuleKind::Sollae, 3, 2, 0},
     {std::nullopt, 2, true, std::nullopt, std::nullopt}},
    {"ElementLinkWpa2PskLevel2", {KeyTarget::PrinterLink, ModuleKind::Sollae, 2, 2, 0},
     {std::nullopt, 2, std::nullopt, std::nullopt, std::nullopt}},
    {"QuatechFirstRefillsTkipAes", {KeyTarget::PrinterLink, ModuleKind::Quatech, 1, 0, 0},
     {Items{"TKIP", "AES"}, 0, false, '0', std::nullopt}},
    {"QuatechSecondRefillsAesTkipAes", {KeyTarget::PrinterLink, ModuleKind::Quatech, 1, 1, 0},
     {Items{"AES", "TKIP+AES"}, 0, true, '1', std::nullopt}},
    {"QuatechThirdEmpties", {KeyTarget::PrinterLink, ModuleKind::Quatech, 1, 2, 0},
     {Items{}, std::nullopt, std::nullopt, std::nullopt, std::nullopt}},
    {"IncFirst", {KeyTarget::PrinterLink, ModuleKind::Inc, 3, 0, 0}, {std::nullopt, 0, false, '0', std::nullopt}},
    {"IncSecond", {KeyTarget::PrinterLink, ModuleKind::Inc, 3, 1, 0}, {std::nullopt, 1, false, '1', std::nullopt}},
    {"IncThirdUnchanged", {KeyTarget::PrinterLink, ModuleKind::Inc, 3, 2, 0}, {}},
    {"OtherUnchanged", {KeyTarget::PrinterLink, ModuleKind::Other, 3, 1, 0}, {}},
    {"EnterpriseEntryUnchanged", {KeyTarget::PrinterLink, ModuleKind::Quatech, 3, 3, 0}, {}},
};

class WpaAuthenticationTest : public testing::TestWithParam<WpaAuthCase> {};

TEST_P(WpaAuthenticationTest, ChangesWpaEncryption)
{
    EXPECT_EQ(wpaAuthenticationChanged(GetParam().input), GetParam().expected);
}

// The case name becomes part of the test name, so names in the table must be unique and use only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, WpaAuthenticationTest, testing::ValuesIn(kWpaAuth),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(WpaAuthentication, ItemsPerTarget)
{
    // The order of the entries matters because wpaAuthenticationChanged receives a position, not a
    // text. Position 0 is "None" for a module entry but "WPA-PSK" for an Inc module on the printer
    // link.
    EXPECT_EQ(wpaAuthenticationItems(KeyTarget::ModuleEntry, ModuleKind::None, '0'), (Items{"None", "WPA-PSK", "WPA2-PSK"}));
    EXPECT_EQ(wpaAuthenticationItems(KeyTarget::PrinterEntry, ModuleKind::Inc, '1'), (Items{"None", "WPA-PSK", "WPA2-PSK"}));
    EXPECT_EQ(wpaAuthenticationItems(KeyTarget::PrinterLink, ModuleKind::Inc, '0'), (Items{"WPA-PSK", "WPA2-PSK", "AUTO"}));
    EXPECT_EQ(wpaAuthenticationItems(KeyTarget::PrinterLink, ModuleKind::Quatech, '2'),
              (Items{"WPA-PSK", "WPA2-PSK", "WPA-ENT", "WPA2-ENT"}));
    EXPECT_EQ(wpaAuthenticationItems(KeyTarget::PrinterLink, ModuleKind::Sollae, '0'), (Items{"None Use", "WPA-PSK", "WPA2-PSK"}));
    // Only record modules on the printer link have a record to edit.
    EXPECT_FALSE(keysEditRecord(KeyTarget::PrinterLink, ModuleKind::Sollae));
    EXPECT_FALSE(keysEditRecord(KeyTarget::PrinterLink, ModuleKind::None));
    EXPECT_TRUE(keysEditRecord(KeyTarget::PrinterLink, ModuleKind::Quatech));
    // The same ModuleKind::None that gives false on the printer link gives true here, so the
    // target has to be looked at before the kind.
    EXPECT_TRUE(keysEditRecord(KeyTarget::ModuleEntry, ModuleKind::None));
}

TEST(WpaKey, HexKeyOf64StaysAPassphraseIsCutTo63)
{
    const std::string hex64 = "00112233445566778899AABBCCDDEEFF00112233445566778899aabbccddeeff";
    ASSERT_EQ(hex64.size(), 64u);
    // An empty edit gets the limit 64, which leaves room for a full hexadecimal key.
    EXPECT_EQ(wpaKeyTyped(""), (WpaKeyResult{64, std::nullopt}));
    EXPECT_EQ(wpaKeyTyped(hex64), (WpaKeyResult{64, std::nullopt}));
    EXPECT_EQ(wpaKeyTyped("correct horse"), (WpaKeyResult{63, std::nullopt}));

    // One character of the 64-digit key becomes a letter that is no hexadecimal digit.
    std::string changed = hex64;
    // The text is still 64 characters long but now counts as a passphrase, so the limit falls to
    // 63 and the last f is cut off.
    changed[10] = 'x';
    const WpaKeyResult r = wpaKeyTyped(changed);
    EXPECT_EQ(r.limit, 63);
    // This has to stop the test when there is no cut text, because the next lines dereference the
    // optional.
    ASSERT_TRUE(r.cutText);
    EXPECT_EQ(*r.cutText, "0011223344x566778899AABBCCDDEEFF00112233445566778899aabbccddeef");
    EXPECT_EQ(r.cutText->size(), 63u);

    // Exactly 63 characters is the longest passphrase that comes back without a cut text.
    const std::string phrase63(63, 'p');
    EXPECT_EQ(wpaKeyTyped(phrase63), (WpaKeyResult{63, std::nullopt}));
}

} // namespace
