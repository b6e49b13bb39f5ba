/*
 * Sets a host's mode by looking up the mode's number in the controller's own report and storing it
 * in that host's record of the host table. The capability tree does double duty: it offers the
 * modes to the caller, and setHostModeInAttributes searches a freshly built one to turn the
 * requested name into a number. The visit reads the host table, edits the record in memory, saves
 * the server-name table, sends the host table and finally writes the names back. That order
 * matters, since the names must be captured before the host table changes.
 */
#include "operations/host_access/write_manage_host_mode.h"

#include <string>

#include "commands/controller_commands.h"
#include "commands/scsi_status.h"
#include "common/string_utils.h"
#include "core/attributes.h"
#include "interface/config_mod/initiator.h"
#include "interface/config_mod/unavailable_operation_reason.h"
#include "interface/qorl_mod/capability.h"
#include "interface/qorl_mod/operation_return.h"
#include "interface/storage_mod/initiator.h"
#include "operations/host_access/host_access_support.h"
#include "operations/settings_support.h"
#include "schema/controller_status_filters.h"
#include "schema/filters/filter_support.h"
#include "schema/filters/host_mode_filter.h"

namespace ConfigReason = Interface::ConfigMod::UnavailableOperationReason;
namespace QorlCapability = Interface::QORLMod::Capability;
namespace QorlReturn = Interface::QORLMod::OperationReturn;

namespace Operations {

namespace {

// Compared with the requested mode name when the record's markFlag is worked out, so it has to
// match the reported spelling exactly.
constexpr char DEFAULT_MODE[] = "Default";

// A host without a connection name is turned down first, before the controller is looked at.
// Controller status comes next, and host mode support is tested only if the status check passes,
// so the first failing condition supplies the reason.
class WriteManageHostModeFilter : public Core::Filter {
public:
    Core::FilterReturn apply(Common::shared_ptr<Core::Device> device) override
    {
        Core::FilterReturn result;
        if (FilterSupport::text(device, Interface::StorageMod::Initiator::ATTR_NAME_CONNECTION_NAME).empty()) {
            result.setUnavailableReason(ConfigReason::ATTR_VALUE_UNAVAILABLE_REASON_REQUIRES_CONNECTION_NAME);
            return result;
        }
        const HostAccess::DevicePtr controller = FilterSupport::firstArrayControllerOfOwner(device);
        FilterControllerStatus status;
        FilterSupport::adopt(result, status, controller);
        if (result.isAvailable()) {
            FilterIsHostModeController hostModes;
            FilterSupport::adopt(result, hostModes, controller);
        }
        return result;
    }
};

// Whether the host table holds a record of the initiator: one without can
// take no mode, and the refusal says so.
bool hostTableRecordOf(const Schema::Initiator& initiator, const Common::list<HostAttributeEntry>& entries)
{
    const Common::string id = initiator.getValueString(Interface::StorageMod::Initiator::ATTR_NAME_INITIATOR_ID);
    for (auto entry = entries.begin(); entry != entries.end(); ++entry)
        if (HostAccess::portIdText(*entry) == id)
            return true;
    return false;
}

}  // namespace

WriteManageHostMode::WriteManageHostMode() : Core::DeviceOperation(PHASES_FIRST_PASSES) {}

WriteManageHostMode::~WriteManageHostMode() = default;

Common::string WriteManageHostMode::getName() const
{
    return Common::string(Interface::ConfigMod::Initiator::OPERATION_WRITE_MANAGE_HOST_MODE);
}

int WriteManageHostMode::getKind() const
{
    return KIND_WRITE;
}

Common::shared_ptr<Core::Filter> WriteManageHostMode::pFilterImpl() const
{
    return Common::shared_ptr<Core::Filter>(new WriteManageHostModeFilter());
}

// Builds a tree of root, mode class, one instance per mode, and under each instance a class
// holding the mode's number. setHostModeInAttributes walks these levels by position, so a change
// of shape here must be made there too. If the device is not an initiator or the report fails, the
// mode class is published without instances.
Common::shared_ptr<Core::Capability> WriteManageHostMode::buildCapabilities(Common::shared_ptr<Core::Device> device)
{
    const Common::string current = FilterSupport::text(device, Interface::StorageMod::Initiator::ATTR_NAME_HOST_MODE);
    Settings::CapabilityPtr modeClass =
        Settings::argumentClass(Interface::StorageMod::Initiator::ATTR_NAME_HOST_MODE,
                                QorlCapability::ATTR_VALUE_INSTANCE_TYPE_STRING, true);
    auto* initiator = dynamic_cast<Schema::Initiator*>(device.get());
    Common::map<unsigned char, Common::string> modes;
    unsigned int generation = 0;
    ReportHostModes report(&modes, &generation);
    if (initiator != nullptr && executeWithManagementKey(report, static_cast<SCSIDevice&>(*initiator))) {
        // The first entry in the map's key order supplies the default. With modes numbered 1, 4
        // and 12, the name of mode 1 is marked as default.
        const Common::string lowest = modes.begin() != modes.end() ? modes.begin()->second : Common::string();
        for (auto mode = modes.begin(); mode != modes.end(); ++mode) {
            Settings::CapabilityPtr instance =
                Settings::addInstance(*modeClass, mode->second, mode->second == lowest, mode->second == current);
            Settings::CapabilityPtr numberClass(new CapabilityClass(
                Core::AttributeValue(Interface::StorageMod::Initiator::ATTR_NAME_HOST_MODE_NUMBER),
                Core::AttributeValue(QorlCapability::ATTR_VALUE_INSTANCE_TYPE_STRING),
                Core::AttributeValue(QorlCapability::ATTR_VALUE_CARDINALITY_SINGLE),
                Core::AttributeValue(QorlCapability::ATTR_VALUE_ACTION_NONE),
                Core::AttributeValue(QorlCapability::ATTR_VALUE_INSTANCE_RANGE_CLOSED)));
            // The number travels as decimal text: mode 12 is published as "12" and parsed back to
            // the byte 12 when the record is changed.
            Settings::addInstance(*numberClass, Common::string(std::to_string(static_cast<unsigned>(mode->first)).c_str()), false, false);
            instance->publishCapability(numberClass);
        }
    }
    Common::shared_ptr<Core::Capability> root(new Core::Capability());
    root->publishCapability(modeClass);
    return root;
}

bool WriteManageHostMode::setHostModeInAttributes(Schema::Initiator& initiator,
                                                  Common::list<HostAttributeEntry>& entries)
{
    const Common::string id = initiator.getValueString(Interface::StorageMod::Initiator::ATTR_NAME_INITIATOR_ID);
    const Common::string requested = getArgumentString(Interface::StorageMod::Initiator::ATTR_NAME_HOST_MODE);
    // This sends the mode report again, so the request is checked against what the controller
    // offers now and not against an earlier tree.
    const Common::shared_ptr<Core::Capability> tree = buildCapabilities(initiator.getSharedThis());
    if (tree->childrenBegin() == tree->childrenEnd())
        return false;
    Core::CapabilityFinder finder(*tree->childrenBegin());
    finder.addCriterion(
        Core::AttributePair(Interface::StorageMod::Initiator::ATTR_NAME_HOST_MODE, Core::AttributeValue(requested)));
    const Common::shared_ptr<Core::Capability> mode = finder.findFirst();
    // An unknown mode name finds no instance, and so does every name when the mode report failed.
    // In both cases the entries are left as they were.
    if (!mode || mode->childrenBegin() == mode->childrenEnd())
        return false;
    const Common::shared_ptr<Core::Capability> numberClass = *mode->childrenBegin();
    if (numberClass->childrenBegin() == numberClass->childrenEnd())
        return false;
    const Common::string number =
        (*numberClass->childrenBegin())->getValueString(Interface::StorageMod::Initiator::ATTR_NAME_HOST_MODE_NUMBER);
    // The filter's connection name rule is applied again here, before any record is touched.
    if (initiator.getValueString(Interface::StorageMod::Initiator::ATTR_NAME_CONNECTION_NAME).empty())
        return false;
    for (auto entry = entries.begin(); entry != entries.end(); ++entry) {
        if (HostAccess::portIdText(*entry) != id)
            continue;
        // The mode number goes into recordType. The loop stops at the first record whose port id
        // matches the initiator id.
        entry->recordType = Common::parseNumber<unsigned char>(number);
        // The flag is true only when the host is offline and the default mode is requested. Any
        // other combination clears it, even if the record was read with it set.
        entry->markFlag = initiator.getValueString(Interface::StorageMod::Initiator::ATTR_NAME_STATUS) ==
                              Interface::StorageMod::Initiator::ATTR_VALUE_STATUS_OFFLINE &&
                          requested == DEFAULT_MODE;
        return true;
    }
    // No record to change: the mode would be reported as set and never be.
    return false;
}

Core::OperationReturn WriteManageHostMode::visit(Schema::Initiator& device)
{
    const Core::OperationReturn failure(QorlReturn::ATTR_VALUE_STATUS_FAILURE);
    Core::OperationReturn result(QorlReturn::ATTR_VALUE_STATUS_SUCCESS);
    // The entries and the generation come from one report and go back together in the maintain
    // command, so they must not be taken from separate reads.
    Common::list<HostAttributeEntry> entries;
    unsigned int generation = 0;
    ReportHostAttributes report(&entries, &generation);
    if (!executeWithManagementKey(report, static_cast<SCSIDevice&>(device)))
        return HostAccess::refusedCommand(report);
    // A false return has several causes. If the host has a record, the mode or the connection name
    // was the obstacle and a plain failure is returned; otherwise the missing record is given as
    // the reason.
    if (!setHostModeInAttributes(device, entries))
        return hostTableRecordOf(device, entries)
                   ? failure
                   : HostAccess::failedWithReason(
                       QorlReturn::ATTR_VALUE_OPERATION_FAILURE_REASON_HOST_NOT_IN_HOST_TABLE);
    // The server-name table is written back as read around the host-table
    // change, which the controller otherwise may reset.
    SenseControllerCommand<ReadServerNameTrait> read;
    if (!sendCommandPublishStatus(read, device, result))
        return result;
    // A copy taken before the host table is sent, so what is written back later is the state from
    // before the change.
    const SERVER_NAME_TABLE names = *read.payload();
    if (entries.begin() != entries.end()) {
        // The whole list is passed, not just the edited record, so the other hosts' records go
        // back as they were read.
        MaintainHostAttributes maintain(&entries, accessControlSettings().managementKey, generation);
        if (!executeWithManagementKey(maintain, static_cast<SCSIDevice&>(device)))
            return HostAccess::refusedCommand(maintain);
    }
    SetControllerCommand<WriteServerNameTrait> write(names);
    // By now the controller has accepted the host table, so the status published here concerns the
    // names only.
    sendCommandPublishStatus(write, device, result);
    return result;
}

}  // namespace Operations
