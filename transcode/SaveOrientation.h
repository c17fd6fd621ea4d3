#pragma once
// What a save does to each stored picture so the copy shows, with no display
// matrix, what the user last saw: the source's display orientation followed
// by the user's clockwise quarter turns.

#include "platform/media/DisplayOrientation.h"

struct SaveOrientation {
    // Read the stored picture upside down (from its last row) first...
    bool flip = false;
    // ...then turn it this many clockwise quarter turns (0..3; 0 is a copy).
    int turns = 0;
    // The source asked for an orientation of its own (a display matrix).
    bool fromMatrix = false;

    bool SwapsSides() const { return turns % 2 == 1; }
    // Whether the stored pixels change at all, or a matrix is baked in.
    bool HasWork() const { return flip || turns != 0 || fromMatrix; }
};

// `userTurns` clockwise quarter turns of the picture as `source` shows it.
// A left-to-right mirror is an upside-down read followed by a half turn.
SaveOrientation PlanSaveOrientation(const DisplayOrientation& source, int userTurns);
