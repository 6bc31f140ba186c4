#pragma once
// Playback control: plays the play-list item numbered in Text1 through the
// media device, pauses, seeks, stops, keeps the position display up to date and
// notices the end of a file. It switches the advance timer on in exactly four
// cases (empty list, a played item, an unknown extension, the end of a medium);
// what plays next is the play order's business.
#include "common/AppState.h"
#include "common/ModalReporter.h"

#include <QObject>
#include <QString>

class QTimer;

namespace kestrune {

class MediaDevice;
class PlayList;
class PlaybackView;
class RandomSource;

class Player : public QObject {
    Q_OBJECT
public:
    Player(MediaDevice &device, PlayList &playList, PlaybackView &view, QTimer &advanceTimer, AppState &state,
           ModalReporter &reporter, RandomSource &random, QObject *parent = nullptr);

    void PlayFile();
    void StopFile();
    void MMCPlay(const QString &path);
    void pauseCommand();
    // The user moved the position slider to `seconds`.
    void seek(int seconds);
    void StatusUpdate();
    void tagGet(const QString &path);

    // A random unplayed item of the play list, 0 when every item is played.
    int RandomFile();

    MediaDevice &device() { return device_; }

    Int16 CurrentFileNo = 1;
    QString CurrentFilePath;
    int Paused = 0;
    int FilePlaying = 0;
    int CdPlaying = 0;
    qint32 PlayLength = 0;
    qint32 LengthSeconds = 0;

private:
    int itemCount() const;
    // The number Text1 holds: its leading number, 0 when none.
    double text1Number() const;
    void playCdTrack();
    void message(const QString &text);

    MediaDevice &device_;
    PlayList &playList_;
    PlaybackView &view_;
    QTimer &timer_;
    AppState &state_;
    ModalReporter &reporter_;
    RandomSource &random_;
};

} // namespace kestrune
