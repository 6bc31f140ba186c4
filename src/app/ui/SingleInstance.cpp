/*
 * Keeps one running player per settings folder through a session-bus name derived from that
 * folder. claimOrHandOver exports this object, then tries to own the name. Owning it makes this
 * start the first; otherwise the request goes to the owner as a Raise or OpenFolder call. The
 * exported slots answer the caller at once and run the request later, on the event loop. Requests
 * that arrive before setReceiver are queued and replayed in order when it is called, and the
 * destructor gives up the name and object only when the name was taken.
 */
#include "app/ui/SingleInstance.h"

#include <QCryptographicHash>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusError>
#include <QDBusMessage>
#include <QDir>
#include <QFile>
#include <QTimer>

namespace kestrune {

QString SingleInstance::serviceName(const QString &settingsFolder)
{
    // As written, not resolved: on a first start the folder may not exist yet.
    const QString folder = QDir::cleanPath(settingsFolder);
    // The name ends in the first 24 hex digits of the SHA-1 of the cleaned path, so "/a/b/" and
    // "/a/b" share one name.
    const QByteArray hash = QCryptographicHash::hash(QFile::encodeName(folder), QCryptographicHash::Sha1).toHex();
    return QStringLiteral("org.kestrune.Kestrune.x") + QString::fromLatin1(hash.left(24));
}

SingleInstance::SingleInstance(const QString &settingsFolder, QObject *parent)
    : QObject(parent), name_(serviceName(settingsFolder))
{
}

SingleInstance::~SingleInstance()
{
    if (registered_) {
        QDBusConnection bus = QDBusConnection::sessionBus();
        bus.unregisterService(name_);
        bus.unregisterObject(kPath);
    }
}

SingleInstance::Outcome SingleInstance::claimOrHandOver(const QByteArray &folder)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface())
        return Outcome::NoBus;
    if (!bus.registerObject(kPath, this, QDBusConnection::ExportScriptableSlots))
        return Outcome::NoBus;
    // The holder may be ending just now: then the name is free on the next try.
    for (int attempt = 0; attempt < 3; ++attempt) {
        // With DontQueueService and no replacement, the call either owns the name now or fails; it
        // never waits in line behind the holder.
        const auto claimed = bus.interface()->registerService(name_, QDBusConnectionInterface::DontQueueService,
                                                              QDBusConnectionInterface::DontAllowReplacement);
        if (claimed.isValid() && claimed.value() == QDBusConnectionInterface::ServiceRegistered) {
            registered_ = true;
            return Outcome::First;
        }
        QDBusMessage call = QDBusMessage::createMethodCall(name_, kPath, kInterface,
                                                           folder.isEmpty() ? QStringLiteral("Raise")
                                                                            : QStringLiteral("OpenFolder"));
        if (!folder.isEmpty())
            call << folder;
        const QDBusMessage reply = bus.call(call, QDBus::Block);
        if (reply.type() == QDBusMessage::ReplyMessage)
            return Outcome::HandedOver;
        const QString error = reply.errorName();
        // Only a name without an owner is worth another try, as when the holder ended between the
        // claim and the call; any other error stops the loop.
        if (error != QDBusError::errorString(QDBusError::ServiceUnknown) &&
            error != QStringLiteral("org.freedesktop.DBus.Error.NameHasNoOwner"))
            break;
    }
    // A holder that does not answer: run on rather than leave the user with nothing.
    bus.unregisterObject(kPath);
    return Outcome::NoBus;
}

void SingleInstance::setReceiver(std::function<void()> raise, std::function<void(const QByteArray &)> open)
{
    raise_ = std::move(raise);
    open_ = std::move(open);
    // The queue is taken out and cleared first, so the waiting requests replay in arrival order
    // against an empty queue.
    auto waiting = std::move(waiting_);
    waiting_.clear();
    for (auto &f : waiting)
        f();
}

// The caller has its answer at once: what follows may wait on a report box.
void SingleInstance::Raise()
{
    QTimer::singleShot(0, this, [this] {
        if (raise_)
            raise_();
        else
            waiting_.push_back([this] { raise_(); });
    });
}

void SingleInstance::OpenFolder(const QByteArray &path)
{
    QTimer::singleShot(0, this, [this, path] {
        if (open_)
            open_(path);
        else
            waiting_.push_back([this, path] { open_(path); });
    });
}

} // namespace kestrune
