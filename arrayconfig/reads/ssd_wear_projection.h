// What the wear of a solid-state drive foretells: the days left at the rate
// it has worn so far and the two warnings that follow from them. The drive's
// own wear record and its SCSI/ATA wear logs give the same two figures, so
// both reads publish the projection through here.
#ifndef ARRAYCONFIG_READS_SSD_WEAR_PROJECTION_H
#define ARRAYCONFIG_READS_SSD_WEAR_PROJECTION_H

#include <cstdint>

#include "core/device.h"

namespace Operations {

// `used` is the percentage of the rated endurance used (above 100 is read as
// 100). A drive that has not worn, or not run an hour, gives no rate: nothing
// is published then.
void publishWearProjection(Core::Device& drive, std::uint64_t powerOnHours, double used);

}  // namespace Operations

#endif
