/*
 * Tests the root list file. parseRootList splits bytes into lines, reading UTF-8 and falling back
 * to CP932. writeRootList and readRootList store that list on disk and load it back, and they
 * throw Failure when the file cannot be reached.
 */
#include "platform/Failure.h"
#include "folders/RootListFile.h"
#include "platform/Cp932.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

using namespace kestrune;

TEST(RootListFile, LinesEndAtCrLfCrOrLf)
{
    struct Case {
        QByteArray bytes;
        QStringList lines;
    } cases[] = {
        {"", {}},
        {"/a\r\n/b\r\n", {QStringLiteral("/a"), QStringLiteral("/b")}},
        {"/a\n/b", {QStringLiteral("/a"), QStringLiteral("/b")}},
        {"/a\r/b\r", {QStringLiteral("/a"), QStringLiteral("/b")}},
        {"/a\r\n\r\n/b", {QStringLiteral("/a"), QString(), QStringLiteral("/b")}},
        {"\n\r", {QString(), QString()}},
        {"/last", {QStringLiteral("/last")}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(parseRootList(c.bytes), c.lines) << c.bytes.toStdString();
}

TEST(RootListFile, ReadsUtf8ElseCp932)
{
    const QString music = QStringLiteral("/home/音楽\\♪");
    EXPECT_EQ(parseRootList(music.toUtf8() + "\r\n"), QStringList{music});
    const QString sjis = QStringLiteral("/mnt/c/音楽");
    // The same kind of path, stored as CP932 bytes, must come back unchanged.
    EXPECT_EQ(parseRootList(cp932::encode(sjis) + "\r\n"), QStringList{sjis});
}

TEST(RootListFile, WritesUtf8WithCrLfAfterEveryLine)
{
    test::TempDir dir;
    const QString path = dir.file(QStringLiteral("RootList.txt"));
    const QStringList entries = {QStringLiteral("/音楽"), QString(), QStringLiteral("/b")};
    writeRootList(path, entries);
    EXPECT_EQ(dir.read(QStringLiteral("RootList.txt")), QStringLiteral("/音楽\r\n\r\n/b\r\n").toUtf8());
    EXPECT_EQ(readRootList(path), entries);
    // An empty list writes an empty file, not a lone line ending.
    writeRootList(path, {});
    EXPECT_EQ(dir.read(QStringLiteral("RootList.txt")), QByteArray());
    EXPECT_EQ(readRootList(path), QStringList());
}

TEST(RootListFile, FailuresNameTheFile)
{
    test::TempDir dir;
    const QString path = dir.file(QStringLiteral("no/such/RootList.txt"));
    try {
        writeRootList(path, {QStringLiteral("/a")});
        FAIL() << "written";
    } catch (const Failure &f) {
        // The missing parent folder makes the write fail with ENOENT, and the description ends
        // with the path, which shows the user which file failed.
        EXPECT_EQ(f.number(), ENOENT);
        EXPECT_TRUE(f.description().endsWith(path)) << f.description().toStdString();
    }
    EXPECT_THROW(readRootList(path), Failure);
}
