#include "schema/expander.h"

#include "interface/storage_mod/expander.h"
#include "schema/pass_through_address.h"
#include "schema/physical_drive.h"

namespace Schema {

Expander::Expander(const ConcretePassThruDevice::Target& target) : ConcretePassThruDevice(target)
{
    publishType(*this, Interface::StorageMod::Expander::ATTR_VALUE_TYPE_EXPANDER);
    publishAttribute(
        Core::AttributePair(Interface::StorageMod::Expander::ATTR_NAME_DEVICE_NUMBER, decimalText(getDeviceNumber())));
}

Expander::Expander(const Expander& other)
    : DeviceBase<Expander, Core::DeviceComposite>(other),
      BMICForwardDevice(other),
      ConcretePassThruDevice(other),
      DeviceOperationRegistry<Expander>(other),
      PoolMarker<Expander, 1>(other)
{
}

Expander::~Expander() = default;

unsigned short Expander::getDeviceNumber() const
{
    return deviceNumberFromAddress(target().address);
}

bool Expander::isSameDevice(const Core::Device* other) const
{
    const Expander* expander = dynamic_cast<const Expander*>(other);
    return expander != nullptr && expander->target().address == target().address;
}

Common::string Expander::buildUniqueId() const
{
    return owningControllerIdOfParent(*this) + ",E:" + decimalText(getDeviceNumber());
}

Core::OperationReturn Expander::accept(Core::VisitorDevice* visitor)
{
    return acceptVisitor<VisitorExpander>(*this, visitor);
}

}  // namespace Schema
