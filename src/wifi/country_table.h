#pragma once
// The countries whose 5 GHz channels an INC module can use, each with its channel set, in
// the order of the settings window's country list; and the list of every 5 GHz channel that
// the window's 802.11a option offers.
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace mst::wifi {

struct Country {
    std::string_view name;          // as the country list shows it
    std::string_view code;          // the two letters of COUNTRY
    std::span<const int> channels;  // 5 GHz channels, in list order
};

// The 46 rows; a row's position is its index in the country list.
std::span<const Country> CountryTable();
inline constexpr int kTaiwanIndex = 42;

// The row whose code equals the first two characters of `code` (case as stored: the module
// writes upper-case letters); nothing when `code` is shorter or no row has it.
std::optional<int> countryIndexByCode(std::string_view code);
// The row at `index`, or null outside the table.
const Country* countryAt(int index);
// Whether `channel` is in the 5 GHz set of the row at `index`.
bool countryHasChannel(int index, int channel);

// Every country name, in table order (the country list's items).
std::vector<std::string> countryNames();
// Decimal texts of channel numbers, in order ("36", "149", ...).
std::vector<std::string> channelTexts(std::span<const int> channels);

// All 31 5 GHz channels of the "Using 802.11a 5GHz" option, in list order. (The 2.4 GHz
// list is wifiChannelList of wifi_settings.h.)
std::span<const int> allFiveGhzChannels();

} // namespace mst::wifi
