#include "discovery/bus_rescan_type.h"

#include <cstdint>

#include "commands/vexmar_library.h"
#include "core/attributes.h"
#include "interface/qorl_mod/capability.h"
#include "interface/qorl_mod/operation_return.h"
#include "interface/storage_mod/mod_root.h"
#include "schema/global_capability_mask.h"

namespace QorlCapability = Interface::QORLMod::Capability;
namespace QorlReturn = Interface::QORLMod::OperationReturn;

namespace Operations {

namespace {

// The library's option number of its bus-rescan switch and the directions of
// the option call.
constexpr std::uint32_t BUS_RESCAN_OPTION = 1;
constexpr std::uint32_t READ_OPTION = 0;
constexpr std::uint32_t WRITE_OPTION = 1;

struct RescanType {
    const char* value;
    bool setting;
    bool library;
};

// In the order the run compares them.
const RescanType RESCAN_TYPES[] = {
    {Interface::StorageMod::ModRoot::ATTR_VALUE_BUS_RESCAN_TYPE_ALL_ENABLED, true, true},
    {Interface::StorageMod::ModRoot::ATTR_VALUE_BUS_RESCAN_TYPE_ALL_DISABLED, false, false},
    {Interface::StorageMod::ModRoot::ATTR_VALUE_BUS_RESCAN_TYPE_DISCOVERY_DISABLED, true, false},
};

Core::OperationReturn argumentFault(const char* status)
{
    Core::OperationReturn result(status);
    Core::AttributePublisher::publishAttribute(
        result, Core::AttributePair(QorlReturn::ATTR_NAME_ARGUMENT_NAME,
                                    Core::AttributeValue(Interface::StorageMod::ModRoot::ATTR_NAME_BUS_RESCAN_TYPE)));
    return result;
}

} // namespace

WriteBusRescanTypeOperation::WriteBusRescanTypeOperation() : Core::DeviceOperation(PHASES_FIRST_PASSES) {}

WriteBusRescanTypeOperation::~WriteBusRescanTypeOperation() = default;

Common::string WriteBusRescanTypeOperation::getName() const
{
    return Interface::StorageMod::ModRoot::OPERATION_WRITE_BUS_RESCAN_TYPE;
}

int WriteBusRescanTypeOperation::getKind() const
{
    return KIND_WRITE;
}

bool WriteBusRescanTypeOperation::isDriverBusRescanEnabled()
{
    std::uint32_t value = 1;
    return VexmarLibrary::option(BUS_RESCAN_OPTION, &value, READ_OPTION) != 0 || value == 1;
}

bool WriteBusRescanTypeOperation::setDriverBusRescan(bool enabled)
{
    std::uint32_t value = enabled ? 1 : 0;
    return VexmarLibrary::option(BUS_RESCAN_OPTION, &value, WRITE_OPTION) == 0;
}

Core::OperationReturn WriteBusRescanTypeOperation::visit(Schema::ModRoot& root)
{
    (void)root;
    if (!hasArgument(Interface::StorageMod::ModRoot::ATTR_NAME_BUS_RESCAN_TYPE))
        return argumentFault(QorlReturn::ATTR_VALUE_STATUS_ARGUMENT_MISSING);
    const Common::string value = getArgumentString(Interface::StorageMod::ModRoot::ATTR_NAME_BUS_RESCAN_TYPE);
    const RescanType* chosen = nullptr;
    for (const RescanType& type : RESCAN_TYPES)
        if (chosen == nullptr && value == type.value)
            chosen = &type;
    if (chosen == nullptr)
        return argumentFault(QorlReturn::ATTR_VALUE_STATUS_ARGUMENT_INVALID);
    WriteBusRescanType::setBusRescanType(chosen->setting);
    const bool libraryOn = isDriverBusRescanEnabled();
    if (chosen->library != libraryOn)
        setDriverBusRescan(chosen->library);
    return Core::OperationReturn(QorlReturn::ATTR_VALUE_STATUS_SUCCESS);
}

Common::shared_ptr<Core::Capability>
WriteBusRescanTypeOperation::buildCapabilities(Common::shared_ptr<Core::Device> device)
{
    (void)device;
    const bool libraryOn = isDriverBusRescanEnabled();
    const bool setting = WriteBusRescanType::getBusRescanType();
    Common::shared_ptr<Core::Capability> root(new Core::Capability());
    Common::shared_ptr<Core::Capability> typeClass(
        new CapabilityClass(Core::AttributeValue(Interface::StorageMod::ModRoot::ATTR_NAME_BUS_RESCAN_TYPE),
                            Core::AttributeValue(QorlCapability::ATTR_VALUE_INSTANCE_TYPE_STRING),
                            Core::AttributeValue(QorlCapability::ATTR_VALUE_CARDINALITY_SINGLE),
                            Core::AttributeValue(QorlCapability::ATTR_VALUE_ACTION_ABSOLUTE),
                            Core::AttributeValue(QorlCapability::ATTR_VALUE_INSTANCE_RANGE_CLOSED)));
    const struct {
        const char* value;
        bool isDefault;
        bool isCurrent;
    } instances[] = {
        {Interface::StorageMod::ModRoot::ATTR_VALUE_BUS_RESCAN_TYPE_ALL_DISABLED, false, !setting && !libraryOn},
        {Interface::StorageMod::ModRoot::ATTR_VALUE_BUS_RESCAN_TYPE_ALL_ENABLED, true, setting && libraryOn},
        {Interface::StorageMod::ModRoot::ATTR_VALUE_BUS_RESCAN_TYPE_DISCOVERY_DISABLED, false, setting && !libraryOn},
    };
    for (const auto& instance : instances)
        publishCapability(*typeClass,
                          Common::shared_ptr<Core::Capability>(new CapabilityInstance(
                              Core::AttributeValue(instance.value), instance.isDefault, instance.isCurrent)));
    publishCapability(*root, typeClass);
    return root;
}

} // namespace Operations
