#pragma once
// Qt's own texts, those of the folder picker and the standard buttons, in
// Japanese like every other text of the program, whatever the desktop's language.
class QCoreApplication;

namespace kestrune {

// Loads Qt's Japanese translations (qtbase_ja) from Qt's translations folder;
// false when they are not installed, and Qt's texts then stay in English.
bool installQtTranslations(QCoreApplication &app);

} // namespace kestrune
