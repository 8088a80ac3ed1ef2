// Any 1013 bytes as a record read from a module, run through the rules that take their values
// from it: enterprise loading, every method and storing back; the band and country rules on
// its COUNTRY and CHANNEL5G; the printer key rules on its KEY fields. Nothing may crash, every
// selection must name an entry of its list, and no write may leave its field.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "wifi/band_rules.h"
#include "wifi/country_table.h"
#include "wifi/enterprise_settings.h"
#include "wifi/key_entry.h"

using namespace mst;
using namespace mst::wifi;

namespace {

// `mustSelect`: a channel list that holds entries always has one selected.
void checkFill(const ListFill& f, bool mustSelect)
{
    if (f.selection < -1 || f.selection >= static_cast<int>(f.items.size())) std::abort();
    if (mustSelect && !f.items.empty() && f.selection < 0) std::abort();
}

// Bytes that neither the enterprise nor the key rules may touch.
bool sameOutside(const WifiSettings& a, const WifiSettings& b, std::size_t from, std::size_t to)
{
    for (std::size_t i = from; i < to; ++i)
        if (a.bytes()[i] != b.bytes()[i]) return false;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Bytes bytes(data, data + std::min<std::size_t>(size, WifiSettings::kSize));
    bytes.resize(WifiSettings::kSize, ' ');
    const WifiSettings record = *WifiSettings::fromBytes(bytes);
    const std::string text(reinterpret_cast<const char*>(data), std::min<std::size_t>(size, 90));

    for (ModuleKind kind : {ModuleKind::Quatech, ModuleKind::Inc, ModuleKind::Other, ModuleKind::Sollae}) {
        const EnterpriseSettings loaded = loadEnterprise(record, kind);
        const auto methods = eapMethodList(kind);
        if (methodSelection(loaded, kind) >= static_cast<int>(methods.size())) std::abort();
        if (wpaTypeSelection(loaded, kind) >= static_cast<int>(eapWpaTypeList(kind).size())) std::abort();
        if (authenticationSelection(loaded, kind) >= static_cast<int>(eapAuthenticationList(kind).size())) std::abort();
        if (fastServerSelection(loaded) >= 255 || fastProvisioningSelection(loaded) > 2) std::abort();
        for (int m = -1; m <= static_cast<int>(methods.size()); ++m) {
            EnterpriseSettings s = loaded;
            s.caCert = text;
            applyMethod(s, kind, m, m % 4);
            WifiSettings out = record;
            storeEnterprise(s, kind, out);
            // Enterprise fields run from EAPTYPE (302) to FASTSERVERS (634); AUTHENTICATION,
            // ENCRYPTION, WPAAUTH and WPAENC lie before them.
            if (!sameOutside(out, record, 0, 84) || !sameOutside(out, record, 86, 191) ||
                !sameOutside(out, record, 193, 302) || !sameOutside(out, record, 635, WifiSettings::kSize))
                std::abort();
            (void)enterpriseLengthCheck(s);
            (void)refreshAfterEnterprise(out, kind);
        }
    }

    const std::string country = record.raw(field::COUNTRY);
    const std::string channel = record.raw(field::CHANNEL5G);
    for (int band = -1; band <= 2; ++band) {
        for (int mode = -1; mode <= 3; ++mode) {
            for (Band b : {Band::Ghz24, Band::Ghz5}) {
                const BandPresentation p = ShowBand(b, {band, mode, country, channel});
                if (p.countries) checkFill(*p.countries, false);
                if (p.channels) checkFill(*p.channels, true);
                if (p.countryChannels) checkFill(*p.countryChannels, true);
            }
            if (auto c = countryIndexByCode(country)) checkFill(FillCountryChannels(*c, channel, band, mode), true);
            WifiSettings out = record;
            applyBandSave(out, bandForSave(band, mode, countryIndexByCode(country).value_or(-1), channel, text));
            if (!sameOutside(out, record, 0, 670) || !sameOutside(out, record, 676, WifiSettings::kSize)) std::abort();
        }
    }
    (void)bandAfterRecord(record.channel5g());

    KeyFormats formats{KeyFormat::Hex, KeyFormat::Ascii, KeyFormat::Hex, KeyFormat::Ascii};
    for (int key = 0; key <= 5; ++key) {
        for (KeyFormat f : {KeyFormat::Hex, KeyFormat::Ascii}) {
            (void)printerKeyFormatChanged(record, key, f, formats);
            WifiSettings out = record;
            printerKeyTyped(out, key, f, text);
            if (!sameOutside(out, record, 0, 87) || !sameOutside(out, record, 191, WifiSettings::kSize)) std::abort();
        }
    }
    (void)wpaKeyTyped(text);
    return 0;
}
