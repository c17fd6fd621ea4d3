#pragma once
// What the GL surface draws at its next paint, handed to it by the painter
// whenever any of it changes; the surface keeps its own copy, so it never reads
// the painter's state.

#include "platform/window/WindowMessage.h"
#include "ui/DecodedSample.h"

#include <cstdint>

struct VideoPaint {
    DecodedSample frame;      // no sample: nothing to draw, black
    uint64_t frameSerial = 0; // changes whenever another frame is to be shown
    RECT destRect {};         // letterbox rectangle before the turn, widget pixels
    int32_t angle = 0;        // clockwise degrees about the widget's centre
    bool mirrored = false;    // left to right, before the turn
};
