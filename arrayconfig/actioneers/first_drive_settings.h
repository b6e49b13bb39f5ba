// The controller settings that making a controller's first logical drive sets
// back to their defaults, as the configure run reports them.
#pragma once

#include <string>
#include <vector>

#include "actioneers/actioneer.h"

// Read before a configure run clears the controller and makes its arrays, and
// again after them: a clear and the controller's first logical drive both set
// controller settings back to their defaults, so the settings whose value
// differs from what the controller held before the run are named in one
// warning, and no setting changes unannounced. The comparison is with the
// controller as it was before the clear, so that a setting the clear changed
// and the first drive put back is not named. Settings the same script sets
// are left out: the run sets them after the drives, as the script asks.
class FirstDriveSettings {
public:
    // Remembers the controller's settings when the run clears it or it holds
    // no logical drive.
    FirstDriveSettings(const ActioneerDevice& controller, bool clearing);

    // The script keywords of the settings that changed and that no controller
    // command of the section sets, joined by ", "; empty when nothing was
    // cleared and the controller held a logical drive before or holds none
    // now. Re-reads the controller through the run when there is something
    // to compare. resetNotMade holds the operations of the first drive's
    // settings reset that a refusal left unperformed, the refused one first:
    // their settings are named as not made, not as set to their defaults.
    std::string changedSettings(const ScriptCommandList& commands, const CActioneer& run,
                                const std::vector<std::string>& resetNotMade) const;

    // The warning that names them: the clear's when the run cleared.
    int warningNumber() const;

private:
    ActioneerDevice m_controller;
    bool m_clearing = false;
    bool m_hadNoLogicalDrive = false;
    std::vector<std::string> m_before;
};
