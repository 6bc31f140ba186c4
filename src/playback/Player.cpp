/*
 * Plays one play-list item at a time through the media device and reports the end of each medium
 * to the advance timer, whose tick belongs to the play order. PlayFile resolves Text1 to an item,
 * starts the timer instead of opening for played or unknown items, and sends files to MMCPlay or
 * plays CD tracks itself. StatusUpdate, fired by the device, refreshes the position display and
 * starts the timer once the device has stopped. Each routine runs in FailureReport steps under its
 * own label, and queueNext follows every change that may alter the next file.
 */
#include "playback/Player.h"

#include "platform/Failure.h"
#include "common/FailureReport.h"
#include "common/NumberText.h"
#include "folders/PlayList.h"
#include "platform/FileName.h"
#include "platform/MediaDevice.h"
#include "platform/Path.h"
#include "platform/RandomSource.h"
#include "playback/PlaybackText.h"
#include "playback/PlaybackView.h"
#include "playback/RandomPick.h"
#include "tags/ID3Module.h"
#include "tags/OtherTags.h"

#include <QTimer>

#include <cerrno>
#include <sys/stat.h>

namespace kestrune {
namespace {

bool isRnd(const QString &mode) { return mode.compare(QStringLiteral("Rnd"), Qt::CaseInsensitive) == 0; }

qint64 fileSize(const QString &path)
{
    struct stat st;
    // A stat failure throws a Failure built from errno; tagGet calls this inside one of its steps.
    if (::stat(pathBytes(path).c_str(), &st) != 0)
        throw Failure::fromErrno(errno);
    return st.st_size;
}

} // namespace

Player::Player(MediaDevice &device, PlayList &playList, PlaybackView &view, QTimer &advanceTimer, AppState &state,
               ModalReporter &reporter, RandomSource &random, QObject *parent)
    : QObject(parent), device_(device), playList_(playList), view_(view), timer_(advanceTimer), state_(state),
      reporter_(reporter), random_(random)
{
    connect(&device_, &MediaDevice::StatusUpdate, this, [this] { StatusUpdate(); });
}

int Player::itemCount() const { return playList_.model().count(); }

double Player::text1Number() const { return leadingNumber(view_.text1()); }

void Player::message(const QString &text) { reporter_.report(text); }

// Passes over files and folders run at once, but only for a short run: a tree
// of empty folders must not keep a core busy.
void Player::startAdvance()
{
    // The first kQuickPasses (16) starts fire at once and later ones every kAdvancePaceMs. Only
    // MMCPlay opening a playable file resets the count, so in a folder of 20 unknown files, 16
    // pass at once and the rest at 100 ms.
    timer_.setInterval(quickPasses_ < kQuickPasses ? 0 : kAdvancePaceMs);
    if (quickPasses_ < kQuickPasses)
        ++quickPasses_;
    timer_.start();
}

void Player::queueNext()
{
    QString next;
    // A join is asked for only while a file, not a CD track, plays unpaused; otherwise next stays
    // empty and any queued join is withdrawn.
    if (FilePlaying == 1 && Paused == 0 && nextAhead_ && device_.Mode() == MediaDevice::ModePlaying) {
        try {
            next = nextAhead_();
        } catch (const Failure &) {
            next.clear(); // not known: the end goes the ordinary way
        }
    }
    // The device is told only on a change, since each setNextFileName on an open device reaches
    // the engine.
    if (next != device_.NextFileName())
        device_.setNextFileName(next);
}

int Player::RandomFile()
{
    PlayListModel &items = playList_.model();
    return randomUnplayed(items.count(), [&](int k) { return items.mark(k) == PlayedMark::Black; }, random_.next());
}

void Player::PlayFile()
{
    FailureReport r(reporter_, QStringLiteral("play("));
    PlayListModel &items = playList_.model();
    bool done = false;

    // 1. Nothing to play here: the play order moves on to another folder.
    r.step([&] {
        if (items.count() == 0) {
            startAdvance();
            done = true;
        }
    });
    if (done)
        return;
    r.step([&] { timer_.stop(); });
    // 3. Paused: resume, whatever Text1 holds.
    r.step([&] {
        if (Paused == 1) {
            // A Play without From keeps a queued join, but the Pause before it dropped the join,
            // so queueNext queues it again.
            device_.setCommand(QStringLiteral("Play"));
            Paused = 0;
            done = true;
            queueNext();
        }
    });
    if (done)
        return;
    // 4. A number that names no item falls back to the first, or a random unplayed one.
    bool nothingLeft = false;
    r.step([&] {
        const double n = text1Number();
        if (n > items.count() || n <= 0) {
            if (isRnd(state_.RepeatFile)) {
                const int k = RandomFile();
                view_.setText1(QString::number(k));
                // RandomFile returns 0 when every item is played; Text1 then reads 0 and nothing
                // opens.
                nothingLeft = k == 0;
            } else {
                // Item 1 is chosen even when it is played; the played-item check below then starts
                // the advance.
                view_.setText1(QStringLiteral("1"));
            }
        }
    });
    r.step([&] { StopFile(); });
    r.step([&] { Paused = 0; });
    // Every item is played: as at a played item, nothing opens and the play order moves on.
    if (nothingLeft) {
        r.step([&] { startAdvance(); });
        return;
    }
    r.step([&] { items.select(int(toInt16(text1Number()))); });
    // CurrentFileNo has to be set before MMCPlay, because tagGet reads the item's name through it.
    r.step([&] { CurrentFileNo = readInt16(view_.text1()); });
    r.step([&] { CurrentFilePath = joinPath(playList_.CurrentFolder(), items.text(CurrentFileNo)); });
    // 10. A played item is never opened.
    r.step([&] {
        if (items.mark(CurrentFileNo) != PlayedMark::Black) {
            startAdvance();
            done = true;
        }
    });
    if (done)
        return;
    r.step([&] { timer_.stop(); });
    r.step([&] {
        // A number past the list skips both branches and also returns at the check below without
        // playing.
        if (CurrentFileNo > items.count())
            return;
        const DeviceKind kind = deviceFor(CurrentFilePath);
        switch (kind) {
        case DeviceKind::None:
            // Not a file this player knows: passed over by the play order.
            startAdvance();
            done = true;
            return;
        case DeviceKind::CdAudio:
            return;
        default:
            device_.setDeviceType(deviceTypeText(kind));
            MMCPlay(CurrentFilePath);
        }
    });
    if (done || CurrentFileNo > items.count() || deviceFor(CurrentFilePath) != DeviceKind::CdAudio)
        return;

    // A CD track: item k plays track k, from its start to its end.
    r.step([&] {
        device_.setUpdateInterval(800);
        device_.setDeviceType(QStringLiteral("CDAudio"));
        // The device is opened on the first three characters of the path, not on the track file.
        device_.setFileName(CurrentFilePath.left(3));
        device_.setCommand(QStringLiteral("Open"));
        // TMSF is set after Open so that From, To and TrackLength below are read as packed CD
        // values.
        device_.setTimeFormat(MediaDevice::FormatTmsf);
    });
    Int16 t = 0;
    r.step([&] { t = toInt16(text1Number()); });
    r.step([&] {
        device_.setFrom(t);
        device_.setTrack(t);
        // TrackLength comes back in MSF form; multiplying by 256 moves it up one byte, above the
        // track number held in the low byte.
        device_.setTo(t + device_.TrackLength() * 256);
        device_.setCommand(QStringLiteral("Play"));
        CdPlaying = 1;
    });
    r.step([&] {
        PlayLength = device_.To() - device_.From();
        // The minutes and seconds bytes of the difference give whole seconds: minutes 3 and
        // seconds 20 give 200, and LengthMs 200000.
        LengthSeconds = ((PlayLength / 256) % 256) * 60 + ((PlayLength / 65536) % 256);
        LengthMs = qint64(LengthSeconds) * 1000;
        view_.setPositionMaximum(LengthSeconds);
    });
    r.step([&] {
        if (CurrentFileNo <= items.count())
            items.select(CurrentFileNo);
    });
    r.step([&] { timer_.stop(); });
}

void Player::MMCPlay(const QString &path)
{
    FailureReport r(reporter_, QStringLiteral("MMCPlay("));
    r.step([&] { tagGet(path); });
    r.step([&] {
        device_.setUpdateInterval(400);
        device_.setFileName(path);
        device_.setCommand(QStringLiteral("Open"));
    });
    r.step([&] {
        LengthMs = device_.Length();
        // Whole seconds of the length, at least 1, set the slider maximum, so a 900 ms file gets
        // 1.
        PlayLength = device_.Length() / 1000;
        if (PlayLength == 0)
            PlayLength = 1;
        LengthSeconds = PlayLength;
        view_.setPositionMaximum(LengthSeconds);
    });
    r.step([&] { device_.setTimeFormat(MediaDevice::FormatMilliseconds); });
    r.step([&] {
        if (!device_.CanPlay())
            message(device_.ErrorMessage() + u'(' + QString::number(device_.Error()) + u')');
    });
    r.step([&] {
        device_.setCommand(QStringLiteral("Play"));
        FilePlaying = 1;
        if (device_.CanPlay())
            quickPasses_ = 0;
    });
    r.step([&] {
        if (CurrentFileNo <= itemCount())
            playList_.model().select(CurrentFileNo);
    });
    r.step([&] { queueNext(); });
}

void Player::StopFile()
{
    FailureReport r(reporter_, QStringLiteral("Stop1Click("));
    r.step([&] {
        timer_.stop();
        Paused = 0;
        FilePlaying = 0;
        CdPlaying = 0;
    });
    r.step([&] {
        device_.setCommand(QStringLiteral("Stop"));
        device_.setCommand(QStringLiteral("Close"));
    });
    r.step([&] {
        // The selection is cleared only while it is still on the current file's row.
        if (CurrentFileNo <= itemCount() && playList_.model().selectedNumber() == CurrentFileNo)
            playList_.model().clearSelection();
    });
    r.step([&] { view_.setPositionValue(0); });
}

void Player::pauseCommand()
{
    guarded(reporter_, QStringLiteral("pause_Click("), [&] {
        if (Paused == 1) {
            device_.setCommand(QStringLiteral("Play"));
            Paused = 0;
            queueNext();
        } else if (device_.Mode() == MediaDevice::ModePlaying) {
            device_.setCommand(QStringLiteral("Pause"));
            Paused = 1;
        }
    });
}

void Player::seek(int v)
{
    guarded(reporter_, QStringLiteral("slider2Scroll("), [&] {
        if (device_.Mode() != MediaDevice::ModePlaying)
            return;
        if (CdPlaying == 1) {
            const Int16 t = toInt16(text1Number());
            device_.setCommand(QStringLiteral("Stop"));
            device_.setTrack(t);
            // Slider seconds are packed back into TMSF, with minutes in byte 1, seconds in byte 2
            // and the track in byte 0: v=125 and t=3 give 2*256 + 5*65536 + 3.
            device_.setFrom((v / 60) * 256 + (v % 60) * 65536 + t);
            device_.setTo(t + device_.TrackLength() * 256);
            device_.setCommand(QStringLiteral("Play"));
        } else if (FilePlaying == 1) {
            device_.setCommand(QStringLiteral("Stop"));
            device_.setFrom(v * 1000);
            device_.setCommand(QStringLiteral("Play"));
            // Stop and a Play with From both drop the queued join, so it is queued again.
            queueNext();
        }
    });
}

void Player::StatusUpdate()
{
    // While a box waits for the user, nothing moves on behind it.
    if (reporter_.showing())
        return;
    FailureReport r(reporter_, QStringLiteral("MMCOntrol1StatusUpdate("));
    QString text;
    r.step([&] {
        const qint32 p = device_.Position();
        if (FilePlaying == 1) {
            // The position arrives in milliseconds; the text is built from the slider's own value
            // and maximum after the value is set.
            view_.setPositionValue(p / 1000);
            text = positionText(view_.positionValue(), view_.positionMaximum());
        } else if (CdPlaying == 1) {
            text = cdPositionText(p, PlayLength);
        }
    });
    r.step([&] {
        // With neither a file nor a CD track playing, text stays null and the display keeps its
        // last text.
        if (!text.isNull())
            view_.showPositionText(text);
    });
    r.step([&] {
        // A stopped device that the user did not pause marks the end of the medium, which starts
        // the advance.
        if (device_.Mode() == MediaDevice::ModeStopped && Paused == 0)
            startAdvance();
    });
    // What follows may have changed (the modes, the play list, Text1).
    queueNext();
}

void Player::tagGet(const QString &path)
{
    FailureReport r(reporter_, QStringLiteral("tagGet("));
    ID3Tag rec;
    QByteArray picture;
    r.step([&] { rec = ID3Read(path); });
    // Without an ID3v1 tag, the tag the file carries otherwise fills the same cells.
    r.step([&] {
        // Unless the version is exactly "ID3v1", all six fields and the picture come from the
        // other tag and replace what ID3Read gave.
        if (rec.Version == u"ID3v1")
            return;
        OtherTag other = ReadOtherTag(pathBytes(path));
        rec.Title = other.Title;
        rec.Artist = other.Artist;
        rec.Album = other.Album;
        rec.Year = other.Year;
        rec.Comment = other.Comment;
        rec.Genre = other.Genre;
        picture = std::move(other.Picture);
    });
    // shown_ is set before the view steps, so it holds the tag even when one of those steps fails.
    shown_ = {path, rec, picture};
    r.step([&] { view_.clearStrip(); });
    r.step([&] { view_.addStripRow(rec.Title); });
    r.step([&] { view_.setStripCell(2, rec.Artist); });
    r.step([&] { view_.setStripCell(3, rec.Album); });
    r.step([&] { view_.setStripCell(4, rec.Year); });
    r.step([&] { view_.setStripCell(5, rec.Comment); });
    r.step([&] { view_.setStripCell(6, rec.Genre); });
    r.step([&] { view_.setStripCell(7, displayName(playList_.model().text(CurrentFileNo))); });
    r.step([&] { view_.setStripCell(8, sizeMbText(fileSize(path))); });
    r.step([&] { view_.setStripCell(9, displayName(playList_.CurrentFolder())); });
    r.step([&] { view_.setListTitle(rec.Title); });
}

} // namespace kestrune
