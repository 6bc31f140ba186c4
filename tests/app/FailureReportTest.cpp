/*
 * Runs steps under a labelled FailureReport. A step that throws is reported as label, "Kestrune;",
 * a code, ";", the text and ")". The step then returns false and the next step still runs. guarded
 * reports under its own label and does not rethrow, so the outer step goes on to its own failure.
 */
#include "common/FailureReport.h"

#include "support/RecordingReporter.h"

#include <gtest/gtest.h>

using namespace kestrune;

TEST(FailureReport, ReportsAFailedStepAndGoesOn)
{
    test::RecordingReporter r;
    FailureReport report(r, QStringLiteral("FormLoad("));
    std::vector<int> ran;
    EXPECT_TRUE(report.step([&] { ran.push_back(1); }));
    // Failure::overflow carries code 6 and its fixed message.
    EXPECT_FALSE(report.step([&] { throw Failure::overflow(); }));
    EXPECT_FALSE(report.step([&] { throw Failure::fromErrno(ENOENT); }));
    EXPECT_TRUE(report.step([&] { ran.push_back(4); }));
    EXPECT_EQ(ran, (std::vector<int>{1, 4}));
    ASSERT_EQ(r.messages.size(), 2);
    EXPECT_EQ(r.messages[0], QStringLiteral("FormLoad(Kestrune;6;オーバーフローしました。)"));
    // Only the prefix and closing bracket are checked: the text for ENOENT comes from the system.
    EXPECT_TRUE(r.messages[1].startsWith(QStringLiteral("FormLoad(Kestrune;2;")));
    EXPECT_TRUE(r.messages[1].endsWith(u')'));
}

TEST(FailureReport, InnerLabelCatchesItsOwnFailures)
{
    test::RecordingReporter r;
    FailureReport outer(r, QStringLiteral("FormLoad("));
    outer.step([&] {
        guarded(r, QStringLiteral("IniRead("), [] { throw Failure::outOfRange(); });
        throw std::runtime_error("after");
    });
    ASSERT_EQ(r.messages.size(), 2);
    EXPECT_TRUE(r.messages[0].startsWith(QStringLiteral("IniRead(Kestrune;9;")));
    // An exception that is not a Failure is reported with code 0 and its what() text.
    EXPECT_EQ(r.messages[1], QStringLiteral("FormLoad(Kestrune;0;after)"));
}
