#pragma once
// Audio files made by the tests with the system's encoders: a sine tone in
// any of the player's formats (by the file's extension), and MIDI tunes.
#include <QByteArray>
#include <QString>

namespace kestrune::test {

// A sine tone of `hz` for `seconds`, as .wav, .mp3, .ogg, .wma, .flac, .opus,
// .oga, .m4a (AAC), .wv, .aif/.aiff, .mka or .spx. False when an encoder failed.
bool makeTone(const QString &path, int hz, double seconds);

// A piano tune of half-second notes, `seconds` long (at least two notes).
QByteArray midiFile(int seconds = 2);

} // namespace kestrune::test
