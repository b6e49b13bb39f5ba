// Whether an existing array or logical drive may be changed: the controller
// uses no SSD caching, no transformation is under way and the controllers
// have transformation cache, and the controllers' caches are in order.
#ifndef ARRAYCONFIG_SCHEMA_FILTERS_TRANSFORMATION_FILTERS_H
#define ARRAYCONFIG_SCHEMA_FILTERS_TRANSFORMATION_FILTERS_H

#include "common/pointers.h"
#include "core/device.h"
#include "core/device_operation.h"

// The one array controller in charge of the device (the device itself when it
// is one, else the first at or below its owning controller) holds neither
// cache arrays nor cache logical drives.
class FilterIsNotCaching : public Core::Filter {
public:
    Core::FilterReturn apply(Common::shared_ptr<Core::Device> device) override;
};

// The array at or above the device is not transforming, the device is not an
// unconfigured logical drive, and every array controller of the owning
// controller has transformation cache.
class FilterTransformationCapable : public Core::Filter {
public:
    Core::FilterReturn apply(Common::shared_ptr<Core::Device> device) override;
};

// The array controllers of the owning controller are discovered, and each one
// present has its cache in order or not configured.
class FilterCacheStatus : public Core::Filter {
public:
    Core::FilterReturn apply(Common::shared_ptr<Core::Device> device) override;
};

#endif
