// Shared availability filters on the state of a device's owning controller.
#ifndef ARRAYCONFIG_SCHEMA_CONTROLLER_STATUS_FILTERS_H
#define ARRAYCONFIG_SCHEMA_CONTROLLER_STATUS_FILTERS_H

#include "common/pointers.h"
#include "core/device.h"
#include "core/device_operation.h"

// Available only when at least one array controller is at or below the
// device's owning controller and each of them is OK or reported absent:
// CONTROLLER_NOT_YET_DISCOVERED when none is found, CONTROLLER_STATUS_NOT_OK
// at the first that is neither.
class FilterControllerStatus : public Core::Filter {
public:
    Core::FilterReturn apply(Common::shared_ptr<Core::Device> device) override;
};

// Unavailable (VIRTUAL_STATE_HAS_UNSAVED_COMMANDS) while the command cache
// holds queued configuration commands for the owning controller's handle.
// The cache is never switched on in this program, so the answer is always
// available; the check stays so that a cache, once on, is honoured.
class FilterIsVirtualStateCacheEmpty : public Core::Filter {
public:
    Core::FilterReturn apply(Common::shared_ptr<Core::Device> device) override;
};

#endif
