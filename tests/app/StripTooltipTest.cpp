/*
 * Pins how the info strip picks a column under the pointer and how tooltip text is made. Column
 * edges are running sums of the nine widths, and the tooltip escapes its text and keeps its
 * spaces.
 */
#include "app/StripTooltip.h"

#include <gtest/gtest.h>

using namespace kestrune;

// Edges here are 1440, 2940, 4140 and so on up to 12540. The column is the first, counted from 1,
// whose edge lies beyond x, and 0 past the last edge.
TEST(StripTooltip, ColumnIsTheFirstWhoseSummedEdgeLiesBeyondThePointer)
{
    const std::array<double, 9> w{1440, 1500, 1200, 600, 1200, 900, 1800, 900, 3000};
    struct Case {
        double x;
        int column;
    } cases[] = {{0, 1},     {1439, 1},  {1440, 2}, {2939, 2},  {2940, 3}, {4139.9, 3},
                 {4140, 4},  {12539, 9}, {12540, 0}, {99999, 0}};
    for (const Case &c : cases)
        EXPECT_EQ(stripColumnAt(w, c.x), c.column) << "x=" << c.x;
}

TEST(StripTooltip, EdgesAreRoundedHalfToEvenAsTheyAreSummed)
{
    // 7.5 → 8; 8 + 7.5 = 15.5 → 16; 16 + 0.5 → 16 (a column with no width is never picked).
    const std::array<double, 9> w{7.5, 7.5, 0.5, 0, 0, 0, 0, 0, 10};
    EXPECT_EQ(stripColumnAt(w, 7.9), 1);
    EXPECT_EQ(stripColumnAt(w, 8), 2);
    EXPECT_EQ(stripColumnAt(w, 15.9), 2);
    EXPECT_EQ(stripColumnAt(w, 16), 9);
    EXPECT_EQ(stripColumnAt(w, 26), 0);
    // An empty set of widths has no edges, so every x gives 0.
    EXPECT_EQ(stripColumnAt({}, 0), 0); // all columns shut
}

TEST(StripTooltip, TextIsShownAsWrittenNeverAsMarkup)
{
    EXPECT_EQ(plainTooltip(QString()), QString());
    // Angle brackets, ampersands and double quotes are escaped, so tag text cannot be taken as
    // rich text. An empty text gives no tooltip at all rather than an empty paragraph.
    EXPECT_EQ(plainTooltip(QStringLiteral("<b>歌手</b> & \"x\"")),
              QStringLiteral("<p style='white-space:pre'>&lt;b&gt;歌手&lt;/b&gt; &amp; &quot;x&quot;</p>"));
    EXPECT_EQ(plainTooltip(QStringLiteral("a  b")), QStringLiteral("<p style='white-space:pre'>a  b</p>"));
}
