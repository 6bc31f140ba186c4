/*
 * Picks an unplayed item at random: the draw sets a start position in 1..count, and the scan runs
 * forward from there, wrapping round.
 */
#include "playback/RandomPick.h"

#include <cmath>

namespace kestrune {

int randomUnplayed(int count, const std::function<bool(int)> &unplayed, double r)
{
    if (count <= 0)
        return 0;
    // With count 4 and r 0.6, floor(4 × 0.6 + 1) = floor(3.4) = 3, so the scan checks 3, 4, 1 and
    // then 2.
    int start = int(std::floor(count * r + 1));
    if (start < 1 || start > count)
        start = 1; // a draw outside [0, 1) from a broken source
    for (int i = 0; i < count; ++i) {
        const int k = (start - 1 + i) % count + 1;
        if (unplayed(k))
            return k;
    }
    return 0;
}

} // namespace kestrune
