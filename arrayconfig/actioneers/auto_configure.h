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

private:
    // Under the reset flag, before the clear of the first controller: the
    // steps of every section that would be refused after it (a firmware file
    // that cannot be read, a controller that configures nothing by itself, a
    // path mode it does not have); false with the entry made.
    bool checkBeforeClear();
};
