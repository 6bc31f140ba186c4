/*
 * Loads Qt's Japanese translations from Qt's translations folder and installs them on the
 * application.
 */
#include "app/ui/QtTranslations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace kestrune {

bool installQtTranslations(QCoreApplication &app)
{
    // The application owns the translator once it is installed; a failed load deletes it here.
    auto *translator = new QTranslator(&app);
    if (!translator->load(QLocale(QLocale::Japanese, QLocale::Japan), QStringLiteral("qtbase"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return false;
    }
    return app.installTranslator(translator);
}

} // namespace kestrune
