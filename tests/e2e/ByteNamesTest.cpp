// File names that are not UTF-8 in the real program: a root folder named in
// CP932 stands in the tree, its CP932-named file shows as "テスト.mp3" and
// plays itself, and in the tag editor it and a file whose name is shown alike
// each keep their own tag.
#include "Audio.h"
#include "E2e.h"

#include "platform/Cp932.h"
#include "support/AudioFiles.h"
#include "support/ByteNames.h"
#include "tags/ID3Module.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <unistd.h>

using namespace kestrune;

namespace {

QString s(const char *t) { return QString::fromUtf8(t); }

const QString kMainTitle = s("^Kestrune 1\\.20$");
const QByteArray kMusic = "\x89\xb9\x8a\x79"; // 音楽 in CP932

// The tag editor's grid, as TagEditorTest's settings place it.
const int kWidths[10] = {120, 60, 160, 160, 120, 120, 50, 120, 100, 80};
constexpr int kGridTop = 48, kRowHeight = 27, kHeaderGuess = 25;

void clickCell(const QString &window, int row, int column)
{
    int x = 1;
    for (int c = 0; c < column; ++c)
        x += kWidths[c];
    e2e::App::click(window, x + kWidths[column] / 2, kGridTop + kHeaderGuess + row * kRowHeight + kRowHeight / 2);
    QThread::msleep(150);
}

// A tone of `hz` with a tag titled `title`, under a name given as bytes.
void putSong(const e2e::App &app, const std::string &path, int hz, const QString &title)
{
    const QString made = app.file(s("tone.mp3"));
    ASSERT_TRUE(test::makeTone(made, hz, 6));
    ASSERT_EQ(::rename(pathBytes(made).c_str(), path.c_str()), 0) << path;
    ID3Tag tag;
    tag.Title = title;
    ID3Write(nameText(QByteArray::fromStdString(path)), tag);
}

} // namespace

TEST(ByteNames, ACp932RootAndFileShowPlayAndTakeTheirOwnTag)
{
    if (!e2e::inTestEnvironment())
        GTEST_SKIP() << "runs inside tools/testenv.sh";
    e2e::App app;
    const test::RawCleanup cleanApp(app.dir());
    const std::string root = test::rawPath(app.dir(), kMusic);
    ASSERT_TRUE(test::makeFolderRaw(root));
    const std::string cp932File = root + '/' + test::kCp932Name.toStdString();
    const std::string lookalikeFile = root + '/' + test::kLookalikeName.toStdString();
    putSong(app, cp932File, 440, s("CP932の曲"));
    putSong(app, lookalikeFile, 880, s("そっくりの曲"));
    const QByteArray lookalikeBefore = test::readRaw(lookalikeFile);

    // The tag editor opens on the working folder, which the test environment
    // makes the temporary folder: there the same two files, by hard links.
    // (Qt resolves that folder's path, and would lose a CP932 name on the way.)
    QTemporaryDir work;
    ASSERT_TRUE(work.isValid());
    const test::RawCleanup cleanWork(work.path());
    ASSERT_EQ(::link(cp932File.c_str(), test::rawPath(work.path(), test::kCp932Name).c_str()), 0);
    ASSERT_EQ(::link(lookalikeFile.c_str(), test::rawPath(work.path(), test::kLookalikeName).c_str()), 0);

    app.writeFile(s("RootList.txt"), QByteArray::fromStdString(root) + "\r\n");
    QString ini = s("[ボリューム]\r\nvolome=100\r\n[ウィンドウ情報]\r\nForm1Width=9000\r\nForm1Height=7500\r\n"
                    "Form1Top=0\r\nForm1Left=0\r\nForm2Width=4680\r\nForm2Height=3195\r\nForm2Top=0\r\n"
                    "Form2Left=9200\r\nForm4Width=18000\r\nForm4Height=7500\r\nForm4Top=3500\r\nForm4Left=2000\r\n"
                    "[再生方法]\r\nRepeatFile=One\r\nRepeatFileLoop=0\r\nRepeatFolder=One\r\nRepeatFolderLoop=0\r\n"
                    "[タグリスト]\r\n");
    const char *keys[10] = {"FilePath", "FileSize", "FileName", "SongName", "Artist", "Album", "year", "Comment", "Genre", "Ver."};
    for (int c = 0; c < 10; ++c)
        ini += s(keys[c]) + u'=' + QString::number(kWidths[c] * 15) + s("\r\n");
    app.writeFile(s("status.ini"), cp932::encode(ini));

    // A file manager that notes the URL it is handed.
    QDir().mkpath(app.file(s("bin")));
    app.writeFile(s("bin/xdg-open"), "#!/bin/sh\nprintf '%s' \"$1\" > \"$(dirname \"$0\")/opened\"\n");
    QFile::setPermissions(app.file(s("bin/xdg-open")), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    app.setEnv(s("PATH"), app.file(s("bin")) + u':' + qEnvironmentVariable("PATH"));

    const QByteArray oldTmp = qgetenv("TMPDIR");
    qputenv("TMPDIR", QFile::encodeName(work.path()));
    app.start();
    qputenv("TMPDIR", oldTmp);
    const QString main = app.waitForWindow(kMainTitle);
    ASSERT_FALSE(main.isEmpty()) << app.output().toStdString();
    QThread::msleep(800);

    // The root stands in the tree; a click lists its files.
    e2e::App::click(main, 150, 82);
    QThread::msleep(300);
    e2e::App::click(main, 16 + 32, 176 + 12); // File List
    const QString list = app.waitForWindow(s("^File List$"));
    ASSERT_FALSE(list.isEmpty());
    QThread::msleep(500);
    e2e::App::screenshot(s("root"), s("bytenames-tree-and-file-list.png"));

    // Item 1 is テスト.mp3: its own tone sounds, not the lookalike's.
    e2e::Recorder rec;
    rec.start();
    e2e::App::click(main, 368 + 16, 48 + 9);
    e2e::run(s("xdotool"), {s("key"), s("ctrl+a"), s("type"), s("1")});
    e2e::run(s("xdotool"), {s("key"), s("Return")});
    EXPECT_TRUE(rec.waitFor(true)) << "テスト.mp3 sounds";
    QThread::msleep(1500);
    e2e::App::click(main, 86, 14); // stop
    const std::vector<int> runs = e2e::toneRuns(rec.stop(), {440, 880});
    EXPECT_EQ(runs, std::vector<int>{440});
    EXPECT_TRUE(app.reports().isEmpty()) << app.reports().join(u'\n').toStdString();

    // The tag editor: both rows with their own tags; a title edited in the first changes that file alone.
    e2e::App::click(main, 48, 252); // tagInfo
    const QString editor = app.waitForWindow(s("^タグ情報編集$"));
    ASSERT_FALSE(editor.isEmpty()) << app.output().toStdString();
    QThread::msleep(500);
    e2e::App::screenshot(editor, s("bytenames-tageditor.png"));
    clickCell(editor, 0, 3);
    e2e::run(s("xdotool"), {s("type"), s("--delay"), s("30"), s("Edited")});
    QThread::msleep(150);
    e2e::App::click(editor, 110, 28); // apply
    QThread::msleep(500);
    e2e::App::screenshot(editor, s("bytenames-tageditor-applied.png"));
    EXPECT_EQ(ID3Read(nameText(QByteArray::fromStdString(cp932File))).Title, s("Edited"));
    EXPECT_EQ(test::readRaw(lookalikeFile), lookalikeBefore) << "the lookalike is untouched";
    EXPECT_EQ(ID3Read(nameText(QByteArray::fromStdString(lookalikeFile))).Title, s("そっくりの曲"));
    EXPECT_TRUE(app.reports().isEmpty()) << app.reports().join(u'\n').toStdString();

    // Folder開く hands the root over by its own bytes.
    e2e::App::click(main, 48, 316);
    EXPECT_TRUE(e2e::waitUntil([&] { return !app.readFile(s("bin/opened")).isEmpty(); }));
    EXPECT_EQ(app.readFile(s("bin/opened")), "file://" + QByteArray::fromStdString(root).toPercentEncoding("/"));

    e2e::App::closeWindow(main);
    EXPECT_TRUE(app.waitForExit());
    EXPECT_EQ(app.readFile(s("RootList.txt")), QByteArray::fromStdString(root) + "\r\n");
}

TEST(ByteNames, TheProgramKeepsItsFilesBesideItInAFolderNamedInCp932)
{
    if (!e2e::inTestEnvironment())
        GTEST_SKIP() << "runs inside tools/testenv.sh";
    e2e::App app;
    const test::RawCleanup cleanApp(app.dir());
    // The program itself in a folder named "プレーヤ" in CP932, started through a link.
    const std::string home = test::rawPath(app.dir(), "\x83\x76\x83\x8c\x81\x5b\x83\x84");
    ASSERT_TRUE(test::makeFolderRaw(home));
    const std::string binary = home + "/kestrune";
    const std::string started = pathBytes(app.file(s("kestrune")));
    ASSERT_EQ(::rename(started.c_str(), binary.c_str()), 0);
    ASSERT_EQ(::symlink(binary.c_str(), started.c_str()), 0);

    app.start();
    const QString main = app.waitForWindow(kMainTitle);
    ASSERT_FALSE(main.isEmpty()) << app.output().toStdString();
    QThread::msleep(800);
    e2e::App::closeWindow(main);
    ASSERT_TRUE(app.waitForExit());
    EXPECT_TRUE(app.reports().isEmpty()) << app.reports().join(u'\n').toStdString();
    // The first start's root list names the program's folder by its bytes; the settings lie beside it.
    EXPECT_EQ(test::readRaw(home + "/RootList.txt"), QByteArray::fromStdString(home) + "\r\n");
    EXPECT_FALSE(test::readRaw(home + "/status.ini").isEmpty());
}
