#pragma once
// A media device with a clock the test drives. Media are declared up front
// (length, or the failure they give); advance(ms) lets time pass: the
// position moves while playing, the medium ends (mode 525) at its end or at
// To, a medium set to fail while playing fails at its moment, and
// StatusUpdate is raised every UpdateInterval ms while a medium is open, and
// at once at its end. NextFileName joins at the end of a file played to its
// end: the next sounds from that moment, through "Stop" and "Close", until an
// "Open" of it takes it over or the next advance() silences it.
// The log records each command as it reached the engine: "Open <DeviceType>
// <FileName>", "Play", "Play <track>:<ms> [to <ms>]" when From or To was set,
// "Pause", "Stop", "Close"; and "Next <FileName>" where a join began.
#include "platform/MediaDevice.h"

#include <QHash>
#include <QList>
#include <QStringList>

namespace kestrune::test {

class FakeMediaDevice final : public MediaDevice {
    Q_OBJECT
public:
    struct Medium {
        qint64 lengthMs = 0;
        int openError = 0;        // non-zero: "Open" fails with this error
        QString openMessage;
        qint64 failAtMs = -1;     // >= 0: fails when playing reaches this point
        int playError = 0;
        QString playMessage;
    };

    explicit FakeMediaDevice(QObject *parent = nullptr);

    void addFile(const QString &path, qint64 lengthMs);
    void addBrokenFile(const QString &path, int error, const QString &message);
    void addFileFailingAt(const QString &path, qint64 lengthMs, qint64 atMs, int error, const QString &message);
    // Files not declared: opened with this length when >= 0; otherwise "Open"
    // fails as for a missing file (the default).
    void setDefaultLengthMs(qint64 ms)
    {
        defaultLengthMs_ = ms;
        defaultMedium_.lengthMs = ms;
    }
    // A CD in the drive with these track lengths; empty means no drive.
    void setCdTracks(const QList<qint64> &trackLengthsMs) { cdTracks_ = trackLengthsMs; }

    void advance(qint64 ms);
    qint64 now() const { return now_; }
    // Sound is coming out: playing, or a joined next file sounding, and not Silent.
    bool audible() const { return ((isOpen() && mode_ == ModePlaying) || nextSounding_ || held_) && !Silent(); }
    // The file sounding: the open medium, or the next that has joined it.
    QString sounding() const;
    QStringList log() const { return log_; }
    void clearLog() { log_.clear(); }

    static constexpr int kMissingError = 103;

protected:
    void engineOpen(bool cd) override;
    void enginePlay(std::optional<Spot> from, std::optional<Spot> to) override;
    void enginePause() override;
    void engineStop() override;
    void engineClose() override;
    void engineSilent(bool) override {}
    void engineUpdateInterval(int) override {}
    int engineMode() const override { return mode_; }
    int engineTrack() const override { return track_; }
    qint64 enginePositionMs() const override { return positionMs_; }
    qint64 engineLengthMs() const override;
    qint64 engineTrackLengthMs(int track) const override;
    void engineNext(const QString &name) override;
    bool engineNextStarted() const override { return nextSounding_ || held_; }

private:
    qint64 endOfPlay() const;
    const Medium *playable(const QString &path) const;
    void dropHeld();

    QHash<QString, Medium> media_;
    QList<qint64> cdTracks_;
    qint64 defaultLengthMs_ = -1;
    qint64 now_ = 0;
    qint64 sinceTick_ = 0;
    QStringList log_;

    bool cd_ = false;
    Medium medium_;
    int mode_ = ModeStopped;
    int track_ = 1;
    qint64 positionMs_ = 0;
    qint64 stopMs_ = -1;
    bool ended_ = false;
    bool failed_ = false;
    QString openPath_;
    // The join.
    QString next_;
    QString soundingPath_;
    Medium soundingMedium_;
    qint64 soundingPosMs_ = 0;
    bool nextSounding_ = false;
    bool held_ = false;
    bool adopted_ = false;
    Medium defaultMedium_;
};

} // namespace kestrune::test
