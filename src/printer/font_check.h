#pragma once
// After a download: does the printer hold the font that was sent? The printer answers no
// download, and one that was switched off or unplugged part of the way lost the start of
// the stream and took the rest for other data. Its font list says what it stored: a font of
// the stream's name (and, on ZPL printers, its number) with the size that was sent.
//
// Flash fonts only: the printers list their flash, never their RAM.
#include <cstdint>
#include <optional>
#include <string>

#include "core/clock.h"
#include "core/text.h"
#include "link/printer_link.h"
#include "printer/emulation.h"
#include "printer/font_download.h"
#include "printer/printer_fonts.h"

namespace mst {

// What was sent, as the stream's header gives it.
struct SentFont {
    int number = 0;
    FontTarget target = FontTarget::Flash;
    std::string name; // the header's name (at most 16 characters)
    uint64_t size = 0; // the font's bytes (N - 32)
};

enum class FontCheck {
    Stored = 0,      // the list holds it with the size sent: `listed` is that row
    NotStored = 1,   // no row of its name (and number), or one of another size (`listed` then
                     // holds that row): the printer did not store what was sent
    ReadFailed = 2,  // the list could not be read (`read` says how): nothing is known
    NotChecked = 3,  // a RAM font, which no list shows, or an emulation without a font list
};

struct FontCheckResult {
    FontCheck status = FontCheck::NotChecked;
    std::optional<PrinterFontEntry> listed;
    FontRead read = FontRead::Ok;
};

// The row of `fonts` that stands for `sent`: ZPL by number and name, CPCL by name. Nothing
// when none does.
std::optional<PrinterFontEntry> findSentFont(const std::vector<PrinterFontEntry>& fonts, EmulationKind emulation,
                                             const SentFont& sent);

// Reads the printer's font list (readPrinterFonts) and looks for `sent` in it.
FontCheckResult checkSentFont(PrinterLink& link, Clock& clock, EmulationKind emulation, const SentFont& sent);

// The detail under the message of a check that did not find the font (empty otherwise).
std::string fontCheckDetail(const FontCheckResult& check, const SentFont& sent, UiLanguage language);

} // namespace mst
