#include "discovery/devices/discover_initiator.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "commands/access_control_commands.h"
#include "commands/controller_commands.h"
#include "commands/scsi_status.h"
#include "core/attributes.h"
#include "core/device_finder.h"
#include "discovery/devices/discovery_support.h"
#include "interface/qorl_mod/device.h"
#include "interface/qorl_mod/mod_root.h"
#include "interface/qorl_mod/operation_return.h"
#include "interface/storage_mod/array_controller.h"
#include "interface/storage_mod/host_bus_adapter.h"
#include "interface/storage_mod/initiator.h"
#include "interface/storage_mod/storage_system.h"
#include "interface/storage_mod/unavailable_operation_reason.h"
#include "schema/controller_devices.h"
#include "schema/filters/controller_feature_filters.h"
#include "schema/filters/host_mode_filter.h"
#include "schema/initiator.h"
#include "schema/storage_system.h"

namespace StorageReason = Interface::StorageMod::UnavailableOperationReason;

namespace {

constexpr unsigned SELECTOR_SHIFT = 24;

std::uint32_t bigEndian32(const std::uint8_t* bytes)
{
    return (static_cast<std::uint32_t>(bytes[0]) << 24) | (static_cast<std::uint32_t>(bytes[1]) << 16) |
           (static_cast<std::uint32_t>(bytes[2]) << 8) | bytes[3];
}

}  // namespace

GetLoggedInDevices::GetLoggedInDevices(std::uint8_t selector)
    : m_parameter(static_cast<std::uint32_t>(selector) << SELECTOR_SHIFT),
      m_payload(HEADER_SIZE + ENTRY_SIZE * MAX_ENTRIES, true, HEADER_SIZE + ENTRY_SIZE * MAX_ENTRIES)
{
    std::memset(m_payload.get(), 0, m_payload.size());
}

bool GetLoggedInDevices::send(BMICDevice& device, BmicRequest& request)
{
    request.direction = BmicDirection::DATA_IN;
    request.opcode = OPCODE;
    request.parameter = m_parameter;
    request.unit = 0;
    request.dataBuffer = m_payload.get();
    request.dataLength = HEADER_SIZE;
    if (!device.send(request))
        return false;
    std::uint32_t count = bigEndian32(m_payload.get());
    if (count > MAX_ENTRIES)
        count = MAX_ENTRIES;
    request.dataLength = HEADER_SIZE + ENTRY_SIZE * count;
    request.lowLevelStatus = 0;
    request.commandStatus = 0;
    request.scsiStatus = 0;
    const bool sent = device.send(request);
    m_count = sent ? count : 0;
    return sent;
}

namespace Operations {

namespace {

using namespace DiscoverySupport;

constexpr auto& INITIATOR_ATTR_NAME_LOGICAL_DRIVE_COUNT =
    Interface::StorageMod::StorageSystem::ATTR_NAME_LOGICAL_DRIVE_COUNT;
constexpr std::uint16_t ALL_LOGICAL_DRIVES = 0xFFFF;
// Server-name table: a 16-bit count, then 32-byte entries (name, then id).
constexpr std::size_t SERVER_NAME_ENTRY = 32;
constexpr std::size_t SERVER_NAME_ID_OFFSET = 16;
constexpr std::size_t ID_TEXT_WIDTH = 16;
constexpr std::size_t ID_BYTES = 8;
// The mode of an initiator the host table does not name, or names with a
// mode number the controller has no name for.
constexpr char DEFAULT_HOST_MODE[] = "Default";

Common::string hexId(const std::uint8_t* bytes)
{
    Common::string text;
    for (std::size_t i = 0; i < ID_BYTES; ++i) {
        char digits[3];
        std::snprintf(digits, sizeof(digits), "%02X", bytes[i]);
        text += Common::string(digits);
    }
    return text;
}

Common::string idOf(const std::uint8_t* bytes, bool eightByteForm)
{
    return eightByteForm ? hexId(bytes) : printableText(reinterpret_cast<const char*>(bytes), ID_TEXT_WIDTH);
}

void merge(Common::list<Common::string>& ids, const Common::list<Common::string>& found)
{
    for (auto id = found.begin(); id != found.end(); ++id) {
        bool known = false;
        for (auto it = ids.begin(); it != ids.end() && !known; ++it)
            known = *it == *id;
        if (!known)
            ids.push_back(*id);
    }
}

bool contains(const Common::list<Common::string>& ids, const Common::string& id)
{
    for (auto it = ids.begin(); it != ids.end(); ++it)
        if (*it == id)
            return true;
    return false;
}

bool hasLogicalDrives(const Core::Device& device)
{
    return device.hasAttribute(INITIATOR_ATTR_NAME_LOGICAL_DRIVE_COUNT) &&
           std::atoi(device.getValueString(INITIATOR_ATTR_NAME_LOGICAL_DRIVE_COUNT).c_str()) != 0;
}

// The access list, read with the probe key first: a controller that takes
// it has presentation switched off.
bool readAccessList(Schema::StorageSystem& system, Common::list<Common::string>& ids)
{
    system.clearInitiatorList();
    if (!hasLogicalDrives(system))
        return true;
    Common::list<AccessControlEntry> entries;
    unsigned int generation = 0;
    SSP2ReportACL report(&entries, &generation);
    report.setRequesterKey(accessControlSettings().probeKey);
    if (report.execute(system)) {
        system.publishAttribute(Core::AttributePair(
            Interface::StorageMod::StorageSystem::ATTR_NAME_SSP_STATE,
            Core::AttributeValue(Interface::StorageMod::StorageSystem::ATTR_VALUE_SSP_STATE_DISABLED)));
        return true;
    }
    system.publishAttribute(
        Core::AttributePair(Interface::StorageMod::StorageSystem::ATTR_NAME_SSP_STATE,
                            Core::AttributeValue(Interface::StorageMod::StorageSystem::ATTR_VALUE_SSP_STATE_ENABLED)));
    entries.clear();
    if (!executeWithManagementKey(report, system))
        return false;
    for (auto entry = entries.begin(); entry != entries.end(); ++entry) {
        Common::string id;
        if (entry->accessIdType == AccessControlEntry::TRANSPORT_ID) {
            id = hexId(entry->identifier);
        } else {
            std::uint8_t text[ID_TEXT_WIDTH];
            std::memcpy(text, entry->identifier, ID_BYTES);
            std::memcpy(text + ID_BYTES, entry->identifier2, ID_BYTES);
            id = idOf(text, false);
        }
        ids.push_back(id);
        if (entry->grantAll) {
            system.addInitiator(Common::pair<unsigned short, Common::string>(ALL_LOGICAL_DRIVES, id));
            continue;
        }
        // Logical-unit numbers keep all their bits: cut to 8 they would grant
        // an initiator a different logical drive above 255.
        for (auto unit = entry->logicalUnits.begin(); unit != entry->logicalUnits.end(); ++unit)
            system.addInitiator(Common::pair<unsigned short, Common::string>(*unit, id));
    }
    return true;
}

bool allZero(const std::uint8_t* bytes)
{
    for (std::size_t i = 0; i < ID_BYTES; ++i)
        if (bytes[i] != 0)
            return false;
    return true;
}

// The host table: the mode names by number and, per initiator port, its
// mode. The names come from a report tried with the management key and
// then the empty key; the table is read with whichever key the names took.
// Both reports bound their records by the length the device announced and by
// their buffers.
bool readHostModes(Schema::StorageSystem& system, Common::map<Common::string, Common::string>& hostModes,
                   Common::list<Common::string>& ids)
{
    Common::map<unsigned char, Common::string> names;
    Common::list<HostAttributeEntry> entries;
    unsigned int generation = 0;
    ReportHostModes modes(&names, &generation);
    ReportHostAttributes attributes(&entries, &generation);
    modes.setRequesterKey(accessControlSettings().managementKey);
    if (modes.execute(system)) {
        attributes.setRequesterKey(accessControlSettings().managementKey);
        attributes.execute(system);
    } else {
        modes.setRequesterKey(Common::string());
        attributes.setRequesterKey(Common::string());
        const bool modesRead = modes.execute(system);
        const bool attributesRead = attributes.execute(system);
        if (!modesRead || !attributesRead)
            return false;
    }
    for (auto entry = entries.begin(); entry != entries.end(); ++entry) {
        if (allZero(entry->identifier1))
            continue;
        const Common::string id = hexId(entry->identifier1);
        const auto name = names.find(entry->recordType);
        if (hostModes.find(id) == hostModes.end())
            hostModes[id] = name != names.end() ? printableText(name->second.c_str(), name->second.length())
                                               : Common::string();
        ids.push_back(id);
    }
    return true;
}

class DiscoverInitiatorFilter : public Core::Filter, public Core::AttributePublisher {
public:
    // The SSP state goes only where the discovery is refused, since only
    // the discovery reads it: a system that no longer offers it has no state
    // to show. One that offers it keeps the state its last discovery read
    // until the next one reads it again (the visit starts by taking it
    // away). A listing that runs no discovery, as the refresh a creation
    // makes of its storage system, would otherwise leave a system that
    // presents its drives looking as though it presented none, and the
    // access the script gives a new drive would be refused for it.
    Core::FilterReturn apply(Common::shared_ptr<Core::Device> device) override
    {
        Core::FilterReturn answer = FilterIsSSP2Controller().apply(device);
        if (answer.isAvailable()) {
            auto* system = dynamic_cast<Schema::StorageSystem*>(device.get());
            const bool active = system != nullptr && !system->getControllerPaths().empty() &&
                                system->getControllerPaths().begin()->active != 0;
            if (!active || !hasLogicalDrives(*device))
                answer.setUnavailableReason(StorageReason::ATTR_VALUE_UNAVAILABLE_REASON_CONTROLLER_NOT_CONFIGURED);
        }
        if (!answer.isAvailable())
            device->unpublishAttribute(Interface::StorageMod::StorageSystem::ATTR_NAME_SSP_STATE);
        return answer;
    }
};

}  // namespace

DiscoverInitiator::DiscoverInitiator() : Core::DeviceOperation(ALL_DISCOVERY_PASSES) {}

DiscoverInitiator::~DiscoverInitiator() = default;

Core::OperationReturn DiscoverInitiator::visit(Schema::StorageSystem& system)
{
    Core::OperationReturn result(Interface::QORLMod::OperationReturn::ATTR_VALUE_STATUS_SUCCESS);
    const Core::OperationReturn failure(Interface::QORLMod::OperationReturn::ATTR_VALUE_STATUS_FAILURE);
    system.unpublishAttribute(Interface::StorageMod::StorageSystem::ATTR_NAME_SSP_STATE);
    const Common::shared_ptr<Core::Device> self = sharedOf(system);
    Common::string busType;
    if (self) {
        Core::DeviceFinder finder(self);
        finder.addCriterion(Core::AttributePair(
            Interface::QORLMod::Device::ATTR_NAME_TYPE,
            Core::AttributeValue(Interface::StorageMod::ArrayController::ATTR_VALUE_TYPE_ARRAY_CONTROLLER)));
        const Common::shared_ptr<Core::Device> controller = finder.findFirst(Core::DeviceFinder::SEARCH_DOWN);
        if (controller)
            busType = controller->getValueString(Interface::StorageMod::ArrayController::ATTR_NAME_BUS_TYPE);
    }
    SenseControllerCommand<IdentifyControllerTrait> identify;
    if (!sendCommandPublishStatus(identify, system, result))
        return result;
    const bool eightByteForm = hasSasFeatures(*identify.payload()) ||
                               busType == Interface::StorageMod::ArrayController::ATTR_VALUE_BUS_TYPE_FIBRE;

    Common::list<Common::string> ids;
    if (self && FilterIsSSP2Controller().apply(self).isAvailable() && !readAccessList(system, ids))
        return failure;

    SenseControllerCommand<ReadServerNameTrait> names;
    if (!names.execute(system))
        return failure;
    Common::map<Common::string, Common::string> connectionNames;
    {
        const auto* table = reinterpret_cast<const std::uint8_t*>(names.payload());
        // Entries past the received table are not read.
        const std::size_t room = (names.m_payload.size() - sizeof(std::uint16_t)) / SERVER_NAME_ENTRY;
        const std::size_t count = std::min<std::size_t>(names.payload()->wFirstWord, room);
        Common::list<Common::string> found;
        for (std::size_t k = 0; k < count; ++k) {
            const std::uint8_t* entry = table + sizeof(std::uint16_t) + SERVER_NAME_ENTRY * k;
            const Common::string id = idOf(entry + SERVER_NAME_ID_OFFSET, eightByteForm);
            if (connectionNames.find(id) == connectionNames.end())
                connectionNames[id] = printableText(reinterpret_cast<const char*>(entry), ID_TEXT_WIDTH);
            found.push_back(id);
        }
        merge(ids, found);
    }

    Common::list<Common::string> loggedIn;
    for (std::uint8_t selector = 0; selector < 2; ++selector) {
        GetLoggedInDevices logins(selector);
        const bool sent = logins.execute(system);
        if (!sent && selector == 0)
            return failure;
        for (std::uint32_t n = 0; sent && n < logins.count(); ++n)
            loggedIn.push_back(idOf(logins.entry(n), eightByteForm));
    }
    merge(ids, loggedIn);

    Common::list<Common::string> local;
    const Common::shared_ptr<Core::Device> parent = system.getParent();
    if (parent) {
        Core::DeviceFinder rootFinder(parent);
        rootFinder.addCriterion(
            Core::AttributePair(Interface::QORLMod::Device::ATTR_NAME_TYPE,
                                Core::AttributeValue(Interface::QORLMod::ModRoot::ATTR_VALUE_TYPE_MOD_ROOT)));
        const Common::shared_ptr<Core::Device> root = rootFinder.findFirst(Core::DeviceFinder::SEARCH_UP);
        Common::list<Common::shared_ptr<Core::Device> > adapters;
        if (root) {
            Core::DeviceFinder finder(root);
            finder.addCriterion(
                Core::AttributePair(Interface::QORLMod::Device::ATTR_NAME_TYPE,
                                    Core::AttributeValue(Interface::StorageMod::HostBusAdapter::ATTR_VALUE_TYPE_HBA)));
            finder.findAll(adapters, Core::DeviceFinder::SEARCH_DOWN);
        }
        for (auto it = adapters.begin(); it != adapters.end(); ++it) {
            const Core::Device& adapter = **it;
            if (busType == Interface::StorageMod::ArrayController::ATTR_VALUE_BUS_TYPE_FIBRE &&
                adapter.hasAttribute(Interface::StorageMod::HostBusAdapter::ATTR_NAME_WWN_PORT)) {
                local.push_back(adapter.getValueString(Interface::StorageMod::HostBusAdapter::ATTR_NAME_WWN_PORT));
            } else if (busType == Interface::StorageMod::ArrayController::ATTR_VALUE_BUS_TYPE_SCSI &&
                       adapter.hasAttribute(Interface::StorageMod::HostBusAdapter::ATTR_NAME_SAS_ADDRESS)) {
                const Core::AttributeValue value =
                    adapter.getAttribute(Interface::StorageMod::HostBusAdapter::ATTR_NAME_SAS_ADDRESS);
                if (const auto* list = value.getValue().get<Common::list<Core::AttributeValue> >())
                    for (auto element = list->begin(); element != list->end(); ++element)
                        local.push_back(element->getValue().toString());
            } else if (busType == Interface::StorageMod::ArrayController::ATTR_VALUE_BUS_TYPE_SCSI &&
                       adapter.hasAttribute(Interface::StorageMod::HostBusAdapter::ATTR_NAME_ACCESS_ID)) {
                local.push_back(adapter.getValueString(Interface::StorageMod::HostBusAdapter::ATTR_NAME_ACCESS_ID));
            }
        }
    }
    merge(ids, local);

    const bool hostModeSupport = self && FilterIsHostModeController().apply(self).isAvailable();
    Common::map<Common::string, Common::string> hostModes;
    if (hostModeSupport) {
        Common::list<Common::string> found;
        if (!readHostModes(system, hostModes, found))
            return failure;
        merge(ids, found);
    }

    for (auto id = ids.begin(); id != ids.end(); ++id) {
        // An id that reads empty is skipped, not taken as the end of the
        // list: one blank table entry must not hide every later initiator.
        if (id->length() == 0)
            continue;
        Common::shared_ptr<Core::Device> initiator(new Schema::Initiator(*id));
        initiator->publishAttribute(
            Core::AttributePair(Interface::StorageMod::Initiator::ATTR_NAME_CONNECTION_NAME,
                                Core::AttributeValue(connectionNames[*id])));
        initiator->publishAttribute(Core::AttributePair(
            Interface::StorageMod::ArrayController::ATTR_NAME_LOCATION,
            Core::AttributeValue(contains(local, *id)
                                     ? Interface::StorageMod::ArrayController::ATTR_VALUE_LOCATION_LOCAL
                                     : Interface::StorageMod::ArrayController::ATTR_VALUE_LOCATION_REMOTE)));
        initiator->publishAttribute(Core::AttributePair(
            Interface::StorageMod::Initiator::ATTR_NAME_STATUS,
            Core::AttributeValue(contains(loggedIn, *id)
                                     ? Interface::StorageMod::Initiator::ATTR_VALUE_STATUS_ONLINE
                                     : Interface::StorageMod::Initiator::ATTR_VALUE_STATUS_OFFLINE)));
        if (hostModeSupport) {
            const Common::string mode = hostModes[*id];
            initiator->publishAttribute(
                Core::AttributePair(Interface::StorageMod::Initiator::ATTR_NAME_HOST_MODE,
                                    Core::AttributeValue(mode.empty() ? Common::string(DEFAULT_HOST_MODE) : mode)));
        }
        system.publishDevice(initiator);
    }
    return result;
}

Common::string DiscoverInitiator::getName() const
{
    return Common::string(Interface::StorageMod::StorageSystem::OPERATION_DISCOVER_INITIATORS);
}

int DiscoverInitiator::getKind() const
{
    return DISCOVER_KIND;
}

Common::shared_ptr<Core::Filter> DiscoverInitiator::pFilterImpl() const
{
    return Common::shared_ptr<Core::Filter>(new DiscoverInitiatorFilter());
}

}  // namespace Operations
