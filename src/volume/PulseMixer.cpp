/*
 * Drives the default sink's volume over a PulseAudio context run on a threaded main loop. open()
 * creates an eventfd, the loop and the context, connects without spawning a server and waits up to
 * `wait` for the context to become ready; any failure tears everything down, and a later open()
 * only reports the first result. setMasterLevel() stores the level in an atomic slot and writes
 * the eventfd. On the loop thread, onWake and onDone call sendPending, which keeps at most one
 * volume request out and sends the newest level. Queries and flush() take the loop lock and block
 * in waitFor until their answer arrives or a deadline passes.
 */
#include "volume/PulseMixer.h"

#include <pulse/context.h>
#include <pulse/introspect.h>
#include <pulse/proplist.h>
#include <pulse/rtclock.h>
#include <pulse/thread-mainloop.h>
#include <pulse/volume.h>

#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>

namespace kestrune {

namespace {
// Marks an empty pending slot; every real level is a uint32_t, so -1 in an int64 never collides
// with one.
constexpr std::int64_t NoLevel = -1;
// Resolved by the server at each request, so a new default output is followed.
const char *const DefaultSink = "@DEFAULT_SINK@";
// At exit, how long the last level may take to reach the server.
constexpr std::chrono::milliseconds CloseFlush(500);
} // namespace

// What the mixer shares with its loop thread; every callback gets it as its user pointer.
struct PulseMixer::Impl {
    explicit Impl(std::chrono::milliseconds w) : wait(w) {}

    std::chrono::milliseconds wait;
    pa_threaded_mainloop *loop = nullptr;
    pa_context *ctx = nullptr;
    int wakeFd = -1;
    pa_io_event *wakeEvent = nullptr;
    bool tried = false;

    // Shared with the loop thread.
    std::atomic<std::int64_t> pending{NoLevel}; // newest level not yet sent
    // Set by open() once connected, cleared by onState on failure and by teardown, so each call
    // sees a dead connection at once.
    std::atomic<bool> ready{false};
    bool inFlight = false; // under the loop lock

    pa_mainloop_api *api() const { return pa_threaded_mainloop_get_api(loop); }

    // Under the loop lock: waits until done() holds or the time is up; returns done().
    template <class Done>
    bool waitFor(Done done, std::chrono::milliseconds w)
    {
        // Lives on this stack frame; the timer is freed before returning, so its callback cannot
        // reach it afterwards.
        struct Deadline {
            pa_threaded_mainloop *loop;
            bool passed = false;
        } deadline{loop};
        // The deadline is in microseconds on the real-time clock: the default 2000 ms adds
        // 2,000,000 to pa_rtclock_now().
        const pa_usec_t usec = static_cast<pa_usec_t>(std::chrono::microseconds(w).count());
        pa_time_event *timer = pa_context_rttime_new(
            ctx, pa_rtclock_now() + usec,
            [](pa_mainloop_api *, pa_time_event *, const struct timeval *, void *user) {
                auto *dl = static_cast<Deadline *>(user);
                dl->passed = true;
                // Wakes the wait below so deadline.passed is checked again.
                pa_threaded_mainloop_signal(dl->loop, 0);
            },
            &deadline);
        if (!timer)
            return done(); // without a deadline there is no safe wait
        // The wait releases the loop lock while sleeping; each callback that can change done()
        // signals, and a spurious wake only checks again.
        while (!done() && !deadline.passed)
            pa_threaded_mainloop_wait(loop);
        api()->time_free(timer);
        return done();
    }

    // Under the loop lock: sends the newest pending level unless a request is still out.
    void sendPending()
    {
        if (inFlight || !ready.load())
            return;
        // Takes the level and empties the slot in one step, so a level stored meanwhile by the UI
        // thread stays pending for the next send.
        const std::int64_t level = pending.exchange(NoLevel);
        if (level == NoLevel)
            return;
        pa_cvolume volume;
        // Capped at PA_VOLUME_MAX before narrowing to pa_volume_t, so an oversized uint32_t is not
        // wrapped; sent as a one-channel volume.
        pa_cvolume_set(&volume, 1, static_cast<pa_volume_t>(std::min<std::int64_t>(level, PA_VOLUME_MAX)));
        pa_operation *op = pa_context_set_sink_volume_by_name(ctx, DefaultSink, &volume, &Impl::onDone, this);
        if (!op)
            return; // connection gone: the level is dropped, as every later one will be
        // Cleared by onDone or onState; until then later levels only overwrite pending, so a fast
        // drag leaves just its newest value to send.
        inFlight = true;
        pa_operation_unref(op);
    }

    // Runs on the loop thread at each state change; on failure, clearing inFlight stops anyone
    // awaiting an answer that will not come, and the signal wakes open() or any waitFor.
    static void onState(pa_context *c, void *user)
    {
        auto *d = static_cast<Impl *>(user);
        if (!PA_CONTEXT_IS_GOOD(pa_context_get_state(c))) {
            d->ready = false;
            d->inFlight = false;
        }
        pa_threaded_mainloop_signal(d->loop, 0);
    }

    static void onWake(pa_mainloop_api *, pa_io_event *, int fd, pa_io_event_flags_t, void *user)
    {
        auto *d = static_cast<Impl *>(user);
        std::uint64_t count;
        // Reading resets the eventfd counter so the event stops firing; several writes collapse
        // into one wake-up.
        [[maybe_unused]] const ssize_t r = ::read(fd, &count, sizeof count);
        d->sendPending();
    }

    static void onDone(pa_context *, int, void *user)
    {
        // Refused or not, the next level may go: failures are not reported.
        auto *d = static_cast<Impl *>(user);
        d->inFlight = false;
        // Sends whatever arrived while this request was out, then wakes a flush() waiting for
        // idle.
        d->sendPending();
        pa_threaded_mainloop_signal(d->loop, 0);
    }

    // Works on a half-built mixer too: each part is freed only if it was made, and every field
    // returns to its state before open() except tried.
    void teardown()
    {
        if (loop) {
            pa_threaded_mainloop_lock(loop);
            ready = false;
            if (wakeEvent)
                api()->io_free(wakeEvent);
            wakeEvent = nullptr;
            if (ctx) {
                // The state callback is dropped first, so disconnecting does not run onState.
                pa_context_set_state_callback(ctx, nullptr, nullptr);
                pa_context_disconnect(ctx);
            }
            pa_threaded_mainloop_unlock(loop);
            // The loop is stopped outside the lock, and the context is unreferenced only once the
            // loop thread no longer runs.
            pa_threaded_mainloop_stop(loop);
            if (ctx)
                pa_context_unref(ctx);
            ctx = nullptr;
            pa_threaded_mainloop_free(loop);
            loop = nullptr;
        }
        // Closed only after the loop is freed, since the io event watched this descriptor.
        if (wakeFd >= 0)
            ::close(wakeFd);
        wakeFd = -1;
        inFlight = false;
        // Cleared so a later flush() without a loop reports nothing pending.
        pending = NoLevel;
    }
};

PulseMixer::PulseMixer(std::chrono::milliseconds wait) : d_(std::make_unique<Impl>(wait)) {}

PulseMixer::~PulseMixer()
{
    close();
}

bool PulseMixer::open()
{
    // Opened at most once: after a failure or close(), later calls return false without retrying.
    if (d_->tried)
        return d_->ready;
    d_->tried = true;

    // The eventfd carries wake-ups from setMasterLevel to the loop thread; without it no loop is
    // made.
    d_->wakeFd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    d_->loop = d_->wakeFd >= 0 ? pa_threaded_mainloop_new() : nullptr;
    if (!d_->loop) {
        d_->teardown();
        return false;
    }
    pa_proplist *props = pa_proplist_new();
    pa_proplist_sets(props, PA_PROP_APPLICATION_NAME, "Kestrune");
    pa_proplist_sets(props, PA_PROP_APPLICATION_ID, "kestrune");
    d_->ctx = pa_context_new_with_proplist(d_->api(), "Kestrune", props);
    pa_proplist_free(props);
    if (!d_->ctx) {
        d_->teardown();
        return false;
    }
    // Set before connecting so no state change is missed.
    pa_context_set_state_callback(d_->ctx, &Impl::onState, d_.get());
    // A music player does not start a sound server of its own.
    if (pa_context_connect(d_->ctx, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0
        || pa_threaded_mainloop_start(d_->loop) < 0) {
        d_->teardown();
        return false;
    }

    // The loop thread already runs, so the io event is added and the state read under its lock.
    pa_threaded_mainloop_lock(d_->loop);
    d_->wakeEvent = d_->api()->io_new(d_->api(), d_->wakeFd, PA_IO_EVENT_INPUT, &Impl::onWake, d_.get());
    const bool connected = d_->waitFor(
        [&] {
            const pa_context_state_t s = pa_context_get_state(d_->ctx);
            // Stops at READY or at any failed or terminated state; the connecting states keep it
            // waiting.
            return s == PA_CONTEXT_READY || !PA_CONTEXT_IS_GOOD(s);
        },
        d_->wait);
    // Ready only if READY was reached in time and the wake-up watch exists; a timeout gives false
    // and teardown ends the attempt.
    d_->ready = connected && d_->wakeEvent && pa_context_get_state(d_->ctx) == PA_CONTEXT_READY;
    pa_threaded_mainloop_unlock(d_->loop);

    if (!d_->ready)
        d_->teardown();
    return d_->ready;
}

bool PulseMixer::isOpen() const
{
    return d_->ready;
}

namespace {
// Filled by the info callback on the loop thread and read by the caller after waitFor: found means
// a sink's info arrived, done means the list ended.
struct SinkQuery {
    pa_threaded_mainloop *loop;
    bool found = false;
    bool done = false;
    pa_volume_t level = PA_VOLUME_MUTED;
};
} // namespace

// The default sink now: whether it exists, and its loudest channel's level.
static SinkQuery queryDefaultSink(PulseMixer::Impl &d)
{
    SinkQuery query{d.loop};
    // Not connected: found and done both stay false.
    if (!d.ready)
        return query;
    pa_threaded_mainloop_lock(d.loop);
    pa_operation *op = pa_context_get_sink_info_by_name(
        d.ctx, DefaultSink,
        [](pa_context *, const pa_sink_info *info, int eol, void *user) {
            auto *q = static_cast<SinkQuery *>(user);
            if (info) {
                q->found = true;
                // The loudest channel: left 50000 and right 60000 give 60000.
                q->level = pa_cvolume_max(&info->volume);
            }
            // The end of the list also arrives without info when the sink is missing, so done is
            // set while found stays false.
            if (eol != 0)
                q->done = true;
            pa_threaded_mainloop_signal(q->loop, 0);
        },
        &query);
    if (op) {
        // Also stops when the connection fails, since onState clears ready and signals.
        d.waitFor([&] { return query.done || !d.ready; }, d.wait);
        // The query lives on this stack: no answer may arrive after we leave.
        if (pa_operation_get_state(op) == PA_OPERATION_RUNNING)
            pa_operation_cancel(op);
        pa_operation_unref(op);
    }
    pa_threaded_mainloop_unlock(d.loop);
    return query;
}

bool PulseMixer::findMasterVolume()
{
    // True only when the sink's info arrived within the wait.
    return queryDefaultSink(*d_).found;
}

std::optional<std::uint32_t> PulseMixer::masterLevel()
{
    const SinkQuery q = queryDefaultSink(*d_);
    // A level is given only for a complete answer; an info whose end did not arrive in time counts
    // as none.
    if (!q.found || !q.done)
        return std::nullopt;
    return std::uint32_t(q.level);
}

bool PulseMixer::setMasterLevel(std::uint32_t level)
{
    if (!d_->ready)
        return false;
    // Overwrites any level not yet sent: only the newest survives.
    d_->pending = level;
    const std::uint64_t one = 1;
    // A failed write is not checked; the level then waits for the next write, a request's answer
    // or flush().
    [[maybe_unused]] const ssize_t r = ::write(d_->wakeFd, &one, sizeof one);
    // True means handed over, not applied by the server.
    return true;
}

bool PulseMixer::flush(std::chrono::milliseconds wait)
{
    // No loop, so nothing can be sent: true only when nothing is pending.
    if (!d_->loop)
        return d_->pending == NoLevel;
    pa_threaded_mainloop_lock(d_->loop);
    d_->sendPending(); // the wake-up may not have been seen yet
    const bool idle = d_->waitFor(
        [&] { return !d_->ready || (!d_->inFlight && d_->pending == NoLevel); }, wait);
    // waitFor also ends when ready drops, so this rechecks: a dead connection with a level still
    // pending reports false.
    const bool empty = idle && !d_->inFlight && d_->pending == NoLevel;
    pa_threaded_mainloop_unlock(d_->loop);
    return empty;
}

void PulseMixer::close()
{
    // Only a live connection is flushed, for up to CloseFlush; teardown follows either way, and a
    // second close(), as the destructor makes, finds nothing left to free.
    if (d_->ready)
        flush(CloseFlush);
    d_->teardown();
}

} // namespace kestrune
