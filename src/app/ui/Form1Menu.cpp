// The popup menu, shared by the tray icon, and the button that hides the window behind the icon.
#include "app/ui/Form1.h"

#include "app/ui/TaskTray.h"
#include "common/FailureReport.h"
#include "playback/FolderCommands.h"
#include "playback/PlayOrder.h"
#include "playback/Player.h"

#include <QHeaderView>
#include <QMenu>
#include <QPushButton>
#include <QTreeWidget>

namespace kestrune {

// Builds the popup before the tray icon is made, because the icon is given this menu; each
// action's object name is what other code looks up, as Mpris finds "mnu_quit" by name.
void Form1::setUpMenu()
{
    mnu = new QMenu(QStringLiteral("メニュー"), this);
    mnu->setObjectName(QStringLiteral("mnu"));
    // Adds one action, names it and connects its triggered signal to the given lambda with this
    // window as context, so the connection ends with the window.
    auto item = [this](const char *name, const QString &caption, auto action) {
        QAction *a = mnu->addAction(caption);
        a->setObjectName(QString::fromLatin1(name));
        connect(a, &QAction::triggered, this, action);
        return a;
    };
    auto bar = [this](const char *name) { mnu->addSeparator()->setObjectName(QString::fromLatin1(name)); };
    item("mnu_play", QStringLiteral("再生"), [this] { PlayFile(); });
    item("mnu_stop", QStringLiteral("停止"), [this] { StopFile(); });
    item("mnu_previous", QStringLiteral("前の曲へ"), [this] { playOrder_->back(); });
    item("mnu_next", QStringLiteral("次の曲へ"), [this] { playOrder_->forward(); });
    item("mnu_pause", QStringLiteral("一時停止"), [this] { player_->pauseCommand(); });
    bar("bar1");
    item("mnu_previous_folder", QStringLiteral("前のフォルダ"), [this] { folderCommands_->move(FolderMove::Previous); });
    item("mnu_next_folder", QStringLiteral("次のフォルダ"), [this] { folderCommands_->move(FolderMove::Next); });
    item("mnu_upper_folder", QStringLiteral("上のフォルダ"), [this] { folderCommands_->move(FolderMove::Upper); });
    item("mnu_lower_folder", QStringLiteral("下のフォルダ"), [this] { folderCommands_->move(FolderMove::Lower); });
    bar("bar2");
    item("mnu_window", QStringLiteral("ウィンドウを戻す"), [this] { taskTray_->leftPress(); });
    bar("bar3");
    // show() comes first, then the tray icon is removed, then close() reaches closeEvent, which
    // runs endProgram and the whole shutdown sequence.
    item("mnu_quit", QStringLiteral("終了"), [this] {
        show();
        taskTray_->TrayIconDelete();
        close();
    });
    taskTray_ = std::make_unique<TaskTrayIcon>(this, mnu);
    connect(TaskTray, &QPushButton::clicked, this, [this] { TaskTray_Click(); });
    // The strip's tooltip follows the pointer; it never shows or hides a window.
    ListView1->setMouseTracking(true);
    // Tracking on the widget, its viewport and its header lets move events arrive with no button
    // held; the filters installed below hand them to this window's eventFilter.
    ListView1->viewport()->setMouseTracking(true);
    ListView1->header()->setMouseTracking(true);
    ListView1->viewport()->installEventFilter(this);
    ListView1->header()->installEventFilter(this);
}

void Form1::TaskTray_Click()
{
    // A failure inside is reported under the "TaskTrayClick(" tag instead of escaping; throwing
    // before TrayIconAdd means the icon is not added and the window is not hidden.
    guarded(reporter_, QStringLiteral("TaskTrayClick("), [&] {
        // Never leave a hidden window with no way back.
        if (!TaskTrayIcon::available())
            throw Failure::noTray();
        taskTray_->TrayIconAdd(windowIcon(), windowTitle());
        hide();
    });
}

} // namespace kestrune
