#pragma once
#include <cstdint>
#include <vector>

#include "json_values.h"

// Layout changes of existing logical drives (BMIC 0x54 CHANGE LOGICAL DRIVE
// CONFIGURATION) and the background transformation they start: a changed
// drive is "queued for expansion", at the next library start "expanding"
// with all its blocks left, and at each later start its blocks left drop by
// the controller's `transformation_step` until it is OK again. Progress
// follows library starts only, never the clock, so a test sees each state in
// the run it expects. A change that takes a failed drive out of the drive set
// (a heal) makes the drive "recovering" instead, OK again at the next start.
namespace StandIn::Transformations {

// A change the controller refuses before looking at the layout: no logical
// drive at the unit, or a stripe of 0.
bool refusedChange(const Json& domain, std::uint16_t unit, const std::vector<std::uint8_t>& payload);

// The layout of the logical drive at the unit (its level, size, stripe,
// parity groups and drives); null when there is none.
Json layoutOf(const Json& domain, std::uint16_t unit);

// After an accepted change: a drive whose layout differs from `before`
// starts its transformation.
void noteChange(Json& domain, std::uint16_t unit, const Json& before);

// A logical drive whose redundancy is rebuilt onto new drives (a heal, a
// re-mirror): "recovering" until the next library start.
void startRecovery(Json& entry);

// At library start: every transformation advances one step. True when the
// document changed.
bool advance(Json& document);

}  // namespace StandIn::Transformations
