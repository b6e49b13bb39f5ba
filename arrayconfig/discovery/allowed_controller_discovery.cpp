#include "discovery/allowed_controller_discovery.h"

#include "core/attributes.h"
#include "discovery/capability_mask.h"
#include "discovery/product_table.h"
#include "interface/qorl_mod/capability.h"
#include "interface/qorl_mod/operation_return.h"
#include "interface/storage_mod/array_controller.h"
#include "interface/storage_mod/mod_root.h"
#include "interface/storage_mod/storage_system.h"
#include "schema/array_controller.h"
#include "schema/storage_system.h"

namespace QorlCapability = Interface::QORLMod::Capability;

namespace Operations {

namespace {

Common::shared_ptr<Core::Capability> stringClass(const char* attributeName, const char* cardinality)
{
    return Common::shared_ptr<Core::Capability>(
        new CapabilityClass(Core::AttributeValue(attributeName),
                            Core::AttributeValue(QorlCapability::ATTR_VALUE_INSTANCE_TYPE_STRING),
                            Core::AttributeValue(cardinality),
                            Core::AttributeValue(QorlCapability::ATTR_VALUE_ACTION_ABSOLUTE),
                            Core::AttributeValue(QorlCapability::ATTR_VALUE_INSTANCE_RANGE_CLOSED)));
}

Common::shared_ptr<Core::Capability> instance(const Common::string& value, bool isDefault, bool isCurrent)
{
    return Common::shared_ptr<Core::Capability>(
        new CapabilityInstance(Core::AttributeValue(value), isDefault, isCurrent));
}

} // namespace

Common::string WriteAllowedControllerDiscovery::sm_maskType =
    Interface::StorageMod::ModRoot::ATTR_VALUE_MASK_TYPE_DISABLED;
Common::CompoundAttributeValue WriteAllowedControllerDiscovery::sm_controllerNames(false);
Common::CompoundAttributeValue WriteAllowedControllerDiscovery::sm_storageSystemNames(false);
Common::map<Common::string, Common::string> WriteAllowedControllerDiscovery::sm_controllerNameByBoardId;
Common::map<Common::string, Common::string> WriteAllowedControllerDiscovery::sm_firmwareFamilyByControllerName;
Common::map<Common::string, Common::string> WriteAllowedControllerDiscovery::sm_storageSystemNameByProductId;
Common::map<unsigned int, Common::string> WriteAllowedControllerDiscovery::sm_busTypeNames;

WriteAllowedControllerDiscovery::WriteAllowedControllerDiscovery() : Core::DeviceOperation(PHASES_FIRST_PASSES) {}

WriteAllowedControllerDiscovery::~WriteAllowedControllerDiscovery() = default;

Core::OperationReturn WriteAllowedControllerDiscovery::visit(Schema::ModRoot& root)
{
    (void)root;
    // The mask is taken as given: an unknown text refuses every name until
    // the next perform, which is safer than guessing what was meant.
    sm_maskType = getArgumentString(Interface::StorageMod::ModRoot::ATTR_NAME_MASK_TYPE);
    sm_controllerNames.clear();
    sm_storageSystemNames.clear();
    for (auto entry = argumentsBegin(); entry != argumentsEnd(); ++entry) {
        if (entry->first != eActionApply)
            continue;
        const Common::string& name = entry->second.first;
        const Common::string value = entry->second.second.getValue().toString();
        if (name == Interface::StorageMod::StorageSystem::ATTR_NAME_STORAGE_SYSTEM_NAME)
            sm_storageSystemNames.add(value);
        else if (name == Interface::StorageMod::ArrayController::ATTR_NAME_CONTROLLER_NAME)
            sm_controllerNames.add(value);
    }
    return Core::OperationReturn(Interface::QORLMod::OperationReturn::ATTR_VALUE_STATUS_SUCCESS);
}

Common::shared_ptr<Core::Capability>
WriteAllowedControllerDiscovery::buildCapabilities(Common::shared_ptr<Core::Device> device)
{
    (void)device;
    controllerNameForBoardId(Common::string());
    storageSystemNameForProductId(Common::string());

    Common::shared_ptr<Core::Capability> root(new Core::Capability());
    Common::shared_ptr<Core::Capability> maskClass =
        stringClass(Interface::StorageMod::ModRoot::ATTR_NAME_MASK_TYPE,
                    QorlCapability::ATTR_VALUE_CARDINALITY_SINGLE);
    publishCapability(*maskClass,
                      instance(Interface::StorageMod::ModRoot::ATTR_VALUE_MASK_TYPE_DISABLED, true,
                               sm_maskType != Interface::StorageMod::ModRoot::ATTR_VALUE_MASK_TYPE_ENABLED));
    publishCapability(*maskClass,
                      instance(Interface::StorageMod::ModRoot::ATTR_VALUE_MASK_TYPE_ENABLED, false,
                               sm_maskType == Interface::StorageMod::ModRoot::ATTR_VALUE_MASK_TYPE_ENABLED));
    publishCapability(*root, maskClass);

    Common::shared_ptr<Core::Capability> systemClass =
        stringClass(Interface::StorageMod::StorageSystem::ATTR_NAME_STORAGE_SYSTEM_NAME,
                    QorlCapability::ATTR_VALUE_CARDINALITY_MULTIPLE);
    publishCapability(*root, systemClass);
    Common::shared_ptr<Core::Capability> controllerClass =
        stringClass(Interface::StorageMod::ArrayController::ATTR_NAME_CONTROLLER_NAME,
                    QorlCapability::ATTR_VALUE_CARDINALITY_MULTIPLE);
    publishCapability(*root, controllerClass);

    for (auto entry = sm_storageSystemNameByProductId.begin(); entry != sm_storageSystemNameByProductId.end(); ++entry)
        publishCapability(*systemClass, instance(entry->second, false, sm_storageSystemNames.contains(entry->second)));
    for (auto entry = sm_controllerNameByBoardId.begin(); entry != sm_controllerNameByBoardId.end(); ++entry)
        publishCapability(*controllerClass, instance(entry->second, false, sm_controllerNames.contains(entry->second)));
    return root;
}

Common::string WriteAllowedControllerDiscovery::getName() const
{
    return Interface::StorageMod::ModRoot::OPERATION_WRITE_ALLOWED_CONTROLLER_DISCOVERY;
}

int WriteAllowedControllerDiscovery::getKind() const
{
    return KIND_WRITE;
}

bool WriteAllowedControllerDiscovery::passesMask(const Common::CompoundAttributeValue& names,
                                                 const Common::string& name)
{
    if (sm_maskType == Interface::StorageMod::ModRoot::ATTR_VALUE_MASK_TYPE_ENABLED)
        return names.contains(name);
    if (sm_maskType == Interface::StorageMod::ModRoot::ATTR_VALUE_MASK_TYPE_DISABLED)
        return !names.contains(name);
    return false;
}

bool WriteAllowedControllerDiscovery::isControllerAllowed(const Common::string& controllerName)
{
    return passesMask(sm_controllerNames, controllerName);
}

bool WriteAllowedControllerDiscovery::isStorageSystemAllowed(const Common::string& storageSystemName)
{
    return passesMask(sm_storageSystemNames, storageSystemName);
}

Common::string WriteAllowedControllerDiscovery::controllerNameForBoardId(const Common::string& key)
{
    if (sm_controllerNameByBoardId.empty()) {
        sm_firmwareFamilyByControllerName.clear();
        for (const Discovery::ProductTable::ControllerRow& row : Discovery::ProductTable::CONTROLLER_ROWS) {
            sm_controllerNameByBoardId[row.key] = row.controllerName;
            sm_firmwareFamilyByControllerName[row.controllerName] = row.firmwareFamily;
        }
        sm_firmwareFamilyByControllerName[Discovery::ProductTable::CONTROLLER_NAME_GENERIC] =
            Discovery::ProductTable::FIRMWARE_FAMILY_UNKNOWN;
    }
    auto found = sm_controllerNameByBoardId.find(key);
    if (found != sm_controllerNameByBoardId.end())
        return found->second;
    if (Interface::StorageMod::CapabilityMaskSwitches::m_EnableGenericControllerSupport)
        return Discovery::ProductTable::CONTROLLER_NAME_GENERIC;
    return Common::string();
}

Common::string WriteAllowedControllerDiscovery::firmwareFamilyForControllerName(const Common::string& controllerName)
{
    controllerNameForBoardId(Common::string());
    auto found = sm_firmwareFamilyByControllerName.find(controllerName);
    return found == sm_firmwareFamilyByControllerName.end() ? Common::string() : found->second;
}

Common::string WriteAllowedControllerDiscovery::storageSystemNameForProductId(const Common::string& productId)
{
    if (sm_storageSystemNameByProductId.empty())
        for (const Discovery::ProductTable::StorageSystemRow& row : Discovery::ProductTable::STORAGE_SYSTEM_ROWS)
            sm_storageSystemNameByProductId[row.productId] = row.storageSystemName;
    auto found = sm_storageSystemNameByProductId.find(productId);
    return found == sm_storageSystemNameByProductId.end() ? Common::string() : found->second;
}

Common::string WriteAllowedControllerDiscovery::busTypeName(unsigned int busType)
{
    if (sm_busTypeNames.empty()) {
        sm_busTypeNames[0] = Interface::StorageMod::ArrayController::ATTR_VALUE_BUS_TYPE_ISA;
        sm_busTypeNames[1] = Interface::StorageMod::ArrayController::ATTR_VALUE_BUS_TYPE_EISA;
        sm_busTypeNames[2] = Interface::StorageMod::ArrayController::ATTR_VALUE_BUS_TYPE_PCI;
        sm_busTypeNames[3] = Interface::StorageMod::ArrayController::ATTR_VALUE_BUS_TYPE_SCSI;
        sm_busTypeNames[4] = Interface::StorageMod::ArrayController::ATTR_VALUE_BUS_TYPE_FIBRE;
    }
    auto found = sm_busTypeNames.find(busType);
    return found == sm_busTypeNames.end() ? Common::string() : found->second;
}

} // namespace Operations
