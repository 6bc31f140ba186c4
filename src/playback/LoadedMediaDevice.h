#pragma once
// The program's media device, from the engine's module (libkestrune-engine.so,
// found through the program's run path): GStreamer is loaded only when the
// device is made, not at the program's start.
// A module that cannot be loaded gives a device whose engine cannot start, as
// when GStreamer itself cannot: every "Open" fails with CanPlay false, Error
// 606 and the loader's message, and the device behaves as the contract says
// of a medium that cannot be opened.
#include "platform/MediaDevice.h"

#include <memory>
#include <string>

namespace kestrune {

// `module`: a path, or a bare file name looked for along the program's run path (openModule).
std::unique_ptr<MediaDevice> loadMediaDevice(const std::string &module);
std::unique_ptr<MediaDevice> loadMediaDevice();

} // namespace kestrune
