// What the controller owning a device has or can do: a configuration of its
// own, the SAS feature set, membership of the models that offer selective
// storage presentation of the second generation.
#ifndef ARRAYCONFIG_SCHEMA_FILTERS_CONTROLLER_FEATURE_FILTERS_H
#define ARRAYCONFIG_SCHEMA_FILTERS_CONTROLLER_FEATURE_FILTERS_H

#include <cstddef>

#include "common/pointers.h"
#include "core/device.h"
#include "core/device_operation.h"

// The owning controller reports logical drives and has a physical drive in
// good status.
class FilterConfiguredController : public Core::Filter {
public:
    Core::FilterReturn apply(Common::shared_ptr<Core::Device> device) override;
};

// The first array controller at or below the device itself (not its owning
// controller) supports the SAS feature set; a device below a controller finds
// none and is refused.
class FilterSASControllerFeatures : public Core::Filter {
public:
    Core::FilterReturn apply(Common::shared_ptr<Core::Device> device) override;
};

// The first array controller of the owning controller is one of a fixed set
// of models, or has not been named yet.
class FilterIsSSP2Controller : public Core::Filter {
public:
    static constexpr std::size_t MODEL_COUNT = 4;
    // Controller-name values of the models with the second-generation
    // presentation commands (a product decision of the controller family).
    static const char* const MODELS[MODEL_COUNT];

    Core::FilterReturn apply(Common::shared_ptr<Core::Device> device) override;
};

#endif
