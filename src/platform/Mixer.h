#pragma once
// The system mixer: the master volume of the speakers.
//
// Levels run from 0 to 65536, where 65536 is the output's normal (100 %) volume;
// a level is sent unchanged, never scaled to a control's own bounds.
//
// Contract, all calls from the UI thread:
// - open() connects within a short bounded wait and says whether the mixer is usable.
//   It is meant to be called once, at start-up; a failed open stays failed.
// - findMasterVolume() says whether the speakers' master volume control exists now
//   (bounded wait). False when the mixer is not open.
// - masterLevel() reads that control's level now (bounded wait): none when the mixer is
//   not open or has no such control.
// - setMasterLevel() never blocks: it hands the level over and returns. When levels come
//   faster than the mixer takes them, the latest one wins and the ones between are dropped.
//   It returns false, and sends nothing, when the mixer is not open (or has been lost);
//   true means the level was handed over, not that the device has applied it.
// - close() sends what is still pending (bounded wait) and disconnects. Idempotent.
#include <cstdint>
#include <optional>

namespace kestrune {

class Mixer {
public:
    virtual ~Mixer() = default;

    virtual bool open() = 0;
    virtual bool isOpen() const = 0;
    virtual bool findMasterVolume() = 0;
    virtual std::optional<std::uint32_t> masterLevel() = 0;
    virtual bool setMasterLevel(std::uint32_t level) = 0;
    virtual void close() = 0;
};

} // namespace kestrune
