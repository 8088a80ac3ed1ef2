// The Wi-Fi settings window's band, country and 5 GHz channel controls (INC modules that
// offer 5 GHz). The rules are wifi/band_rules.h's; the window reads its selections and the
// record shown, and applies what they give.
#include "ui/wifi_settings_dlg.h"
#include "ui/wifi_settings_texts.h"
#include "wifi/country_table.h"

namespace mst::ui {

using namespace mst::wifi;

void CWiFiSettings::showBand(Band band, bool byOperator)
{
    auto& v = view();
    // The country and channel the operator chose stay chosen (a mode change redraws these
    // lists); before any choice, those of the record shown. Kept alive for the rule's views.
    std::string country = entry0().country();
    std::string channel5g = entry0().raw(field::CHANNEL5G);
    if (v.isVisible(kCountry)) {
        if (const Country* chosen = countryAt(v.selection(kCountry))) {
            country = std::string(chosen->code);
            const int channel = v.selection(kCountryChannel);
            const auto channels = v.items(kCountryChannel);
            channel5g = channel >= 0 && static_cast<std::size_t>(channel) < channels.size()
                            ? channels[static_cast<std::size_t>(channel)]
                            : std::string();
        }
    }
    BandState state;
    state.bandIndex = v.selection(kBand);
    state.modeIndex = v.selection(kMode);
    state.country = country;
    state.channel5g = channel5g;
    const BandPresentation p = ShowBand(band, state);

    if (p.countries) setList(kCountry, p.countries->items, p.countries->selection);
    if (p.countryChannels) setList(kCountryChannel, p.countryChannels->items, p.countryChannels->selection);
    if (p.channels) setList(kChannel, p.channels->items, p.channels->selection);
    showAll({kGroup5Ghz, kCountryLabel, kCountryChannelLabel, kCountry, kCountryChannel}, p.fiveGhzControlsVisible);
    v.setEnabled(kCountry, p.countryEnabled);
    v.setEnabled(kCountryChannel, p.countryChannelEnabled);
    v.setEnabled(kBand, p.bandEnabled);
    v.setEnabled(kChannel, p.channelEnabled);
    v.setEnabled(kEncryption, p.encryptionEnabled);
    if (p.bandSelection) v.setSelection(kBand, *p.bandSelection);
    if (p.encryptionSelection) v.setSelection(kEncryption, *p.encryptionSelection);
    // The notice belongs to the operator's choice that makes it true, not to a read or save.
    if (p.notice && byOperator && !m_noticeShown) {
        m_noticeShown = true;
        host().messageBox(p.notice->in(m_language), wifi_window::kProgramTitle, MessageButtons::Ok,
                          MessageIcon::Information);
    }
}

void CWiFiSettings::applyBandDecision(const BandDecision& decision)
{
    if (decision.show) showBand(*decision.show, true);
    if (decision.modeSelection) view().setSelection(kMode, *decision.modeSelection);
}

void CWiFiSettings::onBandChanged()
{
    if (m_networkMode) return;
    applyBandDecision(bandSelected(m_tables.moduleKind, view().selection(kBand), view().selection(kMode)));
}

void CWiFiSettings::onCountryChanged()
{
    auto& v = view();
    const ListFill channels = FillCountryChannels(v.selection(kCountry), {}, v.selection(kBand), v.selection(kMode));
    setList(kCountryChannel, channels.items, channels.selection);
}

} // namespace mst::ui
