/*
 * Implements the device contract on engine hooks: setCommand parses a command word and drives
 * engineOpen, engineClose, engineStop, enginePause and enginePlay, while the getters ask the
 * engine only while the device is open. From and To are kept raw and are converted to a track and
 * millisecond spot at the next Play, in the time format current then. Errors go to error_ and
 * errorMessage_; fail() also clears canPlay_, and then Play does nothing until the next Open.
 */
#include "platform/MediaDevice.h"

#include "playback/CdTime.h"

#include <algorithm>
#include <limits>

namespace kestrune {

MediaDevice::MediaDevice(QObject *parent) : QObject(parent) {}

MediaDevice::~MediaDevice() = default;

void MediaDevice::setCommand(const QString &command)
{
    // Commands are matched after trimming and lower-casing, so " Play " and "PLAY" are the same
    // command.
    const QString c = command.trimmed().toLower();
    // Any command that leaves the medium's plain course drops the queued join.
    const bool keepsNext = c == QLatin1String("play") && !fromSet_;
    if (!keepsNext && !nextFileName_.isEmpty()) {
        nextFileName_.clear();
        if (open_)
            engineNext(QString());
    }
    if (c == QLatin1String("open")) {
        if (open_)
            setCommand(QStringLiteral("Close"));
        error_ = 0;
        errorMessage_.clear();
        // CanPlay is reset before engineOpen so that a fail() raised while opening is what remains
        // afterwards.
        canPlay_ = true;
        fromSet_ = toSet_ = false;
        const bool cd = deviceType_.compare(QLatin1String("CDAudio"), Qt::CaseInsensitive) == 0;
        timeFormat_ = cd ? FormatTmsf : FormatMilliseconds;
        open_ = true;
        engineOpen(cd);
        return;
    }
    if (c == QLatin1String("close")) {
        if (open_) {
            engineClose();
            open_ = false;
        }
        // From and To are dropped even when nothing was open.
        fromSet_ = toSet_ = false;
        return;
    }
    if (c == QLatin1String("stop")) {
        if (open_)
            engineStop();
        return;
    }
    if (c != QLatin1String("play") && c != QLatin1String("pause")) {
        setError(ErrorUnknownCommand, QStringLiteral("Unknown command \"%1\".").arg(command));
        return;
    }
    if (!open_) {
        setError(ErrorNotOpen, QStringLiteral("The device is not open."));
        return;
    }
    if (c == QLatin1String("pause")) {
        enginePause();
        return;
    }
    std::optional<Spot> from;
    std::optional<Spot> to;
    if (fromSet_)
        from = fromFormat(from_);
    if (toSet_)
        to = fromFormat(to_);
    // Every Play consumes From and To, including one that does nothing because canPlay_ is false.
    fromSet_ = toSet_ = false;
    if (canPlay_)
        enginePlay(from, to);
}

void MediaDevice::setUpdateInterval(int ms)
{
    // Intervals below 1 ms, including 0 and negatives, become 1.
    updateInterval_ = qMax(ms, 1);
    engineUpdateInterval(updateInterval_);
}

void MediaDevice::setTimeFormat(int format)
{
    if (format != FormatMilliseconds && format != FormatTmsf) {
        setError(ErrorTimeFormat, QStringLiteral("Time format %1 is not supported.").arg(format));
        // An unsupported format leaves the current one in place.
        return;
    }
    timeFormat_ = format;
}

void MediaDevice::setFrom(qint32 from)
{
    from_ = from;
    fromSet_ = true;
}

void MediaDevice::setTo(qint32 to)
{
    to_ = to;
    toSet_ = true;
}

void MediaDevice::setNextFileName(const QString &name)
{
    nextFileName_ = name;
    if (open_)
        engineNext(name);
}

void MediaDevice::setSilent(bool silent)
{
    silent_ = silent;
    engineSilent(silent);
}

int MediaDevice::Mode() const
{
    return open_ ? engineMode() : ModeNotOpen;
}

qint32 MediaDevice::Length() const
{
    return open_ ? lengthInFormat(engineLengthMs()) : 0;
}

qint32 MediaDevice::Position() const
{
    if (!open_)
        return 0;
    return toFormat(Spot{engineTrack(), enginePositionMs()});
}

qint32 MediaDevice::TrackLength() const
{
    return open_ ? lengthInFormat(engineTrackLengthMs(track_)) : 0;
}

void MediaDevice::fail(int error, const QString &message)
{
    canPlay_ = false;
    setError(error, message);
}

void MediaDevice::setError(int error, const QString &message)
{
    error_ = error;
    errorMessage_ = message;
}

qint32 MediaDevice::toFormat(const Spot &spot) const
{
    if (timeFormat_ == FormatTmsf)
        return cd::tmsfFromMs(spot.track, spot.ms);
    // In milliseconds the value is clamped to 0..2147483647, so a position of 3,000,000,000 ms
    // reads as 2147483647.
    return qint32(std::clamp<qint64>(spot.ms, 0, std::numeric_limits<qint32>::max()));
}

MediaDevice::Spot MediaDevice::fromFormat(qint32 value) const
{
    if (timeFormat_ == FormatTmsf)
        return Spot{qMax(cd::tmsfTrack(value), 1), cd::msFromTmsf(value)};
    return Spot{engineTrack(), qMax<qint64>(value, 0)};
}

qint32 MediaDevice::lengthInFormat(qint64 ms) const
{
    if (timeFormat_ == FormatTmsf)
        return cd::msfFromMs(ms);
    return qint32(std::clamp<qint64>(ms, 0, std::numeric_limits<qint32>::max()));
}

} // namespace kestrune
