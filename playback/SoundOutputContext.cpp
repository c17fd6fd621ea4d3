/*
 * Holds the run's cubeb context: a failed start is logged and leaves g_cubebContext null, and the
 * destructor clears the global only if it still points at this context.
 */
#include "playback/SoundOutputContext.h"

#include "playback/PlaybackClocks.h"
#include "util/Utils.h"

SoundOutputContext::SoundOutputContext()
{
    cubeb* created = nullptr;
    const int result = cubeb_init(&created, "Pivora", nullptr);
    if (result != CUBEB_OK) {
        // Not fatal: movies then play silently on the wall clock.
        LogMessage("cubeb_init failed, error=%d: no sound output\n", result);
        return;
    }
    context.reset(created);
    g_cubebContext = context.get();
}

SoundOutputContext::~SoundOutputContext()
{
    // Leaves a context published by someone else in place.
    if (g_cubebContext == context.get()) {
        g_cubebContext = nullptr;
    }
}
