#pragma once
#include <cstdint>
#include <vector>

#include "completion.h"
#include "object_model.h"
#include "scsi_commands.h"

namespace StandIn::StorageAccessControl {

// ACCESS CONTROL IN (86: REPORT ACL 00, host modes 18, host attributes 19)
// and OUT (87: MANAGE ACL 00, DISABLE ACCESS CONTROLS 01, maintain host
// attributes 19) sent to a controller of a storage system. Access control
// belongs to the storage system (both controllers, every path) and
// lives in the document under "access_control", so it is kept in the state
// file between runs.
bool handles(const SimObject& target, const ScsiCall& call);

struct Outcome {
    Completion completion;
    bool changed = false;  // the document changed and must be kept
};

// While access control is enabled every command must carry the domain's key
// (CDB bytes 2-9 of IN, parameter bytes 4-11 of OUT); a wrong one answers
// CHECK CONDITION 5/24 (IN) or 5/26 (OUT) and changes nothing. While it is
// disabled any key is taken. MANAGE ACL must name the current generation,
// replaces only the entries its pages name (a page without LUNs: no access),
// takes parameter bytes 12-19 as the new key and enables access control;
// DISABLE clears entries and key; the host-attribute write replaces the
// record of each port identifier it names and keeps the others.
Outcome execute(Json& document, const SimObject& target, const ScsiCall& call);

// After REORDER LOGICAL DRIVES gave unit u the number permutation[u], every
// access-list entry names its logical units by their new numbers; the list
// is made from the fixture first when no change made it yet.
void renumberLuns(Json& domain, const Json& head, const std::vector<std::uint64_t>& permutation);

}  // namespace StandIn::StorageAccessControl
