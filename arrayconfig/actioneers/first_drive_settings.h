// The controller settings that making a controller's first logical drive sets
// back to their defaults, as the configure run reports them.
#pragma once

#include <string>
#include <vector>

#include "actioneers/actioneer.h"

// Read before a configure run's arrays are made and again after them: when the
// controller held no logical drive before and holds one now, its first
// logical drive took the controller-settings reset, and the settings that
// reset changed are named in one warning, so that no setting changes
// unannounced. Settings the same script sets are left out: the run sets them
// after the drives, as the script asks.
class FirstDriveSettings {
public:
    // Remembers the controller's settings when it holds no logical drive.
    explicit FirstDriveSettings(const ActioneerDevice& controller);

    // The script keywords of the settings the first drive changed and that no
    // controller command of the section sets, joined by ", "; empty when the
    // controller held a logical drive before or holds none now. Re-reads the
    // controller when there is something to compare.
    std::string changedSettings(const ScriptCommandList& commands) const;

private:
    ActioneerDevice m_controller;
    bool m_hadNoLogicalDrive = false;
    std::vector<std::string> m_before;
};
