// The checks a save applies before anything is sent to a Wi-Fi module.
#include <gtest/gtest.h>

#include "wifi/wifi_validation.h"

using namespace mst;
using namespace mst::wifi;

namespace {

// Runs one table of values through both save checks. Rows sit on either side of a limit, so 32
// characters of SSID pass and 33 are refused; moving a limit by one fails a row.
TEST(SaveValidation, RecordAndElementRules)
{
    struct Case {
        const char* what;
        WifiValues v;
        // Expected message from each check, compared word for word, so rewording a message breaks
        // its rows. The two differ where the SSID or LPD queue name is too long: the record check
        // refuses, the element check passes.
        std::optional<std::string> record, element;
    };
    // The defaults let a row give only what it tests. With ext left false the queue name does not
    // count, which is why 35 characters pass in "lpd 35 hidden".
    auto v = [](std::string ssid, int enc, std::string key, KeyFormat fmt, std::string wpa = "",
                bool ext = false, std::string lpd = "") {
        WifiValues values;
        values.ssid = std::move(ssid);
        values.extendedFieldsPresent = ext;
        values.lpdQueue = std::move(lpd);
        values.encryptionIndex = enc;
        values.keyInUse = std::move(key);
        values.keyFormat = fmt;
        values.wpaKey = std::move(wpa);
        return values;
    };
    const std::string ok;
    // An empty optional means nothing was refused.
    const std::optional<std::string> pass;
    // Only the first failure is reported. "ssid first" breaks two rules, 33 characters of SSID and
    // a 1-digit key at index 1: the record check names the SSID, the element check the key.
    const Case cases[] = {
        {"ssid 32", v(std::string(32, 's'), 0, "", KeyFormat::Hex), pass, pass},
        {"ssid 33", v(std::string(33, 's'), 0, "", KeyFormat::Hex), "SSID Key length should be less than 32", pass},
        {"ssid first", v(std::string(33, 's'), 1, "1", KeyFormat::Hex), "SSID Key length should be less than 32",
         "Key Length is not matched"},
        {"lpd 34", v("n", 0, "", KeyFormat::Hex, "", true, std::string(34, 'q')), pass, pass},
        {"lpd 35", v("n", 0, "", KeyFormat::Hex, "", true, std::string(35, 'q')), "LPD Queue Name is too long", pass},
        {"lpd 35 hidden", v("n", 0, "", KeyFormat::Hex, "", false, std::string(35, 'q')), pass, pass},
        {"wep64 hex 10", v("n", 1, std::string(10, 'A'), KeyFormat::Hex), pass, pass},
        {"wep64 hex 9", v("n", 1, std::string(9, 'A'), KeyFormat::Hex), "Key Length is not matched",
         "Key Length is not matched"},
        {"wep64 ascii 5", v("n", 1, "abcde", KeyFormat::Ascii), pass, pass},
        {"wep64 ascii 6", v("n", 1, "abcdef", KeyFormat::Ascii), "Key Length is too long", "Key Length is too long"},
        {"wep128 hex 25", v("n", 2, std::string(25, 'A'), KeyFormat::Hex), "Key Length is not matched",
         "Key Length is not matched"},
        {"wep128 hex 26", v("n", 2, std::string(26, 'A'), KeyFormat::Hex), pass, pass},
        {"wep128 ascii 13", v("n", 2, std::string(13, 'a'), KeyFormat::Ascii), pass, pass},
        {"wep128 ascii 14", v("n", 2, std::string(14, 'a'), KeyFormat::Ascii), "Key Length is too long",
         "Key Length is too long"},
        {"wpa 64", v("n", 3, "", KeyFormat::Hex, std::string(64, 'w')), pass, pass},
        {"wpa 65", v("n", 3, "", KeyFormat::Hex, std::string(65, 'w')), "WPA Key Length is too long",
         "WPA Key Length is too long"},
        {"802.1x no key check", v("n", 4, "x", KeyFormat::Hex, std::string(99, 'w')), pass, pass},
        {"none no key check", v("n", 0, "x", KeyFormat::Hex, std::string(99, 'w')), pass, pass},
    };
    for (const auto& c : cases) {
        // Names the row in a failure, since the loop carries on after a mismatch.
        SCOPED_TRACE(c.what);
        EXPECT_EQ(validateRecordSave(c.v), c.record);
        EXPECT_EQ(validateElementSave(c.v), c.element);
    }
}

} // namespace
