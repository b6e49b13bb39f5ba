#pragma once
#include <cstdint>
#include <vector>

#include "json_values.h"

// How a written logical drive joins the arrays of a controller. Each logical
// drive keeps its own drive set; an array is the logical drives that share
// drives, over the union of their drives. So an array whose logical drives a
// transformation writes one after another stays one array while some of them
// already lie on the new drive set and others still on the old one, and a
// drive that no logical drive uses any more is unassigned again. A logical
// drive whose drives are its array's carries no drive set of its own.
namespace StandIn::ArrayGroups {

// Places `entry`, already taken out of its array, on `drives` with the
// array's spares `spares`, and groups every logical drive of the domain into
// arrays again. False, with the domain unchanged, when the drives reach into
// two arrays: a logical drive cannot join two arrays or take another array's
// drive beside its own.
bool place(Json& domain, const Json& entry, const std::vector<std::uint64_t>& drives,
           const std::vector<std::uint64_t>& spares);

}  // namespace StandIn::ArrayGroups
