/*
 * Checks the CP932 codec in both directions. Characters that other Shift-JIS tables map
 * differently must take Windows' codes. Each broken sequence decodes to U+FFFD and decoding goes
 * on after it, while each character with no code encodes as a question mark. File text is read as
 * UTF-8 when it is valid and as CP932 otherwise.
 */
#include "platform/Cp932.h"

#include <gtest/gtest.h>

using namespace kestrune;

namespace {
// Each int becomes one byte, so values above 0x7F can be given without escapes in a string
// literal.
QByteArray bytes(std::initializer_list<int> b)
{
    QByteArray out;
    for (int v : b)
        out.append(char(v));
    return out;
}
} // namespace

TEST(Cp932, RoundTripsWindowsMappings)
{
    struct Case {
        const char16_t *text;
        QByteArray encoded;
    } cases[] = {
        {u"abc", "abc"},
        {u"\\", bytes({0x5C})},                 // a backslash, not a yen sign
        {u"～", bytes({0x81, 0x60})},            // U+FF5E
        {u"＼", bytes({0x81, 0x5F})},            // U+FF3C
        {u"①", bytes({0x87, 0x40})},            // NEC special character
        {u"ｱｲｳ", bytes({0xB1, 0xB2, 0xB3})},     // half-width katakana
        {u"髙", bytes({0xFB, 0xFC})},            // IBM extension kanji
        {u"ブルース", bytes({0x83, 0x75, 0x83, 0x8B, 0x81, 0x5B, 0x83, 0x58})},
    };
    for (const Case &c : cases) {
        const QString text = QString::fromUtf16(c.text);
        EXPECT_EQ(cp932::encode(text), c.encoded) << text.toStdString();
        EXPECT_EQ(cp932::decode(c.encoded), text) << text.toStdString();
    }
}

TEST(Cp932, BrokenBytesDecodeToReplacementAndGoOn)
{
    const QString fffd(QChar(0xFFFD));
    struct Case {
        QByteArray in;
        QString out;
    } cases[] = {
        {bytes({'a', 0x82}), QStringLiteral("a") + fffd},             // lead byte standing last
        {bytes({0x82, 'A' - 0x30, 'b'}), fffd + QChar(0x11) + u'b'},    // lead byte before a non-trail byte
        {bytes({0x85, 0x40, 'z'}), fffd + u'z'},                        // unmapped pair
    };
    // In the second case 'A' - 0x30 is 0x11, which is no trail byte, so only the lead byte is
    // replaced and 0x11 decodes on its own.
    for (const Case &c : cases)
        EXPECT_EQ(cp932::decode(c.in), c.out);
}

TEST(Cp932, UnencodableCharactersBecomeQuestionMarks)
{
    EXPECT_EQ(cp932::encode(u"a\u00E9b"), QByteArray("a?b"));
    EXPECT_EQ(cp932::encode(QString::fromUtf8("x\xF0\x9F\x8E\xB5y")), QByteArray("x?y")); // outside the BMP
}

TEST(Cp932, FileTextIsUtf8WhenValidElseCp932)
{
    EXPECT_EQ(cp932::decodeFileText(QByteArray("\xE3\x83\x9C", 3)), QStringLiteral("ボ"));
    EXPECT_EQ(cp932::decodeFileText(bytes({0x83, 0x7B})), QStringLiteral("ボ"));
}
