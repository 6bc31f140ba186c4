/*
 * Converts between milliseconds and packed MSF or TMSF times at 75 frames a second.
 */
#include "playback/CdTime.h"

#include <algorithm>

namespace kestrune::cd {

qint32 msfFromMs(qint64 ms)
{
    ms = std::max<qint64>(ms, 0);
    // The part of a frame is dropped: 1010 ms gives 75.75, which becomes 75 frames.
    const qint64 frames = ms * kFramesPerSecond / 1000;
    const qint64 seconds = frames / kFramesPerSecond;
    if (seconds / 60 > 255)
        return packMsf(255, 59, kFramesPerSecond - 1);
    return packMsf(int(seconds / 60), int(seconds % 60), int(frames % kFramesPerSecond));
}

qint64 msFromMsf(qint32 msf)
{
    // One frame, 0:00:01, gives 14 ms after rounding up; 14 ms converted back gives 1050 / 1000 =
    // 1 frame.
    const qint64 frames = (qint64(msfMinutes(msf)) * 60 + msfSeconds(msf)) * kFramesPerSecond + msfFrames(msf);
    // Rounded up, so that a time read back from MSF lands on the same frame.
    return (frames * 1000 + kFramesPerSecond - 1) / kFramesPerSecond;
}

qint32 tmsfFromMs(int track, qint64 msInTrack)
{
    // The MSF is shifted up one byte, above the track in bits 0-7.
    return qint32(quint32(packTmsf(track, 0, 0, 0)) | quint32(msfFromMs(msInTrack)) << 8);
}

qint64 msFromTmsf(qint32 tmsf)
{
    return msFromMsf(qint32(quint32(tmsf) >> 8));
}

} // namespace kestrune::cd
