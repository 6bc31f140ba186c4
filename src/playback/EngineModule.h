#pragma once
// What libkestrune-engine.so offers the program: one function that makes the
// media device over GStreamer. The caller owns the device. The module takes
// the media device's own code (its base class, file names) from the program.
#include "platform/MediaDevice.h"

namespace kestrune {

using MakeMediaDeviceFunction = MediaDevice *(*)();
inline constexpr const char *kMakeMediaDeviceSymbol = "kestrune_make_media_device";
inline constexpr const char *kEngineModule = "libkestrune-engine.so";

} // namespace kestrune
