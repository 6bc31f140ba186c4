/*
 * Makes test audio by running outside tools and waiting for each to finish. makeTone has sox
 * synthesize a 16-bit stereo 44.1 kHz sine into a WAV file, then lame, oggenc or a gst-launch-1.0
 * pipeline (chosen by the extension) encodes that WAV into the target, and the intermediate file
 * is deleted. midiFile builds a single-track Standard MIDI File in memory from fixed note events,
 * without any tool.
 */
#include "AudioFiles.h"

#include <QFile>
#include <QHash>
#include <QProcess>

namespace kestrune::test {
namespace {

bool run(const QString &program, const QStringList &args)
{
    QProcess p;
    p.start(program, args);
    // Success needs all three: the process finished within 60 s, did not crash, and exited with 0.
    // A program that cannot be started makes waitForFinished return false, so a missing encoder
    // gives false rather than an exception.
    return p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

QByteArray bigEndian(quint32 v, int bytes)
{
    QByteArray out;
    // Takes the low `bytes` bytes of v, most significant first; for example, bigEndian(480, 2)
    // gives 0x01 0xE0.
    for (int i = bytes - 1; i >= 0; --i)
        out.append(char(v >> (8 * i) & 0xFF));
    return out;
}

// The GStreamer elements that encode and wrap a tone for a file of this extension.
QString encoderChain(const QString &ext)
{
    // The keys are lower-case to match the toLower in makeTone. mp3 and ogg are not listed because
    // makeTone sends them to their own encoders.
    static const QHash<QString, QString> chains{
        {QStringLiteral("wma"), QStringLiteral("avenc_wmav2 ! asfmux")},
        {QStringLiteral("flac"), QStringLiteral("flacenc")},
        {QStringLiteral("opus"), QStringLiteral("audioresample ! opusenc ! oggmux")},
        {QStringLiteral("oga"), QStringLiteral("vorbisenc ! oggmux")},
        {QStringLiteral("m4a"), QStringLiteral("avenc_aac ! mp4mux")},
        {QStringLiteral("wv"), QStringLiteral("wavpackenc")},
        {QStringLiteral("aif"), QStringLiteral("aiffmux")},
        {QStringLiteral("aiff"), QStringLiteral("aiffmux")},
        {QStringLiteral("mka"), QStringLiteral("flacenc ! matroskamux")},
        {QStringLiteral("spx"), QStringLiteral("audioresample ! speexenc ! oggmux")},
    };
    // An unlisted extension gives an empty string, which makeTone treats as unsupported.
    return chains.value(ext);
}

} // namespace

bool makeTone(const QString &path, int hz, double seconds)
{
    // A .wav target is synthesized in place. Any other target gets its source beside it, for
    // example "a.mp3" uses "a.mp3.src.wav".
    const QString wav = path.endsWith(QLatin1String(".wav"), Qt::CaseInsensitive) ? path : path + QStringLiteral(".src.wav");
    if (!run(QStringLiteral("sox"), {QStringLiteral("-n"), QStringLiteral("-r"), QStringLiteral("44100"),
                                     QStringLiteral("-b"), QStringLiteral("16"), QStringLiteral("-c"),
                                     QStringLiteral("2"), wav, QStringLiteral("synth"), QString::number(seconds),
                                     QStringLiteral("sine"), QString::number(hz), QStringLiteral("vol"),
                                     QStringLiteral("0.5")}))
        return false;
    // For a .wav target the synthesized file is the result, so there is nothing to encode or
    // delete.
    if (wav == path)
        return true;
    bool ok = false;
    // The extension is the text after the last dot. A path with no dot yields the whole path,
    // which matches no encoder, so ok stays false.
    const QString ext = path.section(u'.', -1).toLower();
    if (ext == QLatin1String("mp3"))
        ok = run(QStringLiteral("lame"), {QStringLiteral("--quiet"), QStringLiteral("-b"), QStringLiteral("128"), wav, path});
    else if (ext == QLatin1String("ogg"))
        ok = run(QStringLiteral("oggenc"), {QStringLiteral("-Q"), QStringLiteral("-o"), path, wav});
    else if (const QString chain = encoderChain(ext); !chain.isEmpty())
        ok = run(QStringLiteral("gst-launch-1.0"),
                 QStringList{QStringLiteral("-q"), QStringLiteral("filesrc"), QStringLiteral("location=") + wav,
                             QStringLiteral("!"), QStringLiteral("wavparse"), QStringLiteral("!"),
                             QStringLiteral("audioconvert"), QStringLiteral("!")}
                     + chain.split(u' ')
                     + QStringList{QStringLiteral("!"), QStringLiteral("filesink"), QStringLiteral("location=") + path});
    // The WAV is removed whether encoding succeeded, failed or was unsupported.
    QFile::remove(wav);
    return ok;
}

QByteArray midiFile(int seconds)
{
    QByteArray track;
    track.append("\x00\xC0\x00", 3); // program change: piano
    const char notes[] = {60, 64, 67, 72};
    // Each note lasts half a second, so there are two notes per second, cycling through the four
    // note numbers; for example, seconds = 3 gives 6 notes.
    const int count = std::max(2, seconds * 2);
    for (int i = 0; i < count; ++i) {
        const char n = notes[i % 4];
        // Note-on at delta 0 with velocity 0x64, then the note-off after the delta below, so the
        // notes follow each other with no gap.
        track.append('\x00').append('\x90').append(n).append('\x64');
        track.append("\x83\x60", 2); // 480 ticks: half a second
        track.append('\x80').append(n).append('\x00');
    }
    // The end-of-track meta event, which a track chunk must end with.
    track.append("\x00\xFF\x2F\x00", 4);
    QByteArray file("MThd");
    // Header chunk: length 6, format 0, one track, 480 ticks per quarter note.
    file += bigEndian(6, 4) + bigEndian(0, 2) + bigEndian(1, 2) + bigEndian(480, 2);
    // The track length is taken only here, after every event has been appended.
    file += QByteArray("MTrk") + bigEndian(quint32(track.size()), 4) + track;
    return file;
}

} // namespace kestrune::test
