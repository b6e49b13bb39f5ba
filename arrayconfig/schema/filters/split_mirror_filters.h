// Whether the controller behind a device can split a mirrored array into a
// primary and a backup array, and roll such a pair back.
#ifndef ARRAYCONFIG_SCHEMA_FILTERS_SPLIT_MIRROR_FILTERS_H
#define ARRAYCONFIG_SCHEMA_FILTERS_SPLIT_MIRROR_FILTERS_H

#include "common/pointers.h"
#include "core/device.h"
#include "core/device_operation.h"

// The first array controller of the owning controller supports and enables
// split mirrors, online unless the program runs with offline support. Before
// the controller's information is read, a controller with mirror-group
// support passes, but only with offline support.
class FilterSplitMirrorSupported : public Core::Filter {
public:
    Core::FilterReturn apply(Common::shared_ptr<Core::Device> device) override;
};

// Some array controller of the owning controller supports rollback and passes
// FilterSplitMirrorSupported; otherwise the reason of the last one examined.
class FilterMirrorBackupAndRollbackSupported : public Core::Filter {
public:
    Core::FilterReturn apply(Common::shared_ptr<Core::Device> device) override;
};

#endif
