#pragma once
// What the program reaches outside itself, handed to the main window so that
// tests can hand in fakes: the message box, the mixer, the media device and the
// random source.
#include <functional>

namespace kestrune {

class MediaDevice;
class Mixer;
class RandomSource;
class Reporter;

struct Platform {
    Reporter &reporter;
    Mixer &mixer;
    // Makes the media device when the main window builds its player (the
    // program loads its engine then, not before the window is mapped). What it
    // returns lives as long as the window.
    std::function<MediaDevice &()> device;
    RandomSource &random;
};

} // namespace kestrune
