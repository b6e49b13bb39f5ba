// The human-readable name of the controller a device belongs to: its model,
// slot and, where known, physical location.
#pragma once
#include "common/pointers.h"
#include "common/string.h"
#include "core/device.h"
#include "texts/string_mapper.h"

// "Unknown Controller" unless the device's attributes name the controller.
// With a mapper the name comes from its controller-name texts; without one
// from fixed English texts.
Common::string controllerDisplayName(const Common::shared_ptr<Core::Device>& device,
                                     const Common::shared_ptr<VXWRKTCOMMON::StringMapper>& mapper);

// controllerDisplayName with the default mapper.
Common::string getControllerDisplayName(const Common::shared_ptr<Core::Device>& device);
