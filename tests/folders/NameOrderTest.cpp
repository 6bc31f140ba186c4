#include "platform/FileSystem.h"

#include <gtest/gtest.h>

using namespace kestrune;

TEST(NameOrder, ComparesAsAUserReadsNames)
{
    struct Case {
        const char *before, *after;
    } cases[] = {
        {"track 2", "track 10"},     // digit runs by value
        {"a", "B"},                  // letter case ignored
        {"Abc", "abc"},              // a tie goes to the exact name
        {"a01", "a1"},               // equal values: exact name decides
        {"a1b", "a01c"},             // ...but only after the rest of the name
        {"file", "file1"},           // a prefix first
        {"x9y", "x10a"},
        {"disc 1 track 9", "disc 1 track 10"},
        {"99", "100"},
        {"00000000000000000000001", "2"}, // runs longer than any integer
        {"ä", "Äb"},                 // case folding beyond ASCII
        {"あ", "い"},
        {"Z", "あ"},
    };
    for (const Case &c : cases) {
        const QString a = QString::fromUtf8(c.before), b = QString::fromUtf8(c.after);
        EXPECT_LT(compareNames(a, b), 0) << c.before << " < " << c.after;
        EXPECT_GT(compareNames(b, a), 0) << c.after << " > " << c.before;
        EXPECT_EQ(compareNames(a, a), 0) << c.before;
    }
}

TEST(NameOrder, SortsAListTotally)
{
    QStringList names = {QStringLiteral("Track10"), QStringLiteral("track2"), QStringLiteral("Track2"),
                         QStringLiteral("track02"), QStringLiteral("intro"), QStringLiteral("Zeta")};
    sortByName(names);
    EXPECT_EQ(names, (QStringList{QStringLiteral("intro"), QStringLiteral("Track2"), QStringLiteral("track02"),
                                  QStringLiteral("track2"), QStringLiteral("Track10"), QStringLiteral("Zeta")}));
}
