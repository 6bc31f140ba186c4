#pragma once
// The random choosers: start at a random place and take the first unplayed
// item from there on, wrapping round; 0 when every item is played.
#include <functional>

namespace kestrune {

// `r` is a draw with 0 <= r < 1; items are numbered 1..count.
int randomUnplayed(int count, const std::function<bool(int)> &unplayed, double r);

} // namespace kestrune
