#include "wifi/wifi_validation.h"

namespace mst::wifi {

static std::optional<std::string> keyCheck(const SaveValues& v)
{
    auto wep = [&](std::size_t asciiMax, std::size_t hexLen) -> std::optional<std::string> {
        if (v.keyFormat == KeyFormat::Ascii) {
            if (v.keyInUse.size() > asciiMax) return "Key Length is too long";
        } else if (v.keyInUse.size() != hexLen) {
            return "Key Length is not matched";
        }
        return std::nullopt;
    };
    switch (static_cast<EncryptionIndex>(v.encryption)) {
    case EncryptionIndex::Wep64: return wep(5, 10);
    case EncryptionIndex::Wep128: return wep(13, 26);
    case EncryptionIndex::Wpa:
        if (v.wpaKey.size() > 64) return "WPA Key Length is too long";
        return std::nullopt;
    default: return std::nullopt;
    }
}

std::optional<std::string> validateRecordSave(const SaveValues& v)
{
    if (v.ssid.size() > 32) return "SSID Key length should be less than 32";
    if (v.extendedFieldsPresent && v.lpdQueue.size() > 34) return "LPD Queue Name is too long";
    return keyCheck(v);
}

std::optional<std::string> validateElementSave(const SaveValues& v) { return keyCheck(v); }

} // namespace mst::wifi
