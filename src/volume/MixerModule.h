#pragma once
// What libkestrune-mixer.so offers the program: one function that makes the
// mixer over the sound server. The caller owns the mixer.
#include "platform/Mixer.h"

namespace kestrune {

using MakeMixerFunction = Mixer *(*)();
inline constexpr const char *kMakeMixerSymbol = "kestrune_make_mixer";

} // namespace kestrune
