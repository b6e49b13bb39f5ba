#include "operations/creation/write_configure_unused_space.h"

#include "commands/command_names.h"
#include "core/attributes.h"
#include "discovery/discovery_names.h"
#include "operations/creation/creation_names.h"
#include "operations/creation_support.h"
#include "operations/operation_texts.h"
#include "reads/logical_drive_read_names.h"
#include "reads/read_names.h"
#include "schema/array.h"
#include "schema/filters/creation_filters.h"
#include "schema/owning_controller.h"
#include "schema/unavailable_reasons.h"

namespace Operations {

namespace {

using Capability = Common::shared_ptr<Core::Capability>;
using Creation::DevicePtr;

Capability firstChildWith(const Capability& node, const char* name, const Common::string& value)
{
    if (!node)
        return node;
    Core::CapabilityFinder finder(node);
    finder.addCriterion(Core::AttributePair(name, Core::AttributeValue(value)));
    return finder.findFirst();
}

Capability firstChild(const Capability& node)
{
    return node && node->childrenBegin() != node->childrenEnd() ? *node->childrenBegin() : Capability();
}

Capability defaultChild(const Capability& node)
{
    return firstChildWith(node, Core::ATTR_NAME_DEFAULT_VALUE, Common::string(Core::ATTR_VALUE_DEFAULT_VALUE_TRUE));
}

class FilterWriteConfigureUnusedSpace : public Core::Filter {
public:
    Core::FilterReturn apply(Common::shared_ptr<Core::Device> device) override
    {
        Core::FilterReturn result;
        if (device->hasAttributeWithValue(Core::ATTR_NAME_ARRAY_TYPE, Core::ATTR_VALUE_ARRAY_TYPE_CACHE))
            return result.setUnavailableReason(Core::ATTR_VALUE_UNAVAILABLE_REASON_UNSUPPORTED_FOR_THIS_DRIVE_TYPE);
        result = FilterIsDataLogicalDevice(false).apply(device);
        if (!result.isAvailable())
            return result;
        return FilterConfigureUnusedSpace().apply(device);
    }
};

Capability raidClassOf(Core::Device& array)
{
    const Common::shared_ptr<Core::DeviceOperation> create = array.getOperation(Core::OPERATION_WRITE_CREATE_LOGICAL_DRIVE);
    const Capability tree = create ? create->buildCapabilities(array.getSharedThis()) : Capability();
    return firstChildWith(tree, Core::ATTR_NAME_ATTRIBUTE_NAME, Common::string(Core::ATTR_NAME_RAID));
}

}  // namespace

WriteConfigureUnusedSpace::WriteConfigureUnusedSpace() : Core::DeviceOperation(PHASES_FIRST_PASSES) {}

WriteConfigureUnusedSpace::~WriteConfigureUnusedSpace() = default;

Common::string WriteConfigureUnusedSpace::getName() const
{
    return Common::string(Core::OPERATION_WRITE_CONFIGURE_UNUSED_SPACE);
}

int WriteConfigureUnusedSpace::getKind() const
{
    return KIND_WRITE;
}

Common::shared_ptr<Core::Filter> WriteConfigureUnusedSpace::pFilterImpl() const
{
    return Common::shared_ptr<Core::Filter>(new FilterWriteConfigureUnusedSpace());
}

Common::shared_ptr<Core::Capability> WriteConfigureUnusedSpace::buildCapabilities(Common::shared_ptr<Core::Device> device)
{
    Capability root(new Core::Capability());
    Capability raidClass(new CapabilityClass(
        Core::AttributeValue(Core::ATTR_NAME_RAID), Core::AttributeValue(Core::ATTR_VALUE_INSTANCE_TYPE_STRING),
        Core::AttributeValue(Core::ATTR_VALUE_CARDINALITY_SINGLE), Core::AttributeValue(Core::ATTR_VALUE_ACTION_ABSOLUTE),
        Core::AttributeValue(Core::ATTR_VALUE_INSTANCE_RANGE_CLOSED)));
    const Capability levels = device ? raidClassOf(*device) : Capability();
    if (levels)
        for (auto level = levels->childrenBegin(); level != levels->childrenEnd(); ++level)
            raidClass->publishCapability(Capability(new CapabilityInstance(
                Core::AttributeValue((*level)->getValueString(Core::ATTR_NAME_RAID)),
                (*level)->hasAttributeWithValue(Core::ATTR_NAME_DEFAULT_VALUE, Core::ATTR_VALUE_DEFAULT_VALUE_TRUE), false)));
    root->publishCapability(raidClass);
    return root;
}

Core::OperationReturn WriteConfigureUnusedSpace::visit(Schema::Array& array)
{
    Core::OperationReturn result(Core::ATTR_VALUE_STATUS_SUCCESS);
    const Common::string raid = getArgumentString(Core::ATTR_NAME_RAID);
    while (result.isSuccess() && array.hasOperation(Core::OPERATION_WRITE_CREATE_LOGICAL_DRIVE)) {
        const Common::shared_ptr<Core::DeviceOperation> create = array.getOperation(Core::OPERATION_WRITE_CREATE_LOGICAL_DRIVE);
        const Capability levels = raidClassOf(array);
        Capability level = firstChildWith(levels, Core::ATTR_NAME_RAID, raid);
        if (!level)
            level = defaultChild(levels);
        const Capability stripe = defaultChild(firstChild(level));
        const Capability sectors = defaultChild(firstChild(stripe));
        const Capability sizes = firstChild(sectors);
        // Nothing offered is nothing to create: the loop would not end.
        if (!level || !stripe || !sectors || !sizes)
            return Creation::failureResult();
        auto set = [&create](const char* name, const Common::string& value) {
            Creation::setApplyArgument(create, name, value);
        };
        set(Core::ATTR_NAME_RAID, level->getValueString(Core::ATTR_NAME_RAID));
        set(Core::ATTR_NAME_STRIPE_SIZE, stripe->getValueString(Core::ATTR_NAME_STRIPE_SIZE));
        set(Core::ATTR_NAME_SECTORS, sectors->getValueString(Core::ATTR_NAME_SECTORS));
        set(Core::ATTR_NAME_USEABLE_BLOCKS, sizes->getValueString(Core::ATTR_NAME_MAXIMUM_VALUE));
        set(Core::ATTR_NAME_ARRAY_ACCELERATOR, Common::string(Core::ATTR_VALUE_ARRAY_ACCELERATOR_ENABLED));
        result = array.performOperation(create);
        if (!result.isSuccess())
            break;
        const DevicePtr owner = findOwningController(array.getSharedThis());
        Core::Device::ReenumeratePredicate everything;
        if (owner)
            for (const Core::OperationReturn& step : owner->reenumerate(everything))
                if (!step.isSuccess()) {
                    result = Creation::failureResult();
                    break;
                }
    }
    return result;
}

}  // namespace Operations
