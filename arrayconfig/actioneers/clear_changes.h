// What a clear changed on a controller before it failed. A clear sets the
// controller's settings to their defaults and switches selective storage
// presentation off before it deletes anything, so one that the controller
// refuses part way has changed them all the same: the entry names those
// changes and gives the script that puts them back.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "actioneers/actioneer.h"

// The controller's settings and the access lists of its logical drives, as a
// capture writes them.
struct PresentationReading {
    struct DriveAccess {
        std::string array;   // the array's letters
        std::string number;  // one-based, as scripts number drives
        std::string hosts;   // the adapter ids, joined by ", "; "" for none
    };
    std::string controllerId;
    // Keyword and value of each controller setting line, in capture order.
    std::vector<std::pair<std::string, std::string>> settings;
    std::vector<DriveAccess> drives;
};

PresentationReading readPresentation(const ActioneerDevice& controller);

// The differences between the controller before the clear and as read again
// after it failed; both texts are empty when the clear changed none of it.
struct ClearChanges {
    // "selective storage presentation, switched off, so every host now sees
    // Logical Drive 1, Logical Drive 2; the controller settings
    // RebuildPriority, ExpandPriority, set to their defaults"
    std::string named;
    // The way back in the script's own form, lines a user copies as they
    // stand: "run a script of these lines:" and then, each on a line of its
    // own behind a tab, "Action= Reconfigure", "Method= Custom",
    // "Controller= ...", "RebuildPriority= Low", "SSPState= Enabled",
    // "Array= A", "LogicalDrive= 1", "SSPAdaptersWithAccess= ..."; in XML,
    // the elements of the same script on one line.
    std::string wayBack;
};

ClearChanges clearChanges(const PresentationReading& before, const PresentationReading& after, bool xml);
