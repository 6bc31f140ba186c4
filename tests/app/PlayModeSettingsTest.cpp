/*
 * Covers how play mode settings move between the stored state and the dialog. It checks the
 * window-set calls made for each pair of hold flags, the loading of mode texts with either case
 * rule, and the reporting of refused check values through a FailureReport.
 */
#include "app/PlayModeSettings.h"

#include "support/RecordingReporter.h"

#include <gtest/gtest.h>

using namespace kestrune;

TEST(PlayModeSettings, WindowSetCallsForEveryPair)
{
    using enum ZWindow;
    struct Case {
        int m, l;
        std::vector<ZCall> calls;
    } cases[] = {
        {1, 1, {{Main, true}, {FileList, true}}},   {1, 0, {{FileList, false}, {Main, true}}},
        {0, 1, {{Main, false}, {FileList, true}}},  {0, 0, {{Main, false}, {FileList, false}}},
        {2, 0, {}}, {0, 2, {}}, {2, 2, {}}, {1, 2, {}},
    };
    // Both flags must be 0 or 1 to produce calls. Main comes first except when only Main holds,
    // where FileList is cleared before Main is set. Any other value, such as 2, produces no calls.
    for (const Case &c : cases)
        EXPECT_EQ(windowSetCalls(c.m, c.l), c.calls) << c.m << "," << c.l;
}

TEST(PlayModeSettings, LoadComparesExactlyPrimingIgnoresCase)
{
    AppState s;
    s.RepeatFile = QStringLiteral("all");
    s.RepeatFolder = QStringLiteral("Rnd");
    test::RecordingReporter r;
    FailureReport report(r, QStringLiteral("FormLoad("));
    DialogValues exact, loose;
    // "all" matches the All option only under the case-insensitive rule; "Rnd" matches under both.
    loadDialogValues(s, Qt::CaseSensitive, exact, report);
    loadDialogValues(s, Qt::CaseInsensitive, loose, report);
    EXPECT_EQ(exact.file, PlayOption::None);
    EXPECT_EQ(loose.file, PlayOption::All);
    EXPECT_EQ(exact.folder, PlayOption::Rnd);
    EXPECT_TRUE(r.messages.isEmpty());

    // OK with no file option set leaves the stored text as it was.
    storeDialogValues(exact, s);
    // With no file option chosen, storing leaves the file mode text alone, including its
    // lower-case spelling.
    EXPECT_EQ(s.RepeatFile, QStringLiteral("all"));
    EXPECT_EQ(s.RepeatFolder, QStringLiteral("Rnd"));
}

TEST(PlayModeSettings, RefusedCheckValuesAreReportedOneByOne)
{
    AppState s;
    s.RepeatFileLoop = 7;
    s.Form1Hold = 2;
    s.Form2Hold = -1;
    s.RepeatFolderLoop = 1;
    test::RecordingReporter r;
    FailureReport report(r, QStringLiteral("FormLoad("));
    DialogValues v;
    // The loop value 7 falls back to 0, and a hold of −1 falls back to 0, each with its own
    // report. The hold value 2 is accepted as it stands.
    loadDialogValues(s, Qt::CaseInsensitive, v, report);
    EXPECT_EQ(v.fileLoop, 0);
    EXPECT_EQ(v.folderLoop, 1);
    EXPECT_EQ(v.check4, 2);
    EXPECT_EQ(v.check5, 0);
    ASSERT_EQ(r.messages.size(), 2);
    // The report wraps the error source, number 380 and message in the prefix given to
    // FailureReport.
    EXPECT_EQ(r.messages[0], QStringLiteral("FormLoad(Kestrune;380;プロパティの値が不正です。)"));
}
