/*
 * Checks the genre table in both directions (number to name, name to number) and the list offered
 * to editors, including how duplicate names, unnamed numbers and near-miss spellings resolve.
 */
#include "tags/GenreTable.h"

#include <gtest/gtest.h>

using namespace kestrune;

TEST(GenreTable, NumberToName)
{
    struct Case {
        int number;
        const char16_t *name;
    } cases[] = {
        {0, u"ブルース"}, {12, u"その他"}, {54, u"ユーロダンス"}, {62, u"ジャングル"},
        {63, u"ネイティブアメリカン"}, {64, u"ユーロダンス"}, {127, u"ドラム＆ベース"}, {145, u"アニメ"},
        {147, u"シンスポップ"}, {148, u"不明"}, {250, u"不明"}, {251, u"声優"},
        {252, u"テクノアンビーント"}, {253, u"萌え萌え"}, {254, u"特撮"}, {255, u"アニメ"},
        {256, u"不明"}, {-1, u"不明"}, {32767, u"不明"}, {-32768, u"不明"},
    };
    // The int16 cast keeps -1, 32767 and -32768 as they are, so numbers far outside 0 to 255 are
    // shown to read as 不明 too.
    for (const Case &c : cases)
        EXPECT_EQ(GenreName(std::int16_t(c.number)), QString::fromUtf16(c.name)) << c.number;
}

TEST(GenreTable, NameToNumber)
{
    struct Case {
        const char16_t *name;
        int number;
    } cases[] = {
        {u"ブルース", 0}, {u"ユーロダンス", 54}, {u"アニメ", 145}, {u"ドラム＆ベース", 127},
        {u"特撮", 254}, {u"声優", 251}, {u"R&B", 14}, {u"テクノ・インダストリアル", 51},
        {u"不明", 12}, {u"", 12}, {u"ブルース ", 12}, {u"Blues", 12}, {u"blues", 12}, {u"r&b", 12},
        {u"ドラム&ベース", 12}, // half-width ampersand is another name
    };
    // Lookup is exact: a trailing space, a Latin spelling, a different case or a half-width
    // ampersand each fall back to 12, as does the empty name.
    for (const Case &c : cases)
        EXPECT_EQ(GenreNumber(QString::fromUtf16(c.name)), c.number) << QString::fromUtf16(c.name).toStdString();
}

TEST(GenreTable, EditorListAndBothDirectionsAgree)
{
    const QStringList &names = GenreNames();
    ASSERT_EQ(names.size(), 152);
    EXPECT_EQ(names.at(54), QStringLiteral("ユーロダンス"));
    EXPECT_EQ(names.at(64), QStringLiteral("ユーロダンス"));
    EXPECT_EQ(names.last(), QStringLiteral("特撮"));
    EXPECT_FALSE(names.contains(QStringLiteral("不明")));
    EXPECT_EQ(names.count(QStringLiteral("アニメ")), 1);
    // Every row reads back to its own number, except the second "ユーロダンス".
    for (int n = 0; n <= 255; ++n) {
        const QString name = GenreName(std::int16_t(n));
        const int back = GenreNumber(name);
        // 64 and 255 share their names with 54 and 145, and the lookup gives 54 and 145 for those
        // names; every number from 148 to 250 reads as 不明, which maps to 12.
        const int expected = n == 64 ? 54 : n == 255 ? 145 : (n >= 148 && n <= 250) ? 12 : n;
        EXPECT_EQ(back, expected) << n;
    }
}
