#include "operations/host_access/write_manage_ssp_state.h"

#include "commands/access_control_commands.h"
#include "core/attributes.h"
#include "core/device_finder.h"
#include "interface/config_mod/storage_system.h"
#include "interface/qorl_mod/capability.h"
#include "interface/qorl_mod/device.h"
#include "interface/qorl_mod/operation_return.h"
#include "interface/storage_mod/array_controller.h"
#include "interface/storage_mod/initiator.h"
#include "interface/storage_mod/storage_system.h"
#include "operations/host_access/host_access_support.h"
#include "operations/settings_support.h"
#include "schema/controller_status_filters.h"
#include "schema/filters/controller_feature_filters.h"
#include "schema/filters/filter_support.h"
#include "schema/global_capability_mask.h"

namespace QorlReturn = Interface::QORLMod::OperationReturn;

namespace Operations {

namespace {

using HostAccess::DevicePtr;

class WriteManageSSPStateFilter : public Core::Filter {
public:
    Core::FilterReturn apply(Common::shared_ptr<Core::Device> device) override
    {
        return HostAccess::presentationControllerFilter(device);
    }
};

DevicePtr firstOnlineInitiator(const DevicePtr& system)
{
    Core::DeviceFinder finder(system);
    finder.addCriterion(
        Core::AttributePair(Interface::QORLMod::Device::ATTR_NAME_TYPE,
                            Core::AttributeValue(Interface::StorageMod::Initiator::ATTR_VALUE_TYPE_INITIATOR)));
    finder.addCriterion(
        Core::AttributePair(QorlReturn::ATTR_NAME_STATUS,
                            Core::AttributeValue(Interface::StorageMod::Initiator::ATTR_VALUE_STATUS_ONLINE)));
    return finder.findFirst(Core::DeviceFinder::SEARCH_DOWN);
}

}  // namespace

WriteManageSSPState::WriteManageSSPState() : Core::DeviceOperation(PHASES_FIRST_PASSES) {}

WriteManageSSPState::~WriteManageSSPState() = default;

Common::string WriteManageSSPState::getName() const
{
    return Common::string(Interface::ConfigMod::StorageSystem::OPERATION_WRITE_MANAGE_SSP_STATE);
}

int WriteManageSSPState::getKind() const
{
    return KIND_WRITE;
}

Common::shared_ptr<Core::Filter> WriteManageSSPState::pFilterImpl() const
{
    return Common::shared_ptr<Core::Filter>(new WriteManageSSPStateFilter());
}

Common::shared_ptr<Core::Capability> WriteManageSSPState::buildCapabilities(Common::shared_ptr<Core::Device> device)
{
    const bool on = FilterSupport::hasValue(device, Interface::StorageMod::StorageSystem::ATTR_NAME_SSP_STATE,
                                            Interface::StorageMod::StorageSystem::ATTR_VALUE_SSP_STATE_ENABLED);
    Settings::CapabilityPtr state =
        Settings::argumentClass(Interface::StorageMod::StorageSystem::ATTR_NAME_SSP_STATE,
                                Interface::QORLMod::Capability::ATTR_VALUE_INSTANCE_TYPE_STRING, true);
    Settings::addInstance(*state, Common::string(Interface::StorageMod::StorageSystem::ATTR_VALUE_SSP_STATE_ENABLED),
                          true, on);
    Settings::addInstance(*state, Common::string(Interface::StorageMod::StorageSystem::ATTR_VALUE_SSP_STATE_DISABLED),
                          false, !on);
    Common::shared_ptr<Core::Capability> root(new Core::Capability());
    root->publishCapability(state);
    return root;
}

bool WriteManageSSPState::enableAccessControl(Schema::StorageSystem& system, Core::OperationReturn& refusal)
{
    const DevicePtr self = system.getSharedThis();
    Common::list<AccessControlEntry> entries;
    unsigned int generation = 0;
    SSP2ReportACL report(&entries, &generation);
    // A report the key is refused for and the empty key takes is that of a
    // storage system whose access list has no key yet: the list is read
    // with it and then set up like any other.
    if (!executeWithManagementKey(report, static_cast<SCSIDevice&>(system))) {
        refusal = HostAccess::refusedCommand(report);
        return false;
    }
    const DevicePtr initiator = firstOnlineInitiator(self);
    if (!initiator) {
        refusal = HostAccess::failedWithReason(
            QorlReturn::ATTR_VALUE_OPERATION_FAILURE_REASON_NO_ONLINE_HOST);
        return false;
    }
    const Common::string id = initiator->getValueString(Interface::StorageMod::Initiator::ATTR_NAME_INITIATOR_ID);
    // A host already listed keeps its one entry: a second, LUN-less entry of
    // the same host would contradict the first.
    if (HostAccess::findEntry(entries, id) == nullptr)
        entries.push_back(HostAccess::newEntry(self, id));
    return HostAccess::sendAccessList(system, entries, generation, refusal);
}

Core::OperationReturn WriteManageSSPState::visit(Schema::StorageSystem& device)
{
    bool good = false;
    Core::OperationReturn refusal(QorlReturn::ATTR_VALUE_STATUS_FAILURE);
    const DevicePtr controller = FilterSupport::findFirstOfType(
        device.getSharedThis(), Interface::StorageMod::ArrayController::ATTR_VALUE_TYPE_ARRAY_CONTROLLER);
    FilterIsSSP2Controller ssp;
    if (controller && ssp.evaluate(controller).isAvailable()) {
        if (getArgumentString(Interface::StorageMod::StorageSystem::ATTR_NAME_SSP_STATE) ==
            Interface::StorageMod::StorageSystem::ATTR_VALUE_SSP_STATE_ENABLED) {
            good = enableAccessControl(device, refusal);
        } else {
            SSP2DisableACL disable;
            good = executeWithManagementKey(disable, static_cast<SCSIDevice&>(device));
            if (!good)
                refusal = HostAccess::refusedCommand(disable);
        }
    }
    if (WriteBusRescanType::getBusRescanType())
        device.rescan();
    return good ? Core::OperationReturn(QorlReturn::ATTR_VALUE_STATUS_SUCCESS) : refusal;
}

}  // namespace Operations
