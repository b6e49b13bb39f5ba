// A plain device for predicate and filter checks: only its attributes count.
#pragma once

#include "core/device.h"

namespace ReenumerateTest {

class TypedDevice : public Core::DeviceComposite {
public:
    Common::string buildUniqueId() const override { return "typed"; }
    Common::shared_ptr<Core::Device> clone() const override
    {
        return Common::shared_ptr<Core::Device>(new TypedDevice(*this));
    }
    Core::OperationReturn accept(Core::VisitorDevice*) override { return Core::OperationReturn(); }
};

} // namespace ReenumerateTest
