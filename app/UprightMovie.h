#pragma once
// Whether a save without a turn would change a movie at all.

#include <string>

// True for a movie whose display matrix neither turns nor mirrors it, so that
// a save with no turn of its own has nothing to do. A movie that cannot be
// read counts as not upright: its save then fails and says why.
bool IsAlreadyUpright(const std::string& moviePath);
