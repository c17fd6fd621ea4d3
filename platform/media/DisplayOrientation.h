#pragma once
// How a movie asks to be shown: its video stream's display matrix (MP4/MOV
// `tkhd`, carried by FFmpeg as AV_PKT_DATA_DISPLAYMATRIX side data) read as a
// mirror and a number of clockwise quarter turns.

#include "platform/media/MediaType.h"
#include "util/Utils.h"

extern "C" {
#include <libavformat/avformat.h>
}

#include <cstdint>

struct DisplayOrientation {
    // The displayed picture is the stored one, first mirrored left to right
    // when `mirror` is set, then turned clockwise by `turns` quarter turns (0..3).
    int turns = 0;
    bool mirror = false;
    // The stream carries a display matrix at all (an identity one included).
    bool hasMatrix = false;
};

// Any count of clockwise quarter turns as 0..3.
inline int QuarterTurns(int turns)
{
    return ((turns % 4) + 4) % 4;
}

// The stream's display matrix (nine values, 16.16 fixed point, last column
// 2.30), or null when it has none of the full size.
const int32_t* FindDisplayMatrix(const AVStream& stream);

// What `matrix` (null: none) asks for. An angle that is not a multiple of 90
// degrees is rounded to the nearest quarter turn, and the rounding is logged.
DisplayOrientation ReadDisplayOrientation(const int32_t* matrix);

// The display orientation a video type carries (MF_MT_VIDEO_DISPLAY_TURNS and
// MF_MT_VIDEO_DISPLAY_MIRROR); none when it carries none.
DisplayOrientation OrientationOfType(const MediaType& type);
