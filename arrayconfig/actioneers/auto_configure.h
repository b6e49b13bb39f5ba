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
    bool runAutoConfigureOperation(ActioneerDevice controller, bool assignSpare);
};
