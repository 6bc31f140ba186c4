#pragma once
// What the program reaches outside itself, handed to the main window so that
// tests can hand in fakes: the message box, the mixer, the media device and the
// random source.
namespace kestrune {

class MediaDevice;
class Mixer;
class RandomSource;
class Reporter;

struct Platform {
    Reporter &reporter;
    Mixer &mixer;
    MediaDevice &device;
    RandomSource &random;
};

} // namespace kestrune
