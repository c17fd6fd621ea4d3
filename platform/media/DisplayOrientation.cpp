#include "platform/media/DisplayOrientation.h"

#include "platform/media/MediaGuids.h"

extern "C" {
#include <libavutil/display.h>
}

#include <array>
#include <cmath>
#include <limits>

namespace {
constexpr int kMatrixValues = 9;
constexpr double kQuarterTurnDegrees = 90.0;
// Closer than this to a quarter turn counts as exact (16.16 rounding).
constexpr double kExactDegrees = 0.01;

// -value, with INT32_MIN (whose negative an int32 cannot hold) taken to INT32_MAX.
int32_t NegateSaturated(int32_t value)
{
    return value == std::numeric_limits<int32_t>::min() ? std::numeric_limits<int32_t>::max() : -value;
}
} // namespace

const int32_t* FindDisplayMatrix(const AVStream& stream)
{
    for (int i = 0; i < stream.nb_side_data; ++i) {
        const AVPacketSideData& side = stream.side_data[i];
        if (side.type == AV_PKT_DATA_DISPLAYMATRIX && side.size >= kMatrixValues * sizeof(int32_t)) {
            return reinterpret_cast<const int32_t*>(side.data);
        }
    }
    return nullptr;
}

DisplayOrientation ReadDisplayOrientation(const int32_t* matrix)
{
    DisplayOrientation orientation;
    if (matrix == nullptr) {
        return orientation;
    }
    orientation.hasMatrix = true;
    // A point (x, y) of the stored picture is shown at (x, y) · matrix. A
    // negative determinant of the 2×2 part is a mirror; mirrored first, the
    // rest is a pure turn: negating the first row takes the mirror back out.
    std::array<int32_t, kMatrixValues> turn {};
    for (int i = 0; i < kMatrixValues; ++i) {
        turn[i] = matrix[i];
    }
    const double determinant = double(matrix[0]) * matrix[4] - double(matrix[1]) * matrix[3];
    if (determinant < 0) {
        orientation.mirror = true;
        turn[0] = NegateSaturated(turn[0]);
        turn[1] = NegateSaturated(turn[1]);
    }
    // av_display_rotation_get gives the anticlockwise angle.
    const double clockwise = -av_display_rotation_get(turn.data());
    if (std::isnan(clockwise)) {
        LogMessage("The display matrix has no rotation (a zero scale): shown as stored\n");
        orientation.mirror = false;
        return orientation;
    }
    const double quarters = std::round(clockwise / kQuarterTurnDegrees);
    if (std::fabs(clockwise - quarters * kQuarterTurnDegrees) > kExactDegrees) {
        LogMessage("Display rotation of %.2f degrees rounded to %.0f\n", clockwise,
                   quarters * kQuarterTurnDegrees);
    }
    orientation.turns = QuarterTurns(static_cast<int>(quarters));
    return orientation;
}

DisplayOrientation OrientationOfType(const MediaType& type)
{
    DisplayOrientation orientation;
    uint32_t turns = 0;
    if (FAILED(type.GetUINT32(MF_MT_VIDEO_DISPLAY_TURNS, &turns))) {
        return orientation;
    }
    uint32_t mirror = 0;
    type.GetUINT32(MF_MT_VIDEO_DISPLAY_MIRROR, &mirror);
    orientation.hasMatrix = true;
    orientation.turns = QuarterTurns(static_cast<int>(turns));
    orientation.mirror = mirror != 0;
    return orientation;
}
