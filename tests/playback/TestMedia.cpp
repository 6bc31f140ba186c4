/*
 * Builds a folder of sample media for playback tests, once per run. A sine tone rendered as WAV by
 * sox is re-encoded to MP3, Ogg and WMA by external tools, and a MIDI file is written. Damaged
 * inputs are added too: random bytes named .mp3, an empty .mp3 and an Ogg cut in half, along with
 * a path that is never written. TestMedia::get caches the result in a function-local static, so
 * the tools run only on the first call. deviceTypeFor picks the expected device type from a path's
 * extension.
 */
#include "TestMedia.h"

#include "support/AudioFiles.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <random>

namespace kestrune::test {

namespace {

// Records a test failure on a 30-second timeout, a crash or a non-zero exit and returns false; the
// callers ignore the result, so later steps still run.
bool run(const QString &program, const QStringList &args)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(30000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        ADD_FAILURE() << program.toStdString() << " failed: " << p.readAllStandardError().toStdString();
        return false;
    }
    return true;
}

void write(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    // ASSERT_TRUE in a void helper returns only from write, not from the calling test.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

TestMedia make()
{
    // A static directory lives until the program exits, so the files stay for every test; the
    // XXXXXX part is replaced to make the name unique.
    static QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/kestrune-media-XXXXXX"));
    TestMedia m;
    m.folder = dir.path();
    auto at = [&](const char *name) { return dir.filePath(QString::fromLatin1(name)); };
    m.wav = at("tone.wav");
    m.mp3 = at("tone.mp3");
    m.ogg = at("tone.ogg");
    m.wma = at("tone.wma");
    m.mid = at("tune.mid");
    m.randomMp3 = at("random.mp3");
    m.emptyMp3 = at("empty.mp3");
    m.truncatedOgg = at("cut.ogg");
    m.missing = at("missing.mp3");

    // Integer division gives sox the length in whole seconds.
    const QString seconds = QString::number(TestMedia::kLengthMs / 1000);
    run(QStringLiteral("sox"), {QStringLiteral("-n"), QStringLiteral("-r"), QStringLiteral("44100"), QStringLiteral("-b"),
                                QStringLiteral("16"), QStringLiteral("-c"), QStringLiteral("2"), m.wav,
                                QStringLiteral("synth"), seconds, QStringLiteral("sine"), QStringLiteral("440"),
                                QStringLiteral("vol"), QStringLiteral("0.5")});
    // The MP3, Ogg and WMA encoders all read the WAV, so sox must run first.
    run(QStringLiteral("lame"), {QStringLiteral("--quiet"), QStringLiteral("-b"), QStringLiteral("128"), m.wav, m.mp3});
    run(QStringLiteral("oggenc"), {QStringLiteral("-Q"), QStringLiteral("-o"), m.ogg, m.wav});
    run(QStringLiteral("gst-launch-1.0"),
        {QStringLiteral("-q"), QStringLiteral("filesrc"), QStringLiteral("location=") + m.wav, QStringLiteral("!"),
         QStringLiteral("wavparse"), QStringLiteral("!"), QStringLiteral("audioconvert"), QStringLiteral("!"),
         QStringLiteral("avenc_wmav2"), QStringLiteral("!"), QStringLiteral("asfmux"), QStringLiteral("!"),
         QStringLiteral("filesink"), QStringLiteral("location=") + m.wma});
    write(m.mid, midiFile());

    // A fixed seed makes the noise file identical on every run.
    std::mt19937 gen(1234);
    QByteArray noise(64 * 1024, '\0');
    for (char &c : noise)
        c = char(gen() & 0xFF);
    write(m.randomMp3, noise);
    write(m.emptyMp3, QByteArray());
    QFile ogg(m.ogg);
    // If the Ogg could not be opened, no truncated file is written.
    if (ogg.open(QIODevice::ReadOnly)) {
        const QByteArray whole = ogg.readAll();
        // Keeps the first half of the bytes, rounded down.
        write(m.truncatedOgg, whole.left(whole.size() / 2));
    }
    return m;
}

} // namespace

const TestMedia &TestMedia::get()
{
    static const TestMedia media = make();
    return media;
}

QString deviceTypeFor(const QString &path)
{
    // Lower-casing makes the extension match case-insensitive; any other ending, .mp3 included,
    // gives MPEGVideo.
    const QString p = path.toLower();
    if (p.endsWith(QLatin1String(".wav")))
        return QStringLiteral("waveaudio");
    if (p.endsWith(QLatin1String(".wma")) || p.endsWith(QLatin1String(".ogg")))
        return QStringLiteral("MPEGVideo2");
    if (p.endsWith(QLatin1String(".mid")))
        return QStringLiteral("Sequencer");
    return QStringLiteral("MPEGVideo");
}

} // namespace kestrune::test
