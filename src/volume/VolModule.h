#pragma once
// Volume routines: the slider-to-level rule and the two mixer routines the main window uses.
#include "platform/Mixer.h"

#include <cstdint>

namespace kestrune::VolModule {

// Identifiers the main window asks for: the speakers' output line and its volume control.
inline constexpr std::uint32_t MIXERLINE_COMPONENTTYPE_DST_SPEAKERS = 4;
inline constexpr std::uint32_t MIXERCONTROL_CONTROLTYPE_VOLUME = 0x50030001;

// The control found by GetVolumeControl. Only dwControlID is used afterwards; 0 means none
// was found, and levels sent for it go nowhere.
struct MixerControl {
    std::uint32_t dwControlID = 0;
    std::uint32_t dwControlType = 0;
};

// The one control this program's mixer offers: the master volume of the default output.
inline constexpr std::uint32_t MasterVolumeControlID = 1;

// Level for a slider value 0..100: round(round(10^(v/50)) / 100 * 65536).
// The inner rounding makes steps: 0..8 all give 655, 100 gives 65536 (the output's 100 %).
// Values outside 0..100 are taken as the nearest end.
std::uint32_t volumeLevel(int sliderValue);

// The slider value that shows a level: the inverse of volumeLevel, rounded to the slider's
// steps (0 for silence, 100 for the output's 100 % and above).
int sliderValueOf(std::uint32_t level);

// Looks up the control of the given line and type. True when found; then `control` is filled.
// When not found, `control` is left as it was.
bool GetVolumeControl(Mixer &mixer, std::uint32_t componentType, std::uint32_t controlType,
                      MixerControl &control);

// Sends a level for the control. True when the mixer took it (handed over; see Mixer).
// Never blocks, never throws.
bool SetVolumeControl(Mixer &mixer, const MixerControl &control, std::uint32_t value);

// The start-up step: open the mixer; when it opens, find the volume control and send the level
// of `sliderValue`. Returns whether the mixer opened; on false the caller shows its message.
bool OpenMixer(Mixer &mixer, MixerControl &control, int sliderValue);

// The start-up step when no volume is stored (a first start): open the mixer and find the
// control, sending nothing, so the output keeps its level; `sliderValue` takes the value
// that shows that level, or stays as it was when the level cannot be read.
bool OpenMixerAsItIs(Mixer &mixer, MixerControl &control, int &sliderValue);

} // namespace kestrune::VolModule
