#include "discovery/capability_mask.h"

#include "common/allocator.h"
#include "core/attributes.h"
#include "interface/qorl_mod/capability.h"
#include "interface/qorl_mod/operation_return.h"
#include "interface/storage_mod/array_controller.h"
#include "interface/storage_mod/mod_root.h"

namespace QorlCapability = Interface::QORLMod::Capability;
namespace StorageRoot = Interface::StorageMod::ModRoot;

namespace Operations {

namespace {

using Interface::StorageMod::CapabilityMaskSwitches;
using Interface::StorageMod::GlobalCapabilityMaskClass;

const WriteSetCapabilityMask::Mask MASKS[WriteSetCapabilityMask::MASK_COUNT] = {
    {StorageRoot::ATTR_NAME_CAPABILITY_MASK_EXPERIMENTAL,
     StorageRoot::ATTR_VALUE_CAPABILITY_MASK_EXPERIMENTAL_ENABLE,
     StorageRoot::ATTR_VALUE_CAPABILITY_MASK_EXPERIMENTAL_DISABLE,
     &CapabilityMaskSwitches::m_EnableExperimental, &GlobalCapabilityMaskClass::m_EnableLDAlignmentSupport},
    {StorageRoot::ATTR_NAME_CAPABILITY_MASK_ZRQ,
     StorageRoot::ATTR_VALUE_CAPABILITY_MASK_ZRQ_ENABLE,
     StorageRoot::ATTR_VALUE_CAPABILITY_MASK_ZRQ_DISABLE,
     &CapabilityMaskSwitches::m_EnableZRQMasking, nullptr},
    {StorageRoot::ATTR_NAME_CAPABILITY_MASK_LD_ALIGNMENT,
     StorageRoot::ATTR_VALUE_CAPABILITY_MASK_LD_ALIGNMENT_ENABLE,
     StorageRoot::ATTR_VALUE_CAPABILITY_MASK_LD_ALIGNMENT_DISABLE,
     &GlobalCapabilityMaskClass::m_EnableLDAlignmentSupport, nullptr},
    {StorageRoot::ATTR_NAME_CAPABILITY_MASK_GENERIC_CONTROLLER,
     StorageRoot::ATTR_VALUE_CAPABILITY_MASK_GENERIC_CONTROLLER_ENABLE,
     StorageRoot::ATTR_VALUE_CAPABILITY_MASK_GENERIC_CONTROLLER_DISABLE,
     &CapabilityMaskSwitches::m_EnableGenericControllerSupport, nullptr},
    {Interface::StorageMod::ArrayController::ATTR_NAME_CAPABILITY_MASK_OFFLINE,
     Interface::StorageMod::ArrayController::ATTR_VALUE_CAPABILITY_MASK_OFFLINE_ENABLE,
     StorageRoot::ATTR_VALUE_CAPABILITY_MASK_OFFLINE_DISABLE,
     &GlobalCapabilityMaskClass::m_EnableOfflineSupport, nullptr},
    {StorageRoot::ATTR_NAME_CAPABILITY_MASK_ACOUSTIC_DEBUG,
     StorageRoot::ATTR_VALUE_CAPABILITY_MASK_ACOUSTIC_DEBUG_ENABLE,
     StorageRoot::ATTR_VALUE_CAPABILITY_MASK_ACOUSTIC_DEBUG_DISABLE,
     &CapabilityMaskSwitches::m_EnableAcousticDebug, nullptr},
    {StorageRoot::ATTR_NAME_CAPABILITY_MASK_SORNIK_DEBUG,
     StorageRoot::ATTR_VALUE_CAPABILITY_MASK_SORNIK_DEBUG_ENABLE,
     StorageRoot::ATTR_VALUE_CAPABILITY_MASK_SORNIK_DEBUG_DISABLE,
     &CapabilityMaskSwitches::m_EnableSornikDebug, nullptr},
};

// Available on every device, the root included.
class WriteSetCapabilityMaskFilter : public Core::Filter {
public:
    Core::FilterReturn apply(Common::shared_ptr<Core::Device> device) override
    {
        (void)device;
        return Core::FilterReturn();
    }
};

const WriteSetCapabilityMask::Mask* findMask(const Common::string& argumentName)
{
    for (const WriteSetCapabilityMask::Mask& mask : MASKS)
        if (argumentName == mask.argumentName)
            return &mask;
    return nullptr;
}

void setSwitches(const WriteSetCapabilityMask::Mask& mask, bool on)
{
    *mask.primarySwitch = on;
    if (mask.secondarySwitch != nullptr)
        *mask.secondarySwitch = on;
}

} // namespace

WriteSetCapabilityMask::WriteSetCapabilityMask() : Core::DeviceOperation(PHASES_FIRST_PASSES) {}

WriteSetCapabilityMask::~WriteSetCapabilityMask() = default;

const WriteSetCapabilityMask::Mask* WriteSetCapabilityMask::masks()
{
    return MASKS;
}

Core::OperationReturn WriteSetCapabilityMask::visit(Schema::ModRoot& root)
{
    (void)root;
    // Entries before a refused one keep their effect; the rest are not read.
    for (auto entry = argumentsBegin(); entry != argumentsEnd(); ++entry) {
        if (entry->first != eActionApply)
            return Core::OperationReturn(Interface::QORLMod::OperationReturn::ATTR_VALUE_STATUS_FAILURE);
        const Mask* mask = findMask(entry->second.first);
        if (mask == nullptr)
            return Core::OperationReturn(Interface::QORLMod::OperationReturn::ATTR_VALUE_STATUS_FAILURE);
        const Common::string value = entry->second.second.getValue().toString();
        if (value == mask->enableValue)
            setSwitches(*mask, true);
        else if (value == mask->disableValue)
            setSwitches(*mask, false);
    }
    return Core::OperationReturn(Interface::QORLMod::OperationReturn::ATTR_VALUE_STATUS_SUCCESS);
}

Common::shared_ptr<Core::Capability> WriteSetCapabilityMask::buildCapabilities(Common::shared_ptr<Core::Device> device)
{
    (void)device;
    Common::shared_ptr<Core::Capability> root(new Core::Capability());
    for (const Mask& mask : MASKS) {
        Common::shared_ptr<Core::Capability> maskClass(new CapabilityClass(
            Core::AttributeValue(mask.argumentName),
            Core::AttributeValue(QorlCapability::ATTR_VALUE_INSTANCE_TYPE_STRING),
            Core::AttributeValue(QorlCapability::ATTR_VALUE_CARDINALITY_SINGLE),
            Core::AttributeValue(QorlCapability::ATTR_VALUE_ACTION_ABSOLUTE),
            Core::AttributeValue(QorlCapability::ATTR_VALUE_INSTANCE_RANGE_CLOSED)));
        const bool on = *mask.primarySwitch;
        publishCapability(*maskClass, Common::shared_ptr<Core::Capability>(
                                          new CapabilityInstance(Core::AttributeValue(mask.enableValue), false, on)));
        publishCapability(*maskClass, Common::shared_ptr<Core::Capability>(
                                          new CapabilityInstance(Core::AttributeValue(mask.disableValue), true, !on)));
        publishCapability(*root, maskClass);
    }
    return root;
}

Common::string WriteSetCapabilityMask::getName() const
{
    return StorageRoot::OPERATION_WRITE_SET_CAPABILITY_MASK;
}

int WriteSetCapabilityMask::getKind() const
{
    return KIND_WRITE;
}

Common::shared_ptr<Core::Filter> WriteSetCapabilityMask::pFilterImpl() const
{
    return Common::shared_ptr<Core::Filter>(new WriteSetCapabilityMaskFilter());
}

} // namespace Operations
