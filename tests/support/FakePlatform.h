#pragma once
// The main window's outside world for window tests: a fake media device and a
// fixed random source beside the test's own reporter and mixer.
#include "app/Platform.h"

#include "support/FakeMediaDevice.h"
#include "support/FakePlaybackView.h"

namespace kestrune::test {

struct FakeDevices {
    FakeMediaDevice device;
    FixedRandom random;
    Platform platform(Reporter &reporter, Mixer &mixer)
    {
        return Platform{reporter, mixer, [this]() -> MediaDevice & { return device; }, random};
    }
};

} // namespace kestrune::test
