#pragma once
// The media device over a GStreamer playbin, audio only. "Open" prerolls on
// the calling thread with a bounded wait, so Length is known at once; bus
// messages are read on the owning thread only (when StatusUpdate is due and
// whenever the mode or position is read), never from a GStreamer thread.
// Engine errors become CanPlay false, Error and ErrorMessage, and mode 525:
//   Error = 100 + code for a resource error (file missing, unreadable, no
//   drive), 200 + code for a stream error (unknown format, decoding failed),
//   300 + code for a core error, 400 + code for a library error, 500 for
//   others; 604 when the medium did not get ready within the open timeout,
//   605 when the name is not a regular file (a pipe or a device would block),
//   606 when the engine itself is unusable. ErrorMessage is the engine's text.
// GStreamer's threads only post a wake-up to the owning thread, so the end of a
// medium is seen as soon as the engine reports it. Closing keeps the pipeline
// (and its sound output) ready for the next "Open". NextFileName is handed to
// playbin at about-to-finish; the join is reported when the last sample of the
// finished medium is heard, and the pipeline is reloaded at the same place
// whenever a command must take back a file it was given.
#include "platform/MediaDevice.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QTimer>

#include <memory>
#include <vector>

struct _GstElement;
struct _GstMessage;

namespace kestrune {

class GstMediaDevice final : public MediaDevice {
    Q_OBJECT
public:
    static constexpr int ErrorOpenTimeout = 604;
    static constexpr int ErrorNotRegularFile = 605;
    static constexpr int ErrorEngine = 606;

    explicit GstMediaDevice(QObject *parent = nullptr);
    ~GstMediaDevice() override;

    // The sound output as a GStreamer bin description ("fakesink sync=true");
    // empty (the default) means the system's default output. Used from the
    // next "Open" on.
    void setAudioSink(const QString &description) { audioSink_ = description; }
    QString audioSink() const { return audioSink_; }
    // The longest wait of "Open" (and of changing CD tracks) for the medium.
    void setOpenTimeout(int ms) { openTimeout_ = ms; }
    int openTimeout() const { return openTimeout_; }

protected:
    void engineOpen(bool cd) override;
    void enginePlay(std::optional<Spot> from, std::optional<Spot> to) override;
    void enginePause() override;
    void engineStop() override;
    void engineClose() override;
    void engineSilent(bool silent) override;
    void engineUpdateInterval(int ms) override;
    int engineMode() const override;
    int engineTrack() const override { return currentTrack_; }
    qint64 enginePositionMs() const override;
    qint64 engineLengthMs() const override { return lengthMs_; }
    qint64 engineTrackLengthMs(int track) const override;
    void engineNext(const QString &name) override;
    bool engineNextStarted() const override { return nextSounding_ || held_; }

private:
    struct Shared;
    bool makePipeline();
    void toReady();
    bool loadUri(const QByteArray &uri);
    void retirePipeline();
    void drainBus() const;
    void handleMessage(_GstMessage *message);
    void engineFailure(int error, const QString &message);
    void queryDuration();
    void queryPosition() const;
    void readCdTracks();
    bool seekTo(qint64 startMs, qint64 stopMs);
    void tick();
    void wake();
    void noteEnd();
    // The joins.
    bool pipelineHasNext();
    void clearNext();
    void nextBegan();
    void handover();
    void dropNext();
    void adopt();
    bool reload(qint64 atMs, qint64 stopMs);
    qint64 runningTimeMs() const;
    qint64 pendingLeftMs() const;
    void pausePending();
    void resumePending();

    _GstElement *playbin_ = nullptr;
    _GstElement *source_ = nullptr;  // the current source element, for a CD's table of contents
    QString audioSink_;
    QString sinkInUse_;
    bool sinkMade_ = false;
    int openTimeout_ = 4000;
    QTimer statusTimer_;

    bool cd_ = false;
    QByteArray cdDevice_;
    std::vector<qint64> cdTracksMs_;
    int currentTrack_ = 1;
    int mode_ = ModeStopped;
    bool failed_ = false;
    bool ended_ = false;
    qint64 lengthMs_ = 0;
    qint64 stopMs_ = -1;           // the To of the last "Play" in this track, -1 none
    mutable qint64 lastPositionMs_ = 0;
    qint64 seekTargetMs_ = -1;     // shown as the position until the seek has settled

    std::shared_ptr<Shared> shared_;   // what GStreamer's threads may touch
    QByteArray currentUri_;
    bool down_ = true;             // the pipeline holds no prerolled medium
    bool endToReport_ = false;     // the end was seen inside a call: StatusUpdate on the next turn
    bool adopted_ = false;         // opened by taking over the sounding next: it plays already
    uint groupId_ = 0;             // playbin's stream group of the open medium
    bool groupKnown_ = false;
    uint nextGroupId_ = 0;
    QString refusedPath_;          // a next that failed to start, not queued again for this medium
    QElapsedTimer refusedClock_;   // since it was refused: its late echoes are not the medium's errors
    bool stale_ = false;           // playbin holds a next that is no longer wanted
    bool nextBegun_ = false;       // the next's stream has started; the medium's tail still sounds
    bool nextSounding_ = false;    // the medium's end is reported; the next sounds on
    bool held_ = false;            // closed while the next sounds: an "Open" of it takes it over
    int holdSerial_ = 0;
    bool nextEnded_ = false;       // the next ran out before it was taken over
    QString soundingPath_;
    QByteArray soundingUri_;
    qint64 nextLengthMs_ = 0;
    QTimer handoverTimer_;
    QElapsedTimer clock_;
    qint64 handoverAtMs_ = 0;      // on clock_: when the medium's last sample is heard
    qint64 pendingLeftMs_ = -1;    // the same, while paused
    mutable qint64 rtOffsetMs_ = 0; // running time minus position while the medium plays
    mutable bool rtOffsetKnown_ = false;

    friend struct GstMediaDeviceBus;
};

} // namespace kestrune
