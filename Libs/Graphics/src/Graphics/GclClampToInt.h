#pragma once

#include <climits>
#include <cmath>

namespace gcl {

// v towards zero as an int for a label; beyond the int range the nearest end, NaN as 0.
inline int clampToInt(double v)
{
    if (std::isnan(v))
        return 0;
    if (v >= double(INT_MAX))
        return INT_MAX;
    if (v <= double(INT_MIN))
        return INT_MIN;
    return int(v);
}

} // namespace gcl
