// Whether the controller behind a device keeps a host table with host modes:
// only storage systems do, and of those only some models (one of them from a
// firmware version on). Initiator discovery, the storage-system read and the
// host-mode write ask it.
#ifndef ARRAYCONFIG_SCHEMA_FILTERS_HOST_MODE_FILTER_H
#define ARRAYCONFIG_SCHEMA_FILTERS_HOST_MODE_FILTER_H

#include "common/pointers.h"
#include "core/device.h"
#include "core/device_operation.h"

class FilterIsHostModeController : public Core::Filter {
public:
    // The firmware-gated model supports host modes from this version on.
    static constexpr float GATED_MODEL_FIRST_FIRMWARE = 2.15f;

    Core::FilterReturn apply(Common::shared_ptr<Core::Device> device) override;
};

#endif
