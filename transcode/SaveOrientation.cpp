#include "transcode/SaveOrientation.h"

#include "platform/media/MediaGuids.h"

namespace {
int QuarterTurns(int turns)
{
    return ((turns % 4) + 4) % 4;
}
} // namespace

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

SaveOrientation PlanSaveOrientation(const DisplayOrientation& source, int userTurns)
{
    SaveOrientation plan;
    plan.fromMatrix = source.hasMatrix;
    const int total = QuarterTurns(source.turns + userTurns);
    if (source.mirror) {
        // Mirroring left to right is reading upside down and turning a half.
        plan.flip = true;
        plan.turns = QuarterTurns(total + 2);
    } else {
        plan.turns = total;
    }
    return plan;
}
