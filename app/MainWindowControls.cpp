/*
 * Registers the main window's five round buttons with DrawnControls, each paired with a function
 * that gives its name whenever it is asked. It then registers the job list control over the pane,
 * scroll bar and list that Pivora already holds.
 */
#include "app/MainWindowControls.h"

#include "app/MainWindowLayout.h"
#include "app/Pivora.h"
#include "playback/VideoPlayer.h"
#include "ui/DrawnControls.h"
#include "ui/JobListControl.h"
#include "ui/RoundButtonControl.h"

#include <QCoreApplication>

#include <array>
#include <memory>

void AddMainWindowControls(DrawnControls& controls, const Pivora& pivora)
{
    // In the layout's order of the buttons; play/pause is named for what a press does now.
    const VideoPlayer* player = pivora.GetPlayer();
    // The names are functions, not texts, so play/pause is read from the player each time it is
    // asked. The captured player pointer must outlive `controls`; Pivora's destructor resets the
    // drawn controls before the player.
    const std::array<std::function<QString()>, MainWindowLayout::kButtonCount> names = {
        [] { return QCoreApplication::translate("Pivora", "Open"); },
        [player] {
            return player->IsPaused() ? QCoreApplication::translate("Pivora", "Play")
                                      : QCoreApplication::translate("Pivora", "Pause");
        },
        [] { return QCoreApplication::translate("Pivora", "Turn anti-clockwise"); },
        [] { return QCoreApplication::translate("Pivora", "Turn clockwise"); },
        [] { return QCoreApplication::translate("Pivora", "Save"); },
    };
    // Index i is both the slot in `names` and the button Pivora::GetButton(i) returns, so both
    // orders must stay the same: open, play/pause, anti-clockwise, clockwise, save.
    for (size_t i = 0; i < names.size(); ++i) {
        controls.Add(std::make_unique<RoundButtonControl>(pivora.GetButton(i), names[i]));
    }
    controls.Add(std::make_unique<JobListControl>(pivora.GetJobListPane(), pivora.GetScrollBar(), pivora.GetJobList()));
}
