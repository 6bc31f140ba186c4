// The entry of libkestrune-engine.so.
#include "playback/EngineModule.h"
#include "playback/GstMediaDevice.h"

// C linkage and default visibility let a lookup by name find it.
extern "C" __attribute__((visibility("default"))) kestrune::MediaDevice *kestrune_make_media_device()
{
    return new kestrune::GstMediaDevice;
}
