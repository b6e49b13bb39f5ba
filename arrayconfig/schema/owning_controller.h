// The controller-level device that owns a device: the device every command
// for it finally reaches and the prefix of most unique ids below it.
#ifndef ARRAYCONFIG_SCHEMA_OWNING_CONTROLLER_H
#define ARRAYCONFIG_SCHEMA_OWNING_CONTROLLER_H

#include "common/containers.h"
#include "common/pointers.h"
#include "core/device.h"
#include "core/device_operation.h"

namespace Operations {

// A storage system at or above the device, else an array controller at or
// above it, else a host bus adapter at or above it; the device itself counts.
// The kinds rank before distance: a storage system anywhere above wins over
// a nearer array controller. Empty when none is found, or when the upward
// search meets a device that is no longer valid.
Common::shared_ptr<Core::Device> findOwningController(Common::shared_ptr<Core::Device> device);

// The array controllers at or below the device's owning controller, in the
// order of the downward search (the owner first when it is one). Until
// discovery has put one there, a filter cannot judge the controller: with none
// found, `result` is made unavailable as CONTROLLER_NOT_YET_DISCOVERED.
Common::list<Common::shared_ptr<Core::Device> > owningArrayControllers(const Common::shared_ptr<Core::Device>& device,
                                                                       Core::FilterReturn& result);

// The first of those controllers, empty with the same reason in `result`
// when there is none.
Common::shared_ptr<Core::Device> firstOwningArrayController(const Common::shared_ptr<Core::Device>& device,
                                                            Core::FilterReturn& result);

}  // namespace Operations

#endif
