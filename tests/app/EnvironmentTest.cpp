/*
 * Drives the settings dialog over a shared AppState. Its constructor loads the state into the
 * controls. OK writes every control back and calls the window callback once, while Cancel writes
 * nothing and calls nothing. Either button deletes the dialog later, so each test flushes posted
 * DeferredDelete events before it checks the QPointer. prime, given start-up's FailureReport,
 * loads the state again and ignores letter case.
 */
#include "app/ui/Environment.h"

#include "support/RecordingReporter.h"

#include <QApplication>
#include <QCheckBox>
#include <QPointer>
#include <QRadioButton>
#include <gtest/gtest.h>

using namespace kestrune;

namespace {
// QApplication keeps references to argc and argv, so they are globals that outlive it.
int argc = 1;
char arg0[] = "environment_tests";
char *argv[] = {arg0, nullptr};
void app()
{
    // One application for every test in the process, created on first use and never deleted.
    static QApplication *a = new QApplication(argc, argv);
    (void)a;
}
} // namespace

TEST(Environment, CancelAfterChangingEverythingChangesNothing)
{
    app();
    AppState s;
    s.RepeatFile = QStringLiteral("One");
    s.RepeatFolder = QStringLiteral("All");
    s.Form1Hold = 1;
    // A copy taken before any control is touched, to compare against after Cancel.
    const AppState before = s;
    test::RecordingReporter r;
    int windowSets = 0;
    // The callback only counts its calls; windowSets shows whether OK or Cancel reached it.
    QPointer<Environment> dlg = new Environment(s, r, [&] { ++windowSets; }, nullptr);
    EXPECT_TRUE(dlg->optFileOne->isChecked());
    EXPECT_TRUE(dlg->optDirAll->isChecked());
    EXPECT_TRUE(dlg->Check4->isChecked());
    // Every control is changed, so that Cancel would show any value it wrongly stored.
    dlg->optFileRnd->setChecked(true);
    dlg->optFileLoop->setChecked(true);
    dlg->optDirOne->setChecked(true);
    dlg->optDirLoop->setChecked(true);
    dlg->Check4->setChecked(false);
    dlg->Check5->setChecked(true);
    dlg->show();
    dlg->Cancel_Click();
    // Cancel only schedules the deletion; this runs it, so the QPointer can go null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(dlg.isNull()) << "Cancel unloads the dialog";
    EXPECT_EQ(s.RepeatFile, before.RepeatFile);
    EXPECT_EQ(s.RepeatFileLoop, before.RepeatFileLoop);
    EXPECT_EQ(s.RepeatFolder, before.RepeatFolder);
    EXPECT_EQ(s.Form1Hold, before.Form1Hold);
    EXPECT_EQ(s.Form2Hold, before.Form2Hold);
    EXPECT_EQ(windowSets, 0);
}

TEST(Environment, SmallLettersAreSelectedOnlyAtThePrimedFirstOpening)
{
    app();
    AppState s;
    // Lower case, which the exact comparison of the dialog's own load matches to no option.
    s.RepeatFile = QStringLiteral("all");
    test::RecordingReporter r;
    int windowSets = 0;
    QPointer<Environment> first = new Environment(s, r, [&] { ++windowSets; }, nullptr);
    EXPECT_FALSE(first->optFileAll->isChecked()) << "the dialog's own load compares exactly";
    FailureReport formLoad(r, QStringLiteral("FormLoad("));
    // Priming loads again with case ignored, so "all" now checks optFileAll.
    first->prime(formLoad);
    EXPECT_TRUE(first->optFileAll->isChecked());
    first->Cancel_Click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    QPointer<Environment> again = new Environment(s, r, [&] { ++windowSets; }, nullptr);
    // A dialog made afresh, without priming, again checks no file option.
    EXPECT_FALSE(again->optFileOne->isChecked() || again->optFileAll->isChecked() || again->optFileRnd->isChecked());
    again->OK_Click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(again.isNull());
    // With no file option checked, OK leaves RepeatFile as it was instead of clearing it.
    EXPECT_EQ(s.RepeatFile, QStringLiteral("all")) << "OK with no option set leaves the text";
    EXPECT_EQ(windowSets, 1);
    EXPECT_TRUE(r.messages.isEmpty());
}

TEST(Environment, OkStoresEveryControl)
{
    app();
    AppState s;
    test::RecordingReporter r;
    // An empty callback is accepted; OK then stores the controls without calling a window setter.
    auto *dlg = new Environment(s, r, {}, nullptr);
    dlg->optFileRnd->setChecked(true);
    dlg->optFileLoop->setChecked(true);
    dlg->optDirOne->setChecked(true);
    dlg->Check5->setChecked(true);
    dlg->OK_Click();
    // The checked option is stored as its text, and each check box as 1 or 0.
    EXPECT_EQ(s.RepeatFile, QStringLiteral("Rnd"));
    EXPECT_EQ(s.RepeatFileLoop, 1);
    EXPECT_EQ(s.RepeatFolder, QStringLiteral("One"));
    EXPECT_EQ(s.RepeatFolderLoop, 0);
    EXPECT_EQ(s.Form1Hold, 0);
    EXPECT_EQ(s.Form2Hold, 1);
}
