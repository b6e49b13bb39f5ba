/*
 * Grants or revokes hosts' access to logical drives by editing the controller's access list. Both
 * visits check the controller and then call manageAccessList, the storage system with ALL_LUNS and
 * a logical drive with its own number. That method resolves every argument to an initiator id,
 * reads the list, applies the changes in memory in argument order and sends back just the entries
 * it touched. The read and the send are tied by the generation number, and a failed read skips
 * both the edits and the send.
 */
#include "operations/host_access/write_manage_ssp_acl.h"

#include <algorithm>
#include <set>
#include <vector>

#include "commands/access_control_commands.h"
#include "commands/scsi_status.h"
#include "core/attributes.h"
#include "core/device_events.h"
#include "core/device_finder.h"
#include "interface/config_mod/logical_drive.h"
#include "interface/config_mod/unavailable_operation_reason.h"
#include "interface/qorl_mod/capability.h"
#include "interface/qorl_mod/device.h"
#include "interface/qorl_mod/operation_return.h"
#include "interface/storage_mod/array_controller.h"
#include "interface/storage_mod/initiator.h"
#include "interface/storage_mod/logical_drive.h"
#include "interface/storage_mod/storage_system.h"
#include "operations/host_access/host_access_support.h"
#include "schema/controller_status_filters.h"
#include "schema/filters/controller_feature_filters.h"
#include "schema/filters/filter_support.h"
#include "schema/global_capability_mask.h"
#include "schema/initiator.h"

namespace QorlCapability = Interface::QORLMod::Capability;
namespace QorlDevice = Interface::QORLMod::Device;
namespace QorlReturn = Interface::QORLMod::OperationReturn;

namespace Operations {

namespace {

using HostAccess::ALL_LUNS;
using HostAccess::DevicePtr;

// These are the action codes carried in the first member of each argument. Arguments with another
// code are passed over.
constexpr int GRANT = 1;
constexpr int REVOKE = 4;

// The SSP state is read from the owning controller, and only once the shared presentation check
// has passed, so a reason given by that check is kept.
class WriteManageSSPACLFilter : public Core::Filter {
public:
    Core::FilterReturn apply(Common::shared_ptr<Core::Device> device) override
    {
        Core::FilterReturn result = HostAccess::presentationControllerFilter(device);
        if (result.isAvailable() &&
            !FilterSupport::hasValue(FilterSupport::owningController(device),
                                     Interface::StorageMod::StorageSystem::ATTR_NAME_SSP_STATE,
                                     Interface::StorageMod::StorageSystem::ATTR_VALUE_SSP_STATE_ENABLED))
            result.setUnavailableReason(
                Interface::ConfigMod::UnavailableOperationReason::ATTR_VALUE_UNAVAILABLE_REASON_SSP_NOT_ENABLED);
        return result;
    }
};

// A device without a drive number, such as the storage system, stands for all LUNs. One function
// can thus serve both kinds of target.
unsigned short lunOf(const DevicePtr& device)
{
    if (!FilterSupport::hasAttribute(device, Interface::StorageMod::LogicalDrive::ATTR_NAME_DRIVE_NUMBER))
        return ALL_LUNS;
    return static_cast<unsigned short>(FilterSupport::toShort(
        FilterSupport::text(device, Interface::StorageMod::LogicalDrive::ATTR_NAME_DRIVE_NUMBER)));
}

bool isSSP2Controller(const DevicePtr& owner)
{
    FilterIsSSP2Controller ssp;
    const DevicePtr controller =
        FilterSupport::findFirstOfType(owner, Interface::StorageMod::ArrayController::ATTR_VALUE_TYPE_ARRAY_CONTROLLER);
    // An owner with no array controller below it counts as lacking the feature.
    return controller && ssp.evaluate(controller).isAvailable();
}

DevicePtr findByUniqueId(const DevicePtr& system, const Common::string& uniqueId)
{
    Core::DeviceFinder finder(system);
    finder.addCriterion(
        Core::AttributePair(QorlDevice::ATTR_NAME_UNIQUE_ID, Core::AttributeValue(uniqueId)));
    return finder.findFirst(Core::DeviceFinder::SEARCH_DOWN);
}

// Removes every occurrence, so a LUN listed twice is gone after one call. The iterator is taken
// from erase because the erased one is no longer valid.
void removeLun(Common::list<unsigned short>& luns, unsigned short lun)
{
    for (auto it = luns.begin(); it != luns.end();) {
        if (*it == lun)
            it = luns.erase(it);
        else
            ++it;
    }
}

bool holds(const Common::list<unsigned short>& luns, unsigned short lun)
{
    return std::find(luns.begin(), luns.end(), lun) != luns.end();
}

// An argument already resolved: action is GRANT or REVOKE, and the id is the one access list
// entries are looked up by, not the device's unique id.
struct Change {
    int action;
    Common::string initiatorId;
};

}  // namespace

WriteManageSSPACL::WriteManageSSPACL() : Core::DeviceOperation(PHASES_FIRST_PASSES) {}

WriteManageSSPACL::~WriteManageSSPACL() = default;

Common::string WriteManageSSPACL::getName() const
{
    return Common::string(Interface::ConfigMod::LogicalDrive::OPERATION_WRITE_MANAGE_SSP_ACL);
}

int WriteManageSSPACL::getKind() const
{
    return KIND_WRITE;
}

Common::shared_ptr<Core::Filter> WriteManageSSPACL::pFilterImpl() const
{
    return Common::shared_ptr<Core::Filter>(new WriteManageSSPACLFilter());
}

// Offers every initiator under the owning controller, marking those that already have access to
// this device. For LUN 3, a pair (3, id) in the storage system's initiator list marks that host as
// current, while (4, id) does not. On the storage system itself the pair must carry ALL_LUNS.
Common::shared_ptr<Core::Capability> WriteManageSSPACL::buildCapabilities(Common::shared_ptr<Core::Device> device)
{
    const DevicePtr owner = FilterSupport::owningController(device);
    const unsigned short lun = lunOf(device);
    Common::shared_ptr<Core::Capability> initiators(
        new CapabilityClass(Core::AttributeValue(QorlDevice::ATTR_NAME_UNIQUE_ID),
                            Core::AttributeValue(QorlCapability::ATTR_VALUE_INSTANCE_TYPE_DEVICE),
                            Core::AttributeValue(QorlCapability::ATTR_VALUE_CARDINALITY_MULTIPLE),
                            Core::AttributeValue(QorlCapability::ATTR_VALUE_ACTION_RELATIVE),
                            Core::AttributeValue(QorlCapability::ATTR_VALUE_INSTANCE_RANGE_CLOSED)));
    // If the owner is not a storage system there is no list to consult, and the hosts are still
    // offered, none as current.
    auto* system = dynamic_cast<Schema::StorageSystem*>(owner.get());
    for (const DevicePtr& initiator :
         FilterSupport::findAllOfType(owner, Interface::StorageMod::Initiator::ATTR_VALUE_TYPE_INITIATOR)) {
        const Common::string id = initiator->getValueString(Interface::StorageMod::Initiator::ATTR_NAME_INITIATOR_ID);
        bool current = false;
        if (system != nullptr)
            for (auto pair = system->getInitiatorList().begin(); pair != system->getInitiatorList().end(); ++pair)
                current = current || (pair->first == lun && pair->second == id);
        initiators->publishCapability(Common::shared_ptr<Core::Capability>(new CapabilityInstance(
            Core::AttributeValue(initiator->getValueString(QorlDevice::ATTR_NAME_UNIQUE_ID)), false,
            current)));
    }
    Common::shared_ptr<Core::Capability> root(new Core::Capability());
    root->publishCapability(initiators);
    return root;
}

Core::OperationReturn WriteManageSSPACL::visit(Schema::StorageSystem& device)
{
    const DevicePtr self = device.getSharedThis();
    // A controller without the access list cannot take the change: that is
    // a failure, not a silent success.
    if (!isSSP2Controller(self))
        return Core::OperationReturn(QorlReturn::ATTR_VALUE_STATUS_FAILURE);
    return manageAccessList(self, ALL_LUNS);
}

Core::OperationReturn WriteManageSSPACL::visit(Schema::LogicalDrive& device)
{
    const DevicePtr owner = FilterSupport::owningController(device.getSharedThis());
    // The type test protects manageAccessList, whose reference cast would throw for any other kind
    // of owner.
    if (!isSSP2Controller(owner) || dynamic_cast<Schema::StorageSystem*>(owner.get()) == nullptr)
        return Core::OperationReturn(QorlReturn::ATTR_VALUE_STATUS_FAILURE);
    return manageAccessList(owner, lunOf(device.getSharedThis()));
}

Core::OperationReturn WriteManageSSPACL::manageAccessList(const DevicePtr& owner, unsigned short lun)
{
    auto& system = dynamic_cast<Schema::StorageSystem&>(*owner);
    // Every argument names a known host before anything is sent: an unknown
    // one would otherwise be skipped and the run reported as done.
    std::vector<Change> changes;
    for (auto argument = argumentsBegin(); argument != argumentsEnd(); ++argument) {
        const int action = static_cast<int>(argument->first);
        if (argument->second.first != QorlDevice::ATTR_NAME_UNIQUE_ID ||
            (action != GRANT && action != REVOKE))
            continue;
        // A unique id can belong to any device in the tree, so the match must also be an initiator
        // before its id is used.
        const DevicePtr initiator = findByUniqueId(owner, argument->second.second.getValue().toString());
        if (!initiator ||
            !FilterSupport::isOfType(initiator, Interface::StorageMod::Initiator::ATTR_VALUE_TYPE_INITIATOR)) {
            Core::OperationReturn invalid(QorlReturn::ATTR_VALUE_STATUS_SUCCESS);
            setArgumentStatus(QorlReturn::ATTR_VALUE_STATUS_ARGUMENT_INVALID,
                              QorlDevice::ATTR_NAME_UNIQUE_ID, invalid);
            return invalid;
        }
        changes.push_back(
            {action, initiator->getValueString(Interface::StorageMod::Initiator::ATTR_NAME_INITIATOR_ID)});
    }

    Common::list<AccessControlEntry> entries;
    unsigned int generation = 0;
    SSP2ReportACL report(&entries, &generation);
    bool good = executeWithManagementKey(report, static_cast<SCSIDevice&>(system));
    // Holds the answer for a run that does not succeed: the refusal of the read, or a plain
    // failure that is handed on to sendAccessList.
    Core::OperationReturn refusal =
        good ? Core::OperationReturn(QorlReturn::ATTR_VALUE_STATUS_FAILURE)
             : HostAccess::refusedCommand(report);
    // Entries are remembered by address, which relies on the list keeping its elements in place
    // while new ones are appended. A container that moves its elements would break the lookup
    // before the send.
    std::set<const AccessControlEntry*> modified;
    for (const Change& change : changes) {
        if (!good)
            break;
        // The lookup is repeated for each change, so a host named twice finds the entry an earlier
        // change created instead of getting a second one.
        AccessControlEntry* entry = HostAccess::findEntry(entries, change.initiatorId);
        if (change.action == GRANT) {
            if (entry == nullptr) {
                entries.push_back(HostAccess::newEntry(owner, change.initiatorId));
                entry = &entries.back();
                // A new entry has either the grant of all LUNs or a list of one, depending on the
                // target.
                entry->grantAll = lun == ALL_LUNS;
                if (lun != ALL_LUNS)
                    entry->logicalUnits.push_back(lun);
            } else if (lun == ALL_LUNS) {
                // The flag covers every LUN, so the individual list is emptied instead of being
                // kept beside it.
                entry->logicalUnits.clear();
                entry->grantAll = true;
            } else if (holds(entry->logicalUnits, lun)) {
                // Access already listed needs no change, and leaving the entry out of the modified
                // set keeps it out of the command.
                continue;
            } else {
                entry->logicalUnits.push_back(lun);
            }
            modified.insert(entry);
            continue;
        }
        // A host without an entry has nothing to revoke, and none is created for it.
        if (entry == nullptr)
            continue;
        // The entry stays in the list with no LUNs and no general grant. It must still be sent,
        // since dropping it here would leave the controller's copy unchanged.
        if (lun == ALL_LUNS) {
            entry->logicalUnits.clear();
            entry->grantAll = false;
        } else if (entry->grantAll) {
            // A grant of all LUNs less one is the list of every other LUN
            // the storage system holds.
            entry->grantAll = false;
            entry->logicalUnits.clear();
            // With drives 0, 1 and 2, revoking LUN 1 leaves the list 0, 2. The list is fixed at
            // this moment: a drive created later is not covered by it, as it would have been by
            // the general grant.
            for (const DevicePtr& drive : FilterSupport::findAllOfType(
                     owner, Interface::StorageMod::LogicalDrive::ATTR_VALUE_TYPE_LOGICAL_DRIVE)) {
                const unsigned short other = lunOf(drive);
                if (other != lun && !holds(entry->logicalUnits, other))
                    entry->logicalUnits.push_back(other);
            }
        } else if (holds(entry->logicalUnits, lun)) {
            removeLun(entry->logicalUnits, lun);
        } else {
            continue;
        }
        modified.insert(entry);
    }
    if (good) {
        // Entries are copied in list order. If no change had an effect, nothing is sent and the
        // run still counts as a success.
        Common::list<AccessControlEntry> changed;
        for (auto entry = entries.begin(); entry != entries.end(); ++entry)
            if (modified.count(&*entry) != 0)
                changed.push_back(*entry);
        if (changed.begin() != changed.end())
            good = HostAccess::sendAccessList(system, changed, generation, refusal);
    }
    // The rescan depends on the setting alone, so it also follows a run whose read or send failed.
    if (WriteBusRescanType::getBusRescanType())
        system.rescan();
    return good ? Core::OperationReturn(QorlReturn::ATTR_VALUE_STATUS_SUCCESS) : refusal;
}

}  // namespace Operations
