/*
 * Compares a font that was sent with the printer's own font list and words the outcome for the
 * operator. checkSentFont reads the list, lets findSentFont pick a row and compares the sizes;
 * fontCheckDetail then builds its text from the status and that row.
 */
#include "printer/font_check.h"

#include <algorithm>

#include "core/trace.h"
#include "printer/font_texts.h"

namespace mst {

std::optional<PrinterFontEntry> findSentFont(const std::vector<PrinterFontEntry>& fonts, EmulationKind emulation,
                                             const SentFont& sent)
{
    // The first match decides. Outside ZPL the number is ignored, so of two rows with the same
    // name the earlier one is taken.
    const auto it = std::find_if(fonts.begin(), fonts.end(), [&](const PrinterFontEntry& f) {
        if (emulation == EmulationKind::Zpl && f.number != sent.number) return false;
        return f.name == sent.name;
    });
    if (it == fonts.end()) return std::nullopt;
    return *it;
}

FontCheckResult checkSentFont(PrinterLink& link, Clock& clock, EmulationKind emulation, const SentFont& sent)
{
    FontCheckResult result;
    const bool listed = emulation == EmulationKind::Cpcl || emulation == EmulationKind::Zpl;
    // The result still says NotChecked here, and the printer is not asked at all.
    if (sent.target != FontTarget::Flash || !listed) return result;
    const PrinterFontRead read = readPrinterFonts(link, clock, emulation);
    if (read.status != FontRead::Ok) {
        result.status = FontCheck::ReadFailed;
        result.read = read.status;
        return result;
    }
    result.listed = findSentFont(read.fonts, emulation, sent);
    // A negative size is ruled out before the cast, which would turn -1 into a huge number. A row
    // of 50000 bytes for 50001 sent gives NotStored but stays in the result.
    const bool whole = result.listed && result.listed->size >= 0 &&
                       static_cast<uint64_t>(result.listed->size) == sent.size;
    result.status = whole ? FontCheck::Stored : FontCheck::NotStored;
    trace::line("font: the printer " + std::string(whole ? "lists" : "does not list") + " font " +
                std::to_string(sent.number) + " " + sent.name + " of " + std::to_string(sent.size) + " bytes");
    return result;
}

std::string fontCheckDetail(const FontCheckResult& check, const SentFont& sent, UiLanguage language)
{
    switch (check.status) {
    case FontCheck::Stored:
    case FontCheck::NotChecked: return {};
    case FontCheck::NotStored:
        // With NotStored, a row being present means that only its size differed.
        if (check.listed)
            return fillText(fonttext::kFontListedOtherSize.in(language),
                            {check.listed->name, std::to_string(check.listed->size), std::to_string(sent.size)});
        return fillText(fonttext::kFontNotListed.in(language), {sent.name});
    case FontCheck::ReadFailed: return std::string(fonttext::kFontNotChecked.in(language));
    }
    return {};
}

} // namespace mst
