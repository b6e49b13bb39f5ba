/*
 * Asks an operation's filter about a device and turns a refusal into the record that the device's
 * lists keep.
 */
#include "core/attributes.h"
#include "core/operation_availability.h"
#include "interface/qorl_mod/operation_return.h"

namespace Core {

FilterReturn applyOperationFilter(const DeviceOperation& operation, const Common::shared_ptr<Device>& device)
{
    Common::shared_ptr<Filter> filter = operation.pFilterImpl();
    // No filter object yields a default FilterReturn, which callers read as available.
    if (!filter)
        return FilterReturn();
    return filter->apply(device);
}

Common::shared_ptr<AttributeSource> makeUnavailableRecord(FilterReturn refusal, const Common::string& operationName)
{
    // The refusal arrived by value, so adding the name leaves the caller's own answer unchanged.
    AttributePublisher::publishAttribute(
        refusal, AttributePair(Interface::QORLMod::OperationReturn::ATTR_NAME_OPERATION_NAME, operationName));
    return Common::shared_ptr<AttributeSource>(new AttributeSource(refusal));
}

}  // namespace Core
