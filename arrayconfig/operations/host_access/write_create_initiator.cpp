/*
 * Gives an initiator a connection name by its id, whether or not the storage system has seen that
 * host. The filter says whether the operation is offered, the capabilities tell a caller which
 * arguments it takes, and visit() does the work. The controller's server-name table is read and
 * written whole, so visit() reads it, merges the one entry into a map sorted by id and sends
 * everything back. The arguments are checked before the first command, and the table is sent only
 * when all entries fit, so a refusal leaves the controller as it was.
 */
#include "operations/host_access/write_create_initiator.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <string>

#include "commands/controller_commands.h"
#include "commands/scsi_status.h"
#include "core/attributes.h"
#include "interface/config_mod/storage_system.h"
#include "interface/config_mod/unavailable_operation_reason.h"
#include "interface/qorl_mod/capability.h"
#include "interface/qorl_mod/operation_return.h"
#include "interface/storage_mod/array_controller.h"
#include "interface/storage_mod/initiator.h"
#include "operations/host_access/host_access_support.h"
#include "operations/settings_support.h"
#include "schema/controller_status_filters.h"
#include "schema/filters/controller_feature_filters.h"
#include "schema/filters/filter_support.h"
#include "schema/storage_system.h"

namespace ConfigReason = Interface::ConfigMod::UnavailableOperationReason;
namespace QorlReturn = Interface::QORLMod::OperationReturn;

namespace Operations {

namespace {

// Published as the lower limit of the name; visit() applies the same rule by refusing an empty
// one.
constexpr std::uint64_t NAME_MINIMUM = 1;
// The 16 digits that write 8 id bytes, and also the longest id accepted as plain text.
constexpr std::uint64_t ID_MAXIMUM = 16;

// Offers the operation for a storage system whose controller takes commands, has the access list
// and is configured, and whose first path is active. The reason given is that of the first
// condition not met.
class WriteCreateInitiatorFilter : public Core::Filter {
public:
    Core::FilterReturn apply(Common::shared_ptr<Core::Device> device) override
    {
        Core::FilterReturn result;
        FilterControllerStatus status;
        FilterIsSSP2Controller ssp;
        FilterConfiguredController configured;
        // The filters are locals handed over by address, which is enough because they are applied
        // during this call.
        HostAccess::adoptInTurn(result, device, {&status, &ssp, &configured});
        if (!result.isAvailable())
            return result;
        // A storage system without a known path has no active controller
        // either.
        auto* system = dynamic_cast<Schema::StorageSystem*>(device.get());
        // The order of the tests matters: the cast gives null for another kind of device, and
        // begin() of an empty path list must not be read. Only the first path is looked at.
        const bool active = system != nullptr && !system->getControllerPaths().empty() &&
                            system->getControllerPaths().begin()->active == 1;
        if (!active)
            result.setUnavailableReason(ConfigReason::ATTR_VALUE_UNAVAILABLE_REASON_REQUIRES_ACTIVE_CONTROLLER);
        return result;
    }
};

// An empty id passes, since there is no character to object to; the caller checks the length
// first. Without fibre, letters and digits are taken but no punctuation, so "host-1" is refused.
bool validIdCharacters(const Common::string& id, bool fibre)
{
    for (std::size_t i = 0; i < id.length(); ++i) {
        // The character functions are undefined for negative values, which a plain char can have
        // from 0x80 on.
        const auto c = static_cast<unsigned char>(id.c_str()[i]);
        if (fibre ? !std::isxdigit(c) : !std::isalnum(c))
            return false;
    }
    return true;
}

// The table's byte ids are read as upper-case digits, and the map in visit() compares text
// exactly. Without this, 5001438001a2b3d6 would become a second entry beside 5001438001A2B3D6
// instead of renaming it.
Common::string upperCase(const Common::string& text)
{
    std::string upper(text.c_str(), text.length());
    for (char& c : upper)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return Common::string(upper.c_str(), upper.size());
}

}  // namespace

WriteCreateInitiator::WriteCreateInitiator() : Core::DeviceOperation(PHASES_FIRST_PASSES) {}

WriteCreateInitiator::~WriteCreateInitiator() = default;

Common::string WriteCreateInitiator::getName() const
{
    return Common::string(Interface::ConfigMod::StorageSystem::OPERATION_WRITE_CREATE_INITIATOR);
}

int WriteCreateInitiator::getKind() const
{
    return KIND_WRITE;
}

Common::shared_ptr<Core::Filter> WriteCreateInitiator::pFilterImpl() const
{
    return Common::shared_ptr<Core::Filter>(new WriteCreateInitiatorFilter());
}

// Smallest and largest length of an id: 16 and 16 on a fibre bus, 1 and 16 on any other, including
// the empty bus type of a storage system without a controller.
std::pair<std::uint64_t, std::uint64_t> WriteCreateInitiator::initiatorIdLengthLimits(const Common::string& busType)
{
    return {busType == Interface::StorageMod::ArrayController::ATTR_VALUE_BUS_TYPE_FIBRE ? ID_MAXIMUM : 1, ID_MAXIMUM};
}

// Describes the two arguments, each a text with limits on its length. The limits repeat what
// visit() enforces, so a change to one has to be made in the other. The character rules are not
// expressed here; a caller learns of them from the refusal.
Common::shared_ptr<Core::Capability> WriteCreateInitiator::buildCapabilities(Common::shared_ptr<Core::Device> device)
{
    Common::shared_ptr<Core::Capability> root(new Core::Capability());
    // Byte ids are exactly 16 hexadecimal digits whatever the bus says.
    const auto limits = HostAccess::usesByteIds(device)
                            ? std::pair<std::uint64_t, std::uint64_t>(ID_MAXIMUM, ID_MAXIMUM)
                            : initiatorIdLengthLimits(HostAccess::busTypeBelow(device));
    Settings::CapabilityPtr id =
        Settings::argumentClass(Interface::StorageMod::Initiator::ATTR_NAME_INITIATOR_ID,
                                Interface::QORLMod::Capability::ATTR_VALUE_INSTANCE_TYPE_STRING, false);
    Settings::publishLimits(*id, limits.first, limits.second);
    Settings::addInstance(*id, Common::string(), false, false);
    root->publishCapability(id);
    Settings::CapabilityPtr name =
        Settings::argumentClass(Interface::StorageMod::Initiator::ATTR_NAME_CONNECTION_NAME,
                                Interface::QORLMod::Capability::ATTR_VALUE_INSTANCE_TYPE_STRING, false);
    // The upper limit is the width of the name field in the table, so a name of 16 characters
    // fills it.
    Settings::publishLimits(*name, NAME_MINIMUM, HostAccess::NAME_FIELD);
    Settings::addInstance(*name, Common::string(), false, false);
    root->publishCapability(name);
    return root;
}

Core::OperationReturn WriteCreateInitiator::visit(Schema::StorageSystem& device)
{
    // Starts as a success that the checks below can overturn. Both arguments are looked at before
    // returning, and when both are missing the second call decides which one is named: the
    // connection name.
    Core::OperationReturn result(QorlReturn::ATTR_VALUE_STATUS_SUCCESS);
    if (!hasArgument(Interface::StorageMod::Initiator::ATTR_NAME_INITIATOR_ID))
        setArgumentStatus(QorlReturn::ATTR_VALUE_STATUS_ARGUMENT_MISSING,
                          Interface::StorageMod::Initiator::ATTR_NAME_INITIATOR_ID, result);
    if (!hasArgument(Interface::StorageMod::Initiator::ATTR_NAME_CONNECTION_NAME))
        setArgumentStatus(QorlReturn::ATTR_VALUE_STATUS_ARGUMENT_MISSING,
                          Interface::StorageMod::Initiator::ATTR_NAME_CONNECTION_NAME, result);
    if (!result.isSuccess())
        return result;
    const HostAccess::DevicePtr self = device.getSharedThis();
    // Decided once, because the check of the id, the reading of the table and the writing must all
    // take ids in the same form. A table read as bytes and written as text would spoil the other
    // hosts' entries.
    const bool byteIds = HostAccess::usesByteIds(self);
    const Common::string busType = HostAccess::busTypeBelow(self);

    const Common::string id = upperCase(getArgumentString(Interface::StorageMod::Initiator::ATTR_NAME_INITIATOR_ID));
    const Common::string name = getArgumentString(Interface::StorageMod::Initiator::ATTR_NAME_CONNECTION_NAME);
    // Used only when the ids are plain text; byte ids have their own, stricter test.
    const auto limits = initiatorIdLengthLimits(busType);
    // Byte ids are written as the digit pairs of the text: anything but 16
    // hexadecimal digits would store bytes nobody asked for.
    const bool idValid =
        byteIds
            ? HostAccess::isByteIdText(id)
            : id.length() >= limits.first && id.length() <= limits.second &&
                  validIdCharacters(id, busType == Interface::StorageMod::ArrayController::ATTR_VALUE_BUS_TYPE_FIBRE);
    if (!idValid) {
        setArgumentStatus(QorlReturn::ATTR_VALUE_STATUS_ARGUMENT_INVALID,
                          Interface::StorageMod::Initiator::ATTR_NAME_INITIATOR_ID, result);
        return result;
    }
    // The name reaches every capture: no control character or separator.
    if (name.empty() || name.length() > HostAccess::NAME_FIELD || !HostAccess::isCaptureSafeName(name)) {
        setArgumentStatus(QorlReturn::ATTR_VALUE_STATUS_ARGUMENT_INVALID,
                          Interface::StorageMod::Initiator::ATTR_NAME_CONNECTION_NAME, result);
        return result;
    }

    // Writing replaces the whole table, so the present entries have to be fetched first. When that
    // fails, nothing is written and result carries the controller's answer.
    SenseControllerCommand<ReadServerNameTrait> read;
    if (!sendCommandPublishStatus(read, device, result))
        return result;
    // Ascending id order; a later duplicate replaces the earlier name.
    std::map<std::string, Common::string> table;
    for (const HostAccess::ServerName& entry : HostAccess::parseServerNames(*read.payload(), byteIds))
        table[std::string(entry.id.c_str(), entry.id.length())] = entry.name;
    // Set after the entries read, so that the new name wins over the old one of the same id. With
    // db01 for ...D6 in the table, the name db02 changes that entry and adds none.
    table[std::string(id.c_str(), id.length())] = name;
    std::vector<HostAccess::ServerName> entries;
    // Upper-case hexadecimal ids of equal length sort as text in the same order as their values,
    // so ...A0 comes before ...C4.
    for (const auto& [key, value] : table)
        entries.push_back({Common::string(key.c_str(), key.size()), value});
    // Filled by buildServerNames() below. With 63 entries read, a rename still gives 63 and fits,
    // while a new id makes 64 and does not.
    SERVER_NAME_TABLE written;
    // A 64th entry does not fit: refused rather than one host dropped.
    if (!HostAccess::buildServerNames(entries, byteIds, written))
        return Core::OperationReturn(QorlReturn::ATTR_VALUE_STATUS_FAILURE);
    SetControllerCommand<WriteServerNameTrait> write(written);
    // No branch is needed after the last command: result already holds the success or the
    // controller's refusal. No device is added to the tree here.
    sendCommandPublishStatus(write, device, result);
    return result;
}

}  // namespace Operations
