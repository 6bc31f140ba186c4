#pragma once
// Timing for the benchmarks: wall time of one call, and the median of runs.
#include <algorithm>
#include <chrono>
#include <functional>
#include <vector>

namespace kestrune::bench {

inline double secondsOf(const std::function<void()> &fn)
{
    const auto start = std::chrono::steady_clock::now();
    fn();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

inline double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace kestrune::bench
