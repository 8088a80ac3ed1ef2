/*
 * Holds the fixed table of countries with their 5 GHz channels and answers lookups in it by code,
 * position or channel. A country's position links everything: countryIndexByCode turns a record's
 * code into it, countryNames lists the names in the same order, and countryAt turns a list
 * selection back into the row. The data is constant, so the spans and pointers handed out stay
 * valid for the whole run.
 */
#include "wifi/country_table.h"

#include <algorithm>

namespace mst::wifi {

namespace {

// The channel sets, named by the letter the regulatory overview uses for them.
constexpr int kSetA[] = {36, 40, 44, 48, 52, 56, 60, 64, 100, 104, 108, 112, 116, 120, 124, 128, 132, 136, 140};
constexpr int kSetB[] = {36, 40, 44, 48, 52, 56, 60, 64, 100, 104, 108, 112,
                         116, 120, 124, 128, 132, 136, 140, 149, 153, 157, 161, 165};
constexpr int kSetC[] = {36, 40, 44, 48, 52, 56, 60, 64, 149, 153, 157, 161, 165};
constexpr int kSetD[] = {149, 153, 157, 161, 165};
constexpr int kSetE[] = {36, 40, 44, 48, 52, 56, 60, 64};
constexpr int kSetF[] = {36, 40, 44, 48, 52, 56, 60, 64, 100, 104, 108, 112, 116, 120, 124, 128, 149, 153, 157, 161, 165};
constexpr int kSetG[] = {36, 40, 44, 48, 52, 56, 60, 64, 132, 136, 140, 149, 153, 157, 161};
// The order matters beyond display: band_rules.cpp selects 149 for Taiwan by its position, 14
// counted from 0.
constexpr int kSetH[] = {56, 60, 64, 100, 104, 108, 112, 116, 120, 124, 128, 132, 136, 140, 149, 153, 157, 161};
// The United Kingdom's set leaves out 136.
constexpr int kSetJ[] = {36, 40, 44, 48, 52, 56, 60, 64, 100, 104, 108, 112, 116, 120, 124, 128, 132, 140};

// Rows are in list order, not sorted by code, and kTaiwanIndex relies on Taiwan being at 42. A row
// inserted before it means changing that constant as well.
constexpr Country kCountries[] = {
    {"Austria", "AT", kSetA},
    {"Australia", "AU", kSetB},
    {"Belgium", "BE", kSetA},
    {"Brazil", "BR", kSetB},
    {"Canada", "CA", kSetB},
    {"China", "CN", kSetC},
    {"Cyprus", "CY", kSetA},
    {"Czech Republic", "CZ", kSetA},
    {"Denmark", "DK", kSetA},
    {"Estonia", "EE", kSetA},
    {"Finland", "FI", kSetA},
    {"France", "FR", kSetA},
    {"Germany", "DE", kSetA},
    {"Greece", "GR", kSetA},
    {"Hong Kong", "HK", kSetB},
    {"Hungary", "HU", kSetA},
    {"Iceland", "IS", kSetA},
    {"India", "IN", kSetA},
    {"Indonesia", "ID", kSetD},
    {"Ireland", "IE", kSetA},
    {"Israel", "IL", kSetE},
    {"Italy", "IT", kSetA},
    {"Japan", "JP", kSetA},
    {"Korea", "KR", kSetF},
    {"Latvia", "LV", kSetA},
    {"Lithuania", "LT", kSetA},
    {"Luxembourg", "LU", kSetA},
    {"Malaysia", "MY", kSetA},
    {"Netherlands", "NL", kSetA},
    {"New Zealand", "NZ", kSetB},
    {"Norway", "NO", kSetA},
    {"Philippines", "PH", kSetA},
    {"Poland", "PL", kSetA},
    {"Portugal", "PT", kSetA},
    {"Russia", "RU", kSetG},
    {"Singapore", "SG", kSetG},
    {"Slovak Republic", "SK", kSetA},
    {"Slovenia", "SI", kSetA},
    {"South Africa", "ZA", kSetA},
    {"Spain", "ES", kSetA},
    {"Sweden", "SE", kSetA},
    {"Switzerland", "CH", kSetA},
    {"Taiwan", "TW", kSetH},
    {"Thailand", "TH", kSetA},
    {"United Kingdom", "GB", kSetJ},
    {"USA", "US", kSetB},
};
// Catches a lost or added row, but not two rows that changed places.
static_assert(std::size(kCountries) == 46);

// Wider than any country's set: 38, 42, 46 and 184 to 196 occur in none of them.
constexpr int kAllFiveGhz[] = {36, 38, 40, 42, 44, 46, 48, 52, 56, 60, 64, 100, 104, 108, 112, 116,
                               120, 124, 128, 132, 136, 140, 149, 153, 157, 161, 165, 184, 188, 192, 196};
static_assert(std::size(kAllFiveGhz) == 31);

} // namespace

std::span<const Country> CountryTable() { return kCountries; }

std::optional<int> countryIndexByCode(std::string_view code)
{
    // Shorter codes are turned away before the cut to two characters; a longer one such as "KR "
    // still finds Korea.
    if (code.size() < 2) return std::nullopt;
    code = code.substr(0, 2);
    for (std::size_t i = 0; i < std::size(kCountries); ++i)
        if (kCountries[i].code == code) return static_cast<int>(i);
    return std::nullopt;
}

const Country* countryAt(int index)
{
    // A list without a selection passes -1 and gets null, so callers need no check of their own
    // before asking.
    if (index < 0 || index >= static_cast<int>(std::size(kCountries))) return nullptr;
    return &kCountries[index];
}

bool countryHasChannel(int index, int channel)
{
    const Country* c = countryAt(index);
    // An index outside the table gives false, as the null row ends the test before its channels
    // are read.
    return c && std::find(c->channels.begin(), c->channels.end(), channel) != c->channels.end();
}

std::vector<std::string> countryNames()
{
    std::vector<std::string> names;
    for (const auto& c : kCountries) names.emplace_back(c.name);
    return names;
}

std::vector<std::string> channelTexts(std::span<const int> channels)
{
    std::vector<std::string> texts;
    for (int c : channels) texts.push_back(std::to_string(c));
    return texts;
}

std::span<const int> allFiveGhzChannels() { return kAllFiveGhz; }

} // namespace mst::wifi
