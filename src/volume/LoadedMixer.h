#pragma once
// The system mixer from its own module (libkestrune-mixer.so, found through the
// program's run path), loaded at the first open(): the sound server's client
// library and everything it pulls in are not loaded while the window starts.
// A module that cannot be loaded is a mixer that cannot be opened: open() says
// false, and every other call does what the contract says of a closed mixer.
#include "platform/Mixer.h"

#include <memory>
#include <string>

namespace kestrune {

class LoadedMixer : public Mixer {
public:
    static constexpr const char *kModule = "libkestrune-mixer.so";

    // `module`: a path, or a bare file name looked for along the program's run path (openModule).
    explicit LoadedMixer(std::string module = kModule);
    ~LoadedMixer() override;
    LoadedMixer(const LoadedMixer &) = delete;
    LoadedMixer &operator=(const LoadedMixer &) = delete;

    bool open() override;
    bool isOpen() const override;
    bool findMasterVolume() override;
    std::optional<std::uint32_t> masterLevel() override;
    bool setMasterLevel(std::uint32_t level) override;
    void close() override;

    // Why the module could not be loaded; empty when it was, or not yet tried.
    const std::string &loadError() const { return loadError_; }

private:
    std::string module_;
    std::string loadError_;
    bool tried_ = false;
    std::unique_ptr<Mixer> inner_;
};

} // namespace kestrune
