#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "json_values.h"

// How logical drives make up the arrays of a controller. Each logical drive
// keeps its own drive set; an array is the logical drives that share drives,
// over the union of their drives. So an array whose logical drives a
// transformation writes one after another stays one array while some of them
// already lie on the new drive set and others still on the old one, a
// half-split mirror stays one array until its last logical drive is split,
// and a drive that no logical drive uses any more is unassigned again. A
// logical drive whose drives are its array's carries no drive set of its own.
//
// Every command that moves logical drives between drive sets (a written
// configuration record, a split, a join) regroups through here, so they all
// follow one rule for what an array keeps:
// - the array takes over what the fixture said of the first former array
//   among its logical drives (its id and other members);
// - its spares are the spare maps just written for its logical drives when
//   a command wrote one (a record carries the map, a split clears it), else
//   the spares of the arrays it was made from together; never a data drive;
// - arrays stand in the order of their first logical drive, logical drives
//   in the order they stood, new ones last.
namespace StandIn::ArrayGroups {

using DriveList = std::vector<std::uint64_t>;

// The index of a logical drive's former array when it had none.
constexpr std::size_t NO_ARRAY = ~std::size_t{0};

// One logical drive while the arrays are made up again.
struct Member {
    Json entry;
    DriveList drives;        // ascending
    DriveList spares;        // the spare map a command wrote for it
    std::size_t array;       // its former array in the domain, or NO_ARRAY
    bool sparesWritten = false;
};

// Every logical drive of the domain with the drives it lies on (its own set,
// else its array's) and its array's spares, array by array.
std::vector<Member> membersOf(const Json& domain);

// Replaces the domain's arrays by the groups of `members` (which name their
// former arrays in this domain). Arrays without logical drives go.
void regroup(Json& domain, const std::vector<Member>& members);

// Places `entry`, already taken out of its array, on `drives` with the
// spare map `spares` the record wrote, and groups every logical drive of the
// domain into arrays again. False, with the domain unchanged, when the drives
// reach into two arrays: a logical drive cannot join two arrays or take
// another array's drive beside its own.
bool place(Json& domain, const Json& entry, const DriveList& drives, const DriveList& spares);

}  // namespace StandIn::ArrayGroups
