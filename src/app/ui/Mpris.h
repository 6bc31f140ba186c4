#pragma once
// The player on the session bus as org.mpris.MediaPlayer2.kestrune, so that
// media keys, the desktop's sound menu and tools such as playerctl drive it.
// Every command is the one the main window's buttons and menu run. Without a
// session bus, or with the name taken by another copy, nothing is offered and
// the program runs on as before.
#include "app/MprisLogic.h"

#include <QObject>
#include <QString>
#include <QVariantMap>

class QTimer;

namespace kestrune {

class Form1;

class Mpris : public QObject {
    Q_OBJECT
public:
    static inline const QString kService = QStringLiteral("org.mpris.MediaPlayer2.kestrune");
    static inline const QString kPath = QStringLiteral("/org/mpris/MediaPlayer2");

    explicit Mpris(Form1 &form);
    ~Mpris() override;

    // Offers the player on the session bus; false when there is none or the name is taken.
    bool start();

    // org.mpris.MediaPlayer2
    void Raise();
    void Quit();

    // org.mpris.MediaPlayer2.Player
    void PlayPause();
    void Play();
    void Pause();
    void Stop();
    void Next();
    void Previous();
    void Seek(qint64 offsetUs);
    void SetPosition(const QString &trackId, qint64 positionUs);

    QString playbackStatus() const;
    QString loopStatus() const;
    void setLoopStatus(const QString &text);
    bool shuffle() const;
    void setShuffle(bool on);
    QVariantMap metadata() const;
    double volume() const;
    void setVolume(double volume);
    qint64 position() const;
    bool listLoaded() const;

Q_SIGNALS:
    void Seeked(qint64 positionUs);

private:
    // Commands wait, as the windows do, while a report box waits for the user.
    bool blocked() const;
    mpris::Status status() const;
    void setFileMode(const mpris::FileMode &mode);
    // Compares with what the bus was last told and sends what changed.
    void notify();
    void notifyLater();
    bool eventFilter(QObject *watched, QEvent *event) override;
    void seekTo(int seconds);

    Form1 &form_;
    bool registered_ = false;

    // The current track: the file the player last opened.
    QString trackPath_;
    bool trackOpen_ = false;
    int serial_ = 0;
    mpris::Track track_;

    // As last sent.
    QVariantMap sent_;
};

} // namespace kestrune
