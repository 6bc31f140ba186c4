/*
 * Publishes the player on the D-Bus session bus as an MPRIS media player. Two adaptors, created as
 * children of Mpris, expose the root and Player interfaces; they answer fixed properties
 * themselves and forward the rest to Mpris, which acts on Form1 through the same calls its menu
 * and buttons use. start() registers the object and the service name, then hooks device status,
 * the advance timer, the volume slider and every mouse or key release in the application to
 * notify(). notify() rebuilds the property set, compares it with what was last sent and signals
 * only the differences. Playback commands, Quit and volume changes are dropped while a modal
 * report box is open.
 */
#include "app/ui/Mpris.h"

#include "app/CoverArt.h"
#include "app/ui/Environment.h"
#include "platform/Failure.h"
#include "app/ui/Form1.h"
#include "common/ModalReporter.h"
#include "folders/PlayList.h"
#include "platform/FileName.h"
#include "platform/MediaDevice.h"
#include "playback/PlayOrder.h"
#include "playback/Player.h"

#include <QAction>
#include <QDBusAbstractAdaptor>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QGuiApplication>
#include <QMenu>
#include <QSlider>
#include <QApplication>
#include <QEvent>
#include <QTimer>

namespace kestrune {

// org.mpris.MediaPlayer2: the application.
class MprisRootAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2")
    Q_PROPERTY(bool CanQuit READ canQuit)
    Q_PROPERTY(bool CanRaise READ canRaise)
    Q_PROPERTY(bool CanSetFullscreen READ canSetFullscreen)
    Q_PROPERTY(bool Fullscreen READ fullscreen)
    Q_PROPERTY(bool HasTrackList READ hasTrackList)
    Q_PROPERTY(QString Identity READ identity)
    Q_PROPERTY(QString DesktopEntry READ desktopEntry)
    Q_PROPERTY(QStringList SupportedUriSchemes READ supportedUriSchemes)
    Q_PROPERTY(QStringList SupportedMimeTypes READ supportedMimeTypes)
public:
    explicit MprisRootAdaptor(Mpris *m) : QDBusAbstractAdaptor(m), m_(m) {}
    bool canQuit() const { return true; }
    bool canRaise() const { return true; }
    bool canSetFullscreen() const { return false; }
    bool fullscreen() const { return false; }
    bool hasTrackList() const { return false; }
    QString identity() const { return QStringLiteral("Kestrune"); }
    QString desktopEntry() const
    {
        const QString name = QGuiApplication::desktopFileName();
        return name.isEmpty() ? QStringLiteral("kestrune") : name;
    }
    QStringList supportedUriSchemes() const { return {}; }
    QStringList supportedMimeTypes() const { return {}; }

public Q_SLOTS:
    void Raise() { m_->Raise(); }
    void Quit() { m_->Quit(); }

private:
    Mpris *m_;
};

// org.mpris.MediaPlayer2.Player: playback.
class MprisPlayerAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2.Player")
    Q_PROPERTY(QString PlaybackStatus READ playbackStatus)
    Q_PROPERTY(QString LoopStatus READ loopStatus WRITE setLoopStatus)
    Q_PROPERTY(double Rate READ rate WRITE setRate)
    Q_PROPERTY(bool Shuffle READ shuffle WRITE setShuffle)
    Q_PROPERTY(QVariantMap Metadata READ metadata)
    Q_PROPERTY(double Volume READ volume WRITE setVolume)
    Q_PROPERTY(qlonglong Position READ position)
    Q_PROPERTY(double MinimumRate READ rate)
    Q_PROPERTY(double MaximumRate READ rate)
    Q_PROPERTY(bool CanGoNext READ can)
    Q_PROPERTY(bool CanGoPrevious READ can)
    Q_PROPERTY(bool CanPlay READ can)
    Q_PROPERTY(bool CanPause READ can)
    Q_PROPERTY(bool CanSeek READ can)
    Q_PROPERTY(bool CanControl READ can)
public:
    explicit MprisPlayerAdaptor(Mpris *m) : QDBusAbstractAdaptor(m), m_(m)
    {
        // Mpris emits Seeked after each seek; relaying it here makes the adaptor send it on the
        // bus as the Player interface's signal.
        connect(m, &Mpris::Seeked, this, &MprisPlayerAdaptor::Seeked);
    }
    QString playbackStatus() const { return m_->playbackStatus(); }
    QString loopStatus() const { return m_->loopStatus(); }
    void setLoopStatus(const QString &v) { m_->setLoopStatus(v); }
    // MinimumRate and MaximumRate are read through this too, so all three report 1.0 and the range
    // allows no other speed.
    double rate() const { return 1.0; }
    void setRate(double) {} // one speed only
    bool shuffle() const { return m_->shuffle(); }
    void setShuffle(bool v) { m_->setShuffle(v); }
    QVariantMap metadata() const { return m_->metadata(); }
    double volume() const { return m_->volume(); }
    void setVolume(double v) { m_->setVolume(v); }
    qlonglong position() const { return m_->position(); }
    // Backs all six Can* properties, so each is true exactly when the play list holds at least one
    // entry.
    bool can() const { return m_->listLoaded(); }

public Q_SLOTS:
    void PlayPause() { m_->PlayPause(); }
    void Play() { m_->Play(); }
    void Pause() { m_->Pause(); }
    void Stop() { m_->Stop(); }
    void Next() { m_->Next(); }
    void Previous() { m_->Previous(); }
    void Seek(qlonglong offset) { m_->Seek(offset); }
    void SetPosition(const QDBusObjectPath &trackId, qlonglong position) { m_->SetPosition(trackId.path(), position); }
    void OpenUri(const QString &Uri) { Q_UNUSED(Uri); } // no URI schemes offered

Q_SIGNALS:
    void Seeked(qlonglong Position);

private:
    Mpris *m_;
};

namespace {


// The interface name carried in each PropertiesChanged signal; every property notify() tracks
// belongs to the Player interface.
const QString kPlayerInterface = QStringLiteral("org.mpris.MediaPlayer2.Player");

// Looks the action up by object name among the menu's children and triggers it as a click would; a
// missing menu or action does nothing.
void triggerMenu(Form1 &form, const char *name)
{
    if (form.mnu)
        if (auto *a = form.mnu->findChild<QAction *>(QString::fromLatin1(name)))
            a->trigger();
}

} // namespace

Mpris::Mpris(Form1 &form) : QObject(&form), form_(form)
{
    // Both adaptors take this object as parent, so Qt owns them, and registerObject with
    // ExportAdaptors exposes them at kPath.
    new MprisRootAdaptor(this);
    new MprisPlayerAdaptor(this);
}

Mpris::~Mpris()
{
    // Only a successful start() sets registered_, so a failed or never-run start leaves nothing to
    // undo.
    if (registered_) {
        QDBusConnection bus = QDBusConnection::sessionBus();
        bus.unregisterObject(kPath);
        bus.unregisterService(kService);
    }
}

bool Mpris::start()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return false;
    // The object is registered before the name is claimed, and taken off the bus again if the name
    // is refused, for example when another copy already holds it.
    if (!bus.registerObject(kPath, this, QDBusConnection::ExportAdaptors))
        return false;
    if (!bus.registerService(kService)) {
        bus.unregisterObject(kPath);
        return false;
    }
    registered_ = true;
    // Changes are looked for when something can have changed, never on an idle
    // clock: the device's status updates while a file is open, the advance
    // timer's ticks, and the user's own clicks and keys.
    connect(&form_.MMControl1(), &MediaDevice::StatusUpdate, this, &Mpris::notify);
    connect(form_.Timer1, &QTimer::timeout, this, &Mpris::notifyLater);
    connect(form_.Slider1, &QSlider::valueChanged, this, &Mpris::notify);
    qApp->installEventFilter(this);
    // This first notify() only fills sent_: with sent_ empty nothing is sent, so later calls
    // compare against the state at registration.
    notify();
    return true;
}

// Deferred to the event loop so the click, key or timer handler that caused the change finishes
// before the state is read.
void Mpris::notifyLater() { QTimer::singleShot(0, this, &Mpris::notify); }

bool Mpris::eventFilter(QObject *watched, QEvent *event)
{
    // Filters every object in the application but only schedules a check; passing the event on to
    // the base filter means none is swallowed.
    if (event->type() == QEvent::MouseButtonRelease || event->type() == QEvent::KeyRelease)
        notifyLater();
    return QObject::eventFilter(watched, event);
}

bool Mpris::blocked() const
{
    // Only a reporter that is a ModalReporter can block; with any other reporter commands are
    // never held back.
    auto *modal = dynamic_cast<const ModalReporter *>(&form_.reporter());
    return modal && modal->showing();
}

void Mpris::Raise() { form_.bringToFront(); }

void Mpris::Quit()
{
    if (blocked())
        return;
    // After the reply has gone out.
    QTimer::singleShot(0, &form_, [f = &form_] {
        // Quitting through the menu action runs the same show, tray removal and close as the
        // user's choice; close() alone is the fallback when the action is not found.
        if (f->mnu && f->mnu->findChild<QAction *>(QStringLiteral("mnu_quit")))
            triggerMenu(*f, "mnu_quit");
        else
            f->close();
    });
}

mpris::Status Mpris::status() const
{
    Player &p = form_.player();
    // The status is derived from the device mode, the player's Paused flag and whether Timer1 is
    // running.
    return mpris::playbackStatus(form_.MMControl1().Mode(), p.Paused, form_.Timer1->isActive());
}

void Mpris::PlayPause()
{
    if (blocked())
        return;
    // Playing and paused both go to pauseCommand, the same call as the menu's pause item; only a
    // stopped player starts through PlayFile.
    switch (status()) {
    case mpris::Status::Playing:
    case mpris::Status::Paused:
        form_.player().pauseCommand();
        break;
    case mpris::Status::Stopped:
        form_.PlayFile();
        break;
    }
    notify();
}

void Mpris::Play()
{
    // Already playing: the file goes on rather than starting again.
    if (blocked() || status() == mpris::Status::Playing)
        return;
    form_.PlayFile();
    notify();
}

void Mpris::Pause()
{
    // Pause acts only while playing; a paused or stopped player is left as it is, so this call
    // never resumes playback.
    if (blocked() || status() != mpris::Status::Playing)
        return;
    form_.player().pauseCommand();
    notify();
}

void Mpris::Stop()
{
    if (blocked())
        return;
    form_.StopFile();
    notify();
}

void Mpris::Next()
{
    if (blocked())
        return;
    form_.playOrder().forward();
    notify();
}

void Mpris::Previous()
{
    if (blocked())
        return;
    form_.playOrder().back();
    notify();
}

void Mpris::seekTo(int seconds)
{
    form_.player().seek(seconds);
    // The position is read again after the seek, so clients receive the position the device
    // reports once the seek is done.
    Q_EMIT Seeked(position());
}

void Mpris::Seek(qint64 offsetUs)
{
    if (blocked() || status() != mpris::Status::Playing)
        return;
    // seekSeconds turns the current position, the microsecond offset and the track length into a
    // target second; only a playing track can be moved.
    seekTo(mpris::seekSeconds(position(), offsetUs, form_.player().LengthSeconds));
}

void Mpris::SetPosition(const QString &trackId, qint64 positionUs)
{
    // A trackId from an earlier track no longer matches track_.trackId, so a stale request is
    // ignored; setPositionSeconds gives no value when it rejects the position.
    if (blocked() || status() != mpris::Status::Playing || trackId != track_.trackId)
        return;
    if (const auto s = mpris::setPositionSeconds(positionUs, form_.player().LengthSeconds))
        seekTo(*s);
}

QString Mpris::playbackStatus() const { return mpris::statusText(status()); }

QString Mpris::loopStatus() const
{
    const AppState &s = form_.state();
    return mpris::loopText(mpris::loopStatus(s.RepeatFile, s.RepeatFileLoop));
}

bool Mpris::shuffle() const { return mpris::shuffle(form_.state().RepeatFile); }

void Mpris::setFileMode(const mpris::FileMode &mode)
{
    AppState &s = form_.state();
    s.RepeatFile = mode.repeatFile;
    s.RepeatFileLoop = mode.repeatFileLoop;
    // A loaded settings dialog shows the new mode, so that its OK keeps it.
    if (Environment *dlg = form_.environment()) {
        DialogValues v = dlg->values();
        v.file = playOption(s.RepeatFile, Qt::CaseInsensitive);
        v.fileLoop = s.RepeatFileLoop;
        dlg->setValues(v);
    }
    notify();
}

void Mpris::setLoopStatus(const QString &text)
{
    // Text that loopFromText does not recognise gives no value and leaves the mode untouched.
    const auto loop = mpris::loopFromText(text);
    if (!loop)
        return;
    const AppState &s = form_.state();
    // Loop and shuffle share RepeatFile and RepeatFileLoop, so each setter rebuilds the whole mode
    // from the current state with one part replaced.
    setFileMode(mpris::withLoop({s.RepeatFile, s.RepeatFileLoop}, *loop));
}

void Mpris::setShuffle(bool on)
{
    const AppState &s = form_.state();
    setFileMode(mpris::withShuffle({s.RepeatFile, s.RepeatFileLoop}, on));
}

QVariantMap Mpris::metadata() const
{
    QVariantMap m;
    // serial_ stays 0 until notify() sees the first open track; until then the map holds only the
    // no-track id.
    if (serial_ == 0) {
        m.insert(QStringLiteral("mpris:trackid"), QVariant::fromValue(QDBusObjectPath(mpris::kNoTrack)));
        return m;
    }
    m.insert(QStringLiteral("mpris:trackid"), QVariant::fromValue(QDBusObjectPath(track_.trackId)));
    m.insert(QStringLiteral("mpris:length"), qlonglong(track_.lengthUs));
    m.insert(QStringLiteral("xesam:url"), track_.url);
    m.insert(QStringLiteral("xesam:title"), track_.title);
    // Optional fields are left out when empty; artist, genre and comment go as lists of one
    // string, the list type xesam gives those fields.
    if (!track_.artist.isEmpty())
        m.insert(QStringLiteral("xesam:artist"), QStringList{track_.artist});
    if (!track_.album.isEmpty())
        m.insert(QStringLiteral("xesam:album"), track_.album);
    if (!track_.genre.isEmpty())
        m.insert(QStringLiteral("xesam:genre"), QStringList{track_.genre});
    if (!track_.comment.isEmpty())
        m.insert(QStringLiteral("xesam:comment"), QStringList{track_.comment});
    if (!track_.year.isEmpty())
        m.insert(QStringLiteral("xesam:contentCreated"), track_.year);
    if (!track_.artUrl.isEmpty())
        m.insert(QStringLiteral("mpris:artUrl"), track_.artUrl);
    return m;
}

double Mpris::volume() const { return mpris::volumeOf(form_.Slider1->value()); }

void Mpris::setVolume(double v)
{
    if (blocked())
        return;
    // Setting the slider fires valueChanged, which reaches notify() through the connection made in
    // start().
    form_.Slider1->setValue(mpris::sliderOf(v)); // the slider sends the mixer level
}

qint64 Mpris::position() const
{
    Player &p = form_.player();
    const int mode = form_.MMControl1().Mode();
    // A stopped or unopened device reports position 0 rather than the device's last value.
    if (mode != MediaDevice::ModePlaying && mode != MediaDevice::ModePaused)
        return 0;
    return mpris::positionUs(p.FilePlaying == 1, p.CdPlaying == 1, form_.MMControl1().Position());
}

bool Mpris::listLoaded() const { return form_.playList().model().count() > 0; }

void Mpris::notify()
{
    if (!registered_)
        return;
    // A newly opened file, or the same file opened again, is a new track.
    Player &p = form_.player();
    const bool open = p.FilePlaying == 1 || p.CdPlaying == 1;
    // trackOpen_ remembers the previous call, so reopening the same path after a stop makes a new
    // track: serial_ goes from 3 to 4 and is passed to trackMetadata as the new track's number.
    if (open && (!trackOpen_ || p.CurrentFilePath != trackPath_)) {
        trackPath_ = p.CurrentFilePath;
        // The tag the strip shows, read once when the file opened.
        const Player::ShownTag &shown = p.shownTag();
        // The strip's tag is used only for a file whose shown tag belongs to this very path; a CD
        // track or a stale tag gets an empty ID3Tag and no cover art.
        const bool file = p.FilePlaying == 1 && shown.path == trackPath_;
        track_ = mpris::trackMetadata(++serial_, trackPath_, p.LengthMs, file ? shown.tag : ID3Tag());
        if (file)
            track_.artUrl = coverArtUrl(pathBytes(trackPath_), shown.picture, artCacheFolder());
    }
    trackOpen_ = open;

    const bool can = listLoaded();
    const QVariantMap now{
        {QStringLiteral("PlaybackStatus"), playbackStatus()},
        {QStringLiteral("LoopStatus"), loopStatus()},
        {QStringLiteral("Shuffle"), shuffle()},
        {QStringLiteral("Metadata"), metadata()},
        {QStringLiteral("Volume"), volume()},
        {QStringLiteral("CanGoNext"), can},
        {QStringLiteral("CanGoPrevious"), can},
        {QStringLiteral("CanPlay"), can},
        {QStringLiteral("CanPause"), can},
        {QStringLiteral("CanSeek"), can},
        {QStringLiteral("CanControl"), can},
    };
    QVariantMap changed;
    // A key counts as changed when it was never sent or its value differs: if only the volume
    // moved since the last call, changed holds just Volume.
    for (auto it = now.begin(); it != now.end(); ++it)
        if (!sent_.contains(it.key()) || sent_.value(it.key()) != it.value())
            changed.insert(it.key(), it.value());
    // sent_ is empty only on the first call after registration, which records the state without
    // signalling.
    const bool first = sent_.isEmpty();
    sent_ = now;
    if (changed.isEmpty() || first)
        return;
    QDBusMessage signal = QDBusMessage::createSignal(kPath, QStringLiteral("org.freedesktop.DBus.Properties"),
                                                     QStringLiteral("PropertiesChanged"));
    // PropertiesChanged carries the interface name, the changed values and an empty list of
    // invalidated names; Position is not in the map, so clients learn it by reading it or from
    // Seeked.
    signal << kPlayerInterface << changed << QStringList();
    QDBusConnection::sessionBus().send(signal);
}

} // namespace kestrune

#include "Mpris.moc"
