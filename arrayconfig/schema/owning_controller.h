// The controller-level device that owns a device: the device every command
// for it finally reaches and the prefix of most unique ids below it.
#ifndef ARRAYCONFIG_SCHEMA_OWNING_CONTROLLER_H
#define ARRAYCONFIG_SCHEMA_OWNING_CONTROLLER_H

#include "common/pointers.h"
#include "core/device.h"

namespace Operations {

// A storage system at or above the device, else an array controller at or
// above it, else a host bus adapter at or above it; the device itself counts.
// The kinds rank before distance: a storage system anywhere above wins over
// a nearer array controller. Empty when none is found, or when the upward
// search meets a device that is no longer valid.
Common::shared_ptr<Core::Device> findOwningController(Common::shared_ptr<Core::Device> device);

}  // namespace Operations

#endif
