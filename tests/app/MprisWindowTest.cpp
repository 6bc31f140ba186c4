// The media controls on the main window, without a bus: loop, shuffle and
// volume reach the record, the settings dialog and the slider, and commands
// wait while a report box waits for the user.
#include "app/ui/Environment.h"
#include "app/ui/Form1.h"
#include "app/ui/Mpris.h"

#include "support/FakeMixer.h"
#include "support/FakePlatform.h"
#include "support/RecordingReporter.h"
#include "support/TempDir.h"

#include <QApplication>
#include <QLineEdit>
#include <QRadioButton>
#include <QCheckBox>
#include <QSlider>
#include <functional>
#include <gtest/gtest.h>

using namespace kestrune;

namespace {

int argc = 1;
char arg0[] = "mpris_window_tests";
char *argv[] = {arg0, nullptr};
void app()
{
    static QApplication *a = new QApplication(argc, argv);
    (void)a;
}

// Calls `during` from inside every report, as a bus call arriving while the box is up would.
struct HookedReporter : test::RecordingReporter {
    std::function<void()> during;
    void report(const QString &text) override
    {
        test::RecordingReporter::report(text);
        if (during && messages.size() < 3)
            during();
    }
};

struct Window {
    struct AppFirst {
        AppFirst() { app(); }
    } appFirst;
    test::TempDir dir;
    HookedReporter reporter;
    test::FakeMixer mixer;
    test::FakeDevices devices;
    Form1 form{devices.platform(reporter, mixer), dir.path()};
    Mpris *mpris = nullptr;
    Window()
    {
        form.FormLoad();
        mpris = new Mpris(form);
    }
};

} // namespace

TEST(MprisWindow, LoopAndShuffleSetTheFileModeAndTheLoadedDialogShowsIt)
{
    Window w;
    w.form.state().RepeatFile = QStringLiteral("All");
    w.mpris->setLoopStatus(QStringLiteral("Track"));
    EXPECT_EQ(w.form.state().RepeatFile, QStringLiteral("One"));
    EXPECT_EQ(w.form.state().RepeatFileLoop, 1);
    EXPECT_EQ(w.mpris->loopStatus(), QStringLiteral("Track"));
    Environment *dlg = w.form.environment();
    ASSERT_NE(dlg, nullptr);
    EXPECT_TRUE(dlg->optFileOne->isChecked());
    EXPECT_TRUE(dlg->optFileLoop->isChecked());

    w.mpris->setShuffle(true);
    EXPECT_TRUE(w.mpris->shuffle());
    EXPECT_EQ(w.mpris->loopStatus(), QStringLiteral("Playlist"));
    EXPECT_TRUE(dlg->optFileRnd->isChecked());
    w.mpris->setLoopStatus(QStringLiteral("bogus"));
    EXPECT_EQ(w.mpris->loopStatus(), QStringLiteral("Playlist")) << "an unknown loop status changes nothing";

    // OK in the dialog afterwards keeps what the bus set.
    dlg->OK_Click();
    EXPECT_EQ(w.form.state().RepeatFile, QStringLiteral("Rnd"));
    EXPECT_EQ(w.form.state().RepeatFileLoop, 1);
    EXPECT_TRUE(w.reporter.messages.isEmpty()) << w.reporter.messages.join(u'\n').toStdString();
}

TEST(MprisWindow, VolumeMovesTheSliderAndSoTheMixer)
{
    Window w;
    const size_t before = w.mixer.levels.size();
    w.mpris->setVolume(0.37);
    EXPECT_EQ(w.form.Slider1->value(), 37);
    EXPECT_DOUBLE_EQ(w.mpris->volume(), 0.37);
    EXPECT_GT(w.mixer.levels.size(), before);
    w.mpris->setVolume(3.0);
    EXPECT_EQ(w.form.Slider1->value(), 100);
}

TEST(MprisWindow, CommandsWaitWhileAReportBoxIsUp)
{
    Window w;
    w.form.Text1->setText(QStringLiteral("abc")); // forward reports it holds no number
    w.reporter.during = [&] { w.mpris->Next(); };
    w.mpris->Next();
    EXPECT_EQ(w.reporter.messages.size(), 1) << w.reporter.messages.join(u'\n').toStdString();
}
