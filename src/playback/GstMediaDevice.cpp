#include "playback/GstMediaDevice.h"

#include "platform/FileName.h"

#include <QElapsedTimer>

#include <gst/gst.h>

#include <sys/stat.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <thread>

namespace kestrune {

namespace {

// playbin's flags: audio only, and muting done in the pipeline rather than on
// the sound server's stream (which the server may remember for the program).
constexpr guint kFlagAudio = 1u << 1;
constexpr guint kFlagSoftVolume = 1u << 4;
constexpr qint64 kRefusedEchoMs = 1000;

// GStreamer's own AIFF parser now and then never gets ready when the playbin
// is reused for the next file, so AIFF files failed to open at random; libav's
// AIFF demuxer, where installed, is put ahead of it.
void preferWorkingDemuxers()
{
    GstRegistry *registry = gst_registry_get();
    GstPluginFeature *preferred = gst_registry_lookup_feature(registry, "avdemux_aiff");
    GstPluginFeature *flaky = gst_registry_lookup_feature(registry, "aiffparse");
    if (preferred && flaky)
        gst_plugin_feature_set_rank(preferred, gst_plugin_feature_get_rank(flaky) + 1);
    if (preferred)
        gst_object_unref(preferred);
    if (flaky)
        gst_object_unref(flaky);
}

// Among decoders of equal rank the engine takes the first by name, which for
// MP3 is the general codec library's: it brings some 40 MB of libraries into
// the program for one format. The dedicated MP3 decoder does the same job. A
// rank the user or the system set (GST_PLUGIN_FEATURE_RANK) is left alone.
void preferLightDecoders()
{
    if (GstPluginFeature *f = gst_registry_lookup_feature(gst_registry_get(), "mpg123audiodec")) {
        if (gst_plugin_feature_get_rank(f) == GST_RANK_MARGINAL)
            gst_plugin_feature_set_rank(f, GST_RANK_MARGINAL + 1);
        gst_object_unref(f);
    }
}

// The engine weighs every decoder, parser and depayloader it knows against a
// file, and keeps each one's capabilities parsed in memory from then on: for
// the video, picture, subtitle and network-stream ones (the general codec
// library alone has hundreds) that is over a megabyte held for files an audio
// player never opens. They leave the choice; a file with such a stream still
// plays its sound, as it does with the audio-only flags.
void leaveOutWhatSoundDoesNotUse()
{
    GList *factories = gst_registry_get_feature_list(gst_registry_get(), GST_TYPE_ELEMENT_FACTORY);
    for (GList *l = factories; l; l = l->next) {
        auto *factory = GST_ELEMENT_FACTORY(l->data);
        if (gst_plugin_feature_get_rank(GST_PLUGIN_FEATURE(factory)) < GST_RANK_MARGINAL)
            continue;
        const char *klass = gst_element_factory_get_metadata(factory, GST_ELEMENT_METADATA_KLASS);
        if (!klass || std::strstr(klass, "Audio"))
            continue;
        const bool weighed = std::strstr(klass, "Decoder") || std::strstr(klass, "Parser");
        const bool notSound = std::strstr(klass, "Video") || std::strstr(klass, "Image") || std::strstr(klass, "Subtitle");
        if ((weighed && notSound) || std::strstr(klass, "Depayloader"))
            gst_plugin_feature_set_rank(GST_PLUGIN_FEATURE(factory), GST_RANK_NONE);
    }
    gst_plugin_feature_list_free(factories);
}

bool engineReady(QString *why)
{
    static QString failure;
    static const bool ok = [] {
        GError *err = nullptr;
        if (gst_init_check(nullptr, nullptr, &err)) {
            preferWorkingDemuxers();
            preferLightDecoders();
            leaveOutWhatSoundDoesNotUse();
            return true;
        }
        failure = err ? QString::fromUtf8(err->message) : QStringLiteral("GStreamer を開始できませんでした。");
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
    return e && e->message ? QString::fromUtf8(e->message) : QStringLiteral("不明なエラーです。");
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

// What GStreamer's threads share with the device. It outlives the device while
// a pipeline still refers to it.
struct GstMediaDevice::Shared {
    std::mutex mutex;
    GstMediaDevice *device = nullptr;  // null once the device is gone
    std::atomic<bool> wakePosted{false};
    // The join: the file to hand playbin at about-to-finish, and the one handed.
    QByteArray nextUri;
    QString nextPath;
    QByteArray handedUri;
    QString handedPath;
};

// GStreamer's C callbacks, with access to the device.
struct GstMediaDeviceBus {
    // Any thread: messages that need the device soon wake its thread; the
    // message itself stays on the bus for it.
    static GstBusSyncReply busSync(GstBus *, GstMessage *m, gpointer data)
    {
        switch (GST_MESSAGE_TYPE(m)) {
        case GST_MESSAGE_EOS:
        case GST_MESSAGE_ERROR:
        case GST_MESSAGE_STREAM_START:
        case GST_MESSAGE_CLOCK_LOST:
        case GST_MESSAGE_LATENCY: {
            auto *shared = static_cast<std::shared_ptr<GstMediaDevice::Shared> *>(data)->get();
            if (shared->wakePosted.exchange(true))
                break;
            std::lock_guard lock(shared->mutex);
            if (GstMediaDevice *d = shared->device)
                QMetaObject::invokeMethod(d, [d] { d->wake(); }, Qt::QueuedConnection);
            break;
        }
        default:
            break;
        }
        return GST_BUS_PASS;
    }
    static void freeShared(gpointer data) { delete static_cast<std::shared_ptr<GstMediaDevice::Shared> *>(data); }

    // A streaming thread, when playbin has read the whole medium: hands it the
    // file prepared on the device's thread, if any.
    static void aboutToFinish(GstElement *playbin, gpointer data)
    {
        auto *shared = static_cast<GstMediaDevice::Shared *>(data);
        std::lock_guard lock(shared->mutex);
        if (shared->nextUri.isEmpty())
            return;
        g_object_set(playbin, "uri", shared->nextUri.constData(), nullptr);
        shared->handedUri = shared->nextUri;
        shared->handedPath = shared->nextPath;
        shared->nextUri.clear();
        shared->nextPath.clear();
    }

    // Runs during a state change on the thread that asked for it; only reads
    // the drive name, which is fixed before the change starts.
    static void sourceSetup(GstElement *, GstElement *source, gpointer data)
    {
        const auto *self = static_cast<const GstMediaDevice *>(data);
        if (!self->cdDevice_.isEmpty() && g_object_class_find_property(G_OBJECT_GET_CLASS(source), "device"))
            g_object_set(source, "device", self->cdDevice_.constData(), nullptr);
    }
};

GstMediaDevice::GstMediaDevice(QObject *parent) : MediaDevice(parent), shared_(std::make_shared<Shared>())
{
    shared_->device = this;
    statusTimer_.setInterval(UpdateInterval());
    connect(&statusTimer_, &QTimer::timeout, this, &GstMediaDevice::tick);
    handoverTimer_.setSingleShot(true);
    handoverTimer_.setTimerType(Qt::PreciseTimer);
    connect(&handoverTimer_, &QTimer::timeout, this, &GstMediaDevice::handover);
    clock_.start();
}

GstMediaDevice::~GstMediaDevice()
{
    statusTimer_.stop();
    {
        std::lock_guard lock(shared_->mutex);
        shared_->device = nullptr;
    }
    if (playbin_) {
        g_signal_handlers_disconnect_by_data(playbin_, this);
        g_signal_handlers_disconnect_by_data(playbin_, shared_.get());
        gst_element_set_state(playbin_, GST_STATE_NULL);
        gst_object_unref(playbin_);
    }
}

void GstMediaDevice::engineOpen(bool cd)
{
    if (held_) {
        if (!cd && FileName() == soundingPath_) {
            adopt();
            return;
        }
        dropNext();
    }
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
            engineFailure(100 + GST_RESOURCE_ERROR_NOT_FOUND, QStringLiteral("ファイル名が指定されていません。"));
            return;
        }
        // The exact bytes of the name: Qt's own conversion would lose those
        // that are not UTF-8, and could name another file.
        const std::string bytes = pathBytes(name);
        // A pipe or a device would block the open itself, beyond any timeout.
        struct stat st;
        if (::stat(bytes.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
            engineFailure(ErrorNotRegularFile, QStringLiteral("「%1」は通常のファイルではありません。").arg(displayName(name)));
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
    currentUri_ = uri;
    refusedPath_.clear();
    refusedClock_.invalidate();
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
            engineFailure(ErrorEngine, QStringLiteral("GStreamer の要素「playbin」がありません。"));
            return false;
        }
        gst_object_ref_sink(playbin_);
        g_object_set(playbin_, "flags", kFlagAudio | kFlagSoftVolume, nullptr);
        g_signal_connect(playbin_, "source-setup", G_CALLBACK(&GstMediaDeviceBus::sourceSetup), this);
        g_signal_connect(playbin_, "about-to-finish", G_CALLBACK(&GstMediaDeviceBus::aboutToFinish), shared_.get());
        GstBus *bus = gst_element_get_bus(playbin_);
        gst_bus_set_sync_handler(bus, &GstMediaDeviceBus::busSync, new std::shared_ptr<Shared>(shared_),
                                 &GstMediaDeviceBus::freeShared);
        gst_object_unref(bus);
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

// READY keeps the elements and the sound server's connection for the next
// medium; what the bus still holds is about the medium that went.
void GstMediaDevice::toReady()
{
    gst_element_set_state(playbin_, GST_STATE_READY);
    GstBus *bus = gst_element_get_bus(playbin_);
    while (GstMessage *old = gst_bus_pop(bus))
        gst_message_unref(old);
    gst_object_unref(bus);
}

bool GstMediaDevice::loadUri(const QByteArray &uri)
{
    toReady();
    clearNext();
    groupKnown_ = false;
    rtOffsetKnown_ = false;
    down_ = true;
    GstBus *bus = gst_element_get_bus(playbin_);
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
            engineFailure(300 + GST_CORE_ERROR_STATE_CHANGE, QStringLiteral("メディアを開けませんでした。"));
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
    if (ready)
        down_ = false;
    if (timedOut) {
        retirePipeline();
        engineFailure(ErrorOpenTimeout,
                      QStringLiteral("メディアの準備が %1 秒以内にできませんでした。").arg(openTimeout_ / 1000.0));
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
    down_ = true;
    g_signal_handlers_disconnect_by_data(old, this);
    g_signal_handlers_disconnect_by_data(old, shared_.get());
    std::thread([old, keep = shared_] {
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
    clearNext();
    down_ = true;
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
        if (!failed_ && !adopted_ && (nextBegun_ || nextSounding_ || held_)) {
            // The next file broke after it began: the medium has ended, the
            // next is silenced and gets its own turn (and its own error).
            const bool pending = nextBegun_;
            dropNext();
            if (pending)
                noteEnd();
        } else if (!failed_ && pipelineHasNext()) {
            // The next file failed to start while the medium still plays:
            // take it back, and carry on where the medium stands.
            {
                std::lock_guard lock(shared_->mutex);
                refusedPath_ = shared_->handedPath;
            }
            refusedClock_.start();
            const int mode = mode_;
            const qint64 at = enginePositionMs();
            // From nothing, as a first Open: the failed group can leave the
            // reused elements unable to get ready again.
            gst_element_set_state(playbin_, GST_STATE_NULL);
            if (reload(at, stopMs_) && mode == ModePlaying)
                gst_element_set_state(playbin_, GST_STATE_PLAYING);
        } else if (!failed_ && refusedClock_.isValid() && refusedClock_.elapsed() < kRefusedEchoMs) {
            // The refused next's decoder can still report once the medium is
            // back: that is the next's failure again, not the medium's.
        } else if (!failed_) {
            // The first error is the cause; those after it are its echoes.
            engineFailure(errorNumber(err), errorText(err));
        }
        g_clear_error(&err);
        g_free(debug);
        break;
    }
    case GST_MESSAGE_EOS:
        if (nextBegun_ || nextSounding_ || held_) {
            nextEnded_ = true;  // the next ran out too before it was taken over
            break;
        }
        if (!failed_ && (mode_ == ModePlaying || mode_ == ModePaused || adopted_)) {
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
            noteEnd();
        }
        break;
    case GST_MESSAGE_STREAM_START: {
        guint group = 0;
        const bool hasGroup = gst_message_parse_group_id(m, &group);
        if (!groupKnown_) {
            groupId_ = group;
            groupKnown_ = true;
        } else if ((!hasGroup || group != groupId_) && !nextBegun_ && !nextSounding_ && pipelineHasNext()) {
            nextGroupId_ = group;
            nextBegan();
        }
        break;
    }
    case GST_MESSAGE_ASYNC_DONE:
        if (GST_MESSAGE_SRC(m) == GST_OBJECT(playbin_))
            seekTargetMs_ = -1;
        break;
    case GST_MESSAGE_DURATION_CHANGED:
        if (nextBegun_ || nextSounding_ || held_) {
            gint64 d = 0;
            if (gst_element_query_duration(playbin_, GST_FORMAT_TIME, &d) && d > 0)
                nextLengthMs_ = toMs(d);
        } else if (!cd_) {
            queryDuration();
        }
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

// The end was seen, perhaps inside a call of the player's: it hears of it on
// the next turn of the event loop rather than at the next periodic update.
void GstMediaDevice::noteEnd()
{
    endToReport_ = true;
    QMetaObject::invokeMethod(this, [this] { wake(); }, Qt::QueuedConnection);
}

void GstMediaDevice::wake()
{
    shared_->wakePosted = false;
    drainBus();
    if (endToReport_ && isOpen()) {
        endToReport_ = false;
        Q_EMIT StatusUpdate();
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
    if (adopted_) {
        // Taken over from the join: it sounds already.
        adopted_ = false;
        if (!from && !to) {
            if (!ended_)
                mode_ = ModePlaying;
            return;
        }
    }
    if (cd_ && from && from->track != currentTrack_) {
        const int t = from->track;
        if (t < 1 || t > int(cdTracksMs_.size())) {
            setError(100 + GST_RESOURCE_ERROR_NOT_FOUND, QStringLiteral("CD にトラック %1 がありません。").arg(t));
            return;
        }
        mode_ = ModeStopped;
        currentUri_ = QByteArrayLiteral("cdda://") + QByteArray::number(t);
        if (!loadUri(currentUri_))
            return;
        currentTrack_ = t;
    }
    if (ended_ && !from)
        return;
    if (from || to || down_) {
        const qint64 start = from ? from->ms : enginePositionMs();
        const qint64 stop = to && to->track == currentTrack_ ? qMax(to->ms, start) : -1;
        // A flushing seek would start the file playbin was handed: load the medium again instead.
        if (down_ || nextBegun_ || pipelineHasNext()) {
            if (!reload(start, stop))
                return;
        } else {
            seekTo(start, stop);
        }
        if (stop >= 0)
            clearNext();
    }
    ended_ = false;
    if (gst_element_set_state(playbin_, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) {
        drainBus();
        if (!failed_)
            engineFailure(300 + GST_CORE_ERROR_STATE_CHANGE, QStringLiteral("メディアを再生できませんでした。"));
        return;
    }
    mode_ = ModePlaying;
    resumePending();
}

void GstMediaDevice::enginePause()
{
    drainBus();
    if (mode_ != ModePlaying || failed_ || !playbin_)
        return;
    pausePending();
    gst_element_set_state(playbin_, GST_STATE_PAUSED);
    mode_ = ModePaused;
}

void GstMediaDevice::engineStop()
{
    drainBus();
    if ((mode_ != ModePlaying && mode_ != ModePaused) || failed_ || !playbin_)
        return;
    lastPositionMs_ = enginePositionMs();
    pausePending();
    gst_element_set_state(playbin_, GST_STATE_PAUSED);
    mode_ = ModeStopped;
}

void GstMediaDevice::engineClose()
{
    statusTimer_.stop();
    endToReport_ = false;
    adopted_ = false;
    if (nextSounding_ && playbin_) {
        // The next file sounds on for an "Open" of it in the same turn; otherwise it goes.
        held_ = true;
        nextSounding_ = false;
        const int serial = ++holdSerial_;
        QTimer::singleShot(0, this, [this, serial] {
            if (held_ && holdSerial_ == serial)
                dropNext();
        });
    } else if (playbin_) {
        clearNext();
        handoverTimer_.stop();
        nextBegun_ = false;
        toReady();
        down_ = true;
    }
    mode_ = ModeStopped;
    failed_ = false;
    ended_ = false;
    cdTracksMs_.clear();
    lengthMs_ = 0;
    lastPositionMs_ = 0;
    seekTargetMs_ = -1;
    pendingLeftMs_ = -1;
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
    if (nextBegun_)
        return qMax<qint64>(lengthMs_ - pendingLeftMs(), 0);
    if (!ended_ && !failed_ && mode_ != ModeStopped)
        queryPosition();
    return lastPositionMs_;
}

void GstMediaDevice::queryPosition() const
{
    gint64 pos = 0;
    if (playbin_ && !nextBegun_ && gst_element_query_position(playbin_, GST_FORMAT_TIME, &pos) && pos >= 0) {
        lastPositionMs_ = toMs(pos);
        // Running time and position move together while it plays: their
        // difference tells when the medium's last sample will be heard.
        if (mode_ == ModePlaying && seekTargetMs_ < 0) {
            const qint64 rt = runningTimeMs();
            if (rt >= 0) {
                rtOffsetMs_ = rt - lastPositionMs_;
                rtOffsetKnown_ = true;
            }
        }
    }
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
    endToReport_ = false;
    Q_EMIT StatusUpdate();
}

// Joins ----------------------------------------------------------------------

void GstMediaDevice::engineNext(const QString &name)
{
    if (cd_ || !playbin_ || failed_)
        return;
    QByteArray uri;
    if (!name.isEmpty() && name != refusedPath_ && stopMs_ < 0) {
        // Only a regular file: a pipe or a device would block the streaming thread.
        const std::string bytes = pathBytes(name);
        struct stat st;
        if (::stat(bytes.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
            if (gchar *u = gst_filename_to_uri(bytes.c_str(), nullptr)) {
                uri = u;
                g_free(u);
            }
        }
    }
    std::lock_guard lock(shared_->mutex);
    if (!shared_->handedUri.isEmpty()) {
        // playbin has one already: it goes on only while it is still the one wanted.
        stale_ = uri != shared_->handedUri;
        return;
    }
    shared_->nextUri = uri;
    shared_->nextPath = uri.isEmpty() ? QString() : name;
}

bool GstMediaDevice::pipelineHasNext()
{
    std::lock_guard lock(shared_->mutex);
    return !shared_->handedUri.isEmpty();
}

void GstMediaDevice::clearNext()
{
    std::lock_guard lock(shared_->mutex);
    shared_->nextUri.clear();
    shared_->nextPath.clear();
    shared_->handedUri.clear();
    shared_->handedPath.clear();
    stale_ = false;
}

qint64 GstMediaDevice::runningTimeMs() const
{
    if (!playbin_)
        return -1;
    GstClock *clock = gst_element_get_clock(playbin_);
    if (!clock)
        return -1;
    const GstClockTime now = gst_clock_get_time(clock);
    gst_object_unref(clock);
    const GstClockTime base = gst_element_get_base_time(playbin_);
    return now >= base ? toMs(gint64(now - base)) : -1;
}

qint64 GstMediaDevice::pendingLeftMs() const
{
    if (pendingLeftMs_ >= 0)
        return pendingLeftMs_;
    return qMax<qint64>(handoverAtMs_ - clock_.elapsed(), 0);
}

// The next file's stream has reached the sink; the medium's last samples are
// still to be heard, for as long as is left of it.
void GstMediaDevice::nextBegan()
{
    qint64 left = 0;
    if (rtOffsetKnown_) {
        const qint64 rt = runningTimeMs();
        if (rt >= 0)
            left = rtOffsetMs_ + lengthMs_ - rt;
    }
    left = qBound<qint64>(0, left, qMax<qint64>(lengthMs_, 0));
    nextBegun_ = true;
    nextLengthMs_ = 0;
    nextEnded_ = false;
    {
        std::lock_guard lock(shared_->mutex);
        soundingPath_ = shared_->handedPath;
        soundingUri_ = shared_->handedUri;
    }
    if (mode_ == ModePlaying) {
        pendingLeftMs_ = -1;
        handoverAtMs_ = clock_.elapsed() + left;
        handoverTimer_.start(int(left));
    } else {
        pendingLeftMs_ = left;
    }
}

void GstMediaDevice::pausePending()
{
    if (!nextBegun_ || pendingLeftMs_ >= 0)
        return;
    pendingLeftMs_ = pendingLeftMs();
    handoverTimer_.stop();
}

void GstMediaDevice::resumePending()
{
    if (!nextBegun_ || pendingLeftMs_ < 0)
        return;
    handoverAtMs_ = clock_.elapsed() + pendingLeftMs_;
    handoverTimer_.start(int(pendingLeftMs_));
    pendingLeftMs_ = -1;
}

// The medium's last sample has been heard: it has ended, and the next sounds.
void GstMediaDevice::handover()
{
    drainBus();
    if (!nextBegun_)
        return;
    nextBegun_ = false;
    if (stale_) {
        // Not wanted any more: silenced before it is heard, an ordinary end.
        dropNext();
    } else {
        nextSounding_ = true;
        std::lock_guard lock(shared_->mutex);
        shared_->handedUri.clear();
        shared_->handedPath.clear();
    }
    lastPositionMs_ = lengthMs_;
    ended_ = true;
    mode_ = ModeStopped;
    seekTargetMs_ = -1;
    endToReport_ = false;
    Q_EMIT StatusUpdate();
}

// Silences a next file that nobody took over; the open medium (if any) stays
// at its end, to be loaded again should it be played from a new place.
void GstMediaDevice::dropNext()
{
    held_ = false;
    nextSounding_ = false;
    nextBegun_ = false;
    nextEnded_ = false;
    handoverTimer_.stop();
    pendingLeftMs_ = -1;
    clearNext();
    if (playbin_) {
        toReady();
    }
    down_ = true;
}

// "Open" of the file that sounds: it becomes the open medium where it stands.
void GstMediaDevice::adopt()
{
    held_ = false;
    cd_ = false;
    cdDevice_.clear();
    cdTracksMs_.clear();
    currentTrack_ = 1;
    currentUri_ = soundingUri_;
    groupId_ = nextGroupId_;
    groupKnown_ = true;
    rtOffsetKnown_ = false;
    refusedPath_.clear();
    refusedClock_.invalidate();
    stale_ = false;
    mode_ = ModeStopped;
    failed_ = false;
    stopMs_ = -1;
    seekTargetMs_ = -1;
    lengthMs_ = nextLengthMs_;
    queryDuration();
    ended_ = nextEnded_;
    nextEnded_ = false;
    lastPositionMs_ = ended_ ? lengthMs_ : 0;
    adopted_ = true;
    statusTimer_.start(UpdateInterval());
    if (ended_)
        noteEnd();
}

// Loads the open medium again at a place, paused; false when it failed.
bool GstMediaDevice::reload(qint64 atMs, qint64 stopMs)
{
    handoverTimer_.stop();
    nextBegun_ = false;
    pendingLeftMs_ = -1;
    if (!playbin_ || currentUri_.isEmpty() || !loadUri(currentUri_))
        return false;
    if (atMs > 0 || stopMs >= 0)
        seekTo(atMs, stopMs);
    return true;
}

} // namespace kestrune
