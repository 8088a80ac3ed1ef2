// Countries, their 5 GHz channel sets, and the band rules of the settings window. Expected
// channel lists are written out from the regulatory table by hand.
#include <gtest/gtest.h>

#include "wifi/band_rules.h"
#include "wifi/country_table.h"

using namespace mst;
using namespace mst::wifi;

namespace {

using Items = std::vector<std::string>;

// Positions matter as well as contents, since the tests expect list selections: 60 stands at 6 and
// 149 at 16. The set goes from 128 straight to 149.
const Items kKorea = {"36",  "40",  "44",  "48",  "52",  "56",  "60",  "64",  "100", "104", "108",
                      "112", "116", "120", "124", "128", "149", "153", "157", "161", "165"};
const Items kIndonesia = {"149", "153", "157", "161", "165"};
// Starts at 56, so 60 stands at 1 and 149 at 14, and it ends at 161 without 165.
const Items kTaiwan = {"56",  "60",  "64",  "100", "104", "108", "112", "116", "120",
                       "124", "128", "132", "136", "140", "149", "153", "157", "161"};
// As long as Taiwan's set, 18 channels, so a size check alone cannot tell the two apart. 136 is
// left out, which puts 140 last, at 17.
const Items kUnitedKingdom = {"36",  "40",  "44",  "48",  "52",  "56",  "60",  "64",  "100",
                              "104", "108", "112", "116", "120", "124", "128", "132", "140"};
const Items kTwoPointFour = {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12", "13", "14"};

// Positions in the mode list, not values from the record. The band positions below are of the same
// sort, and both appear as plain int arguments, so swapping the two would still compile.
constexpr int kAdhoc = 0, kInfra = 1, kSoftAp = 2;
constexpr int kBand24 = 0, kBand5 = 1;

TEST(CountryTable, RowsCodesAndSetsAsListed)
{
    const auto table = CountryTable();
    // Has to stop the test on a mismatch, because the lines below index rows up to 45.
    ASSERT_EQ(table.size(), 46u);
    EXPECT_EQ(table[0].name, "Austria");
    EXPECT_EQ(table[23].name, "Korea");
    EXPECT_EQ(table[42].name, "Taiwan");
    EXPECT_EQ(table[44].name, "United Kingdom");
    EXPECT_EQ(table[45].name, "USA");
    EXPECT_EQ(countryNames().size(), 46u);

    struct Case {
        const char* code;
        std::optional<int> index;
        std::size_t channels;
    };
    // Set sizes: A 19, B 24, C 13, D 5, E 8, F 21, G 15, H 18, J 18.
    const Case cases[] = {
        {"AT", 0, 19}, {"AU", 1, 24},  {"CN", 5, 13},  {"ID", 18, 5},  {"IL", 20, 8},
        {"KR", 23, 21}, {"RU", 34, 15}, {"SG", 35, 15}, {"TW", 42, 18}, {"GB", 44, 18},
        {"US", 45, 24}, {"DE", 12, 19}, {"CH", 41, 19}, {"ZA", 38, 19},
        // Only the first two characters count; unknown, short or lower-case codes match nothing.
        {"KR ", 23, 0}, {"XX", std::nullopt, 0}, {"K", std::nullopt, 0}, {"", std::nullopt, 0},
        {"kr", std::nullopt, 0}, {"UK", std::nullopt, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(countryIndexByCode(c.code), c.index);
        // A channel count of 0 means that the size is not checked, as for "KR ", which is there
        // for its code alone. Testing the index first keeps an empty optional from being
        // dereferenced.
        if (c.index && c.channels) {
            EXPECT_EQ(table[*c.index].channels.size(), c.channels);
        }
    }

    EXPECT_TRUE(countryHasChannel(23, 149));
    EXPECT_FALSE(countryHasChannel(23, 132)); // Korea has no 132
    EXPECT_FALSE(countryHasChannel(44, 136)); // nor the United Kingdom 136
    EXPECT_TRUE(countryHasChannel(44, 140));
    // One past the last row, then one before the first: both must answer false without reading
    // outside the table.
    EXPECT_FALSE(countryHasChannel(46, 36));
    EXPECT_FALSE(countryHasChannel(-1, 36));
}

// This list belongs to no single country. It also holds channels such as 38, 42 and 184 that are
// in none of the country lists written out above.
TEST(CountryTable, AllFiveGhzChannelsOfThe80211aOption)
{
    EXPECT_EQ(channelTexts(allFiveGhzChannels()),
              (Items{"36",  "38",  "40",  "42",  "44",  "46",  "48",  "52",  "56",  "60",  "64",
                     "100", "104", "108", "112", "116", "120", "124", "128", "132", "136", "140",
                     "149", "153", "157", "161", "165", "184", "188", "192", "196"}));
}

// One call of FillCountryChannels with its expected list. The selection is a position in items,
// not a channel number, and -1 means that nothing is selected.
struct FillCase {
    const char* name;
    int country;
    const char* channelText;
    int band;
    int mode;
    Items items;
    int selection;
};
// GoogleTest finds this by argument-dependent lookup and prints the case name in a failure message
// instead of the raw bytes of the struct.
void PrintTo(const FillCase& c, std::ostream* os) { *os << c.name; }

// The text is read as a number and looked up in the country's set: "60 " gives 60, at position 6
// for Korea. Text without a number, or a channel outside the set, selects position 0, so 136 for
// the United Kingdom gives 36 and not a neighbour. Taiwan as a soft access point on 5 GHz ignores
// the text and takes 149; changing either the band or the mode brings the lookup back. A country
// outside the table gives an empty list and -1.
const FillCase kFills[] = {
    {"KoreaSelects149", 23, "149", kBand5, kInfra, kKorea, 16},
    // CHANNEL5G holds the number left- or right-aligned.
    {"RightAlignedText", 23, " 36", kBand5, kInfra, kKorea, 0},
    {"LeftAlignedText", 23, "60 ", kBand5, kInfra, kKorea, 6},
    {"KoreaToIndonesiaSelects149", 18, "", kBand5, kInfra, kIndonesia, 0},
    {"ChannelNotInSetSelectsFirst", 18, "36", kBand5, kInfra, kIndonesia, 0},
    {"GarbageTextSelectsFirst", 23, "x9", kBand5, kInfra, kKorea, 0},
    {"UnitedKingdomSkips136", 44, "136", kBand5, kInfra, kUnitedKingdom, 0},
    {"UnitedKingdom140", 44, "140", kBand5, kInfra, kUnitedKingdom, 17},
    {"TaiwanSoftApOn5GhzSelects149", 42, "56", kBand5, kSoftAp, kTaiwan, 14},
    {"TaiwanInfrastructureKeepsChannel", 42, "60", kBand5, kInfra, kTaiwan, 1},
    {"TaiwanSoftApOn24GhzKeepsChannel", 42, "60", kBand24, kSoftAp, kTaiwan, 1},
    {"OtherCountrySoftApKeepsChannel", 23, "60", kBand5, kSoftAp, kKorea, 6},
    {"OutsideTheTable", 46, "36", kBand5, kInfra, {}, -1},
    {"NoCountry", -1, "36", kBand5, kInfra, {}, -1},
};

class FillCountryChannelsTest : public testing::TestWithParam<FillCase> {};

TEST_P(FillCountryChannelsTest, ListsAndSelects)
{
    const FillCase& c = GetParam();
    const ListFill f = FillCountryChannels(c.country, c.channelText, c.band, c.mode);
    EXPECT_EQ(f.items, c.items);
    EXPECT_EQ(f.selection, c.selection);
}

// The case name becomes part of the test name, so each must be unique and made of letters, digits
// or underscores only.
INSTANTIATE_TEST_SUITE_P(Cases, FillCountryChannelsTest, testing::ValuesIn(kFills),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ShowBand, FiveGhzShowsTheRecordsCountry)
{
    // The first argument is the band to present. The braces hold what the window has at that
    // moment: band position, mode position, country code and channel text.
    const BandPresentation p = ShowBand(Band::Ghz5, {kBand5, kInfra, "KR", "149"});
    EXPECT_TRUE(p.fiveGhzControlsVisible);
    // Asserted before use, because the list is there only when the presentation fills it and the
    // next lines dereference it.
    ASSERT_TRUE(p.countries);
    EXPECT_EQ(p.countries->items.size(), 46u);
    EXPECT_EQ(p.countries->selection, 23);
    ASSERT_TRUE(p.countryChannels);
    EXPECT_EQ(p.countryChannels->items, kKorea);
    EXPECT_EQ(p.countryChannels->selection, 16);
    EXPECT_FALSE(p.channels);
    // 5 GHz takes the channel from the country list: the 2.4 GHz channel list is disabled.
    EXPECT_FALSE(p.channelEnabled);
    EXPECT_TRUE(p.countryEnabled && p.countryChannelEnabled && p.bandEnabled && p.encryptionEnabled);
    EXPECT_FALSE(p.bandSelection);
    EXPECT_FALSE(p.encryptionSelection);
    EXPECT_FALSE(p.notice);
}

// An unknown code must not empty the country list. All 46 names are still offered with none
// selected, and only the channel list, which depends on a country, comes back empty.
TEST(ShowBand, UnknownCountrySelectsNothing)
{
    const BandPresentation p = ShowBand(Band::Ghz5, {kBand5, kInfra, "XX", "149"});
    ASSERT_TRUE(p.countries && p.countryChannels);
    EXPECT_EQ(p.countries->items.size(), 46u);
    EXPECT_EQ(p.countries->selection, -1);
    EXPECT_EQ(p.countryChannels->items, Items{});
    EXPECT_EQ(p.countryChannels->selection, -1);
}

// The encryption choice and the notice depend on band and mode alone, so they are expected for the
// unknown code "XX" too.
TEST(ShowBand, SoftApOnFiveGhzTakesWpaWithTheNotice)
{
    for (const char* country : {"KR", "TW", "XX"}) {
        SCOPED_TRACE(country);
        const BandPresentation p = ShowBand(Band::Ghz5, {kBand5, kSoftAp, country, "60"});
        EXPECT_EQ(p.encryptionSelection, 3); // "WPA"
        ASSERT_TRUE(p.notice);
        EXPECT_EQ(p.notice->en, "5GHz(Encryption) is support none and WPA");
        EXPECT_EQ(p.notice->ko, "5GHz(암호화)는 none과 WPA를 지원합니다.");
        EXPECT_FALSE(p.channelEnabled);
        ASSERT_TRUE(p.countryChannels);
        // Taiwan's soft access point works on 149, every other country on its first channel.
        if (std::string(country) == "TW") {
            // The text passed in is "60", which Taiwan's set has at position 1, so 14 shows that
            // the rule for 149 wins over the lookup.
            EXPECT_EQ(p.countryChannels->selection, 14);
            EXPECT_EQ(p.countryChannels->items[14], "149");
        } else if (std::string(country) == "KR") {
            // FillCountryChannels keeps 60 for Korea in this mode, at position 6. The 0 expected
            // here shows that ShowBand sets the selection back on top of that result.
            EXPECT_EQ(p.countryChannels->selection, 0);
        } else {
            EXPECT_EQ(p.countryChannels->selection, -1); // no country, no channel
        }
    }
}

// The caller asks for 5 GHz, but ad hoc mode overrules it: the band list goes back to 2.4 GHz and
// is locked, and encryption goes to its first entry. Unlike the soft access point, this gives no
// notice.
TEST(ShowBand, AdhocOnFiveGhzFallsBackTo24)
{
    const BandPresentation p = ShowBand(Band::Ghz5, {kBand5, kAdhoc, "KR", "149"});
    EXPECT_EQ(p.bandSelection, kBand24);
    EXPECT_FALSE(p.bandEnabled);
    EXPECT_EQ(p.encryptionSelection, 0);
    EXPECT_FALSE(p.channelEnabled);
    EXPECT_FALSE(p.notice);
}

TEST(ShowBand, CountryListsWith24GhzSelected)
{
    // Infrastructure on 2.4 GHz: the country-channel list is shown but not chosen from.
    const BandPresentation infra = ShowBand(Band::Ghz5, {kBand24, kInfra, "KR", "149"});
    EXPECT_FALSE(infra.countryChannelEnabled);
    EXPECT_TRUE(infra.channelEnabled);
    const BandPresentation adhoc = ShowBand(Band::Ghz5, {kBand24, kAdhoc, "KR", "149"});
    EXPECT_TRUE(adhoc.countryChannelEnabled);
    EXPECT_FALSE(adhoc.encryptionSelection);
}

// The values passed in still describe a 5 GHz soft access point on 149. None of them carries over:
// the list is filled with 1 to 14, its first entry is selected and the encryption rule does not
// apply.
TEST(ShowBand, TwoPointFourGhzRefillsTheChannelList)
{
    const BandPresentation p = ShowBand(Band::Ghz24, {kBand5, kSoftAp, "KR", "149"});
    EXPECT_FALSE(p.fiveGhzControlsVisible);
    ASSERT_TRUE(p.channels);
    EXPECT_EQ(p.channels->items, kTwoPointFour);
    EXPECT_EQ(p.channels->selection, 0);
    EXPECT_FALSE(p.countries);
    EXPECT_FALSE(p.countryChannels);
    EXPECT_TRUE(p.countryEnabled && p.countryChannelEnabled && p.bandEnabled && p.channelEnabled &&
                p.encryptionEnabled);
    EXPECT_FALSE(p.encryptionSelection);
    EXPECT_FALSE(p.notice);
}

// The expected decision holds the band to show and, if the mode has to change, the new mode
// position. Empty braces mean that the selection is ignored and the window stays as it is.
struct DecisionCase {
    const char* name;
    ModuleKind kind;
    int band;
    int mode;
    BandDecision expected;
};
void PrintTo(const DecisionCase& c, std::ostream* os) { *os << c.name; }

// Only the Inc kind gets a decision, and only with a band selected. Asking for 5 GHz in ad hoc
// mode gives 2.4 GHz together with a move to infrastructure, which is what lets a second try
// succeed.
const DecisionCase kBandList[] = {
    {"To24", ModuleKind::Inc, kBand24, kInfra, {Band::Ghz24, std::nullopt}},
    {"AdhocTo5SwitchesToInfrastructure", ModuleKind::Inc, kBand5, kAdhoc, {Band::Ghz24, kInfra}},
    {"InfrastructureTo5", ModuleKind::Inc, kBand5, kInfra, {Band::Ghz5, std::nullopt}},
    {"SoftApTo5", ModuleKind::Inc, kBand5, kSoftAp, {Band::Ghz5, std::nullopt}},
    {"QuatechIgnored", ModuleKind::Quatech, kBand5, kInfra, {}},
    {"OtherIgnored", ModuleKind::Other, kBand24, kInfra, {}},
    {"NoSelection", ModuleKind::Inc, -1, kInfra, {}},
};

class BandSelectedTest : public testing::TestWithParam<DecisionCase> {};

TEST_P(BandSelectedTest, Decides)
{
    const DecisionCase& c = GetParam();
    EXPECT_EQ(bandSelected(c.kind, c.band, c.mode), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, BandSelectedTest, testing::ValuesIn(kBandList),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(BandRules, AdhocThen5GhzAgainShowsTheCountries)
{
    // The operator picks 5 GHz in ad hoc mode: 2.4 GHz stays, the mode moves on; picking
    // 5 GHz again (the band list still shows it) now shows the countries.
    const BandDecision first = bandSelected(ModuleKind::Inc, kBand5, kAdhoc);
    // Both parts must hold a value before the next call, which dereferences the mode.
    ASSERT_EQ(first.show, Band::Ghz24);
    ASSERT_EQ(first.modeSelection, kInfra);
    // The mode from the first decision is fed back in as the window would do it: ad hoc (0) became
    // infrastructure (1), so the same 5 GHz choice now passes.
    const BandDecision second = bandSelected(ModuleKind::Inc, kBand5, *first.modeSelection);
    ASSERT_EQ(second.show, Band::Ghz5);
    const BandPresentation p = ShowBand(*second.show, {kBand5, *first.modeSelection, "KR", "36"});
    EXPECT_TRUE(p.fiveGhzControlsVisible);
    EXPECT_EQ(p.countries->selection, 23);
}

TEST(BandRules, ModeChangeNeedsLevelThreeForFiveGhz)
{
    EXPECT_EQ(bandAfterModeChange(2, kBand5, kInfra), (BandDecision{Band::Ghz24, std::nullopt}));
    EXPECT_EQ(bandAfterModeChange(3, kBand24, kSoftAp), (BandDecision{Band::Ghz24, std::nullopt}));
    EXPECT_EQ(bandAfterModeChange(3, kBand5, kAdhoc), (BandDecision{Band::Ghz24, kInfra}));
    EXPECT_EQ(bandAfterModeChange(3, kBand5, kInfra), (BandDecision{Band::Ghz5, std::nullopt}));
    EXPECT_EQ(bandAfterModeChange(4, kBand5, kSoftAp), (BandDecision{Band::Ghz5, std::nullopt}));
}

// The limit lies between 29 and 30: up to 29 the record counts as 2.4 GHz with band character '2',
// from 30 on as 5 GHz with '7'. A record with no channel number is taken as 2.4 GHz.
TEST(BandRules, BandAfterReadOrSaveFollowsTheCountryChannel)
{
    EXPECT_EQ(bandAfterRecord(6), (BandAfterRecord{kBand24, '2', Band::Ghz24}));
    EXPECT_EQ(bandAfterRecord(29), (BandAfterRecord{kBand24, '2', Band::Ghz24}));
    EXPECT_EQ(bandAfterRecord(30), (BandAfterRecord{kBand5, '7', Band::Ghz5}));
    EXPECT_EQ(bandAfterRecord(149), (BandAfterRecord{kBand5, '7', Band::Ghz5}));
    EXPECT_EQ(bandAfterRecord(std::nullopt), (BandAfterRecord{kBand24, '2', Band::Ghz24}));
}

TEST(BandRules, SaveWritesBandCountryAndRightAlignedChannel)
{
    struct Case {
        const char* name;
        int band, mode, country;
        const char *channelText, *countryChannelText;
        char bandByte;
        const char* countryField; // as it stands after the save
        const char* channelField;
    };
    // On 2.4 GHz, and in ad hoc mode on either band, the channel comes from the ordinary list: "6"
    // is padded to two digits and right-aligned in three places, " 06". Otherwise it comes from
    // the country list, where "36" becomes " 36". The country is written only on 5 GHz with a row
    // selected, so position 23 gives "KR" while -1 leaves "AT".
    const Case cases[] = {
        {"TwoPointFourOneDigit", kBand24, kInfra, 23, "6", "149", '2', "AT", " 06"},
        {"TwoPointFourTwoDigits", kBand24, kSoftAp, 23, "11", "149", '2', "AT", " 11"},
        {"FiveGhzInfrastructure", kBand5, kInfra, 23, "6", "149", '7', "KR", "149"},
        {"FiveGhzSoftAp", kBand5, kSoftAp, 44, "6", "36", '7', "GB", " 36"},
        {"FiveGhzAdhocTakesTheChannelList", kBand5, kAdhoc, 23, "6", "149", '7', "KR", " 06"},
        {"FiveGhzNoCountrySelected", kBand5, kInfra, -1, "6", "149", '7', "AT", "149"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WifiSettings record;
        // The record starts with a country that no case selects and a left-aligned channel, so a
        // field the save did not touch can be told from one it wrote.
        ASSERT_TRUE(record.setCountry("AT"));
        ASSERT_TRUE(record.setChannel5g(36, WifiSettings::Align::Left));
        // The work is in two steps: bandForSave works out what to write from the window's values,
        // and applyBandSave puts it into the record.
        applyBandSave(record, bandForSave(c.band, c.mode, c.country, c.channelText, c.countryChannelText));
        EXPECT_EQ(record.band(), c.bandByte);
        EXPECT_EQ(record.raw(field::COUNTRY), c.countryField);
        EXPECT_EQ(record.raw(field::CHANNEL5G), c.channelField);
    }
    // Nothing selected in the channel list: CHANNEL5G stays as it was.
    WifiSettings record;
    // Left-aligned on purpose: a save that wrote the channel again would leave " 36", so "36 "
    // proves that the field was not touched.
    ASSERT_TRUE(record.setChannel5g(36, WifiSettings::Align::Left));
    applyBandSave(record, bandForSave(kBand24, kInfra, -1, "", ""));
    EXPECT_EQ(record.raw(field::CHANNEL5G), "36 ");
}

// Leading blanks are skipped and trailing ones end the number. Digits are read as decimal even
// after a zero, so " 06" is 6. With no digit to read the answer is empty, not 0.
TEST(BandRules, LeadingChannel)
{
    EXPECT_EQ(leadingChannel("149"), 149);
    EXPECT_EQ(leadingChannel(" 36"), 36);
    EXPECT_EQ(leadingChannel("36 "), 36);
    EXPECT_EQ(leadingChannel(" 06"), 6);
    // The explicit length keeps the three zero bytes in the view. Without it the literal would end
    // at the first one, and this would be the same case as the empty text below.
    EXPECT_EQ(leadingChannel(std::string_view("\0\0\0", 3)), std::nullopt);
    EXPECT_EQ(leadingChannel(""), std::nullopt);
    EXPECT_EQ(leadingChannel("abc"), std::nullopt);
    EXPECT_EQ(leadingChannel("99999999999"), 999999); // never overflows
}

} // namespace
