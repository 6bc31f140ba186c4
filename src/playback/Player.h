#pragma once
// Playback control: plays the play-list item numbered in Text1 through the
// media device, pauses, seeks, stops, keeps the position display up to date and
// notices the end of a file. It switches the advance timer on in exactly four
// cases (empty list, a played item, an unknown extension, the end of a medium);
// what plays next is the play order's business. The device reports the end at
// once and the timer's first passes run at once too, so the next file follows
// without a pause; where the play order can tell the next file ahead, the
// device is given it to join without a break.
#include "common/AppState.h"
#include "common/ModalReporter.h"
#include "tags/ID3Module.h"

#include <QObject>
#include <QString>

#include <functional>

class QTimer;

namespace kestrune {

class MediaDevice;
class PlayList;
class PlaybackView;
class RandomSource;

class Player : public QObject {
    Q_OBJECT
public:
    // The advance timer's own pace, once a run of passes has gone by at once.
    static constexpr int kAdvancePaceMs = 100;
    static constexpr int kQuickPasses = 16;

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

    // What tagGet last showed: the file, its tag (ID3v1, or else the file's
    // other tag in the same fields) and the other tag's embedded picture.
    struct ShownTag {
        QString path;
        ID3Tag tag;
        QByteArray picture;
    };
    const ShownTag &shownTag() const { return shown_; }

    // A random unplayed item of the play list, 0 when every item is played.
    int RandomFile();

    MediaDevice &device() { return device_; }
    // What the advance timer's tick would open when the playing file ends,
    // when that is known now (empty otherwise); the play order provides it.
    void setNextAhead(std::function<QString()> nextAhead) { nextAhead_ = std::move(nextAhead); }
    // Hands the device the file that follows the playing one, or none.
    void queueNext();

    Int16 CurrentFileNo = 1;
    QString CurrentFilePath;
    int Paused = 0;
    int FilePlaying = 0;
    int CdPlaying = 0;
    qint32 PlayLength = 0;
    qint32 LengthSeconds = 0;
    // The exact length of the open file in milliseconds (a CD track's: its whole seconds).
    qint64 LengthMs = 0;

private:
    int itemCount() const;
    // The number Text1 holds: its leading number, 0 when none.
    double text1Number() const;
    void playCdTrack();
    void message(const QString &text);
    void startAdvance();

    MediaDevice &device_;
    PlayList &playList_;
    PlaybackView &view_;
    QTimer &timer_;
    AppState &state_;
    ModalReporter &reporter_;
    RandomSource &random_;
    std::function<QString()> nextAhead_;
    int quickPasses_ = 0;
    ShownTag shown_;
};

} // namespace kestrune
