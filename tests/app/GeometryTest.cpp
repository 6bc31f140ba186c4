/*
 * Checks three window geometry helpers against tables of cases. The first decides whether a
 * control follows its window's size beyond fixed margins. The second turns a measured window
 * geometry into 16-bit values, falling back to the stored one. The third chooses between a strip
 * width's stored text and a recomputed value.
 */
#include "common/Geometry.h"

#include <gtest/gtest.h>

using namespace kestrune;

TEST(Geometry, ControlFollowsWindowOnlyBeyondItsMargins)
{
    struct Case {
        double w, h;
        bool follows;
        double cw, ch;
    } cases[] = {{7095, 5520, true, 5195, 3920}, {1900, 5520, false, 0, 0}, {1901, 1601, true, 1, 1},
                 {5000, 1600, false, 0, 0},      {0, 0, false, 0, 0}};
    for (const Case &c : cases) {
        // The control gets the window less the margins: 7095 − 1900 = 5195 and 5520 − 1600 = 3920.
        // A dimension equal to its margin, such as 1900 or 1600, gives no size at all, so both
        // dimensions must exceed their margins.
        const auto r = stretchedControl(c.w, c.h, 1900, 1600);
        EXPECT_EQ(r.has_value(), c.follows) << c.w << "x" << c.h;
        if (r && c.follows) {
            EXPECT_EQ(r->width, c.cw);
            EXPECT_EQ(r->height, c.ch);
        }
    }
    // The width of 250 is under the 300 margin, so nothing follows even though the height of 6000
    // is well past 1100.
    EXPECT_FALSE(stretchedControl(250, 6000, 300, 1100)); // the tag editor at 250 twips wide
}

TEST(Geometry, CapturedGeometryRoundsAndKeepsStoredWhenOutOfRange)
{
    // This is the fallback geometry: when any captured value is refused, all four fields come from
    // here.
    const WindowGeometry stored{7000, 5000, 100, 200};
    struct Case {
        double w, h, top, left;
        bool topRule;
        WindowGeometry expected;
    } cases[] = {
        {8000.5, 6001.5, 30.5, 45, true, {8000, 6002, 30, 45}},
        {8000, 6000, 32768, 0, true, stored},         // far down: the start-up values stay
        {8000, 6000, 32768, 0, false, stored},        // outside 16 bits anyway
        {8000, 6000, 32767.4, 0, true, {8000, 6000, 32767, 0}},
        {8000, 6000, -480000, -480000, true, stored}, // minimised
        {40000, 6000, 0, 0, true, stored},
    };
    for (const Case &c : cases) {
        // Values round half to even (8000.5 to 8000, 6001.5 to 6002, 30.5 to 30). A top of 32768,
        // a width of 40000 or a minimised position makes the whole result the stored geometry, not
        // just that one field.
        const WindowGeometry g = capturedGeometry(c.w, c.h, c.top, c.left, stored, c.topRule);
        EXPECT_EQ(g.Width, c.expected.Width);
        EXPECT_EQ(g.Height, c.expected.Height);
        EXPECT_EQ(g.Top, c.expected.Top);
        EXPECT_EQ(g.Left, c.expected.Left);
    }
}

TEST(Geometry, StripWidthTextKeepsTheStoredTextWhileUnchanged)
{
    struct Case {
        const char *stored;
        int applied, current;
        const char *written;
    } cases[] = {{"1234.5", 82, 82, "1234.5"}, {"2000", 133, 133, "2000"}, {"1234.5", 82, 90, "1350"},
                 {"", 100, 100, "1500"},       {"abc", 100, 100, "1500"}};
    // While applied equals current, the stored text comes back as written unless it is empty or
    // not a number. Otherwise the text is current × 15, e.g. 90 × 15 = 1350 or 100 × 15 = 1500.
    for (const Case &c : cases)
        EXPECT_EQ(stripWidthText(QString::fromLatin1(c.stored), c.applied, c.current, 15.0), QString::fromLatin1(c.written));
}
