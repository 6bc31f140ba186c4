/*
 * Maps a 0 to 100 slider to mixer levels on a logarithmic curve, and exposes a Mixer as the single
 * speaker-volume control the callers ask for. OpenMixer pushes the slider's level to the mixer;
 * OpenMixerAsItIs reads the mixer's level back into the slider. Both succeed once the mixer opens,
 * even when no volume control is found.
 */
#include "volume/VolModule.h"

#include <algorithm>
#include <cmath>

namespace kestrune::VolModule {

std::uint32_t volumeLevel(int sliderValue)
{
    const int v = std::clamp(sliderValue, 0, 100);
    // 10^(v/50) rounded to a whole step: v=50 gives 10, v=75 gives round(31.62)=32, v=100 gives
    // 100.
    const double step = std::round(std::pow(10.0, v / 50.0)); // 1..100
    // Step 100 is 65536: v=50 gives 6554 and v=0 gives 655, so the slider never reaches silence.
    return static_cast<std::uint32_t>(std::lround(step / 100.0 * 65536.0));
}

int sliderValueOf(std::uint32_t level)
{
    if (level == 0)
        return 0;
    // The inverse, with 655.36 as step 1: 6554 gives round(50.0015)=50, 20972 gives
    // round(75.26)=75; levels below 655 clamp to 0, above 65536 to 100.
    const double v = std::round(50.0 * std::log10(level / 655.36));
    return int(std::clamp(v, 0.0, 100.0));
}

bool GetVolumeControl(Mixer &mixer, std::uint32_t componentType, std::uint32_t controlType,
                      MixerControl &control)
{
    // The speakers' volume is the only control there is.
    if (componentType != MIXERLINE_COMPONENTTYPE_DST_SPEAKERS || controlType != MIXERCONTROL_CONTROLTYPE_VOLUME)
        return false;
    if (!mixer.findMasterVolume())
        return false;
    control.dwControlID = MasterVolumeControlID;
    control.dwControlType = controlType;
    return true;
}

bool SetVolumeControl(Mixer &mixer, const MixerControl &control, std::uint32_t value)
{
    if (control.dwControlID != MasterVolumeControlID)
        return false;
    return mixer.setMasterLevel(value);
}

bool OpenMixer(Mixer &mixer, MixerControl &control, int sliderValue)
{
    if (!mixer.open())
        return false;
    // Results ignored: only the mixer opening decides the answer.
    GetVolumeControl(mixer, MIXERLINE_COMPONENTTYPE_DST_SPEAKERS, MIXERCONTROL_CONTROLTYPE_VOLUME, control);
    SetVolumeControl(mixer, control, volumeLevel(sliderValue));
    return true;
}

bool OpenMixerAsItIs(Mixer &mixer, MixerControl &control, int &sliderValue)
{
    if (!mixer.open())
        return false;
    if (GetVolumeControl(mixer, MIXERLINE_COMPONENTTYPE_DST_SPEAKERS, MIXERCONTROL_CONTROLTYPE_VOLUME, control)) {
        // The slider stays as given when no level can be read.
        if (const auto level = mixer.masterLevel())
            sliderValue = sliderValueOf(*level);
    }
    return true;
}

} // namespace kestrune::VolModule
