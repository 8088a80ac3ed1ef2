#pragma once
// The settings window's band rules for INC modules that offer 5 GHz: which channel controls
// are shown, what the country and channel lists hold and select, and how a 5 GHz choice
// corrects the mode or the encryption. Pure functions of the values the window holds: the
// window reads its selections and record fields, calls one of these and applies the result
// to its controls.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/text.h"
#include "wifi/wifi_settings.h"

namespace mst::wifi {

// Positions in the Wi-Fi Mode list.
enum class WifiModeIndex : int { Adhoc = 0, Infrastructure = 1, SoftAp = 2 };
// Positions in an INC module's band list.
enum class IncBandIndex : int { Ghz24 = 0, Ghz5 = 1 };
enum class Band { Ghz24, Ghz5 };

// A 5 GHz soft access point takes no WEP: told when the rule moves the encryption to "WPA".
// Shown in a plain box with the program's title.
inline constexpr Text kSoftApFiveGhzNotice{"5GHz(Encryption) is support none and WPA",
                                           "5GHz(암호화)는 none과 WPA를 지원합니다."};

// A drop-down list refilled: its entries and the one selected (-1 none).
struct ListFill {
    std::vector<std::string> items;
    int selection = -1;
    bool operator==(const ListFill&) const = default;
};

// The selections and record values a rule reads. Set the band and mode lists before asking.
struct BandState {
    int bandIndex = 0;           // band list selection (IncBandIndex)
    int modeIndex = 0;           // Wi-Fi Mode selection (WifiModeIndex)
    std::string_view country;    // COUNTRY of the record shown
    std::string_view channel5g;  // the country channel to select (CHANNEL5G of the record shown)
};

// The leading whole number of a channel text (blanks before it are skipped), as the lists
// and CHANNEL5G hold it; nothing when there is none.
std::optional<int> leadingChannel(std::string_view text);

// The country-channel list of the country at `countryIndex`, with the entry equal to the
// leading number of `channelText` selected (the first when none is). Taiwan as a 5 GHz soft
// access point selects 149. Outside the table: an empty list.
ListFill FillCountryChannels(int countryIndex, std::string_view channelText, int bandIndex, int modeIndex);

// The band-dependent controls after ShowBand. Each list starts enabled; the rule may disable.
struct BandPresentation {
    // Group "Wi-Fi 5GHz Information", the labels and lists of country and country channel.
    bool fiveGhzControlsVisible = false;
    std::optional<ListFill> countries;       // 5 GHz: the 46 names, the record's country selected
    std::optional<ListFill> countryChannels; // 5 GHz: that country's channels (empty without one)
    std::optional<ListFill> channels;        // 2.4 GHz: "1".."14" with "1" selected
    bool countryEnabled = true;
    bool countryChannelEnabled = true;
    bool bandEnabled = true;
    bool channelEnabled = true;
    bool encryptionEnabled = true;
    std::optional<int> bandSelection;        // the band list moved (back to 2.4 GHz)
    std::optional<int> encryptionSelection;  // Wi-Fi Encryption moved
    std::optional<Text> notice;              // shown once the controls are set
};
BandPresentation ShowBand(Band band, const BandState& state);

// What a band decision asks of the window: a ShowBand (or nothing), then perhaps a new mode.
struct BandDecision {
    std::optional<Band> show;
    std::optional<int> modeSelection; // the mode list moves here after ShowBand
    bool operator==(const BandDecision&) const = default;
};
// The band list changed. Only INC modules react; an ad hoc network cannot use 5 GHz, so the
// mode moves to infrastructure and the 2.4 GHz controls stay (the band list keeps "5GHz").
BandDecision bandSelected(ModuleKind kind, int bandIndex, int modeIndex);
// The last step of an INC module's mode change: 5 GHz needs capability level 3 and a mode
// other than ad hoc.
BandDecision bandAfterModeChange(int featureLevel, int bandIndex, int modeIndex);

// The band after a record was read or saved (INC, capability level 3 or more): a country
// channel of 30 or more is 5 GHz.
struct BandAfterRecord {
    int bandIndex = 0; // IncBandIndex to select
    char bandCode = '2'; // BAND
    Band band = Band::Ghz24;
    bool operator==(const BandAfterRecord&) const = default;
};
BandAfterRecord bandAfterRecord(std::optional<int> countryChannel);

// What a save writes for the band (INC, capability level 3 or more).
struct BandSave {
    char bandCode = '2';
    std::optional<std::string> country; // COUNTRY; nothing: left as it is
    std::optional<int> channel;         // CHANNEL5G, right-aligned; nothing: left as it is
    bool operator==(const BandSave&) const = default;
};
// channelText: the Wi-Fi Channel list's text; countryIndex and countryChannelText: the
// country and country-channel lists (-1 / empty when none is selected).
BandSave bandForSave(int bandIndex, int modeIndex, int countryIndex, std::string_view channelText,
                     std::string_view countryChannelText);
// BAND, COUNTRY and CHANNEL5G of `record`. CHANNEL5G is right-aligned: three digits as they
// are, two after a blank, one as blank, '0', digit.
void applyBandSave(WifiSettings& record, const BandSave& save);
std::string fiveGhzChannelField(int channel); // the three characters; empty above 999

} // namespace mst::wifi
