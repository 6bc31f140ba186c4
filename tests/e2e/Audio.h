#pragma once
// What came out of the test environment's null sink: its monitor recorded at
// 8 kHz mono, its loudness, and which of a few test tones sounded when.
#include <QProcess>
#include <QString>
#include <QTemporaryFile>
#include <vector>

namespace kestrune::e2e {

constexpr int kRate = 8000;

// A silent stream kept playing into the sink while it lives, so the sink runs
// as a sound card does: an idle null sink renders far ahead and cannot rewind,
// which would make every start late by up to two seconds.
class SinkKeeper {
public:
    SinkKeeper();
    ~SinkKeeper();

private:
    QProcess process_;
};

class Recorder {
public:
    // The recording's own latency; short where a gap is measured.
    explicit Recorder(int latencyMs = 20) : latencyMs_(latencyMs) {}
    // Starts recording and waits until samples arrive.
    void start();
    // The number of samples recorded so far.
    size_t mark() const;
    // Waits until the newest tenth of a second is loud (or silent), twice in a row.
    bool waitFor(bool sound, int timeoutMs = 3000);
    std::vector<short> stop();

private:
    int latencyMs_;
    QProcess process_;
    QTemporaryFile file_;
};

// Samples per millisecond span.
constexpr size_t samplesFor(int ms) { return size_t(kRate) * size_t(ms) / 1000; }
double rms(const std::vector<short> &samples, size_t from = 0, size_t to = size_t(-1));

// The tone among `candidates` that sounds in each window of `windowMs`, 0 for
// silence; then runs of one tone at least `minWindows` long, in order.
std::vector<int> toneRuns(const std::vector<short> &samples, const std::vector<int> &candidates, int windowMs = 100,
                          int minWindows = 3);

// The runs of silence (every sample under `level`) at least `minMs` long
// between the first and the last sound of the span, as {start sample, length in ms}.
struct Silence {
    size_t at;
    double ms;
};
std::vector<Silence> silences(const std::vector<short> &samples, size_t from = 0, size_t to = size_t(-1),
                              double minMs = 2.0, int level = 300);

// Where each run of one tone (at least `minWindows` windows long) begins, as
// {sample, tone}, in order.
std::vector<std::pair<size_t, int>> toneStarts(const std::vector<short> &samples, const std::vector<int> &candidates,
                                               int windowMs = 20, int minWindows = 5);

// Loud enough to count as sound / quiet enough to count as silence.
constexpr double kSound = 300.0;
constexpr double kSilence = 30.0;

} // namespace kestrune::e2e
