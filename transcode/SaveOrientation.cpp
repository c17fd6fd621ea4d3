#include "transcode/SaveOrientation.h"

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
