#pragma once
// Packed CD times, as the media device reads and writes them in its track
// format, and the arithmetic the player does on them.
//   TMSF: track in bits 0-7, minutes 8-15, seconds 16-23, frames 24-31.
//   MSF:  minutes in bits 0-7, seconds 8-15, frames 16-23.
// A frame is 1/75 s. Pure functions, no state.
#include <QtGlobal>

namespace kestrune::cd {

inline constexpr int kFramesPerSecond = 75;

constexpr qint32 packTmsf(int track, int minutes, int seconds, int frames)
{
    return qint32((quint32(track) & 0xFF) | (quint32(minutes) & 0xFF) << 8 | (quint32(seconds) & 0xFF) << 16
                  | (quint32(frames) & 0xFF) << 24);
}
constexpr int tmsfTrack(qint32 v) { return int(quint32(v) & 0xFF); }
constexpr int tmsfMinutes(qint32 v) { return int(quint32(v) >> 8 & 0xFF); }
constexpr int tmsfSeconds(qint32 v) { return int(quint32(v) >> 16 & 0xFF); }
constexpr int tmsfFrames(qint32 v) { return int(quint32(v) >> 24 & 0xFF); }

constexpr qint32 packMsf(int minutes, int seconds, int frames)
{
    return qint32((quint32(minutes) & 0xFF) | (quint32(seconds) & 0xFF) << 8 | (quint32(frames) & 0xFF) << 16);
}
constexpr int msfMinutes(qint32 v) { return int(quint32(v) & 0xFF); }
constexpr int msfSeconds(qint32 v) { return int(quint32(v) >> 8 & 0xFF); }
constexpr int msfFrames(qint32 v) { return int(quint32(v) >> 16 & 0xFF); }

// Milliseconds to MSF, dropping the part of a frame; minutes above 255 are cut
// to 255:59:74 (no CD holds that much).
qint32 msfFromMs(qint64 ms);
// Back to milliseconds: the first whole millisecond inside the frame.
qint64 msFromMsf(qint32 msf);
// A place in a track as TMSF, and back to milliseconds into the track.
qint32 tmsfFromMs(int track, qint64 msInTrack);
qint64 msFromTmsf(qint32 tmsf);

// The player's end position for a whole track: track t at minutes, seconds and
// frames equal to the track's length.
constexpr qint32 wholeTrackTo(int track, qint32 trackLengthMsf) { return track + trackLengthMsf * 256; }
// The player's start position for seeking to v seconds into track t.
constexpr qint32 seekFrom(int track, int seconds) { return (seconds / 60) * 256 + (seconds % 60) * 65536 + track; }
// Whole seconds of a TMSF difference (To - From): its minutes and seconds.
constexpr qint32 lengthSeconds(qint32 playLength)
{
    return ((playLength / 256) % 256) * 60 + (playLength / 65536) % 256;
}

} // namespace kestrune::cd
