/*
 * Checks the lengths of the values before a save and gives the English text of the first failure,
 * or nothing when they pass. The record check tests the SSID and the queue name before the key,
 * while the element check covers the key alone.
 */
#include "wifi/wifi_validation.h"

#include "wifi/module_texts.h"

namespace mst::wifi {
namespace {

std::optional<std::string> message(const Text& text) { return std::string(text.en); }

std::optional<std::string> keyCheck(const WifiValues& v)
{
    auto wep = [&](std::size_t asciiMax, std::size_t hexLen) -> std::optional<std::string> {
        // ASCII keys have only an upper limit, so an empty one passes; a hexadecimal key must have
        // the exact length, two characters per key byte.
        if (v.keyFormat == KeyFormat::Ascii) {
            if (v.keyInUse.size() > asciiMax) return message(texts::kKeyTooLong);
        } else if (v.keyInUse.size() != hexLen) {
            return message(texts::kKeyNotMatched);
        }
        return std::nullopt;
    };
    switch (static_cast<EncryptionIndex>(v.encryptionIndex)) {
    case EncryptionIndex::Wep64: return wep(5, 10);
    case EncryptionIndex::Wep128: return wep(13, 26);
    case EncryptionIndex::Wpa:
        if (v.wpaKey.size() > texts::kMaxWpaKey) return message(texts::kWpaKeyTooLong);
        return std::nullopt;
    default: return std::nullopt;
    }
}

} // namespace

std::optional<std::string> validateRecordSave(const WifiValues& v)
{
    if (v.ssid.size() > texts::kMaxSsid) return message(texts::kSsidTooLong);
    if (v.extendedFieldsPresent && v.lpdQueue.size() > texts::kMaxLpdQueue) return message(texts::kLpdQueueTooLong);
    return keyCheck(v);
}

std::optional<std::string> validateElementSave(const WifiValues& v) { return keyCheck(v); }

} // namespace mst::wifi
