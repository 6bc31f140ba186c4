/*
 * Pins the number handling that settings text goes through. It covers reading the leading number
 * of a string, rounding to 16 bits with an overflow Failure, and formatting a float as short
 * decimal text.
 */
#include "platform/Failure.h"
#include "common/NumberText.h"

#include <gtest/gtest.h>

using namespace kestrune;

TEST(NumberText, LeadingNumber)
{
    struct Case {
        const char16_t *text;
        double value;
    } cases[] = {
        {u"", 0},         {u"12", 12},        {u"12abc", 12},    {u"1 2", 12},      {u"\t-3\n4", -34},
        {u"abc", 0},      {u"5000.6", 5000.6}, {u"+7", 7},        {u".5", 0.5},      {u"1.2.3", 1.2},
        {u"1E3", 1000},   {u"2d2", 200},      {u"1E", 1},        {u"1e-1", 0.1},    {u"&H10", 16},
        {u"&hff", 255},   {u"&HFFFF", -1},    {u"&H8000", -32768}, {u"&H10000", 65536}, {u"&O17", 15},
        {u"&O8", 0},      {u"&X1", 0},        {u"-", 0},         {u"１２", 0},       {u"\r5", 0},
    };
    // Spaces, tabs and newlines inside the number are skipped ("1 2" is 12, "\t-3\n4" is −34), but
    // a leading carriage return or fullwidth digits give 0. D works like E as an exponent, and &H
    // values up to FFFF wrap to 16-bit signed.
    for (const Case &c : cases)
        EXPECT_DOUBLE_EQ(leadingNumber(QString::fromUtf16(c.text)), c.value) << QString::fromUtf16(c.text).toStdString();
    // An exponent too large for a double throws rather than giving infinity.
    EXPECT_THROW(leadingNumber(u"1E999"), Failure);
}

TEST(NumberText, ToInt16RoundsHalfToEvenAndOverflows)
{
    struct Case {
        double in;
        int out;
    } cases[] = {{0.5, 0},   {1.5, 2},   {2.5, 2},        {-2.5, -2},       {5000.6, 5001},
                 {32767, 32767}, {-32768, -32768}, {32767.4, 32767}, {-32768.5, -32768}};
    for (const Case &c : cases)
        EXPECT_EQ(toInt16(c.in), c.out) << c.in;
    // 32767.5 rounds half to even to 32768 and −32768.6 rounds to −32769, both outside 16 bits.
    // Each must throw Failure number 6 from Kestrune.
    for (double bad : {32767.5, 40000.0, -32769.0, -32768.6}) {
        try {
            toInt16(bad);
            ADD_FAILURE() << bad;
        } catch (const Failure &f) {
            EXPECT_EQ(f.number(), 6);
            EXPECT_EQ(f.source(), QStringLiteral("Kestrune"));
        }
    }
}

TEST(NumberText, SingleText)
{
    struct Case {
        float in;
        const char *out;
    } cases[] = {{1440.f, "1440"}, {1234.5f, "1234.5"}, {2000.f, "2000"}, {0.f, "0"}, {1500.25f, "1500.25"},
                 {-15.f, "-15"},   {123456.7f, "123456.7"}};
    for (const Case &c : cases)
        EXPECT_EQ(singleText(c.in), QString::fromLatin1(c.out)) << c.in;
}
