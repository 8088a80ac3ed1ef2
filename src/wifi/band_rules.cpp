/*
 * Decides how the 2.4 and 5 GHz choice shapes the window and the record, without touching either a
 * control or any shared state. A band or mode change first yields a BandDecision; the window then
 * passes its band to ShowBand, which fills the lists through FillCountryChannels and the country
 * table. Saving runs the other way: bandForSave gathers the values and applyBandSave writes them
 * to the record. Selections are plain list positions, so -1 for no selection must pass through
 * every rule.
 */
#include "wifi/band_rules.h"

#include <algorithm>
#include <cstdio>

#include "wifi/country_table.h"
#include "wifi/wifi_validation.h"

namespace mst::wifi {

namespace {

// The enum positions are kept as int because the selections they are compared with can also be -1.
constexpr int kAdhoc = static_cast<int>(WifiModeIndex::Adhoc);
constexpr int kInfrastructure = static_cast<int>(WifiModeIndex::Infrastructure);
constexpr int kSoftAp = static_cast<int>(WifiModeIndex::SoftAp);
constexpr int kBand24 = static_cast<int>(IncBandIndex::Ghz24);
constexpr int kBand5 = static_cast<int>(IncBandIndex::Ghz5);
// Taiwan's soft access point works on 149, entry 14 of its set.
constexpr int kTaiwanSoftApEntry = 14;

// Keeps a fixed position inside the list: 14 stays 14 in a list of 18 entries but becomes -1 in an
// empty one. Only the upper end is checked.
int entryOf(const ListFill& list, int wanted)
{
    return wanted < static_cast<int>(list.items.size()) ? wanted : -1;
}

} // namespace

std::optional<int> leadingChannel(std::string_view text)
{
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    int value = 0;
    // The limit of six digits keeps the value at 999999 or less, so it cannot overflow; further
    // digits are ignored. The count also tells "0", which gives 0, from a text without digits,
    // which gives nothing.
    std::size_t digits = 0;
    // Channels have at most three digits; more would be no channel of any list.
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9' && digits < 6; ++i, ++digits)
        value = value * 10 + (text[i] - '0');
    if (digits == 0) return std::nullopt;
    return value;
}

ListFill FillCountryChannels(int countryIndex, std::string_view channelText, int bandIndex, int modeIndex)
{
    ListFill fill;
    const Country* country = countryAt(countryIndex);
    if (!country) return fill;
    fill.items = channelTexts(country->channels);
    // The first entry stands until a match replaces it, so a stored channel that the country does
    // not allow falls back to the country's first.
    fill.selection = 0;
    if (auto wanted = leadingChannel(channelText)) {
        for (std::size_t i = 0; i < country->channels.size(); ++i)
            if (country->channels[i] == *wanted) fill.selection = static_cast<int>(i);
    }
    // This overrides the match above: the channel text has no say for Taiwan's soft access point.
    if (countryIndex == kTaiwanIndex && bandIndex == kBand5 && modeIndex == kSoftAp)
        fill.selection = entryOf(fill, kTaiwanSoftApEntry);
    return fill;
}

BandPresentation ShowBand(Band band, const BandState& state)
{
    BandPresentation p;
    // For 2.4 GHz the state is not read at all; the country lists stay unset, so the window has
    // nothing to refill there.
    if (band == Band::Ghz24) {
        p.fiveGhzControlsVisible = false;
        p.channels = ListFill{wifiChannelList(), 0};
        return p;
    }

    p.fiveGhzControlsVisible = true;
    const std::optional<int> country = countryIndexByCode(state.country);
    p.countries = ListFill{countryNames(), country.value_or(-1)};
    // An unknown country code still sets the list, only empty, which is why the soft access point
    // branch can dereference it.
    p.countryChannels = country ? FillCountryChannels(*country, state.channel5g, state.bandIndex, state.modeIndex)
                                : ListFill{};

    // The band list's own position is tested here, not the band asked for: the 5 GHz controls can
    // be shown while the list stands at 2.4 GHz.
    if (state.bandIndex == kBand24) {
        if (state.modeIndex == kInfrastructure) p.countryChannelEnabled = false;
    } else if (state.bandIndex == kBand5) {
        p.channelEnabled = false;
        if (state.modeIndex == kAdhoc) {
            p.bandSelection = kBand24;
            p.bandEnabled = false;
            p.encryptionSelection = static_cast<int>(EncryptionIndex::None);
        } else if (state.modeIndex == kSoftAp) {
            const bool taiwan = country == kTaiwanIndex;
            // The stored channel gives way to the first entry, 36 for Korea, or to Taiwan's 149;
            // without a country, entryOf gives -1.
            p.countryChannels->selection = entryOf(*p.countryChannels, taiwan ? kTaiwanSoftApEntry : 0);
            p.encryptionSelection = static_cast<int>(EncryptionIndex::Wpa);
            p.notice = kSoftApFiveGhzNotice;
        }
    }
    return p;
}

BandDecision bandSelected(ModuleKind kind, int bandIndex, int modeIndex)
{
    if (kind != ModuleKind::Inc) return {};
    if (bandIndex == kBand24) return {Band::Ghz24, std::nullopt};
    if (bandIndex != kBand5) return {};
    if (modeIndex == kAdhoc) return {Band::Ghz24, kInfrastructure};
    if (modeIndex == kInfrastructure || modeIndex == kSoftAp) return {Band::Ghz5, std::nullopt};
    // An unselected or unknown mode asks for nothing, so the window stays as it is.
    return {};
}

BandDecision bandAfterModeChange(int featureLevel, int bandIndex, int modeIndex)
{
    // The level is tested first, so a module below 3 gets the 2.4 GHz controls whatever its band
    // list says. The module kind is not checked here, unlike in bandSelected.
    if (featureLevel < 3 || bandIndex == kBand24) return {Band::Ghz24, std::nullopt};
    if (bandIndex != kBand5) return {};
    if (modeIndex == kAdhoc) return {Band::Ghz24, kInfrastructure};
    if (modeIndex == kInfrastructure || modeIndex == kSoftAp) return {Band::Ghz5, std::nullopt};
    return {};
}

BandAfterRecord bandAfterRecord(std::optional<int> countryChannel)
{
    // A missing channel counts as 0 and so as 2.4 GHz; 14 is 2.4 GHz too, 36 is 5 GHz.
    if (countryChannel.value_or(0) < 30) return {kBand24, bandCode(ModuleKind::Inc, kBand24), Band::Ghz24};
    return {kBand5, bandCode(ModuleKind::Inc, kBand5), Band::Ghz5};
}

BandSave bandForSave(int bandIndex, int modeIndex, int countryIndex, std::string_view channelText,
                     std::string_view countryChannelText)
{
    BandSave s;
    s.bandCode = bandCode(ModuleKind::Inc, bandIndex);
    // Any position but 5 GHz, -1 included, takes this path and leaves COUNTRY untouched.
    if (bandIndex != kBand5) {
        s.channel = leadingChannel(channelText);
        return s;
    }
    if (const Country* c = countryAt(countryIndex)) s.country = std::string(c->code);
    const bool countryChannel = modeIndex == kInfrastructure || modeIndex == kSoftAp;
    s.channel = leadingChannel(countryChannel ? countryChannelText : channelText);
    return s;
}

std::string fiveGhzChannelField(int channel)
{
    // A throwaway record does the formatting, so this text matches what applyBandSave stores.
    WifiSettings record;
    if (!record.setChannel5g(channel, WifiSettings::Align::Right)) return {};
    return record.raw(field::CHANNEL5G);
}

void applyBandSave(WifiSettings& record, const BandSave& save)
{
    record.setBand(save.bandCode);
    if (save.country) record.setCountry(*save.country);
    if (!save.channel) return;
    record.setChannel5g(*save.channel, WifiSettings::Align::Right);
}

} // namespace mst::wifi
