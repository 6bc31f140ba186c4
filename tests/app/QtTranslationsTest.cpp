// Qt's own texts in Japanese: the standard buttons and the folder picker's labels.
#include "app/ui/QtTranslations.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QPushButton>
#include <gtest/gtest.h>

using namespace kestrune;

// A QApplication is built here because the translators are installed into a running application.
TEST(QtTranslations, StandardButtonsAndThePickerSpeakJapanese)
{
    int argc = 1;
    char arg0[] = "qt_translations_tests";
    char *argv[] = {arg0, nullptr};
    QApplication app(argc, argv);
    // Fails when the system has no Japanese qtbase catalogue installed.
    ASSERT_TRUE(installQtTranslations(app)) << "qt6-translations-l10n provides qtbase_ja";
    QDialogButtonBox buttons(QDialogButtonBox::Cancel | QDialogButtonBox::Open);
    EXPECT_EQ(buttons.button(QDialogButtonBox::Cancel)->text(), QStringLiteral("キャンセル"));
    // Looking up a QFileDialog context text confirms the folder picker's labels come from the same
    // catalogue.
    EXPECT_EQ(QCoreApplication::translate("QFileDialog", "Look in:"), QStringLiteral("アドレス:"));
}
