#include "playback/GstMediaDevice.h"

#include "platform/FileName.h"

#include <QElapsedTimer>

#include <gst/gst.h>

#include <sys/stat.h>
#include <thread>

namespace kestrune {

namespace {

// playbin's flags: audio only, and muting done in the pipeline rather than on
// the sound server's stream (which the server may remember for the program).
constexpr guint kFlagAudio = 1u << 1;
constexpr guint kFlagSoftVolume = 1u << 4;

bool engineReady(QString *why)
{
    static QString failure;
    static const bool ok = [] {
        GError *err = nullptr;
        if (gst_init_check(nullptr, nullptr, &err))
            return true;
        failure = err ? QString::fromUtf8(err->message) : QStringLiteral("GStreamer could not start.");
        g_clear_error(&err);
        return false;
    }();
    if (!ok && why)
        *why = failure;
    return ok;
}

int errorNumber(const GError *e)
{
    if (!e)
        return 500;
    const int code = qBound(0, e->code, 99);
    if (e->domain == GST_RESOURCE_ERROR)
        return 100 + code;
    if (e->domain == GST_STREAM_ERROR)
        return 200 + code;
    if (e->domain == GST_CORE_ERROR)
        return 300 + code;
    if (e->domain == GST_LIBRARY_ERROR)
        return 400 + code;
    return 500;
}

QString errorText(const GError *e)
{
    return e && e->message ? QString::fromUtf8(e->message) : QStringLiteral("Unknown error.");
}

qint64 toMs(gint64 ns) { return ns / qint64(GST_MSECOND); }

void collectTracks(GList *entries, std::vector<qint64> &out)
{
    for (GList *l = entries; l; l = l->next) {
        auto *entry = static_cast<GstTocEntry *>(l->data);
        if (gst_toc_entry_get_entry_type(entry) == GST_TOC_ENTRY_TYPE_TRACK) {
            gint64 start = 0;
            gint64 stop = 0;
            if (gst_toc_entry_get_start_stop_times(entry, &start, &stop) && stop > start)
                out.push_back(toMs(stop - start));
            else
                out.push_back(0);
        } else {
            collectTracks(gst_toc_entry_get_sub_entries(entry), out);
        }
    }
}

std::vector<qint64> tracksOf(const GstToc *toc)
{
    std::vector<qint64> tracks;
    if (toc)
        collectTracks(gst_toc_get_entries(toc), tracks);
    return tracks;
}

} // namespace

// GStreamer's C callbacks, with access to the device.
struct GstMediaDeviceBus {
    // Runs during a state change on the thread that asked for it; only reads
    // the drive name, which is fixed before the change starts.
    static void sourceSetup(GstElement *, GstElement *source, gpointer data)
    {
        const auto *self = static_cast<const GstMediaDevice *>(data);
        if (!self->cdDevice_.isEmpty() && g_object_class_find_property(G_OBJECT_GET_CLASS(source), "device"))
            g_object_set(source, "device", self->cdDevice_.constData(), nullptr);
    }
};

GstMediaDevice::GstMediaDevice(QObject *parent) : MediaDevice(parent)
{
    statusTimer_.setInterval(UpdateInterval());
    connect(&statusTimer_, &QTimer::timeout, this, &GstMediaDevice::tick);
}

GstMediaDevice::~GstMediaDevice()
{
    statusTimer_.stop();
    if (playbin_) {
        g_signal_handlers_disconnect_by_data(playbin_, this);
        gst_element_set_state(playbin_, GST_STATE_NULL);
        gst_object_unref(playbin_);
    }
}

void GstMediaDevice::engineOpen(bool cd)
{
    cd_ = cd;
    cdDevice_.clear();
    cdTracksMs_.clear();
    currentTrack_ = 1;
    mode_ = ModeStopped;
    failed_ = false;
    ended_ = false;
    lengthMs_ = 0;
    stopMs_ = -1;
    lastPositionMs_ = 0;
    seekTargetMs_ = -1;
    statusTimer_.start(UpdateInterval());

    QString why;
    if (!engineReady(&why)) {
        engineFailure(ErrorEngine, why);
        return;
    }
    QByteArray uri;
    const QString name = FileName();
    if (cd) {
        if (name.startsWith(QLatin1String("/dev/")))
            cdDevice_ = QByteArray::fromStdString(pathBytes(name));
        uri = "cdda://1";
    } else {
        if (name.isEmpty()) {
            engineFailure(100 + GST_RESOURCE_ERROR_NOT_FOUND, QStringLiteral("No file name was given."));
            return;
        }
        // The exact bytes of the name: Qt's own conversion would lose those
        // that are not UTF-8, and could name another file.
        const std::string bytes = pathBytes(name);
        // A pipe or a device would block the open itself, beyond any timeout.
        struct stat st;
        if (::stat(bytes.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
            engineFailure(ErrorNotRegularFile, QStringLiteral("\"%1\" is not a regular file.").arg(displayName(name)));
            return;
        }
        GError *err = nullptr;
        gchar *u = gst_filename_to_uri(bytes.c_str(), &err);
        if (!u) {
            engineFailure(100 + GST_RESOURCE_ERROR_NOT_FOUND, errorText(err));
            g_clear_error(&err);
            return;
        }
        uri = u;
        g_free(u);
    }
    if (!makePipeline() || !loadUri(uri))
        return;
    queryDuration();
    if (cd)
        readCdTracks();
}

bool GstMediaDevice::makePipeline()
{
    if (!playbin_) {
        playbin_ = gst_element_factory_make("playbin", nullptr);
        if (!playbin_) {
            engineFailure(ErrorEngine, QStringLiteral("The GStreamer element \"playbin\" is missing."));
            return false;
        }
        gst_object_ref_sink(playbin_);
        g_object_set(playbin_, "flags", kFlagAudio | kFlagSoftVolume, nullptr);
        g_signal_connect(playbin_, "source-setup", G_CALLBACK(&GstMediaDeviceBus::sourceSetup), this);
        sinkMade_ = false;
    }
    if (!sinkMade_ || sinkInUse_ != audioSink_) {
        GstElement *sink = nullptr;
        if (!audioSink_.isEmpty()) {
            GError *err = nullptr;
            sink = gst_parse_bin_from_description(audioSink_.toUtf8().constData(), TRUE, &err);
            if (err) {
                if (sink)
                    gst_object_unref(gst_object_ref_sink(sink));
                engineFailure(errorNumber(err), errorText(err));
                g_clear_error(&err);
                return false;
            }
        }
        g_object_set(playbin_, "audio-sink", sink, nullptr);
        sinkInUse_ = audioSink_;
        sinkMade_ = true;
    }
    g_object_set(playbin_, "mute", gboolean(Silent()), nullptr);
    return true;
}

bool GstMediaDevice::loadUri(const QByteArray &uri)
{
    gst_element_set_state(playbin_, GST_STATE_NULL);
    GstBus *bus = gst_element_get_bus(playbin_);
    while (GstMessage *old = gst_bus_pop(bus))
        gst_message_unref(old);
    g_object_set(playbin_, "uri", uri.constData(), nullptr);
    seekTargetMs_ = -1;
    ended_ = false;
    stopMs_ = -1;
    lastPositionMs_ = 0;

    const GstStateChangeReturn r = gst_element_set_state(playbin_, GST_STATE_PAUSED);
    bool ready = false;
    bool timedOut = false;
    if (r == GST_STATE_CHANGE_FAILURE) {
        // The element that failed has put its reason on the bus.
        drainBus();
        if (!failed_)
            engineFailure(300 + GST_CORE_ERROR_STATE_CHANGE, QStringLiteral("The medium could not be opened."));
    } else if (r != GST_STATE_CHANGE_ASYNC) {
        drainBus();
        ready = !failed_;
    } else {
        QElapsedTimer clock;
        clock.start();
        timedOut = true;
        for (;;) {
            const qint64 left = openTimeout_ - clock.elapsed();
            if (left <= 0)
                break;
            GstMessage *m = gst_bus_timed_pop(bus, GstClockTime(left) * GST_MSECOND);
            if (!m)
                break;
            const bool done = GST_MESSAGE_TYPE(m) == GST_MESSAGE_ASYNC_DONE && GST_MESSAGE_SRC(m) == GST_OBJECT(playbin_);
            handleMessage(m);
            gst_message_unref(m);
            if (failed_ || done) {
                timedOut = false;
                ready = !failed_;
                break;
            }
        }
    }
    gst_object_unref(bus);
    if (timedOut) {
        retirePipeline();
        engineFailure(ErrorOpenTimeout,
                      QStringLiteral("The medium did not get ready within %1 seconds.").arg(openTimeout_ / 1000.0));
    }
    return ready;
}

// A pipeline stuck while getting ready is shut down away from this thread, so a
// source blocked in a read cannot hold up the window; the next "Open" builds a
// new one.
void GstMediaDevice::retirePipeline()
{
    if (!playbin_)
        return;
    GstElement *old = playbin_;
    playbin_ = nullptr;
    sinkMade_ = false;
    g_signal_handlers_disconnect_by_data(old, this);
    std::thread([old] {
        gst_element_set_state(old, GST_STATE_NULL);
        gst_object_unref(old);
    }).detach();
}

void GstMediaDevice::engineFailure(int error, const QString &message)
{
    fail(error, message);
    failed_ = true;
    if (mode_ != ModeStopped)
        queryPosition();
    mode_ = ModeStopped;
    seekTargetMs_ = -1;
    if (playbin_)
        gst_element_set_state(playbin_, GST_STATE_NULL);
}

void GstMediaDevice::drainBus() const
{
    auto *self = const_cast<GstMediaDevice *>(this);
    if (!self->playbin_)
        return;
    GstBus *bus = gst_element_get_bus(self->playbin_);
    while (GstMessage *m = gst_bus_pop(bus)) {
        self->handleMessage(m);
        gst_message_unref(m);
    }
    gst_object_unref(bus);
}

void GstMediaDevice::handleMessage(GstMessage *m)
{
    switch (GST_MESSAGE_TYPE(m)) {
    case GST_MESSAGE_ERROR: {
        GError *err = nullptr;
        gchar *debug = nullptr;
        gst_message_parse_error(m, &err, &debug);
        // The first error is the cause; those after it are its echoes.
        if (!failed_)
            engineFailure(errorNumber(err), errorText(err));
        g_clear_error(&err);
        g_free(debug);
        break;
    }
    case GST_MESSAGE_EOS:
        if (!failed_ && (mode_ == ModePlaying || mode_ == ModePaused)) {
            // At the end the position is the end: To when it came first.
            const qint64 end = cd_ ? engineTrackLengthMs(currentTrack_) : lengthMs_;
            if (stopMs_ >= 0 && (end <= 0 || stopMs_ < end))
                lastPositionMs_ = stopMs_;
            else if (end > 0)
                lastPositionMs_ = end;
            else
                queryPosition();
            ended_ = true;
            mode_ = ModeStopped;
            seekTargetMs_ = -1;
        }
        break;
    case GST_MESSAGE_ASYNC_DONE:
        if (GST_MESSAGE_SRC(m) == GST_OBJECT(playbin_))
            seekTargetMs_ = -1;
        break;
    case GST_MESSAGE_DURATION_CHANGED:
        if (!cd_)
            queryDuration();
        break;
    case GST_MESSAGE_CLOCK_LOST:
        if (mode_ == ModePlaying && playbin_) {
            gst_element_set_state(playbin_, GST_STATE_PAUSED);
            gst_element_set_state(playbin_, GST_STATE_PLAYING);
        }
        break;
    case GST_MESSAGE_LATENCY:
        if (playbin_)
            gst_bin_recalculate_latency(GST_BIN(playbin_));
        break;
    case GST_MESSAGE_TOC:
        if (cd_ && cdTracksMs_.empty()) {
            GstToc *toc = nullptr;
            gst_message_parse_toc(m, &toc, nullptr);
            cdTracksMs_ = tracksOf(toc);
            if (toc)
                gst_toc_unref(toc);
        }
        break;
    default:
        break;
    }
}

void GstMediaDevice::queryDuration()
{
    gint64 d = 0;
    if (playbin_ && !failed_ && gst_element_query_duration(playbin_, GST_FORMAT_TIME, &d) && d > 0)
        lengthMs_ = toMs(d);
}

void GstMediaDevice::readCdTracks()
{
    if (failed_ || !playbin_)
        return;
    drainBus();
    if (cdTracksMs_.empty()) {
        // The CD source also converts between its track numbers and time.
        GstElement *source = nullptr;
        g_object_get(playbin_, "source", &source, nullptr);
        const GstFormat trackFormat = gst_format_get_by_nick("track");
        gint64 count = 0;
        if (source && trackFormat != GST_FORMAT_UNDEFINED
            && gst_element_query_duration(source, trackFormat, &count) && count > 0 && count < 100) {
            for (gint64 t = 0; t < count; ++t) {
                gint64 start = 0;
                gint64 stop = 0;
                if (gst_element_query_convert(source, trackFormat, t, GST_FORMAT_TIME, &start)
                    && gst_element_query_convert(source, trackFormat, t + 1, GST_FORMAT_TIME, &stop) && stop > start)
                    cdTracksMs_.push_back(toMs(stop - start));
                else
                    cdTracksMs_.push_back(t == 0 ? lengthMs_ : 0);
            }
        }
        if (source)
            gst_object_unref(source);
    }
    if (cdTracksMs_.empty())
        cdTracksMs_.push_back(lengthMs_);
    else if (cdTracksMs_.front() <= 0)
        cdTracksMs_.front() = lengthMs_;
    qint64 total = 0;
    for (qint64 t : cdTracksMs_)
        total += t;
    lengthMs_ = total;
}

bool GstMediaDevice::seekTo(qint64 startMs, qint64 stopMs)
{
    const gint64 stop = stopMs >= 0 ? gint64(stopMs) * gint64(GST_MSECOND) : gint64(GST_CLOCK_TIME_NONE);
    const bool ok = gst_element_seek(playbin_, 1.0, GST_FORMAT_TIME,
                                     GstSeekFlags(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_ACCURATE), GST_SEEK_TYPE_SET,
                                     gint64(startMs) * gint64(GST_MSECOND), GST_SEEK_TYPE_SET, stop);
    if (ok) {
        seekTargetMs_ = startMs;
        lastPositionMs_ = startMs;
        stopMs_ = stopMs;
    }
    return ok;
}

void GstMediaDevice::enginePlay(std::optional<Spot> from, std::optional<Spot> to)
{
    drainBus();
    if (failed_ || !playbin_)
        return;
    if (cd_ && from && from->track != currentTrack_) {
        const int t = from->track;
        if (t < 1 || t > int(cdTracksMs_.size())) {
            setError(100 + GST_RESOURCE_ERROR_NOT_FOUND, QStringLiteral("The CD has no track %1.").arg(t));
            return;
        }
        mode_ = ModeStopped;
        if (!loadUri(QByteArrayLiteral("cdda://") + QByteArray::number(t)))
            return;
        currentTrack_ = t;
    }
    if (ended_ && !from)
        return;
    if (from || to) {
        const qint64 start = from ? from->ms : enginePositionMs();
        const qint64 stop = to && to->track == currentTrack_ ? qMax(to->ms, start) : -1;
        seekTo(start, stop);
    }
    ended_ = false;
    if (gst_element_set_state(playbin_, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) {
        drainBus();
        if (!failed_)
            engineFailure(300 + GST_CORE_ERROR_STATE_CHANGE, QStringLiteral("The medium could not be played."));
        return;
    }
    mode_ = ModePlaying;
}

void GstMediaDevice::enginePause()
{
    drainBus();
    if (mode_ != ModePlaying || failed_ || !playbin_)
        return;
    gst_element_set_state(playbin_, GST_STATE_PAUSED);
    mode_ = ModePaused;
}

void GstMediaDevice::engineStop()
{
    drainBus();
    if ((mode_ != ModePlaying && mode_ != ModePaused) || failed_ || !playbin_)
        return;
    lastPositionMs_ = enginePositionMs();
    gst_element_set_state(playbin_, GST_STATE_PAUSED);
    mode_ = ModeStopped;
}

void GstMediaDevice::engineClose()
{
    statusTimer_.stop();
    if (playbin_) {
        gst_element_set_state(playbin_, GST_STATE_NULL);
        GstBus *bus = gst_element_get_bus(playbin_);
        while (GstMessage *old = gst_bus_pop(bus))
            gst_message_unref(old);
        gst_object_unref(bus);
    }
    mode_ = ModeStopped;
    failed_ = false;
    ended_ = false;
    cdTracksMs_.clear();
    lengthMs_ = 0;
    lastPositionMs_ = 0;
    seekTargetMs_ = -1;
}

void GstMediaDevice::engineSilent(bool silent)
{
    if (playbin_)
        g_object_set(playbin_, "mute", gboolean(silent), nullptr);
}

void GstMediaDevice::engineUpdateInterval(int ms)
{
    statusTimer_.setInterval(ms);
}

int GstMediaDevice::engineMode() const
{
    drainBus();
    return mode_;
}

qint64 GstMediaDevice::enginePositionMs() const
{
    drainBus();
    if (seekTargetMs_ >= 0)
        return seekTargetMs_;
    if (!ended_ && !failed_ && mode_ != ModeStopped)
        queryPosition();
    return lastPositionMs_;
}

void GstMediaDevice::queryPosition() const
{
    gint64 pos = 0;
    if (playbin_ && gst_element_query_position(playbin_, GST_FORMAT_TIME, &pos) && pos >= 0)
        lastPositionMs_ = toMs(pos);
}

qint64 GstMediaDevice::engineTrackLengthMs(int track) const
{
    if (cd_)
        return track >= 1 && track <= int(cdTracksMs_.size()) ? cdTracksMs_[size_t(track - 1)] : 0;
    return track == 1 ? lengthMs_ : 0;
}

void GstMediaDevice::tick()
{
    drainBus();
    Q_EMIT StatusUpdate();
}

} // namespace kestrune
