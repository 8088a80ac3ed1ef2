#pragma once
// "Advanced Options" (dialog 172): reads the printer's settings block with one "R" request,
// lets the operator edit the language, the margins, the density (tone) and, for ZPL
// printers, the print direction, and writes back only what changed, one settings packet per
// option in the order E, L, P, M, T, w. The auto error clear and peeler options travel in
// the same block; their controls stay hidden.
//
// The window works on the main window's open link (the same connection); it neither opens
// nor closes it.
#include <memory>

#include "core/text.h"
#include "link/printer_link.h"
#include "platform/shared_status.h"
#include "printer/advanced_options.h"
#include "printer/emulation.h"
#include "ui/dialog.h"

namespace mst::ui {

class CAdvancedOptionsDlg final : public Dialog {
public:
    enum Control : int {
        kGetInformation = 1198,
        kSaveInformation = 1199,
        kLeftMargin = 1200,
        kTopMargin = 1201,
        kTofMargin = 1202,
        kLanguage = 1203,
        kAutoErrorClear = 1204,
        kPeeler = 1205,
        kTone = 1206,
        kDirection = 1207,
        kGroupLanguage = 1208,
        kLanguageLabel = 1209,
        kGroupMargins = 1210,
        kLeftMarginLabel = 1211,
        kTopMarginLabel = 1212,
        kTofMarginLabel = 1213,
        kGroupOptions = 1214,
        kGroupTone = 1215,
        kToneLabel = 1216,
        kGroupDirection = 1217,
        kDirectionLabel = 1218,
        kLeftRange = 1223,
        kTopRange = 1224,
        kTofRange = 1225,
        kToneRange = 1148,
        // The hidden groups of the two options without controls of their own.
        kGroupErrorClear = 1226,
        kErrorClearLabel = 1227,
        kGroupPeeler = 1228,
        kPeelerLabel = 1229,
        kExit = IDOK, // "Options exit"
    };

    CAdvancedOptionsDlg(Host& host, PrinterLink& link, PortKind portKind, EmulationKind emulation, int modelIndex,
                        UiLanguage language = processUiLanguage());

    static const DialogTemplate& resource();

    // The values as read by the last "Get Information", and as edited since.
    const AdvancedOptions& readValues() const { return m_read.values; }
    const AdvancedOptions& edited() const { return m_edited; }

    // The Enter key leaves like "Options exit", and not while that button is disabled.
    void onOk() override
    {
        if (view().isEnabled(kExit)) endDialog(IDOK);
    }

protected:
    void onInit() override;
    bool handle(int id, Event event) override;

private:
    void onGetInformation();
    void onSaveInformation();
    void onComboChanged() { changeCheck(); }
    void onLeftMarginChanged() { marginOrToneChanged(kLeftMargin, m_edited.leftMargin); }
    void onTopMarginChanged() { marginOrToneChanged(kTopMargin, m_edited.topMargin); }
    void onTofMarginChanged() { marginOrToneChanged(kTofMargin, m_edited.tofMargin); }
    void onToneChanged() { marginOrToneChanged(kTone, m_edited.tone); }

    void marginOrToneChanged(int edit, int& field);
    // Takes the four lists' selections and enables "Save Information" exactly when any
    // option differs from what was read.
    void changeCheck();
    void takeSelections();
    void showValues();
    void enableValueControls(bool enabled);

    PrinterLink& m_link;
    PortKind m_portKind;
    EmulationKind m_emulation;
    int m_modelIndex;
    UiLanguage m_language;
    AdvancedOptionsBlock m_read;
    AdvancedOptions m_edited;
    // The completion notice reads no shared status; it gets memory of its own.
    std::unique_ptr<SharedStatus> m_noticeStatus;
};

} // namespace mst::ui
