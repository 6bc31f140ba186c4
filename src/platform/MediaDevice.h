#pragma once
// The invisible media device that plays one audio file or CD track at a time.
// It is driven like a multimedia control: set properties, then write a command
// text into Command; read Mode, Position and the failure properties back; and
// handle StatusUpdate, raised every UpdateInterval ms while a medium is open.
//
// Modes (Mode()):
//   524 ModeNotOpen  nothing open (before the first "Open", after "Close").
//   525 ModeStopped  open but not sounding: just opened, after "Stop", after the
//                    end of the medium (or the To position), and after any
//                    failure (CanPlay false). The player's only end signal.
//   526 ModePlaying  after "Play" until the end, "Pause", "Stop" or a failure.
//   529 ModePaused   after "Pause" while playing; "Play" resumes.
//
// Commands (setCommand, letter case ignored); each runs at once and returns:
//   "Open"  closes what was open, then opens FileName and waits (bounded) until
//           the medium is ready, so Length is known on return. DeviceType
//           "CDAudio" opens the audio CD in the drive (FileName may name the
//           drive's device, such as /dev/sr0; anything else means the default
//           drive); every other type opens FileName, whose contents decide how
//           it is decoded. Mode 525. A medium that cannot be opened still
//           counts as open (StatusUpdate runs, Mode 525) with CanPlay false and
//           Error/ErrorMessage telling why.
//   "Play"  plays from From (when set since the last "Play"), else from where
//           it stands; up to To when set since the last "Play", else to the end
//           of the file or CD track. After "Pause" or "Stop" it resumes. Does
//           nothing when CanPlay is false, or at the end without a new From.
//   "Pause" pauses while playing (Mode 529); otherwise nothing.
//   "Stop"  stops playing or pause, keeping the position (Mode 525).
//   "Close" closes the medium (Mode 524). "Stop" and "Close" on a closed
//           device do nothing.
// An unknown command, an unsupported time format or a command that needs an
// open medium sets Error and ErrorMessage and changes nothing else. Nothing
// here throws, and no engine failure crashes or hangs: a failure while playing
// ends in Mode 525 with CanPlay false and the engine's Error/ErrorMessage.
//
// Time formats (TimeFormat, for From, To, Position, Length and TrackLength):
//   0  FormatMilliseconds: From, To and Position are milliseconds from the
//      start of the file (of the current track for a CD); Length and
//      TrackLength are milliseconds.
//   10 FormatTmsf: From, To and Position are TMSF packed (track in bits 0-7,
//      minutes 8-15, seconds 16-23, frames of 1/75 s 24-31), the minutes,
//      seconds and frames counting from the start of that track; a file is
//      track 1. Length and TrackLength are MSF packed (minutes in bits 0-7,
//      seconds 8-15, frames 16-23).
// TimeFormat becomes 0 at "Open" of a file and 10 at "Open" of a CD.
//
// Silent mutes the sound of what plays now and of every medium opened later.
// All calls and StatusUpdate happen on the thread that owns the device. The end
// of a medium raises StatusUpdate at once, besides the periodic ones.
//
// Joins without a break, where the engine can (elsewhere NextFileName is kept
// and every end is an ordinary end):
//   NextFileName  the file to follow the playing one without a break; empty
//                 for none. "Open", "Close", "Stop", "Pause" and a "Play" with
//                 a new From clear it; writing it again replaces it.
//   When the medium ends and that file has begun in the same moment, the end
//   is reported as any end (Mode 525, Position at the end, StatusUpdate) and
//   NextStarted reads true. The next file sounds on through "Stop" and
//   "Close", and an "Open" of that same FileName takes it over as the open
//   medium, with no break: Length known, Mode 525 until "Play" carries on.
//   Left without such an "Open" until control returns to the event loop, it
//   is silenced. A file that cannot be played is not started: its turn comes
//   as an ordinary end.
#include <QObject>
#include <QString>
#include <QtGlobal>

#include <optional>

namespace kestrune {

class MediaDevice : public QObject {
    Q_OBJECT
public:
    static constexpr int ModeNotOpen = 524;
    static constexpr int ModeStopped = 525;
    static constexpr int ModePlaying = 526;
    static constexpr int ModePaused = 529;

    static constexpr int FormatMilliseconds = 0;
    static constexpr int FormatTmsf = 10;

    // Error numbers of the device itself; engine errors have their own
    // numbers (see the implementation), always above 0.
    static constexpr int ErrorUnknownCommand = 601;
    static constexpr int ErrorNotOpen = 602;
    static constexpr int ErrorTimeFormat = 603;

    explicit MediaDevice(QObject *parent = nullptr);
    ~MediaDevice() override;

    // Written.
    void setDeviceType(const QString &type) { deviceType_ = type; }
    QString DeviceType() const { return deviceType_; }
    void setFileName(const QString &name) { fileName_ = name; }
    QString FileName() const { return fileName_; }
    void setCommand(const QString &command);
    void setUpdateInterval(int ms);
    int UpdateInterval() const { return updateInterval_; }
    void setTimeFormat(int format);
    int TimeFormat() const { return timeFormat_; }
    void setTrack(int track) { track_ = track; }
    int Track() const { return track_; }
    void setFrom(qint32 from);
    qint32 From() const { return from_; }
    void setTo(qint32 to);
    qint32 To() const { return to_; }
    void setSilent(bool silent);
    bool Silent() const { return silent_; }
    void setNextFileName(const QString &name);
    QString NextFileName() const { return nextFileName_; }

    // Read.
    int Mode() const;
    qint32 Length() const;
    qint32 Position() const;
    qint32 TrackLength() const;
    bool CanPlay() const { return open_ && canPlay_; }
    // The medium has ended and NextFileName has begun in its place.
    bool NextStarted() const { return open_ && engineNextStarted(); }
    int Error() const { return error_; }
    QString ErrorMessage() const { return errorMessage_; }

Q_SIGNALS:
    void StatusUpdate();

protected:
    // A place on the medium: a track (1 for a file) and milliseconds into it.
    struct Spot {
        int track = 1;
        qint64 ms = 0;
    };

    // The engine beneath the vocabulary. Times are milliseconds, tracks count
    // from 1. engineOpen reports a medium it cannot play through fail().
    virtual void engineOpen(bool cd) = 0;
    virtual void enginePlay(std::optional<Spot> from, std::optional<Spot> to) = 0;
    virtual void enginePause() = 0;
    virtual void engineStop() = 0;
    virtual void engineClose() = 0;
    virtual void engineSilent(bool silent) = 0;
    virtual void engineUpdateInterval(int ms) = 0;
    virtual int engineMode() const = 0;       // 525, 526 or 529 while open
    virtual int engineTrack() const = 0;      // the current track
    virtual qint64 enginePositionMs() const = 0;  // into the current track
    virtual qint64 engineLengthMs() const = 0;    // the whole medium
    virtual qint64 engineTrackLengthMs(int track) const = 0;  // 0 when unknown
    // The file to join next, empty for none; an engine that cannot join ignores it.
    virtual void engineNext(const QString &name) = 0;
    virtual bool engineNextStarted() const = 0;

    bool isOpen() const { return open_; }
    // The medium cannot play (any more): CanPlay false, the error kept.
    void fail(int error, const QString &message);
    void setError(int error, const QString &message);

private:
    qint32 toFormat(const Spot &spot) const;
    Spot fromFormat(qint32 value) const;
    qint32 lengthInFormat(qint64 ms) const;

    QString deviceType_;
    QString fileName_;
    QString nextFileName_;
    int updateInterval_ = 1000;
    int timeFormat_ = FormatMilliseconds;
    int track_ = 1;
    qint32 from_ = 0;
    qint32 to_ = 0;
    bool fromSet_ = false;
    bool toSet_ = false;
    bool silent_ = false;
    bool open_ = false;
    bool canPlay_ = false;
    int error_ = 0;
    QString errorMessage_;
};

} // namespace kestrune
