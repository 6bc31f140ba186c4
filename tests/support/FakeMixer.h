#pragma once
// A mixer for unit tests: opens or not as told and records every level it takes.
#include "platform/Mixer.h"

#include <cstdint>
#include <vector>

namespace kestrune::test {

class FakeMixer : public Mixer {
public:
    bool opens = true;        // what open() will answer
    bool hasControl = true;   // what findMasterVolume() will answer while open
    std::uint32_t level = 52429; // the output's level now (80 %), as masterLevel() reads it
    int openCalls = 0;
    std::vector<std::uint32_t> levels; // taken by setMasterLevel, in order

    bool open() override
    {
        ++openCalls;
        open_ = opens;
        return open_;
    }
    bool isOpen() const override { return open_; }
    bool findMasterVolume() override { return open_ && hasControl; }
    std::optional<std::uint32_t> masterLevel() override
    {
        if (!open_ || !hasControl)
            return std::nullopt;
        return levels.empty() ? level : levels.back();
    }
    bool setMasterLevel(std::uint32_t level) override
    {
        if (!open_)
            return false;
        levels.push_back(level);
        return true;
    }
    void close() override { open_ = false; }

private:
    bool open_ = false;
};

} // namespace kestrune::test
