/*
 * Simulates the playback engine behind MediaDevice with a clock the test drives. Declared media
 * sit in media_. The engine* overrides change a small state machine (mode_, track_, positionMs_,
 * stopMs_, ended_, failed_) and log each command, and advance() alone moves time and position. The
 * join moves through stages: engineNext stores next_; reaching the end inside advance() moves it
 * to soundingPath_ with nextSounding_; engineClose turns that into held_; an engineOpen of the
 * same name adopts it where it stands, and any other Open or the next advance() drops it.
 */
#include "FakeMediaDevice.h"

#include <algorithm>

namespace kestrune::test {

FakeMediaDevice::FakeMediaDevice(QObject *parent) : MediaDevice(parent) {}

void FakeMediaDevice::addFile(const QString &path, qint64 lengthMs)
{
    Medium m;
    m.lengthMs = lengthMs;
    media_.insert(path, m);
}

void FakeMediaDevice::addBrokenFile(const QString &path, int error, const QString &message)
{
    Medium m;
    m.openError = error;
    m.openMessage = message;
    media_.insert(path, m);
}

void FakeMediaDevice::addFileFailingAt(const QString &path, qint64 lengthMs, qint64 atMs, int error,
                                       const QString &message)
{
    Medium m;
    m.lengthMs = lengthMs;
    m.failAtMs = atMs;
    m.playError = error;
    m.playMessage = message;
    media_.insert(path, m);
}

const FakeMediaDevice::Medium *FakeMediaDevice::playable(const QString &path) const
{
    const auto it = media_.constFind(path);
    // A declared medium wins. An undeclared one falls back to defaultMedium_ only when
    // setDefaultLengthMs gave a length of 0 or more.
    const Medium *m = it != media_.constEnd() ? &*it : defaultLengthMs_ >= 0 ? &defaultMedium_ : nullptr;
    // A medium with an open error counts as unplayable, so it can never be queued as a next.
    return m && m->openError == 0 ? m : nullptr;
}

void FakeMediaDevice::engineNext(const QString &name)
{
    // A CD never joins. An unplayable name clears any earlier next instead of keeping it.
    next_ = !cd_ && playable(name) ? name : QString();
}

QString FakeMediaDevice::sounding() const
{
    // While a joined next is sounding or held, it is what sounds, even after Stop or Close.
    if (nextSounding_ || held_)
        return soundingPath_;
    return isOpen() && mode_ == ModePlaying ? openPath_ : QString();
}

void FakeMediaDevice::dropHeld()
{
    held_ = false;
    nextSounding_ = false;
}

void FakeMediaDevice::engineOpen(bool cd)
{
    adopted_ = false;
    // Adoption needs a held next (joined, then Close) and a non-CD Open of that same file name.
    // The position carries over from soundingPosMs_, so sound goes on from where the joined file
    // had got to.
    if (held_ && !cd && FileName() == soundingPath_) {
        // Taken over where it stands.
        held_ = false;
        cd_ = false;
        track_ = 1;
        medium_ = soundingMedium_;
        openPath_ = soundingPath_;
        positionMs_ = soundingPosMs_;
        mode_ = ModeStopped;
        stopMs_ = -1;
        ended_ = false;
        failed_ = false;
        sinceTick_ = 0;
        // adopted_ lets the next bare Play resume without repositioning. Any other Open, Play or
        // Close clears it.
        adopted_ = true;
        log_ << QStringLiteral("Open %1 %2").arg(DeviceType(), FileName());
        return;
    }
    // Any other Open silences a joined or held next.
    dropHeld();
    next_.clear();
    openPath_ = cd ? QString() : FileName();
    cd_ = cd;
    mode_ = ModeStopped;
    track_ = 1;
    positionMs_ = 0;
    stopMs_ = -1;
    ended_ = false;
    failed_ = false;
    sinceTick_ = 0;
    medium_ = Medium();
    log_ << QStringLiteral("Open %1 %2").arg(DeviceType(), FileName());
    if (cd) {
        // No track list means no drive. failed_ then makes later Play calls do nothing.
        if (cdTracks_.isEmpty()) {
            failed_ = true;
            fail(kMissingError, QStringLiteral("Could not open CD device for reading."));
        }
        return;
    }
    const auto it = media_.constFind(FileName());
    if (it != media_.constEnd()) {
        medium_ = *it;
    } else if (defaultLengthMs_ >= 0) {
        medium_.lengthMs = defaultLengthMs_;
    } else {
        medium_.openError = kMissingError;
        medium_.openMessage = QStringLiteral("Resource not found.");
    }
    // The error is raised only after the Open is logged, so the log still shows the attempt.
    if (medium_.openError != 0) {
        failed_ = true;
        fail(medium_.openError, medium_.openMessage);
    }
}

void FakeMediaDevice::enginePlay(std::optional<Spot> from, std::optional<Spot> to)
{
    if (failed_)
        return;
    // A bare Play after adoption keeps the carried-over position and logs plain "Play".
    if (adopted_ && !from && !to) {
        adopted_ = false;
        log_ << QStringLiteral("Play");
        mode_ = ModePlaying;
        return;
    }
    adopted_ = false;
    QString entry = QStringLiteral("Play");
    // Moving to a track out of range raises the error and leaves the track, position and mode as
    // they were.
    if (cd_ && from && from->track != track_) {
        if (from->track < 1 || from->track > cdTracks_.size()) {
            setError(kMissingError, QStringLiteral("CD にトラック %1 がありません。").arg(from->track));
            return;
        }
        track_ = from->track;
        positionMs_ = 0;
        ended_ = false;
        stopMs_ = -1;
    }
    // A medium that has ended stays ended on a bare Play; only a Play with From restarts it.
    if (ended_ && !from)
        return;
    if (from || to) {
        // For example, with length 2000 and From 2500, the position is clamped to 2000. That
        // reaches endOfPlay, so the medium ends at once below.
        positionMs_ = std::clamp<qint64>(from ? from->ms : positionMs_, 0, engineTrackLengthMs(track_));
        // A To on another track is ignored. A To before the start is raised to the start, so From
        // 1500 To 1000 gives stopMs_ 1500 and ends immediately.
        stopMs_ = to && to->track == track_ ? std::max(to->ms, positionMs_) : -1;
        entry += QStringLiteral(" %1:%2").arg(track_).arg(positionMs_);
        if (stopMs_ >= 0)
            entry += QStringLiteral(" to %1").arg(stopMs_);
    }
    log_ << entry;
    ended_ = false;
    mode_ = ModePlaying;
    if (positionMs_ >= endOfPlay()) {
        ended_ = true;
        mode_ = ModeStopped;
    }
}

void FakeMediaDevice::enginePause()
{
    log_ << QStringLiteral("Pause");
    // The command is logged even when the mode is not Playing and nothing changes.
    if (mode_ == ModePlaying)
        mode_ = ModePaused;
}

void FakeMediaDevice::engineStop()
{
    log_ << QStringLiteral("Stop");
    if (mode_ == ModePlaying || mode_ == ModePaused)
        mode_ = ModeStopped;
}

void FakeMediaDevice::engineClose()
{
    log_ << QStringLiteral("Close");
    mode_ = ModeStopped;
    adopted_ = false;
    next_.clear();
    // Closing while a joined next is sounding keeps it going as held, ready for an Open to adopt.
    if (nextSounding_) {
        nextSounding_ = false;
        held_ = true;
    }
}

qint64 FakeMediaDevice::engineLengthMs() const
{
    if (!cd_)
        return medium_.lengthMs;
    // A CD's length is the sum of its tracks; for example, {1000, 2500} gives 3500.
    qint64 total = 0;
    for (qint64 t : cdTracks_)
        total += t;
    return total;
}

qint64 FakeMediaDevice::engineTrackLengthMs(int track) const
{
    if (cd_)
        return track >= 1 && track <= cdTracks_.size() ? cdTracks_[track - 1] : 0;
    // A file has only track 1.
    return track == 1 ? medium_.lengthMs : 0;
}

qint64 FakeMediaDevice::endOfPlay() const
{
    const qint64 end = engineTrackLengthMs(track_);
    return stopMs_ >= 0 ? std::min(stopMs_, end) : end;
}

void FakeMediaDevice::advance(qint64 ms)
{
    // Time has passed: a next that was not taken over is silenced.
    if (held_)
        dropHeld();
    while (ms > 0) {
        const int interval = UpdateInterval();
        // Steps never cross a tick boundary, so StatusUpdate lands exactly every UpdateInterval
        // ms. The minimum of 1 keeps the loop moving when the interval is 0 or already passed. For
        // example, interval 250, sinceTick_ 100 and ms 1000 give a first step of 150.
        qint64 step = std::min(ms, std::max<qint64>(interval - sinceTick_, 1));
        if (isOpen() && mode_ == ModePlaying) {
            const qint64 end = endOfPlay();
            // A failure point counts only if it comes before the end of play; at or past the end,
            // the file ends normally. A CD never fails this way.
            const bool failing = !cd_ && medium_.failAtMs >= 0 && medium_.failAtMs < end;
            const qint64 stopAt = failing ? medium_.failAtMs : end;
            if (positionMs_ + step >= stopAt) {
                // The step is shortened so the clock lands exactly on the stop point; the rest of
                // ms runs on in later iterations with the mode stopped.
                step = stopAt - positionMs_;
                positionMs_ = stopAt;
                mode_ = ModeStopped;
                if (failing) {
                    failed_ = true;
                    fail(medium_.playError, medium_.playMessage);
                } else {
                    ended_ = true;
                    // A join happens only when the file played to its natural end, with no To and
                    // a next queued. engineNext stored only names that were playable at the time.
                    if (!cd_ && stopMs_ < 0 && !next_.isEmpty()) {
                        // The join: the next sounds from this moment on.
                        soundingPath_ = next_;
                        soundingMedium_ = *playable(next_);
                        // The joined file starts at 0 and gains the remaining steps of this
                        // advance in the branch below.
                        soundingPosMs_ = 0;
                        nextSounding_ = true;
                        next_.clear();
                        log_ << QStringLiteral("Next %1").arg(soundingPath_);
                    }
                }
                now_ += step;
                ms -= step;
                sinceTick_ = 0;
                // continue skips the normal tick count, since sinceTick_ was just reset.
                Q_EMIT StatusUpdate(); // the end is reported at once
                continue;
            } else {
                positionMs_ += step;
            }
        }
        if (nextSounding_ || held_)
            soundingPosMs_ = std::min(soundingPosMs_ + step, soundingMedium_.lengthMs);
        now_ += step;
        ms -= step;
        // Ticks count only while open, so a closed device raises no StatusUpdate.
        if (isOpen())
            sinceTick_ += step;
        if (isOpen() && sinceTick_ >= interval) {
            sinceTick_ = 0;
            Q_EMIT StatusUpdate();
        }
    }
}

} // namespace kestrune::test
