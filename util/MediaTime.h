#pragma once
// Media time: sample times, durations and clock readings all count 100-ns ticks.
// Every conversion to and from ticks goes through these names.

#include <cstdint>

constexpr int64_t kTicksPerSecond = 10'000'000;
constexpr int64_t kTicksPerMillisecond = kTicksPerSecond / 1000;

constexpr double TicksToSeconds(int64_t ticks)
{
    return static_cast<double>(ticks) / static_cast<double>(kTicksPerSecond);
}

constexpr double TicksToMilliseconds(int64_t ticks)
{
    return static_cast<double>(ticks) / static_cast<double>(kTicksPerMillisecond);
}

// a + b, held at the nearest end of the range instead of overflowing: damaged
// movies carry time stamps near the limits of 64 bits of ticks.
constexpr int64_t AddTicks(int64_t a, int64_t b)
{
    int64_t sum = 0;
    if (__builtin_add_overflow(a, b, &sum)) {
        return b > 0 ? INT64_MAX : INT64_MIN;
    }
    return sum;
}
