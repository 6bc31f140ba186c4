/*
 * Drives the main window, Form1, against fakes for the platform, mixer, folder picker and error
 * reporting, over folder trees made in a temporary program folder. Started writes the tree and
 * RootList.txt when it is constructed. start() then writes status.ini if one is given, builds
 * Form1 on the exe folder and runs FormLoad, so form1 exists only after start(). Each test clicks
 * widgets or calls handlers directly. It then checks the tree model, the play list, the file list
 * and root list windows, the reporter's messages and the files written back.
 */
#include "app/ui/Form1.h"
#include "app/ui/UpDown.h"
#include "folders/FolderTreeModel.h"
#include "folders/ui/Form2.h"
#include "folders/ui/Form3.h"
#include "folders/PlayList.h"
#include "folders/RootListFile.h"
#include "platform/Cp932.h"
#include "platform/FileSystem.h"

#include "FolderFixture.h"
#include "support/ByteNames.h"
#include "support/FakeFolderPicker.h"
#include "support/FakeMixer.h"
#include "support/FakePlatform.h"
#include "support/RecordingReporter.h"

#include <QApplication>
#include <QColor>
#include <QDir>
#include <QFile>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QTreeView>

#include <gtest/gtest.h>

using namespace kestrune;

namespace {

// QApplication keeps references to argc and argv, so they live at namespace scope for the whole
// run.
int argc = 1;
char arg0[] = "folders_gui_tests";
char *argv[] = {arg0, nullptr};
void app()
{
    // Made on the first call and never deleted, so every test shares one application object.
    static QApplication *a = new QApplication(argc, argv);
    (void)a;
}

QString s(const char *utf8) { return QString::fromUtf8(utf8); }

// A program folder with its root list, and the main window started on it.
struct Started {
    test::TempDir dir;
    test::RecordingReporter reporter;
    test::FakeFolderPicker picker;
    test::FakeMixer mixer;
    test::FakeDevices devices;
    // Built by start() rather than by the constructor, so a test can prepare files or status.ini
    // first.
    std::unique_ptr<Form1> form1;

    explicit Started(const QStringList &folders, const QStringList &roots = {})
    {
        app();
        // exe is the program folder where Form1 finds RootList.txt and status.ini.
        QDir().mkpath(dir.file(s("exe")));
        // Entries ending in * become empty files and the rest become folders; only folders become
        // tree nodes.
        test::makeTree(dir, folders);
        QStringList lines;
        // Roots are given relative and written as absolute paths, one per line.
        for (const QString &r : roots)
            lines << dir.file(r);
        writeRootList(rootList(), lines);
    }
    void start(const QByteArray &statusIni = {})
    {
        // A default QByteArray is null and writes nothing, while an empty non-null one writes an
        // empty file.
        if (!statusIni.isNull())
            dir.write(s("exe/status.ini"), statusIni);
        form1 = std::make_unique<Form1>(devices.platform(reporter, mixer), dir.file(s("exe")));
        form1->setFolderPicker(&picker);
        form1->FormLoad();
    }
    QString rootList() const { return dir.file(s("exe/RootList.txt")); }
    FolderTreeModel &tree() { return form1->tree(); }
    // Nodes are numbered 1 to count(), and 0 means no node has that path.
    int node(const char *fullPath)
    {
        for (int n = 1; n <= tree().count(); ++n)
            if (tree().fullPath(n) == dir.file(s(fullPath)))
                return n;
        return 0;
    }
};

} // namespace

TEST(FolderWindows, StartUpBuildsTheTreeAndSelectsTheFirstNodeWithoutListingIt)
{
    // m, m/b and m/a are the three nodes; x and y are files and add none.
    Started st({s("m/b/x*"), s("m/a/y*")}, {s("m")});
    st.start();
    EXPECT_TRUE(st.reporter.messages.isEmpty()) << st.reporter.messages.join(u'\n').toStdString();
    ASSERT_EQ(st.tree().count(), 3);
    EXPECT_EQ(st.form1->TreeView1->model(), &st.tree());
    // The first node is selected but not clicked, so no folder is listed yet.
    EXPECT_EQ(st.tree().selectedNumber(), 1);
    EXPECT_EQ(st.form1->playList().model().count(), 0);
    EXPECT_TRUE(st.form1->CurrentFolder().isEmpty());
    EXPECT_TRUE(st.form1->Label2->text().isEmpty());
    ASSERT_NE(st.form1->form2(), nullptr);
    EXPECT_FALSE(st.form1->form2()->isVisible());
    EXPECT_EQ(st.form1->form3(), nullptr);
    EXPECT_EQ(st.form1->form2()->windowTitle(), s("File List"));
    EXPECT_TRUE(st.form1->form2()->windowFlags() & Qt::Tool);
    EXPECT_EQ(st.form1->form2()->Label2->text(), s("/"));
}

TEST(FolderWindows, EmptyTreeFailsTheFirstNodesSelection)
{
    Started st({});
    st.start();
    // With no root there is no first node, and FormLoad reports the index error instead of
    // failing.
    EXPECT_EQ(st.reporter.messages, QStringList{s("FormLoad(Kestrune;9;インデックスが有効範囲にありません。)")});
}

TEST(FolderWindows, NodeClickClearsMarksAndListsTheFolder)
{
    Started st({s("m/a/1.mp3*"), s("m/a/2.mp3*"), s("m/b/3.mp3*")}, {s("m")});
    st.start();
    const int a = st.node("m/a"), b = st.node("m/b");
    st.tree().setMark(b, PlayedMark::Blue);
    st.form1->Text1->setText(s("2"));
    QTreeView *view = st.form1->TreeView1;
    // The root must be expanded, or a's row has no visible rectangle to click.
    view->expand(st.tree().indexOf(1));
    const QRect r = view->visualRect(st.tree().indexOf(a));
    ASSERT_FALSE(r.isEmpty());
    // A real click through the view, so both the press handler and the click handler run.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, r.center());
    EXPECT_TRUE(st.reporter.messages.isEmpty()) << st.reporter.messages.join(u'\n').toStdString();
    for (int n = 1; n <= st.tree().count(); ++n)
        EXPECT_EQ(st.tree().mark(n), PlayedMark::Black);
    // Black marks paint as pure black text.
    EXPECT_EQ(st.tree().indexOf(b).data(Qt::ForegroundRole).value<QColor>(), QColor(0, 0, 0));
    EXPECT_EQ(st.form1->CurrentFolder(), st.dir.file(s("m/a")));
    EXPECT_EQ(st.form1->Label2->text(), s("このフォルダには 2 個ファイルが存在します"));
    // The spinner's top value is the folder's two files.
    EXPECT_EQ(st.form1->UpDown1->maximum(), 2);
    // The left press on the tree set the file number back to 1 before the click listed the folder.
    EXPECT_EQ(st.form1->Text1->text(), s("1"));
    EXPECT_EQ(st.form1->playList().model().selectedNumber(), 1);
    EXPECT_EQ(st.form1->form2()->File2->model()->rowCount(), 2);

    // The spinner steps Text1 between 1 and the number of files.
    auto *up = st.form1->UpDown1->findChild<QToolButton *>(s("UpDown1Up"));
    auto *down = st.form1->UpDown1->findChild<QToolButton *>(s("UpDown1Down"));
    // Up from 1 gives 2, and two presses down stop at 1, the lower limit.
    up->click();
    EXPECT_EQ(st.form1->Text1->text(), s("2"));
    down->click();
    down->click();
    EXPECT_EQ(st.form1->Text1->text(), s("1"));

    // A folder that has gone is reported and leaves the list as it was.
    QDir(st.dir.file(s("m/b"))).removeRecursively();
    // Called directly with b's number, because its folder no longer exists on disk.
    st.form1->TreeView1_NodeClick(b);
    ASSERT_EQ(st.reporter.messages.size(), 1);
    EXPECT_TRUE(st.reporter.messages[0].startsWith(s("TreeView1NodeClick(Kestrune;2;")));
    // Error 2 is reported, and the listed folder stays m/a.
    EXPECT_EQ(st.form1->CurrentFolder(), st.dir.file(s("m/a")));
}

TEST(FolderWindows, ExpandAndCollapseChangeThePicture)
{
    Started st({s("m/a")}, {s("m")});
    st.start();
    const QModelIndex root = st.tree().indexOf(1);
    st.form1->TreeView1->expand(root);
    EXPECT_EQ(root.data(PictureRole).toInt(), kPictureExpanded);
    const QIcon icon = root.data(Qt::DecorationRole).value<QIcon>();
    EXPECT_FALSE(icon.isNull());
    // The Normal and Selected pixmaps differ, so a selected row's icon looks different.
    EXPECT_NE(icon.pixmap(16, QIcon::Normal).toImage(), icon.pixmap(16, QIcon::Selected).toImage());
    st.form1->TreeView1->collapse(root);
    EXPECT_EQ(root.data(PictureRole).toInt(), kPictureCollapsed);
    // A leaf has nothing to open: it keeps the blue ball.
    st.form1->TreeView1->expandAll();
    // Node 2 has no children, so expandAll leaves it collapsed.
    EXPECT_EQ(st.tree().indexOf(2).data(PictureRole).toInt(), kPictureCollapsed);
}

TEST(FolderWindows, FileListWindowHidesOnCloseAndKeepsItsList)
{
    Started st({s("m/1.mp3*"), s("m/2.mp3*")}, {s("m")});
    st.start();
    // Lists m, so that the file list has two rows to keep.
    st.form1->TreeView1_NodeClick(1);
    Form2 *form2 = st.form1->form2();
    st.form1->ListOpen->click();
    EXPECT_TRUE(form2->isVisible());
    EXPECT_EQ(st.form1->state().Form2Open, 1);
    form2->move(40, 50);
    // Closing hides the window rather than deleting it: the same Form2 comes back with its rows.
    form2->close();
    EXPECT_FALSE(form2->isVisible());
    EXPECT_EQ(st.form1->state().Form2Open, 0);
    // The close recorded the window's geometry in state.
    EXPECT_NE(st.form1->state().Form2.Width, 0);
    st.form1->ListOpen->click();
    EXPECT_EQ(st.form1->form2(), form2);
    EXPECT_EQ(form2->File2->model()->rowCount(), 2);

    // The right button presses stop and leaves the selection alone (stop lets go
    // only of the playing file's item, here item 1).
    st.form1->playList().model().select(2);
    QSignalSpy stops(st.form1->stop1, &QToolButton::clicked);
    QTreeView *list = form2->File2;
    const QRect first = list->visualRect(st.form1->playList().model().indexOf(1));
    // A press alone, with no release, is enough to fire stop once.
    QTest::mousePress(list->viewport(), Qt::RightButton, {}, first.center());
    EXPECT_EQ(stops.count(), 1);
    EXPECT_EQ(st.form1->playList().model().selectedNumber(), 2);
}

TEST(FolderWindows, RootListWindowAddsDeletesCancelsAndApplies)
{
    Started st({s("m/a"), s("n/b/c")}, {s("m")});
    st.start();
    st.form1->RootList->click();
    Form3 *form3 = st.form1->form3();
    ASSERT_NE(form3, nullptr);
    EXPECT_EQ(st.form1->state().Form3Open, 1);
    EXPECT_EQ(form3->windowTitle(), s("RootList"));
    EXPECT_EQ(form3->entries(), QStringList{st.dir.file(s("m"))});

    // Add, twice the same folder; then a cancel rewrites the same list.
    st.picker.answers = {st.dir.file(s("n")), st.dir.file(s("n")), QString()};
    form3->cmd1->click();
    form3->cmd1->click();
    form3->cmd1->click();
    EXPECT_EQ(st.picker.calls, 3);
    // Duplicates are kept, and the cancel leaves the list as it was.
    const QStringList three = {st.dir.file(s("m")), st.dir.file(s("n")), st.dir.file(s("n"))};
    EXPECT_EQ(form3->entries(), three);
    // Each change is written to RootList.txt at once.
    EXPECT_EQ(st.dir.read(s("exe/RootList.txt")), rootListBytes(three));

    // Delete with nothing selected changes nothing; then delete the first.
    form3->List1->clearSelection();
    // With nothing selected, cmd2 leaves both the list and the file alone.
    form3->cmd2->click();
    EXPECT_EQ(form3->entries(), three);
    form3->List1->item(0)->setSelected(true);
    form3->cmd2->click();
    const QStringList two = {st.dir.file(s("n")), st.dir.file(s("n"))};
    EXPECT_EQ(st.dir.read(s("exe/RootList.txt")), rootListBytes(two));
    // Deleting writes the file, but the tree still holds m and m/a.
    EXPECT_EQ(st.tree().count(), 2); // not applied yet

    // Apply: stop, and the tree anew from the file, nothing selected.
    QSignalSpy stops(st.form1->stop1, &QToolButton::clicked);
    // cmd3 presses stop once and rebuilds the tree from the file.
    form3->cmd3->click();
    EXPECT_EQ(stops.count(), 1);
    // Two n roots, each giving n, n/b and n/b/c, make 2 × 3 = 6 nodes. The top-level ones are
    // numbered 1 and 4 because each root's two descendants follow it.
    EXPECT_EQ(st.tree().count(), 6);
    EXPECT_EQ(st.tree().children(0), (std::vector<int>{1, 4}));
    EXPECT_EQ(st.tree().selectedNumber(), 0);
    EXPECT_TRUE(st.reporter.messages.isEmpty()) << st.reporter.messages.join(u'\n').toStdString();

    // Closing records the geometry and clears the flag; the window goes.
    form3->close();
    // Runs pending deferred deletions, so the closed window is gone before form3() is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(st.form1->form3(), nullptr);
    EXPECT_EQ(st.form1->state().Form3Open, 0);
    EXPECT_NE(st.form1->state().Form3.Width, 0);
}

TEST(FolderWindows, RootListWindowShowsEmptyLinesAndKeepsItsListWhenTheFileCannotBeWritten)
{
    Started st({s("m")});
    // A bare \n first line, then m with CRLF: the empty line shows as an entry in the window but
    // makes no root.
    st.dir.write(s("exe/RootList.txt"), QByteArray("\n") + st.dir.file(s("m")).toUtf8() + "\r\n");
    st.start();
    st.form1->RootList_Click();
    Form3 *form3 = st.form1->form3();
    EXPECT_EQ(form3->entries(), (QStringList{QString(), st.dir.file(s("m"))}));
    EXPECT_EQ(st.tree().count(), 1); // the empty line is no root

    QFile::remove(st.rootList());
    // A folder at the file's path makes writing fail.
    QDir().mkpath(st.rootList()); // a folder where the file should be
    st.picker.answers = {s("/added")};
    form3->cmd1->click();
    ASSERT_EQ(st.reporter.messages.size(), 1);
    EXPECT_TRUE(st.reporter.messages[0].startsWith(s("WriteRootList(Kestrune;21;"))) << st.reporter.messages[0].toStdString();
    // The window keeps all three entries, the empty line, m and /added, even though the file was
    // not written.
    EXPECT_EQ(form3->entries().size(), 3);
}

TEST(FolderWindows, OpenWindowsComeBackAtStartUpAndAreRecordedAtExit)
{
    Started st({s("m")}, {s("m")});
    // Both flags are set, so FormLoad opens both windows.
    st.start(cp932::encode(s("[ウィンドウ情報]\r\nForm2Open=1\r\nForm3Open=1\r\n")));
    ASSERT_NE(st.form1->form3(), nullptr);
    EXPECT_TRUE(st.form1->form2()->isVisible());
    EXPECT_TRUE(st.form1->form3()->isVisible());
    // Closing the main window writes status.ini.
    st.form1->close();
    const QString ini = cp932::decode(st.dir.read(s("exe/status.ini")));
    EXPECT_TRUE(ini.contains(s("Form2Open=1\r\n"))) << ini.toStdString();
    EXPECT_TRUE(ini.contains(s("Form3Open=1\r\n")));
    EXPECT_FALSE(ini.contains(s("Form3Width=0\r\n")));
    // Closing at exit hid the file list window.
    EXPECT_FALSE(st.form1->form2()->isVisible());
}

TEST(FolderWindows, ARootNamedInCp932ShowsAsTextInTheTreeAndTheRootListAndKeepsItsBytes)
{
    Started st({s("m")});
    const test::RawCleanup clean(st.dir.path());
    // The root's name is raw CP932 bytes, not valid UTF-8.
    const QByteArray root = QByteArray::fromStdString(test::rawPath(st.dir.path(), "\x89\xb9\x8a\x79")); // 音楽
    ASSERT_TRUE(test::makeFolderRaw(root.toStdString()));
    ASSERT_TRUE(test::writeRaw(pathBytes(st.rootList()), root + "\r\n"));
    st.start();
    EXPECT_TRUE(st.reporter.messages.isEmpty()) << st.reporter.messages.join(u'\n').toStdString();
    ASSERT_EQ(st.tree().count(), 1);
    EXPECT_EQ(st.tree().data(st.tree().index(0, 0)).toString(), st.dir.path() + s("/音楽"));

    st.form1->RootList->click();
    Form3 *form3 = st.form1->form3();
    ASSERT_NE(form3, nullptr);
    ASSERT_EQ(form3->List1->count(), 1);
    EXPECT_EQ(form3->List1->item(0)->text(), st.dir.path() + s("/音楽"));
    st.picker.answers = {st.dir.file(s("m"))};
    form3->cmd1->click();
    // The CP932 root keeps its bytes, and the added folder follows in UTF-8.
    EXPECT_EQ(test::readRaw(pathBytes(st.rootList())), root + "\r\n" + st.dir.file(s("m")).toUtf8() + "\r\n");
}

TEST(FolderWindows, AFolderThePickerCannotNameIsReportedAndTheListKept)
{
    struct Unnamable : FolderPicker {
        // Answers with a name containing U+FFFD, which the root list window must refuse.
        QString pickFolder(QWidget *) override { return pathFromQt(QStringLiteral(u"/no such \uFFFD folder")); }
    } unnamable;
    Started st({s("m")}, {s("m")});
    st.start();
    st.form1->setFolderPicker(&unnamable);
    st.form1->RootList->click();
    Form3 *form3 = st.form1->form3();
    ASSERT_NE(form3, nullptr);
    form3->cmd1->click();
    ASSERT_EQ(st.reporter.messages.size(), 1);
    // Reported by cmd1Click, and neither the window's list nor the file changes.
    EXPECT_TRUE(st.reporter.messages[0].startsWith(s("cmd1Click(Kestrune;"))) << st.reporter.messages[0].toStdString();
    EXPECT_EQ(form3->entries(), QStringList{st.dir.file(s("m"))});
    EXPECT_EQ(st.dir.read(s("exe/RootList.txt")), rootListBytes({st.dir.file(s("m"))}));
}

TEST(FolderWindows, AFirstStartWithTheRootListWindowOpenShowsTheRootTheTreeMade)
{
    // The program builds the tree after its first paint, and the tree writes a
    // missing RootList.txt: the window shows that file, and 追加 keeps its root.
    Started st({s("m")});
    // With no RootList.txt, building the tree has to write one.
    QFile::remove(st.rootList());
    st.dir.write(s("exe/status.ini"), cp932::encode(s("[ウィンドウ情報]\r\nForm3Open=1\r\n")));
    st.form1 = std::make_unique<Form1>(st.devices.platform(st.reporter, st.mixer), st.dir.file(s("exe")));
    st.form1->setFolderPicker(&st.picker);
    // The tree is built only after the first paint, which show() below brings.
    st.form1->setDeferTree(true);
    st.form1->FormLoad();
    st.form1->show();
    // Runs the event loop until the deferred build has opened the root list window.
    ASSERT_TRUE(QTest::qWaitFor([&] { return st.form1->form3() && st.form1->form3()->isVisible(); }));
    Form3 *form3 = st.form1->form3();
    ASSERT_EQ(form3->List1->count(), 1);
    // The written file names the exe folder as its one root, and the window shows it.
    EXPECT_EQ(form3->List1->item(0)->text(), st.dir.file(s("exe")));
    st.picker.answers = {st.dir.file(s("m"))};
    form3->cmd1->click();
    // Adding keeps that root and appends m.
    EXPECT_EQ(st.dir.read(s("exe/RootList.txt")), rootListBytes({st.dir.file(s("exe")), st.dir.file(s("m"))}));
    EXPECT_TRUE(st.reporter.messages.isEmpty()) << st.reporter.messages.join(u'\n').toStdString();
    EXPECT_EQ(st.form1->state().Form3Open, 1);
}
