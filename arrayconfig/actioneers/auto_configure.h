// CAutoconfigActioneer: applies a Configure script whose Method is not
// Custom. Each matched controller configures its unassigned drives itself,
// with the RAID level its auto-configuration proposes and a spare when more
// than three drives are free; the section's controller settings follow.
#pragma once

#include "actioneers/actioneer.h"

class CAutoconfigActioneer : public CActioneer {
public:
    explicit CAutoconfigActioneer(CError* error);
    ~CAutoconfigActioneer() override;

    void run() override;

    bool autoConfigure(ActioneerDevice controller);
    // Whether the auto-configure step refuses the controller as it stands;
    // reason: the controller's reason for not offering it (empty when it
    // neither offers nor lists it). No entry is made: whether the refusal
    // stands is the caller's to decide, which then reports it.
    bool autoConfigureRefused(ActioneerDevice controller, std::string& reason);
    void reportAutoConfigureRefusal(ActioneerDevice controller);
    bool runAutoConfigureOperation(ActioneerDevice controller, bool assignSpare);

    // The run's steps for one section: the maintenance, the
    // auto-configuration, the controller settings. Dry, ahead of a clear, on
    // the stage.
    bool applySection(ScriptControllerSection* record);
};
