#pragma once
#include <optional>

#include "scsi_commands.h"
#include "scsi_state.h"

namespace StandIn {

// ACCESS CONTROL IN (86: REPORT ACL 00, host modes 18, host attributes 19) and
// OUT (87: MANAGE ACL 00, DISABLE ACCESS CONTROLS or the first-generation
// MANAGE ACL 01, maintain host attributes 19). Every command must carry the
// target's management key (fixture "management_key", default eight zero
// bytes); a wrong key answers CHECK CONDITION 5/24 (IN) or 5/26 (OUT).
std::optional<Completion> executeAccessControl(const ScsiDevice& device, ScsiState& state, const ScsiCall& call);

}  // namespace StandIn
