/*
 * Checks the startup checks: the runtime version test on a packed major/minor/patch number, the
 * empty message on a recent enough machine, the fixed order in which required components are
 * probed and where probing stops, and that presence lookups ask the real system.
 */
#include "app/PlatformChecks.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace {

TEST(PlatformChecks, RuntimeMajorMustReachTheBuildMajor)
{
    EXPECT_TRUE(IsRuntimeMajorAtLeast((59u << 16) | (27u << 8) | 100u, 59));
    EXPECT_TRUE(IsRuntimeMajorAtLeast(60u << 16, 59));
    // 58.255.255 still fails against 59: the largest minor and patch cannot make up for a lower
    // major part, which sits from bit 16 up.
    EXPECT_FALSE(IsRuntimeMajorAtLeast((58u << 16) | (255u << 8) | 255u, 59));
}

TEST(PlatformChecks, ThisMachineIsRecentEnough)
{
    EXPECT_EQ(PlatformTooOldMessage(), "");
}

TEST(PlatformChecks, FirstMissingComponentInFixedOrderIsNamed)
{
    const struct {
        std::set<std::string> missing;
        std::string named;
        size_t probed;
    } cases[] = {
        {{}, "", 3},
        {{"libx264"}, "libx264", 1},
        {{"aac"}, "aac", 2},
        {{"libGL.so.1"}, "libGL.so.1", 3},
        {{"aac", "libGL.so.1"}, "aac", 2},
        {{"libGL.so.1", "libx264"}, "libx264", 1},
    };
    for (const auto& c : cases) {
        std::vector<std::string> probed;
        // The probe records each name and reports it present unless the case lists it missing, so
        // with aac and libGL.so.1 both missing, aac is named after two probes.
        const std::string named = FindMissingComponent([&](const std::string& name) {
            probed.push_back(name);
            return c.missing.count(name) == 0;
        });
        EXPECT_EQ(named, c.named);
        // Nothing after the first missing one is tried.
        EXPECT_EQ(probed.size(), c.probed) << c.named;
    }
}

TEST(PlatformChecks, ComponentsAreLookedUpForReal)
{
    for (const char* name : kRequiredComponents) {
        EXPECT_TRUE(IsComponentPresent(name)) << name;
    }
    EXPECT_FALSE(IsComponentPresent("libnothing-here.so.7"));
    EXPECT_FALSE(IsComponentPresent("no_such_encoder"));
}

} // namespace
