#pragma once
// Owns the run's cubeb context and publishes it as g_cubebContext while it
// lives (null when no sound output is available). Made once at start-up on the
// window thread, destroyed at exit after every clock has closed.

#include <cubeb/cubeb.h>

#include <memory>

struct CubebContextDeleter {
    void operator()(cubeb* context) const { cubeb_destroy(context); }
};
using CubebContextPtr = std::unique_ptr<cubeb, CubebContextDeleter>;

class SoundOutputContext {
public:
    SoundOutputContext();
    ~SoundOutputContext();
    SoundOutputContext(const SoundOutputContext&) = delete;
    SoundOutputContext& operator=(const SoundOutputContext&) = delete;

    bool IsOpen() const { return context != nullptr; }

private:
    CubebContextPtr context;
};
