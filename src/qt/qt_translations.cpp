/*
 * Loads Qt's Korean base catalogue into the running application object, which therefore has to
 * exist before the call; a language other than Korean returns at once.
 */
#include "qt/qt_translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

#include "core/trace.h"

namespace mst::qt {

bool installQtTranslations(UiLanguage language)
{
    if (language != UiLanguage::Korean) return true;
    // Owned by the application, which keeps using it until it ends.
    auto* translator = new QTranslator(QCoreApplication::instance());
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    if (!translator->load(QStringLiteral("qtbase_ko"), folder)) {
        trace::line("Qt translations: no qtbase_ko in " + folder.toStdString());
        // It was not installed, so it is freed here instead of staying an unused child of the
        // application.
        delete translator;
        return false;
    }
    QCoreApplication::installTranslator(translator);
    return true;
}

} // namespace mst::qt
