/*
 * Audio helpers for end-to-end tests use the PulseAudio sink named by KESTRUNE_TEST_SINK. One
 * object plays zeros into it to keep it running, and another records its monitor as 8 kHz mono
 * 16-bit samples into a file, able to wait for sound or silence while recording. Free functions
 * then measure level, silent gaps and dominant tones in the samples. A recording must be started
 * before waitFor or mark is used, and stopping returns every sample.
 */
#include "Audio.h"

#include <QFileInfo>
#include <QThread>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace kestrune::e2e {

SinkKeeper::SinkKeeper()
{
    // Reading /dev/zero gives an endless raw stream of silence.
    process_.setStandardInputFile(QStringLiteral("/dev/zero"));
    process_.start(QStringLiteral("pacat"),
                   {QStringLiteral("--playback"), QStringLiteral("--raw"),
                    QStringLiteral("--device=") + qEnvironmentVariable("KESTRUNE_TEST_SINK")});
    process_.waitForStarted(5000);
    QThread::msleep(300); // the stream is up and the sink running
}

SinkKeeper::~SinkKeeper()
{
    process_.terminate();
    process_.waitForFinished(5000);
}

void Recorder::start()
{
    file_.open();
    process_.setStandardOutputFile(file_.fileName());
    process_.start(QStringLiteral("parec"),
                   {QStringLiteral("--device=") + qEnvironmentVariable("KESTRUNE_TEST_SINK") + QStringLiteral(".monitor"),
                    QStringLiteral("--format=s16le"), QStringLiteral("--rate=8000"), QStringLiteral("--channels=1"),
                    QStringLiteral("--latency-msec=") + QString::number(latencyMs_), QStringLiteral("--raw")});
    process_.waitForStarted(5000);
    // Waits up to 100 × 50 ms for a tenth of a second of samples, so the recording is flowing
    // before the test acts.
    for (int i = 0; i < 100 && mark() < samplesFor(100); ++i)
        QThread::msleep(50);
}

// Each mono s16le sample is two bytes, so the file size over 2 is the sample count.
size_t Recorder::mark() const { return size_t(QFileInfo(file_.fileName()).size() / 2); }

bool Recorder::waitFor(bool sound, int timeoutMs)
{
    // The null sink's monitor yields samples only while a stream plays into
    // it, so the test looks at what arrived in the last tenth of a second:
    // nothing new counts as silence.
    QFile f(file_.fileName());
    if (!f.open(QIODevice::ReadOnly))
        return false;
    int inARow = 0;
    // Starting from the current size means only samples arriving after this call are judged.
    qint64 seen = f.size();
    for (int waited = 0; waited < timeoutMs; waited += 100) {
        QThread::msleep(100);
        // Rounded down to an even byte count so a half-written sample is never read.
        const qint64 size = f.size() / 2 * 2;
        double level = 0;
        if (size > seen) {
            // At most the newest 100 ms of fresh bytes are measured.
            const qint64 from = std::max(seen, size - qint64(samplesFor(100) * 2));
            f.seek(from);
            const QByteArray bytes = f.read(size - from);
            std::vector<short> fresh(size_t(bytes.size()) / 2);
            std::memcpy(fresh.data(), bytes.constData(), fresh.size() * 2);
            level = rms(fresh);
        }
        seen = size;
        const bool matches = sound ? level > kSound : level < kSilence;
        inARow = matches ? inARow + 1 : 0;
        // Two matching checks in a row are needed, so one stray 100 ms window does not end the
        // wait. A timeout of 1000 ms allows ten checks.
        if (inARow == 2)
            return true;
    }
    return false;
}

std::vector<short> Recorder::stop()
{
    process_.terminate();
    process_.waitForFinished(5000);
    QFile f(file_.fileName());
    f.open(QIODevice::ReadOnly);
    const QByteArray bytes = f.readAll();
    std::vector<short> out(size_t(bytes.size()) / 2);
    std::memcpy(out.data(), bytes.constData(), out.size() * 2);
    return out;
}

double rms(const std::vector<short> &s, size_t from, size_t to)
{
    // An empty or inverted range gives 0 rather than dividing by zero.
    to = std::min(to, s.size());
    if (from >= to)
        return 0;
    double sum = 0;
    for (size_t i = from; i < to; ++i)
        sum += double(s[i]) * s[i];
    return std::sqrt(sum / double(to - from));
}

std::vector<Silence> silences(const std::vector<short> &s, size_t from, size_t to, double minMs, int level)
{
    to = std::min(to, s.size());
    // Quiet samples at both ends are trimmed, so only gaps between sounds are reported.
    while (from < to && std::abs(int(s[from])) < level)
        ++from;
    while (to > from && std::abs(int(s[to - 1])) < level)
        --to;
    std::vector<Silence> out;
    for (size_t i = from; i < to;) {
        size_t j = i;
        while (j < to && std::abs(int(s[j])) < level)
            ++j;
        // At kRate samples per second, a quiet run of j − i samples lasts (j − i) · 1000 / kRate
        // ms.
        const double ms = double(j - i) * 1000.0 / kRate;
        if (j > i && ms >= minMs)
            out.push_back({i, ms});
        // A loud sample leaves j equal to i, so the scan steps past it by one.
        i = j == i ? i + 1 : j;
    }
    return out;
}

namespace {

// Goertzel: the share of the window's energy at `hz`.
double toneShare(const short *x, size_t n, double hz)
{
    // The filter's angular frequency for hz at kRate gives the coefficient c = 2 cos w.
    const double w = 2 * M_PI * hz / kRate, c = 2 * std::cos(w);
    double s1 = 0, s2 = 0, energy = 0;
    for (size_t i = 0; i < n; ++i) {
        const double s0 = x[i] + c * s1 - s2;
        s2 = s1;
        s1 = s0;
        energy += double(x[i]) * x[i];
    }
    const double power = s1 * s1 + s2 * s2 - c * s1 * s2;
    // For a pure tone at hz the power is near (A·n/2)² and the energy near A²·n/2, so the ratio
    // approaches 1. A silent window gives 0.
    return energy > 0 ? power / (energy * n / 2) : 0;
}

} // namespace

namespace {

// The samples are cut into back-to-back windows of n samples, dropping any partial window at the
// end. Each window is labelled with its dominant candidate tone, or 0 when it is quiet or no tone
// holds over half the energy.
std::vector<int> toneWindows(const std::vector<short> &samples, const std::vector<int> &candidates, size_t n)
{
    std::vector<int> windows;
    for (size_t at = 0; at + n <= samples.size(); at += n) {
        int tone = 0;
        if (rms(samples, at, at + n) > kSound) {
            double best = 0.5; // most of the energy must be in one tone
            for (int hz : candidates) {
                const double share = toneShare(samples.data() + at, n, hz);
                if (share > best) {
                    best = share;
                    tone = hz;
                }
            }
        }
        windows.push_back(tone);
    }
    return windows;
}

} // namespace

std::vector<std::pair<size_t, int>> toneStarts(const std::vector<short> &samples, const std::vector<int> &candidates,
                                               int windowMs, int minWindows)
{
    // For example, 50 ms windows at kRate make windows of kRate/20 samples.
    const size_t n = size_t(kRate * windowMs / 1000);
    const std::vector<int> windows = toneWindows(samples, candidates, n);
    std::vector<std::pair<size_t, int>> starts;
    for (size_t i = 0; i < windows.size();) {
        size_t j = i;
        while (j < windows.size() && windows[j] == windows[i])
            ++j;
        // A run counts only if it is a tone lasting at least minWindows windows. It starts a new
        // entry only when its tone differs from the last recorded start, so a silence or short run
        // between two runs of one tone does not split them.
        if (windows[i] != 0 && int(j - i) >= minWindows && (starts.empty() || starts.back().second != windows[i]))
            starts.push_back({i * n, windows[i]});
        i = j;
    }
    return starts;
}

std::vector<int> toneRuns(const std::vector<short> &samples, const std::vector<int> &candidates, int windowMs,
                          int minWindows)
{
    // The same tone again after a short gap counts as one run, as it starts once.
    std::vector<int> runs;
    // Only the tones are kept, in order of their starts.
    for (const auto &start : toneStarts(samples, candidates, windowMs, minWindows))
        runs.push_back(start.second);
    return runs;
}

} // namespace kestrune::e2e
