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
