#pragma once
// What the machine must offer before the program starts: recent enough
// libraries, and the encoders and graphics library it binds to on first use.

#include <array>
#include <functional>
#include <string>

// Components tested at start-up, in this order; the first missing one is named.
inline constexpr std::array<const char*, 3> kRequiredComponents = {"libx264", "aac", "libGL.so.1"};

// True when a library found at run time (packed as major << 16 | minor << 8 |
// micro) has at least the major version the program was built against.
bool IsRuntimeMajorAtLeast(unsigned runtimeVersion, unsigned buildMajor);

// The sentence shown when the platform is too old, or empty when it is recent
// enough: the FFmpeg libraries found at run time against the ones built
// against, then Qt against 6.2.
std::string PlatformTooOldMessage();

// Looks a component up for real: an encoder of libavcodec by name, or a shared
// library (a name containing ".so") with dlopen. A library found stays loaded.
bool IsComponentPresent(const std::string& name);

using ComponentProbe = std::function<bool(const std::string& name)>;

// The first of kRequiredComponents that the probe does not find, or empty.
std::string FindMissingComponent(const ComponentProbe& isPresent);
