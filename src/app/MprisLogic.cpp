/*
 * Converts between the player's own state and the desktop media controls' terms, with no bus code.
 * The status and loop words are fixed texts. The file mode is read as loop and shuffle and rebuilt
 * from them. Times and volume are rescaled and kept within range.
 */
#include "app/MprisLogic.h"

#include "platform/FileName.h"
#include "platform/MediaDevice.h"
#include "playback/CdTime.h"

#include <algorithm>
#include <limits>
#include <cmath>

namespace kestrune::mpris {
namespace {

bool is(const QString &mode, const char *word)
{
    return mode.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
}

constexpr qint64 kUsPerSecond = 1000000;

} // namespace

QString statusText(Status status)
{
    switch (status) {
    case Status::Playing:
        return QStringLiteral("Playing");
    case Status::Paused:
        return QStringLiteral("Paused");
    case Status::Stopped:
        break;
    }
    return QStringLiteral("Stopped");
}

Status playbackStatus(int deviceMode, int paused, bool advancing)
{
    // paused == 1 is checked first, so it wins even when the device mode is playing or the timer
    // is advancing.
    if (paused == 1 || deviceMode == MediaDevice::ModePaused)
        return Status::Paused;
    if (deviceMode == MediaDevice::ModePlaying || advancing)
        return Status::Playing;
    return Status::Stopped;
}

QString loopText(Loop loop)
{
    switch (loop) {
    case Loop::Track:
        return QStringLiteral("Track");
    case Loop::Playlist:
        return QStringLiteral("Playlist");
    case Loop::None:
        break;
    }
    return QStringLiteral("None");
}

std::optional<Loop> loopFromText(const QString &text)
{
    // The match is exact and case sensitive, unlike the case-free reading of the file mode.
    for (Loop l : {Loop::None, Loop::Track, Loop::Playlist})
        if (text == loopText(l))
            return l;
    return std::nullopt;
}

Loop loopStatus(const QString &repeatFile, int repeatFileLoop)
{
    if (repeatFileLoop != 1)
        return Loop::None;
    // Any looping mode other than One, such as All or Rnd, loops the playlist.
    return is(repeatFile, "One") ? Loop::Track : Loop::Playlist;
}

bool shuffle(const QString &repeatFile) { return is(repeatFile, "Rnd"); }

FileMode withLoop(FileMode mode, Loop loop)
{
    switch (loop) {
    case Loop::Track:
        return {QStringLiteral("One"), 1};
    case Loop::Playlist:
        if (!is(mode.repeatFile, "All") && !is(mode.repeatFile, "Rnd"))
            mode.repeatFile = QStringLiteral("All");
        mode.repeatFileLoop = 1;
        return mode;
    case Loop::None:
        break;
    }
    mode.repeatFileLoop = 0;
    return mode;
}

FileMode withShuffle(FileMode mode, bool on)
{
    if (on)
        mode.repeatFile = QStringLiteral("Rnd");
    else if (shuffle(mode.repeatFile))
        mode.repeatFile = QStringLiteral("All");
    return mode;
}

Track trackMetadata(int serial, const QString &path, qint64 lengthMs, const ID3Tag &tag)
{
    Track t;
    t.trackId = QStringLiteral("/org/kestrune/track/") + QString::number(serial);
    t.lengthUs = std::max<qint64>(lengthMs, 0) * 1000;
    t.url = QString::fromLatin1(fileUrl(path)); // the file's exact bytes, percent-encoded
    // With no slash, lastIndexOf gives -1, so the whole path becomes the name.
    t.title = tag.Title.isEmpty() ? displayName(path.mid(path.lastIndexOf(u'/') + 1)) : tag.Title;
    t.artist = tag.Artist;
    t.album = tag.Album;
    t.genre = tag.Genre;
    t.comment = tag.Comment;
    // An ID3v1 year is free text; only a plain year is a date.
    if (tag.Year.size() == 4 && std::all_of(tag.Year.begin(), tag.Year.end(), [](QChar c) { return c >= u'0' && c <= u'9'; }))
        t.year = tag.Year;
    return t;
}

qint64 positionUs(bool filePlaying, bool cdPlaying, qint32 devicePosition)
{
    if (filePlaying)
        return qint64(std::max<qint32>(devicePosition, 0)) * 1000;
    if (cdPlaying)
        return cd::msFromTmsf(devicePosition) * 1000;
    return 0;
}

int seekSeconds(qint64 positionUs, qint64 offsetUs, qint32 lengthSeconds)
{
    const qint64 length = qint64(std::max<qint32>(lengthSeconds, 0)) * kUsPerSecond;
    // A bus client may send any offset: past either end of the range is past that end of the track.
    qint64 sum = 0;
    // Example: at 10 s, an offset of -30 s gives -20 s, which is clamped to 0. A sum past the
    // qint64 range saturates toward the offset's sign before the clamp.
    if (__builtin_add_overflow(positionUs, offsetUs, &sum))
        sum = offsetUs > 0 ? std::numeric_limits<qint64>::max() : std::numeric_limits<qint64>::min();
    const qint64 target = std::clamp(sum, qint64(0), length);
    return int(target / kUsPerSecond);
}

std::optional<int> setPositionSeconds(qint64 positionUs, qint32 lengthSeconds)
{
    // A position equal to the length is accepted; one microsecond past it is not.
    if (positionUs < 0 || positionUs > qint64(lengthSeconds) * kUsPerSecond)
        return std::nullopt;
    return int(positionUs / kUsPerSecond);
}

double volumeOf(int slider) { return slider / 100.0; }

int sliderOf(double volume)
{
    // Example: 0.25 gives 25, anything above 1 gives 100, and 0 or a negative value gives 0.
    if (!(volume > 0)) // also NaN
        return 0;
    return int(std::lround(std::min(volume, 1.0) * 100));
}

} // namespace kestrune::mpris
