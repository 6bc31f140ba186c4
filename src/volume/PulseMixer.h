#pragma once
// The mixer over the PulseAudio client library (also served by PipeWire's pulse server).
// The master volume is the default sink's volume, followed to whichever sink is the default
// when a level is applied; one value is sent for all channels, so the balance is kept.
// Level 65536 is PA_VOLUME_NORM.
//
// The connection runs on its own threaded main loop. The UI thread only hands levels over
// (an atomic slot and a wake-up), so a fast drag never waits on the server; at most one
// volume request is in flight, and when it is answered the newest pending level goes next.
// Nothing is posted back: no caller needs an answer.
//
// A server is never spawned: no server running means open() fails.
#include "platform/Mixer.h"

#include <chrono>
#include <memory>

namespace kestrune {

class PulseMixer : public Mixer {
public:
    explicit PulseMixer(std::chrono::milliseconds wait = std::chrono::milliseconds(2000));
    ~PulseMixer() override;
    PulseMixer(const PulseMixer &) = delete;
    PulseMixer &operator=(const PulseMixer &) = delete;

    bool open() override;
    bool isOpen() const override;
    bool findMasterVolume() override;
    std::optional<std::uint32_t> masterLevel() override;
    bool setMasterLevel(std::uint32_t level) override;
    void close() override;

    // Waits, at most `wait`, until every level handed over has been answered by the server.
    // True when nothing is left pending.
    bool flush(std::chrono::milliseconds wait);

    struct Impl;

private:
    std::unique_ptr<Impl> d_;
};

} // namespace kestrune
