#pragma once
// Short audio files made once per run with the system's encoders, plus the
// broken ones: random bytes and an empty file named .mp3, a cut-off .ogg.
#include <QString>

namespace kestrune::test {

struct TestMedia {
    static constexpr int kLengthMs = 2000;

    QString wav, mp3, ogg, wma, mid;
    QString randomMp3, emptyMp3, truncatedOgg, missing;
    QString folder;

    // Made on first use; fails the calling test when a tool is missing.
    static const TestMedia &get();
};

// The device type the player picks for a file of this name.
QString deviceTypeFor(const QString &path);

} // namespace kestrune::test
