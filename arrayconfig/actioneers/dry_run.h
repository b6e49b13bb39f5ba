// The controller of a section as a clear would leave it, staged in the device
// tree, for the steps of a Configure section judged before the clear.
#pragma once

#include "actioneers/actioneer.h"

// A storage system's drives and logical drives hang below the system, beside
// its array controllers.
ActioneerDevice stageRoot(const ActioneerDevice& section);

// The controller as the clear leaves it, staged in the device tree: no array,
// no logical drive, every drive of an array unassigned. The run makes a new
// array and its spares in the tree alone until its first logical drive is
// written, so on the stage they run as the run's own steps and send nothing;
// staging sends nothing either. When the stage ends the tree is read again
// from the controller, and every later step meets the controller as it is.
class ClearedStage {
public:
    explicit ClearedStage(ActioneerDevice section);
    ~ClearedStage();
    ClearedStage(const ClearedStage&) = delete;
    ClearedStage& operator=(const ClearedStage&) = delete;

    // The operations the controller offers are those of the staged tree, and
    // the count the numbering goes by is that of its logical drives, not the
    // one the controller reports.
    void refresh() const;

private:
    ActioneerDevice m_section;
    ActioneerDevice m_root;
};
