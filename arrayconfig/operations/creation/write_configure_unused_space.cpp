#include "operations/creation/write_configure_unused_space.h"

#include "core/attributes.h"
#include "interface/config_mod/array.h"
#include "interface/config_mod/unavailable_operation_reason.h"
#include "interface/qorl_mod/capability.h"
#include "interface/qorl_mod/operation_return.h"
#include "interface/storage_mod/array.h"
#include "interface/storage_mod/logical_drive.h"
#include "operations/creation_support.h"
#include "schema/filters/creation_filters.h"
#include "schema/owning_controller.h"

namespace ConfigReason = Interface::ConfigMod::UnavailableOperationReason;
namespace QorlCapability = Interface::QORLMod::Capability;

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
    return firstChildWith(node, QorlCapability::ATTR_NAME_DEFAULT_VALUE,
                          Common::string(QorlCapability::ATTR_VALUE_DEFAULT_VALUE_TRUE));
}

class FilterWriteConfigureUnusedSpace : public Core::Filter {
public:
    Core::FilterReturn apply(Common::shared_ptr<Core::Device> device) override
    {
        Core::FilterReturn result;
        if (device->hasAttributeWithValue(Interface::StorageMod::Array::ATTR_NAME_ARRAY_TYPE,
                                          Interface::StorageMod::Array::ATTR_VALUE_ARRAY_TYPE_CACHE))
            return result.setUnavailableReason(
                ConfigReason::ATTR_VALUE_UNAVAILABLE_REASON_UNSUPPORTED_FOR_THIS_DRIVE_TYPE);
        result = FilterIsDataLogicalDevice(false).apply(device);
        if (!result.isAvailable())
            return result;
        return FilterConfigureUnusedSpace().apply(device);
    }
};

Capability raidClassOf(Core::Device& array)
{
    const Common::shared_ptr<Core::DeviceOperation> create =
        array.getOperation(Interface::ConfigMod::Array::OPERATION_WRITE_CREATE_LOGICAL_DRIVE);
    const Capability tree = create ? create->buildCapabilities(array.getSharedThis()) : Capability();
    return firstChildWith(tree, QorlCapability::ATTR_NAME_ATTRIBUTE_NAME,
                          Common::string(Interface::StorageMod::LogicalDrive::ATTR_NAME_RAID));
}

}  // namespace

WriteConfigureUnusedSpace::WriteConfigureUnusedSpace() : Core::DeviceOperation(PHASES_FIRST_PASSES) {}

WriteConfigureUnusedSpace::~WriteConfigureUnusedSpace() = default;

Common::string WriteConfigureUnusedSpace::getName() const
{
    return Common::string(Interface::ConfigMod::Array::OPERATION_WRITE_CONFIGURE_UNUSED_SPACE);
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
    Capability raidClass(
        new CapabilityClass(Core::AttributeValue(Interface::StorageMod::LogicalDrive::ATTR_NAME_RAID),
                            Core::AttributeValue(QorlCapability::ATTR_VALUE_INSTANCE_TYPE_STRING),
                            Core::AttributeValue(QorlCapability::ATTR_VALUE_CARDINALITY_SINGLE),
                            Core::AttributeValue(QorlCapability::ATTR_VALUE_ACTION_ABSOLUTE),
                            Core::AttributeValue(QorlCapability::ATTR_VALUE_INSTANCE_RANGE_CLOSED)));
    const Capability levels = device ? raidClassOf(*device) : Capability();
    if (levels)
        for (auto level = levels->childrenBegin(); level != levels->childrenEnd(); ++level)
            raidClass->publishCapability(Capability(new CapabilityInstance(
                Core::AttributeValue((*level)->getValueString(Interface::StorageMod::LogicalDrive::ATTR_NAME_RAID)),
                (*level)->hasAttributeWithValue(QorlCapability::ATTR_NAME_DEFAULT_VALUE,
                                                QorlCapability::ATTR_VALUE_DEFAULT_VALUE_TRUE),
                false)));
    root->publishCapability(raidClass);
    return root;
}

Core::OperationReturn WriteConfigureUnusedSpace::visit(Schema::Array& array)
{
    Core::OperationReturn result(Interface::QORLMod::OperationReturn::ATTR_VALUE_STATUS_SUCCESS);
    const Common::string raid = getArgumentString(Interface::StorageMod::LogicalDrive::ATTR_NAME_RAID);
    while (result.isSuccess() &&
           array.hasOperation(Interface::ConfigMod::Array::OPERATION_WRITE_CREATE_LOGICAL_DRIVE)) {
        const Common::shared_ptr<Core::DeviceOperation> create =
            array.getOperation(Interface::ConfigMod::Array::OPERATION_WRITE_CREATE_LOGICAL_DRIVE);
        const Capability levels = raidClassOf(array);
        Capability level = firstChildWith(levels, Interface::StorageMod::LogicalDrive::ATTR_NAME_RAID, raid);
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
        set(Interface::StorageMod::LogicalDrive::ATTR_NAME_RAID,
            level->getValueString(Interface::StorageMod::LogicalDrive::ATTR_NAME_RAID));
        set(Interface::StorageMod::LogicalDrive::ATTR_NAME_STRIPE_SIZE,
            stripe->getValueString(Interface::StorageMod::LogicalDrive::ATTR_NAME_STRIPE_SIZE));
        set(Interface::StorageMod::LogicalDrive::ATTR_NAME_SECTORS,
            sectors->getValueString(Interface::StorageMod::LogicalDrive::ATTR_NAME_SECTORS));
        set(Interface::StorageMod::LogicalDrive::ATTR_NAME_USEABLE_BLOCKS,
            sizes->getValueString(QorlCapability::ATTR_NAME_MAXIMUM_VALUE));
        set(Interface::StorageMod::LogicalDrive::ATTR_NAME_ARRAY_ACCELERATOR,
            Common::string(Interface::StorageMod::LogicalDrive::ATTR_VALUE_ARRAY_ACCELERATOR_ENABLED));
        result = array.performOperation(create);
        if (!result.isSuccess())
            break;
        const DevicePtr owner = findOwningController(array.getSharedThis());
        if (owner && !Creation::readAgain(owner))
            result = Creation::failureResult();
    }
    return result;
}

}  // namespace Operations
