#pragma once
// Pseudo-random numbers r with 0 <= r < 1. The program seeds its source from
// the system's randomness; tests hand in their own.
#include <random>

namespace kestrune {

class RandomSource {
public:
    virtual ~RandomSource() = default;
    virtual double next() = 0;
};

class SystemRandom : public RandomSource {
public:
    SystemRandom() : engine_(std::random_device{}()) {}
    double next() override { return std::uniform_real_distribution<double>(0.0, 1.0)(engine_); }

private:
    std::mt19937_64 engine_;
};

} // namespace kestrune
