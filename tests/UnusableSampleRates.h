#pragma once

#include <limits>

namespace testing_support
{
// Sample rates a host must not get the chain run at, however it hands them over: none, negative,
// not a number, infinite, absurdly large or small, and the nearest whole rates outside the
// supported range.
inline constexpr double unusableSampleRates[] = {
    0.0,
    -44100.0,
    std::numeric_limits<double>::quiet_NaN(),
    std::numeric_limits<double>::infinity(),
    -std::numeric_limits<double>::infinity(),
    1.0e300,
    1.0e9,
    4.9e-324,
    999.0,
    1536001.0,
};
} // namespace testing_support
