#pragma once
// The TaskTray module: the main window's icon in the notification area. A left press on the icon
// brings the window back and removes the icon; a right press opens the popup
// menu at the pointer. Releases, double clicks and the middle button do nothing.
// Should the tray go away while the icon is up, the window comes back by itself.
#include <QObject>
#include <QPointer>

class QIcon;
class QMenu;
class QSystemTrayIcon;
class QTimer;
class QWidget;

namespace kestrune {

class TaskTrayIcon : public QObject {
    Q_OBJECT
public:
    TaskTrayIcon(QWidget *window, QMenu *menu, QObject *parent = nullptr);
    ~TaskTrayIcon() override;

    // Puts the icon up with its tip; there is at most one icon.
    void TrayIconAdd(const QIcon &icon, const QString &tip);
    // Takes the icon down; nothing happens when there is none.
    void TrayIconDelete();

    bool present() const;
    QSystemTrayIcon *icon() const { return icon_; }
    // Whether the desktop offers a tray at all.
    static bool available();

    // The icon's two presses, also called by tests.
    void leftPress();
    void rightPress();

private:
    QPointer<QWidget> window_;
    QPointer<QMenu> menu_;
    QSystemTrayIcon *icon_ = nullptr;
    QTimer *watch_ = nullptr;
};

} // namespace kestrune
