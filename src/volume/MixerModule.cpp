// The entry of libkestrune-mixer.so.
#include "volume/PulseMixer.h"
#include "volume/MixerModule.h"

// Found by dlsym under kMakeMixerSymbol; the caller owns the result.
extern "C" __attribute__((visibility("default"))) kestrune::Mixer *kestrune_make_mixer()
{
    return new kestrune::PulseMixer;
}
