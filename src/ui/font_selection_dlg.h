#pragma once
// "Download Font Selection Dialog" (dialog 157): the TrueType file to download (a folder, by
// default the user's fonts folder, and one .ttf file in it) and the fonts the printer already
// holds, read with the printer's memory figures and deleted one at a time. It talks to the
// printer over the main window's open link, with the commands of the printer's emulation
// (CPCL or ZPL); it never opens or closes the link.
#include <cstdint>
#include <string>
#include <vector>

#include "core/text.h"
#include "link/printer_link.h"
#include "printer/emulation.h"
#include "printer/printer_fonts.h"
#include "ui/dialog.h"

namespace mst::ui {

class CFontSelectionDlg final : public Dialog {
public:
    enum Control : int {
        kSelect = IDOK,
        kCancel = IDCANCEL,
        kOpenFolder = 1165,
        kFolder = 1166,
        kFontFiles = 1167,
        kPrinterFonts = 1168,
        kFolderLabel = 1173,
        kFontListLabel = 1192,
        kDeleteFont = 1199,
        kFileSize = 1205,
        kFree = 1206,
        kReadFonts = 1207,
        kUsed = 1208,
        // The fixed labels carry no number of their own.
        kPrinterFontsLabel = 2001,
        kPrinterFontsHeading = 2002,
        kFileSizeLabel = 2003,
        kFreeLabel = 2004,
        kUsedLabel = 2005,
        kFileSizeUnit = 2006,
        kFreeUnit = 2007,
        kUsedUnit = 2008,
    };

    CFontSelectionDlg(Host& host, PrinterLink& link, EmulationKind emulation,
                      UiLanguage language = processUiLanguage());
    static const DialogTemplate& resource();

    // After "Select to download": the folder (ending in '/') and the file name in it.
    const std::string& folder() const { return m_folder; }
    const std::string& chosenFile() const { return m_chosenFile; }
    // The printer font table as last read or changed by a delete.
    const std::vector<PrinterFontEntry>& printerFonts() const { return m_fonts; }

    // The open port's device or address ("/dev/ttyS0"), which the cause of a failed send names.
    void setPortWhere(std::string where) { m_portWhere = std::move(where); }

    // "Select to download".
    void onOk() override;

protected:
    void onInit() override;
    bool handle(int id, Event event) override;

private:
    void onOpenFolder();
    // The detail under "Sending ERROR": why the link took no command.
    std::string sendFailureDetail() const;
    void onFileSelectionChanged();
    void onReadFonts();
    void onDeleteFont();
    void onPrinterFontSelectionChanged();

    void listFolder();
    // Fills list 1168 from the table; selects its first line and enables the delete button
    // when the table holds entries. The file size becomes that entry's (0 with none).
    void showPrinterFonts();
    void showFigures();

    PrinterLink& m_link;
    EmulationKind m_emulation;
    UiLanguage m_language;
    std::string m_folder;
    std::string m_chosenFile;
    std::vector<PrinterFontEntry> m_fonts;
    int64_t m_fileSize = 0;
    int64_t m_free = 0;
    int64_t m_used = 0;
    std::string m_portWhere;
};

} // namespace mst::ui
