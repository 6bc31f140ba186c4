// The real program's tag editor: opened from the main window on the working
// folder, edited by clicking and typing, applied, and its column widths kept
// across a close and a restart.
#include "E2e.h"

#include "platform/Cp932.h"
#include "tags/ID3Module.h"

#include <QDir>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

using namespace kestrune;

namespace {

const QString kMainTitle = QStringLiteral("^Kestrune 1\\.20$");
// The tag editor's title, anchored so only that window matches.
const QString kEditorTitle = QStringLiteral("^タグ情報編集$");

// Column widths in pixels (15 twips each), as the settings below give them.
const int kWidths[10] = {120, 60, 160, 160, 120, 120, 50, 120, 100, 80};
// At 15 twips a pixel, 720 / 15 = 48; likewise 400 / 15 ≈ 26.7 is taken as 27 for a row.
constexpr int kGridTop = 48;    // 720 twips
constexpr int kRowHeight = 27;  // 400 twips
constexpr int kHeaderGuess = 25; // the header's height; a click lands inside a row either way

// A 128-byte ID3v1 tag, each field fitted by FitBytes to its width: "TAG" 3 + title 30 + artist 30
// + empty album 30 + year 4 + empty comment 30 + genre 1 = 128.
QByteArray tag(const QString &title, const QString &artist, quint8 genre)
{
    return QByteArray("TAG") + FitBytes(title, 30) + FitBytes(artist, 30) + FitBytes(QString(), 30) +
           FitBytes(QStringLiteral("2001"), 4) + FitBytes(QString(), 30) + char(genre);
}

// Same 128-byte size as tag(): 3 + 124 zero bytes + 1 genre byte, every text field empty.
QByteArray emptyTag(quint8 genre) { return QByteArray("TAG") + QByteArray(124, '\0') + char(genre); }

// One frame pixel plus the widths of the columns before it; column 3 starts at 1 + 120 + 60 + 160
// = 341.
int columnLeft(int column)
{
    int x = 1; // the grid's frame
    for (int c = 0; c < column; ++c)
        x += kWidths[c];
    return x;
}

void clickCell(const QString &window, int row, int column)
{
    // Clicks the cell's centre, rows counted from the first row under the header: row 0, column 3
    // lands at x = 341 + 80 = 421, y = 48 + 25 + 0 + 13 = 86.
    e2e::App::click(window, columnLeft(column) + kWidths[column] / 2, kGridTop + kHeaderGuess + row * kRowHeight + kRowHeight / 2);
    // Gives the editor time to take the click before the next input arrives.
    QThread::msleep(150);
}

void type(const QString &text)
{
    // xdotool types into whatever has focus, 30 ms between keys, so the text goes to the cell the
    // click just before opened.
    e2e::run(QStringLiteral("xdotool"), {QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("30"), text});
    QThread::msleep(150);
}

// The editor beside the main window, its columns as kWidths gives them.
QString editorSettings()
{
    // Form1 is 7095 twips (473 px) wide at the left edge and Form4 starts at Left=7500 (500 px),
    // so the editor sits beside the main window and the two do not overlap.
    QString ini = QStringLiteral("[ウィンドウ情報]\r\nForm1Width=7095\r\nForm1Height=5520\r\nForm1Top=0\r\nForm1Left=0\r\n"
                                 "Form4Width=18000\r\nForm4Height=7500\r\nForm4Top=0\r\nForm4Left=7500\r\n"
                                 "[タグリスト]\r\n");
    // Key i is given kWidths[i], so this order must follow the grid's columns as columnLeft counts
    // them.
    const QStringList keys = {QStringLiteral("FilePath"), QStringLiteral("FileSize"), QStringLiteral("FileName"),
                              QStringLiteral("SongName"), QStringLiteral("Artist"),   QStringLiteral("Album"),
                              QStringLiteral("year"),     QStringLiteral("Comment"),  QStringLiteral("Genre"),
                              QStringLiteral("Ver.")};
    // Widths are stored in twips: 120 px is written as 1800.
    for (int c = 0; c < 10; ++c)
        ini += keys[c] + u'=' + QString::number(kWidths[c] * 15) + QStringLiteral("\r\n");
    return ini;
}

QString settingsText(const e2e::App &app) { return cp932::decode(app.readFile(QStringLiteral("status.ini"))); }

int settingValue(const QString &ini, const QString &section, const QString &key)
{
    const qsizetype at = ini.indexOf(u'[' + section + u']');
    // The leading '\n' anchors the key at a line start, and searching from the section header
    // matters because SongName, Artist and others also sit under [曲情報表示幅], which comes earlier in
    // the file; -99999 marks "not found".
    const auto m = QRegularExpression(u'\n' + QRegularExpression::escape(key) + QStringLiteral("=(-?\\d+)")).match(ini, at);
    return m.hasMatch() ? m.captured(1).toInt() : -99999;
}

} // namespace

TEST(TagEditor, EditApplyAndKeepTheColumnWidths)
{
    if (!e2e::inTestEnvironment())
        GTEST_SKIP() << "runs inside tools/testenv.sh";
    // The editor opens on the program's working folder, which the test
    // environment makes the temporary folder: make that our music folder.
    QTemporaryDir music;
    ASSERT_TRUE(music.isValid());
    const QByteArray oldTmp = qgetenv("TMPDIR");
    // The launched program takes this TMPDIR as its working folder; the scope guard puts the old
    // value back when the test ends, also after a failed ASSERT.
    qputenv("TMPDIR", QFile::encodeName(music.path()));
    auto restoreTmp = qScopeGuard([&] { qputenv("TMPDIR", oldTmp); });

    // 2000 filler bytes stand in for audio; the files are checked as body + tag, so the body must
    // come back unchanged.
    const QByteArray body(2000, '\x55');
    // An ASSERT inside the lambda returns only from the lambda, so a failed open does not stop the
    // test.
    auto put = [&](const QString &name, const QByteArray &bytes) {
        QFile f(QDir(music.path()).filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    };
    // a.mp3 and b.mp3 carry 128-byte tags, c.mp3 none; rows follow name order a, b, c, which the
    // row numbers in the clicks below depend on.
    put(QStringLiteral("a.mp3"), body + tag(QStringLiteral("Old"), QStringLiteral("Someone"), 17));
    put(QStringLiteral("b.mp3"), body + tag(QStringLiteral("Bee"), QStringLiteral("Other"), 8));
    put(QStringLiteral("c.mp3"), body);

    e2e::App app;
    app.writeFile(QStringLiteral("status.ini"), cp932::encode(editorSettings()));
    QString ini;

    app.start();
    const QString main = app.waitForWindow(kMainTitle);
    ASSERT_FALSE(main.isEmpty()) << app.output().toStdString();
    // Clicks where the main window's tagInfo control sits, as its comment names it.
    e2e::App::click(main, 48, 252); // tagInfo
    const QString editor = app.waitForWindow(kEditorTitle);
    ASSERT_FALSE(editor.isEmpty()) << app.output().toStdString();
    // Lets the grid fill before the pixel-placed clicks below.
    QThread::msleep(500);

    clickCell(editor, 0, 3); // a.mp3, title
    type(QStringLiteral("New Title"));
    clickCell(editor, 0, 8); // a.mp3, genre
    // The check below expects a.mp3's genre byte to change from 17 to 14 after this text.
    type(QStringLiteral("R&B"));
    clickCell(editor, 1, 9); // b.mp3, version
    // After this, b.mp3 is expected to lose its tag entirely and equal the bare body.
    type(QStringLiteral("None"));
    clickCell(editor, 2, 2); // c.mp3, name
    type(QStringLiteral("c renamed.mp3"));
    e2e::App::screenshot(editor, QStringLiteral("tageditor-edited.png"));
    e2e::App::click(editor, 110, 28); // Command2, apply
    QThread::msleep(500);
    e2e::App::screenshot(editor, QStringLiteral("tageditor-applied.png"));

    auto read = [&](const QString &name) {
        QFile f(QDir(music.path()).filePath(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(missing)");
    };
    // Compared as hex strings so a failure shows which byte differs; the artist keeps "Someone"
    // because only title and genre were edited.
    EXPECT_EQ(read(QStringLiteral("a.mp3")).toHex().toStdString(),
              (body + tag(QStringLiteral("New Title"), QStringLiteral("Someone"), 14)).toHex().toStdString());
    // Size first, so a failure reads plainly as a length difference before the full comparison.
    EXPECT_EQ(read(QStringLiteral("b.mp3")).size(), body.size());
    EXPECT_EQ(read(QStringLiteral("b.mp3")), body);
    // Editing the name marked the row: the untagged file got a tag, then its new name.
    EXPECT_EQ(read(QStringLiteral("c renamed.mp3")), body + emptyTag(12));
    // The rename moves the file: the old name must be gone, not left as a copy.
    EXPECT_FALSE(QFile::exists(QDir(music.path()).filePath(QStringLiteral("c.mp3"))));

    // Widen the title column by dragging its right edge in the header.
    const int edge = columnLeft(4) - 1;
    // Ten pixels below the grid's top falls inside the header, whose height is guessed at 25.
    const int headerY = kGridTop + 10;
    // Presses at columnLeft(4) - 1 = 1 + 120 + 60 + 160 + 160 - 1 = 500, the last pixel of column
    // 3, where the header lets a drag start.
    e2e::run(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QStringLiteral("--sync"), QStringLiteral("--window"), editor,
                                         QString::number(edge), QString::number(headerY), QStringLiteral("mousedown"),
                                         QStringLiteral("1")});
    QThread::msleep(100);
    // Six 10-pixel moves with pauses, ending 60 px right, so the header sees a drag rather than
    // one jump; the expected width below adds exactly these 60 px.
    for (int dx = 10; dx <= 60; dx += 10) {
        e2e::run(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QStringLiteral("--window"), editor,
                                             QString::number(edge + dx), QString::number(headerY)});
        QThread::msleep(30);
    }
    // Released at the last pointer position, 60 px right of the edge.
    e2e::run(QStringLiteral("xdotool"), {QStringLiteral("mouseup"), QStringLiteral("1")});
    QThread::msleep(200);

    // The editor is closed first, so at exit it is not open and Form4Open is written as 0.
    e2e::App::closeWindow(editor);
    QThread::msleep(300);
    e2e::App::closeWindow(main);
    ASSERT_TRUE(app.waitForExit());
    ini = settingsText(app);
    const int songWidth = settingValue(ini, QStringLiteral("タグリスト"), QStringLiteral("SongName"));
    // (160 + 60) * 15 = 3300 twips; the Artist column beside it must keep 120 * 15 = 1800.
    EXPECT_EQ(songWidth, (kWidths[3] + 60) * 15) << ini.toStdString();
    EXPECT_EQ(settingValue(ini, QStringLiteral("タグリスト"), QStringLiteral("Artist")), kWidths[4] * 15);
    EXPECT_EQ(settingValue(ini, QStringLiteral("ウィンドウ情報"), QStringLiteral("Form4Open")), 0);

    // Open again in a new run: the editor shows the widths it closed with,
    // and stays open at exit, so it reopens at the next start.
    app.start();
    const QString main2 = app.waitForWindow(kMainTitle);
    ASSERT_FALSE(main2.isEmpty());
    e2e::App::click(main2, 48, 252);
    const QString editor2 = app.waitForWindow(kEditorTitle);
    ASSERT_FALSE(editor2.isEmpty());
    QThread::msleep(500);
    e2e::App::screenshot(editor2, QStringLiteral("tageditor-reopened.png"));
    // Only the main window is closed this time, so the editor is still open at exit and Form4Open
    // becomes 1.
    e2e::App::closeWindow(main2);
    ASSERT_TRUE(app.waitForExit());
    ini = settingsText(app);
    // The width saved after the drag survives a load and another save unchanged.
    EXPECT_EQ(settingValue(ini, QStringLiteral("タグリスト"), QStringLiteral("SongName")), songWidth);
    EXPECT_EQ(settingValue(ini, QStringLiteral("ウィンドウ情報"), QStringLiteral("Form4Open")), 1);

    app.start();
    // No click on tagInfo this time: the editor must open on its own because Form4Open was 1.
    ASSERT_FALSE(app.waitForWindow(kEditorTitle).isEmpty()) << "an editor open at exit opens at start-up";
    e2e::App::closeWindow(app.waitForWindow(kMainTitle));
    ASSERT_TRUE(app.waitForExit());
}

TEST(TagEditor, ClickingThroughEveryCellWritesNothingAndOneTitleChangesOneFile)
{
    if (!e2e::inTestEnvironment())
        GTEST_SKIP() << "runs inside tools/testenv.sh";
    QTemporaryDir music;
    ASSERT_TRUE(music.isValid());
    const QByteArray oldTmp = qgetenv("TMPDIR");
    qputenv("TMPDIR", QFile::encodeName(music.path()));
    auto restoreTmp = qScopeGuard([&] { qputenv("TMPDIR", oldTmp); });
    // A 3000-byte file with no tag, beside readme.txt, a file that is not music but still fills a
    // row.
    const QByteArray body(3000, '\x33');
    const QByteArray readme("a short readme.\n");
    auto put = [&](const QString &name, const QByteArray &bytes) {
        QFile f(QDir(music.path()).filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    };
    auto read = [&](const QString &name) {
        QFile f(QDir(music.path()).filePath(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(missing)");
    };
    put(QStringLiteral("song.mp3"), body); // no tag
    put(QStringLiteral("readme.txt"), readme);

    e2e::App app;
    app.writeFile(QStringLiteral("status.ini"), cp932::encode(editorSettings()));
    app.start();
    const QString main = app.waitForWindow(kMainTitle);
    ASSERT_FALSE(main.isEmpty()) << app.output().toStdString();
    e2e::App::click(main, 48, 252); // tagInfo
    const QString editor = app.waitForWindow(kEditorTitle);
    ASSERT_FALSE(editor.isEmpty()) << app.output().toStdString();
    QThread::msleep(500);

    // Every cell, forth and back: the editors take each cell's text in turn.
    for (int row = 0; row < 2; ++row)
        for (int column = 2; column < 10; ++column)
            clickCell(editor, row, column);
    // Back in reverse order, so each cell is left towards both of its neighbours.
    for (int row = 1; row >= 0; --row)
        for (int column = 9; column >= 2; --column)
            clickCell(editor, row, column);
    e2e::App::screenshot(editor, QStringLiteral("tageditor-clicked-through.png"));
    e2e::App::click(editor, 110, 28); // Command2, apply
    QThread::msleep(500);
    // Visiting every cell and applying must leave both files byte for byte as written.
    EXPECT_EQ(read(QStringLiteral("readme.txt")), readme);
    EXPECT_EQ(read(QStringLiteral("song.mp3")), body);

    // readme.txt sorts first: the song is row 1.
    clickCell(editor, 1, 3);
    // Only the title is typed, so the tag created has every other text field empty.
    type(QStringLiteral("Only This"));
    e2e::App::click(editor, 110, 28);
    QThread::msleep(500);
    EXPECT_EQ(read(QStringLiteral("readme.txt")), readme);
    const QByteArray song = read(QStringLiteral("song.mp3"));
    // The body is kept and the tag is appended after it.
    EXPECT_EQ(song.left(body.size()), body);
    // "TAG", the title in 30 bytes, then 94 zero bytes for artist, album, year and comment (30 +
    // 30 + 4 + 30 = 94), and genre 12, the same byte emptyTag(12) gives a newly tagged file.
    EXPECT_EQ(song.mid(body.size()).toHex().toStdString(),
              (QByteArray("TAG") + FitBytes(QStringLiteral("Only This"), 30) + QByteArray(94, '\0') + char(12))
                  .toHex().toStdString());
    // Any report raised during the run fails the test and is printed.
    EXPECT_TRUE(app.reports().isEmpty()) << app.reports().join(u'\n').toStdString();
    e2e::App::closeWindow(main);
    ASSERT_TRUE(app.waitForExit());
}
