#pragma once
// Qt's own texts (the standard buttons of message boxes, the file dialogs) in the user's
// language, from the catalogues of Debian's qt6-translations-l10n.
#include "core/text.h"

namespace mst::qt {

// Installs Qt's translations for `language` into the application. English needs none (true);
// false when the catalogue is not installed, and Qt's texts stay English.
bool installQtTranslations(UiLanguage language);

} // namespace mst::qt
