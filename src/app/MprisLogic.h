#pragma once
// The desktop media controls' view of the player, free of any bus: the
// playback status, the current track's metadata, the file mode read as loop
// and shuffle and written back from them, positions in microseconds and the
// volume as a fraction.
#include "common/AppState.h"
#include "tags/ID3Module.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace kestrune::mpris {

enum class Status { Playing, Paused, Stopped };
QString statusText(Status status);

// `deviceMode` is the media device's mode, `paused` the player's flag and
// `advancing` whether the advance timer is about to play the next file: the
// short gap between two files is still "Playing".
Status playbackStatus(int deviceMode, int paused, bool advancing);

enum class Loop { None, Track, Playlist };
QString loopText(Loop loop);
std::optional<Loop> loopFromText(const QString &text);

// The file mode as the play order reads it (letter case ignored).
Loop loopStatus(const QString &repeatFile, int repeatFileLoop);
bool shuffle(const QString &repeatFile);

struct FileMode {
    QString repeatFile;
    Int16 repeatFileLoop = 0;
    bool operator==(const FileMode &) const = default;
};
// "Track" is one file with loop; "Playlist" loops the folder, in order unless
// it is random; "None" clears the loop flag and keeps the mode.
FileMode withLoop(FileMode mode, Loop loop);
// On: random; off: a random mode becomes "in order", others stay.
FileMode withShuffle(FileMode mode, bool on);

inline const QString kNoTrack = QStringLiteral("/org/mpris/MediaPlayer2/TrackList/NoTrack");

struct Track {
    QString trackId; // an object path
    qint64 lengthUs = 0;
    QString url;
    QString title;
    QString artist; // empty: not known
    QString album;
    QString genre;
    QString comment;
    QString year;   // four digits, else empty
    QString artUrl; // a file URL of the track's picture, empty when none
    bool operator==(const Track &) const = default;
};
// The track opened as the `serial`-th since start, from its path, its exact
// length in milliseconds and its tag as the now-playing strip shows it; the
// file name stands in for a missing title.
Track trackMetadata(int serial, const QString &path, qint64 lengthMs, const ID3Tag &tag);

// The device's position (milliseconds for a file, TMSF for a CD track) in
// microseconds; 0 when nothing plays.
qint64 positionUs(bool filePlaying, bool cdPlaying, qint32 devicePosition);

// The position slider's value for a relative seek: kept within 0 .. length.
int seekSeconds(qint64 positionUs, qint64 offsetUs, qint32 lengthSeconds);
// For an absolute position; none when it lies outside the track.
std::optional<int> setPositionSeconds(qint64 positionUs, qint32 lengthSeconds);

// The volume slider (0 .. 100) as a fraction, and back, kept within the slider.
double volumeOf(int slider);
int sliderOf(double volume);

} // namespace kestrune::mpris
