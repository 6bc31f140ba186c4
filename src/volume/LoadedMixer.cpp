/*
 * Forwards every Mixer call to a mixer made inside a loaded module. The first open() loads the
 * module, looks up its make function and builds the inner mixer; later opens only reopen that
 * inner mixer. Until an inner mixer exists, the other calls answer false or no level, and close()
 * does nothing.
 */
#include "volume/LoadedMixer.h"

#include "platform/Module.h"
#include "volume/MixerModule.h"

#include <dlfcn.h>

namespace kestrune {

LoadedMixer::LoadedMixer(std::string module) : module_(std::move(module)) {}

// The module stays loaded: the client library's threads may outlive the mixer's last call.
LoadedMixer::~LoadedMixer() = default;

bool LoadedMixer::open()
{
    if (tried_)
        return inner_ && inner_->open();
    // Set before loading, so a failed load is never retried and loadError_ keeps its reason.
    tried_ = true;
    void *handle = openModule(module_, &loadError_);
    if (!handle)
        return false;
    auto make = reinterpret_cast<MakeMixerFunction>(::dlsym(handle, kMakeMixerSymbol));
    if (!make) {
        loadError_ = module_ + ": no " + kMakeMixerSymbol;
        return false;
    }
    // Takes ownership of the mixer the module made.
    inner_.reset(make());
    return inner_ && inner_->open();
}

bool LoadedMixer::isOpen() const { return inner_ && inner_->isOpen(); }

bool LoadedMixer::findMasterVolume() { return inner_ && inner_->findMasterVolume(); }

std::optional<std::uint32_t> LoadedMixer::masterLevel() { return inner_ ? inner_->masterLevel() : std::nullopt; }

bool LoadedMixer::setMasterLevel(std::uint32_t level) { return inner_ && inner_->setMasterLevel(level); }

void LoadedMixer::close()
{
    if (inner_)
        inner_->close();
}

} // namespace kestrune
