/*
 * Changes one host's connection name by rewriting the controller's whole server-name table. The
 * filter decides whether the operation is offered, and buildCapabilities describes the single
 * string argument with its limits, current value and default. The visit then checks the argument,
 * reads the table, edits the parsed entries, rebuilds the table and writes it. Each step returns
 * early on failure, so a refused name, a failed read or a full table leaves the controller
 * untouched. Whether ids are treated as bytes is asked once per visit and used for parsing,
 * comparing and building alike.
 */
#include "operations/host_access/write_manage_connection_name.h"

#include <cctype>
#include <string>

#include "commands/controller_commands.h"
#include "commands/scsi_status.h"
#include "core/attributes.h"
#include "interface/config_mod/initiator.h"
#include "interface/qorl_mod/capability.h"
#include "interface/qorl_mod/operation_return.h"
#include "interface/storage_mod/initiator.h"
#include "operations/host_access/host_access_support.h"
#include "operations/settings_support.h"
#include "schema/controller_status_filters.h"
#include "schema/filters/controller_feature_filters.h"
#include "schema/filters/filter_support.h"

namespace Operations {

namespace {

// Two conditions apply, each tested on a different device: the controller status on the owning
// controller, the SSP2 feature on its first array controller. The feature is tested only while the
// status check leaves the result available, so the status reason is the one reported when both
// would fail.
class WriteManageConnectionNameFilter : public Core::Filter {
public:
    Core::FilterReturn apply(Common::shared_ptr<Core::Device> device) override
    {
        Core::FilterReturn result;
        const HostAccess::DevicePtr owner = FilterSupport::owningController(device);
        FilterControllerStatus status;
        FilterSupport::adopt(result, status, owner);
        if (result.isAvailable()) {
            FilterIsSSP2Controller ssp;
            FilterSupport::adopt(result, ssp, FilterSupport::firstArrayControllerOfOwner(device));
        }
        return result;
    }
};

// Byte ids are compared as the table shows them: upper-case digits.
Common::string comparableId(const Common::string& id, bool byteIds)
{
    // Ids that are not bytes are compared exactly, case included. A byte id such as
    // 5001438000a1b2c3 becomes 5001438000A1B2C3, so both spellings select the same entry.
    if (!byteIds)
        return id;
    std::string upper(id.c_str(), id.length());
    for (char& c : upper)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return Common::string(upper.c_str(), upper.size());
}

}  // namespace

WriteManageConnectionName::WriteManageConnectionName() : Core::DeviceOperation(PHASES_FIRST_PASSES) {}

WriteManageConnectionName::~WriteManageConnectionName() = default;

Common::string WriteManageConnectionName::getName() const
{
    return Common::string(Interface::ConfigMod::Initiator::OPERATION_WRITE_MANAGE_CONNECTION_NAME);
}

int WriteManageConnectionName::getKind() const
{
    return KIND_WRITE;
}

Common::shared_ptr<Core::Filter> WriteManageConnectionName::pFilterImpl() const
{
    return Common::shared_ptr<Core::Filter>(new WriteManageConnectionNameFilter());
}

Common::shared_ptr<Core::Capability> WriteManageConnectionName::buildCapabilities(
    Common::shared_ptr<Core::Device> device)
{
    Common::shared_ptr<Core::Capability> root(new Core::Capability());
    Settings::CapabilityPtr name =
        Settings::argumentClass(Interface::StorageMod::Initiator::ATTR_NAME_CONNECTION_NAME,
                                Interface::QORLMod::Capability::ATTR_VALUE_INSTANCE_TYPE_STRING, false);
    // The upper limit is the same field size that the visit checks against, so the two must change
    // together.
    Settings::publishLimits(*name, 0, HostAccess::NAME_FIELD);
    const Common::string current =
        FilterSupport::text(device, Interface::StorageMod::Initiator::ATTR_NAME_CONNECTION_NAME);
    // The default is the initiator id; a device without that attribute offers its current name
    // instead.
    const Common::string defaultName =
        FilterSupport::hasAttribute(device, Interface::StorageMod::Initiator::ATTR_NAME_INITIATOR_ID)
            ? FilterSupport::text(device, Interface::StorageMod::Initiator::ATTR_NAME_INITIATOR_ID)
            : current;
    Settings::addCurrentAndDefault(*name, current, defaultName);
    root->publishCapability(name);
    return root;
}

Core::OperationReturn WriteManageConnectionName::visit(Schema::Initiator& device)
{
    Core::OperationReturn result(Interface::QORLMod::OperationReturn::ATTR_VALUE_STATUS_SUCCESS);
    const Common::string name = getArgumentString(Interface::StorageMod::Initiator::ATTR_NAME_CONNECTION_NAME);
    // The name reaches every capture: no control character or separator. A name the
    // table's field cannot hold whole would be kept cut, so it is refused too.
    if (!HostAccess::isCaptureSafeName(name) || name.length() > HostAccess::NAME_FIELD) {
        setArgumentStatus(Interface::QORLMod::OperationReturn::ATTR_VALUE_STATUS_ARGUMENT_INVALID,
                          Interface::StorageMod::Initiator::ATTR_NAME_CONNECTION_NAME, result);
        return result;
    }
    const HostAccess::DevicePtr owner = FilterSupport::owningController(device.getSharedThis());
    const bool byteIds = HostAccess::usesByteIds(owner);
    const Common::string id =
        comparableId(device.getValueString(Interface::StorageMod::Initiator::ATTR_NAME_INITIATOR_ID), byteIds);

    // The table is read and only this host's entry changed: hosts the device
    // model does not show (not logged in, on another path) keep theirs.
    SenseControllerCommand<ReadServerNameTrait> read;
    // Without the current table there is nothing to merge into, and writing then would drop the
    // other hosts' names.
    if (!sendCommandPublishStatus(read, device, result))
        return result;
    std::vector<HostAccess::ServerName> entries = HostAccess::parseServerNames(*read.payload(), byteIds);
    bool found = false;
    for (auto entry = entries.begin(); entry != entries.end();) {
        if (comparableId(entry->id, byteIds) != id) {
            ++entry;
            continue;
        }
        // The first match takes the new name and further matches are erased, so the id ends up
        // with one entry. An empty name erases every match. With two entries for the id, a new
        // name leaves one and an empty name leaves none.
        if (found || name.empty()) {
            entry = entries.erase(entry);
            found = true;
            continue;
        }
        entry->name = name;
        found = true;
        ++entry;
    }
    // A host not yet in the table is appended under its normalized id. Clearing a name that is not
    // there adds nothing.
    if (!found && !name.empty())
        entries.push_back({id, name});
    SERVER_NAME_TABLE written;
    // A 64th named host does not fit: refused rather than one host dropped.
    if (!HostAccess::buildServerNames(entries, byteIds, written))
        return HostAccess::failedWithReason(
            Interface::QORLMod::OperationReturn::ATTR_VALUE_OPERATION_FAILURE_REASON_SERVER_NAME_TABLE_FULL);
    SetControllerCommand<WriteServerNameTrait> write(written);
    // The device attribute follows the controller: it changes only after the write succeeds, so a
    // failed write leaves the old name showing.
    if (sendCommandPublishStatus(write, device, result))
        device.publishAttribute(Core::AttributePair(Interface::StorageMod::Initiator::ATTR_NAME_CONNECTION_NAME,
                                                    Core::AttributeValue(name)));
    return result;
}

}  // namespace Operations
