#pragma once
// What came out of the test environment's null sink: its monitor recorded at
// 8 kHz mono, its loudness, and which of a few test tones sounded when.
#include <QProcess>
#include <QString>
#include <QTemporaryFile>
#include <vector>

namespace kestrune::e2e {

constexpr int kRate = 8000;

class Recorder {
public:
    // Starts recording and waits until samples arrive.
    void start();
    // The number of samples recorded so far.
    size_t mark() const;
    // Waits until the newest tenth of a second is loud (or silent), twice in a row.
    bool waitFor(bool sound, int timeoutMs = 3000);
    std::vector<short> stop();

private:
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

// Loud enough to count as sound / quiet enough to count as silence.
constexpr double kSound = 300.0;
constexpr double kSilence = 30.0;

} // namespace kestrune::e2e
