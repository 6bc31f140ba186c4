#include "app/ui/TaskTray.h"

#include <QCursor>
#include <QIcon>
#include <QMenu>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QWidget>

namespace kestrune {

TaskTrayIcon::TaskTrayIcon(QWidget *window, QMenu *menu, QObject *parent)
    : QObject(parent), window_(window), menu_(menu), icon_(new QSystemTrayIcon(this)), watch_(new QTimer(this))
{
    // A tray host that quits or crashes would leave a hidden window with no way back.
    watch_->setInterval(1000);
    connect(watch_, &QTimer::timeout, this, [this] {
        if (present() && !available())
            leftPress();
    });
    icon_->setObjectName(QStringLiteral("TrayIcon"));
    // No context menu of the icon's own: the right press opens the main window's menu.
    connect(icon_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
            if (reason == QSystemTrayIcon::Trigger)
            leftPress();
        else if (reason == QSystemTrayIcon::Context)
            rightPress();
    });
}

TaskTrayIcon::~TaskTrayIcon() = default;

bool TaskTrayIcon::available() { return QSystemTrayIcon::isSystemTrayAvailable(); }

bool TaskTrayIcon::present() const { return icon_->isVisible(); }

void TaskTrayIcon::TrayIconAdd(const QIcon &icon, const QString &tip)
{
    icon_->setIcon(icon);
    icon_->setToolTip(tip);
    icon_->show();
    watch_->start();
}

void TaskTrayIcon::TrayIconDelete()
{
    watch_->stop();
    icon_->hide();
}

void TaskTrayIcon::leftPress()
{
    if (window_) {
        window_->show();
        window_->raise();
        window_->activateWindow();
    }
    TrayIconDelete();
}

void TaskTrayIcon::rightPress()
{
    if (menu_)
        menu_->popup(QCursor::pos());
}

} // namespace kestrune
