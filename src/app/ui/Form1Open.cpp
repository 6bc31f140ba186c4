// Requests from outside the window: a second start's raise, and a folder to play.
#include "app/ui/Form1.h"

#include "app/ui/TaskTray.h"
#include "app/ui/UpDown.h"
#include "common/FailureReport.h"
#include "folders/FolderLookup.h"
#include "folders/FolderTreeModel.h"
#include "folders/PlayList.h"
#include "platform/FileName.h"
#include "platform/Reporter.h"
#include "playback/FolderCommands.h"

#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <QTreeView>

#include <sys/stat.h>

namespace kestrune {

void Form1::setSettingsLocation(const QString &folder, const QString &defaultRoot)
{
    state_.SettingsDir = folder;
    defaultRoot_ = defaultRoot;
}

void Form1::bringToFront()
{
    taskTray_->leftPress(); // back from the tray, if it was there
    if (isMinimized())
        setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
    raise();
    activateWindow();
}

void Form1::openFolder(const QString &path)
{
    if (!treeReady_) {
        afterTree_.push_back([this, path] { openFolder(path); });
        return;
    }
    if (shutDown_)
        return;
    // As the windows do, it waits while a report box waits for the user.
    if (modalReporter_.showing()) {
        QTimer::singleShot(200, this, [this, path] { openFolder(path); });
        return;
    }
    struct stat st {};
    if (::stat(pathBytes(path).c_str(), &st) != 0) {
        reporter_.report(QStringLiteral("フォルダが見つかりません: ") + displayName(path));
        return;
    }
    if (!S_ISDIR(st.st_mode)) {
        reporter_.report(QStringLiteral("フォルダではありません: ") + displayName(path));
        return;
    }
    if (const int node = folderNode(*tree_, path)) {
        // As the user would: the press, the node selected and listed, then play.
        TreeView1->scrollTo(tree_->indexOf(node));
        folderCommands_->TreeView1_MouseDown(1);
        tree_->select(node);
        TreeView1_NodeClick(node);
    } else {
        folderCommands_->TreeView1_MouseDown(1);
        tree_->selection().clear();
        playFolderAlone(path);
    }
    PlayFile();
}

void Form1::playFolderAlone(const QString &path)
{
    FailureReport report(reporter_, QStringLiteral("TreeView1NodeClick("));
    report.step([&] { tree_->clearMarks(); });
    report.step([&] {
        playList_->FileListMaking(path, Text1->text(), [this](int count) {
            UpDown1->setMaximum(count);
            syncSpinner();
            Label2->setText(fileCountText(count));
        });
    });
}

} // namespace kestrune
