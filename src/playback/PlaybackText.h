#pragma once
// Texts of the position display and the now-playing strip.
#include <QString>
#include <QtGlobal>

namespace kestrune {

// "m:ss/m:ss" from the position and the length in seconds; minutes unbounded.
QString positionText(qint64 seconds, qint64 lengthSeconds);
// The same from a CD position and a CD length, both TMSF packed (minutes in
// bits 8-15, seconds in 16-23).
QString cdPositionText(qint64 position, qint64 length);

// The size in MB: bytes / 1,000,000 as an exact decimal, no trailing zeros,
// never in exponent form (3528192 -> "3.528192", 5000000 -> "5", 99 -> "0.000099").
QString sizeMbText(qint64 bytes);

enum class DeviceKind { MpegVideo, WaveAudio, MpegVideo2, Sequencer, CdAudio, None };
// The device for a file, by its extension, letter case ignored. Besides the
// classic formats, FLAC, Opus, Ogg audio, M4A/AAC, AIFF, WavPack, APE, Matroska
// audio and Speex play through MPEGVideo2.
DeviceKind deviceFor(const QString &path);
// The device type text for the media device.
QString deviceTypeText(DeviceKind kind);

} // namespace kestrune
