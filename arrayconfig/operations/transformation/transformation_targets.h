// What the operations that move logical drives to another array share: the
// groups of unassigned drives, one per interface, from which a new target
// array could be built, and the building of that array from named drives.
#ifndef ARRAYCONFIG_OPERATIONS_TRANSFORMATION_TARGETS_H
#define ARRAYCONFIG_OPERATIONS_TRANSFORMATION_TARGETS_H

#include <cstdint>

#include "operations/transformation_support.h"

namespace Operations::Transformation {

// Whether a new array may be built below the owning controller: array
// creation is available there, or refused only for the array count while the
// logical-drive limit still covers every logical drive and array below it.
bool newArrayPossible(const DevicePtr& owner);

// The interface class (action none) of the new-array choice: one instance per
// interface, in the order SAS SSD, SAS, SATA SSD, SATA, that has at least
// `count` unassigned usable drives of at least `required` usable blocks, each
// carrying its drive class with minimum and maximum `count`; the first
// instance is the default. Empty (no instance) when no group qualifies.
Capability newArrayInterfaces(const DevicePtr& owner, std::uint64_t required, std::uint64_t count);

// Builds the new target array of the named drives, which must all be offered
// by one interface's drive class of `interfaces`: the array is hung below the
// owning controller and re-enumerated, and the drives are marked as data
// drives. Nothing in the tree changes when the drives are refused.
Core::OperationReturn buildTargetArray(const Common::list<Common::string>& ids, const Capability& interfaces,
                                       const DevicePtr& owner, DevicePtr& target);

// The tree of a choice of target: the type class offers the existing-array
// value over `targets` (the default when there is one) and the new-array
// value over `interfaces`; a root with neither carries `reason`.
Capability targetChoice(const char* typeName, const char* existingValue, const char* newValue, const Capability& targets,
                        const Capability& interfaces, const char* reason);

// The target array the operation's arguments name, checked against the tree
// `root` of `targetChoice`: a type the tree offers (else ARGUMENT_INVALID on
// the type), then the new array built of offered drives, or an offered
// existing array (else ARGUMENT_INVALID on the unique id), which must be OK.
// Missing arguments are reported first, the type's last.
Core::OperationReturn resolveTarget(const Core::DeviceOperation& operation, const char* typeName, const char* newValue,
                                    const Capability& root, const DevicePtr& owner, DevicePtr& target);

}  // namespace Operations::Transformation

#endif
