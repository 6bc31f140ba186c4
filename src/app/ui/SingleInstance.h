#pragma once
// One player per settings folder: the first start takes a name on the session
// bus, org.kestrune.Kestrune.x<hash of the folder>; a later start with the same
// settings hands its request (come to the front, or play a folder) to it and
// ends, so two players never overwrite one status.ini. Portable copies in other
// folders keep their own settings and run side by side. Without a session bus
// every start runs on as before.
#include <QByteArray>
#include <QObject>
#include <QString>
#include <functional>
#include <vector>

namespace kestrune {

class SingleInstance : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kestrune.Kestrune")
public:
    static inline const QString kPath = QStringLiteral("/org/kestrune/Kestrune");
    static inline const QString kInterface = QStringLiteral("org.kestrune.Kestrune");
    static QString serviceName(const QString &settingsFolder);

    explicit SingleInstance(const QString &settingsFolder, QObject *parent = nullptr);
    ~SingleInstance() override;

    enum class Outcome { First, HandedOver, NoBus };
    // Takes the name, or hands `folder` (absolute path bytes; empty: come to
    // the front) to the start that holds it.
    Outcome claimOrHandOver(const QByteArray &folder);

    // Requests wait until the window can take them.
    void setReceiver(std::function<void()> raise, std::function<void(const QByteArray &)> open);

public Q_SLOTS:
    Q_SCRIPTABLE void Raise();
    Q_SCRIPTABLE void OpenFolder(const QByteArray &path);

private:
    QString name_;
    bool registered_ = false;
    std::function<void()> raise_;
    std::function<void(const QByteArray &)> open_;
    std::vector<std::function<void()>> waiting_;
};

} // namespace kestrune
