/*
 * Formats playback numbers as display text and maps file extensions to the media device's type
 * names.
 */
#include "playback/PlaybackText.h"

namespace kestrune {
namespace {

// Pads to two digits with leading zeros, so 5 gives "05".
QString twoDigits(qint64 v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); }

QString minutesSeconds(qint64 minutes, qint64 seconds) { return QString::number(minutes) + u':' + twoDigits(seconds); }

} // namespace

QString positionText(qint64 v, qint64 m)
{
    // Minutes are not wrapped at 60: 125 and 3600 give "2:05/60:00".
    return minutesSeconds(v / 60, v % 60) + u'/' + minutesSeconds(m / 60, m % 60);
}

QString cdPositionText(qint64 p, qint64 length)
{
    // Only the minutes byte (bits 8-15) and the seconds byte (bits 16-23) are read; the low byte
    // is ignored, so 3*256 + 7*65536 + 2 shows "3:07".
    return minutesSeconds((p / 256) % 256, (p / 65536) % 256) + u'/' +
           minutesSeconds((length / 256) % 256, (length / 65536) % 256);
}

QString sizeMbText(qint64 bytes)
{
    const bool negative = bytes < 0;
    const quint64 b = negative ? quint64(-bytes) : quint64(bytes);
    // Integer division and remainder keep the decimal exact: 3528192 splits into 3 and 528192.
    QString text = QString::number(b / 1000000);
    QString fraction = QStringLiteral("%1").arg(b % 1000000, 6, 10, QLatin1Char('0'));
    // Trailing zeros are dropped, so 5000000 leaves an empty fraction and no dot.
    while (fraction.endsWith(u'0'))
        fraction.chop(1);
    if (!fraction.isEmpty())
        text += u'.' + fraction;
    return negative ? u'-' + text : text;
}

DeviceKind deviceFor(const QString &path)
{
    auto ends = [&](const char *ext) { return path.endsWith(QLatin1String(ext), Qt::CaseInsensitive); };
    // Only the suffix with its dot is compared; a name with no extension or an unlisted one gets
    // None.
    if (ends(".mp2") || ends(".mp3") || ends(".rmp"))
        return DeviceKind::MpegVideo;
    if (ends(".wav"))
        return DeviceKind::WaveAudio;
    if (ends(".wma") || ends(".ogg"))
        return DeviceKind::MpegVideo2;
    // The formats people keep their music in today go through the same device;
    // the engine decides from the contents how to decode them.
    for (const char *ext : {".flac", ".opus", ".oga", ".m4a", ".aac", ".aif", ".aiff", ".wv", ".ape", ".mka", ".spx"})
        if (ends(ext))
            return DeviceKind::MpegVideo2;
    if (ends(".mid"))
        return DeviceKind::Sequencer;
    if (ends(".cda"))
        return DeviceKind::CdAudio;
    return DeviceKind::None;
}

QString deviceTypeText(DeviceKind kind)
{
    switch (kind) {
    case DeviceKind::MpegVideo:
        return QStringLiteral("MPEGVideo");
    case DeviceKind::WaveAudio:
        return QStringLiteral("waveaudio");
    case DeviceKind::MpegVideo2:
        return QStringLiteral("MPEGVideo2");
    case DeviceKind::Sequencer:
        return QStringLiteral("Sequencer");
    case DeviceKind::CdAudio:
        return QStringLiteral("CDAudio");
    case DeviceKind::None:
        break;
    }
    // None, or any value outside the listed enumerators, gives an empty string.
    return {};
}

} // namespace kestrune
