#include "operations/host_access/host_access_support.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "common/compound_values.h"
#include "common/string_utils.h"
#include "core/attributes.h"
#include "interface/qorl_mod/operation_return.h"
#include "interface/storage_mod/array_controller.h"
#include "schema/controller_status_filters.h"
#include "schema/filters/controller_feature_filters.h"
#include "schema/filters/filter_support.h"
#include "schema/storage_system.h"

namespace Operations::HostAccess {

namespace {

constexpr std::size_t ENTRY_SIZE = 32;
constexpr std::size_t ID_FIELD = 16;
constexpr std::size_t ID_BYTES = 8;
constexpr char SEPARATORS[] = "=;[]<>&\"";

Common::string textOf(const std::uint8_t* field, std::size_t width)
{
    std::size_t length = 0;
    while (length < width && field[length] != 0)
        ++length;
    return Common::string(reinterpret_cast<const char*>(field), length);
}

void putText(std::uint8_t* field, std::size_t width, const Common::string& text)
{
    std::memset(field, 0, width);
    std::memcpy(field, text.c_str(), std::min(width, text.length()));
}

void putIdBytes(std::uint8_t* field, const Common::string& id)
{
    const Common::string bytes = Common::hexStringToBytes(id);
    std::memset(field, 0, ID_FIELD);
    std::memcpy(field, bytes.c_str(), std::min(ID_BYTES, bytes.length()));
}

}  // namespace

void adoptInTurn(Core::FilterReturn& result, const DevicePtr& device, std::initializer_list<Core::Filter*> filters)
{
    for (Core::Filter* filter : filters)
        if (result.isAvailable())
            FilterSupport::adopt(result, *filter, device);
}

Core::FilterReturn presentationControllerFilter(const DevicePtr& device)
{
    Core::FilterReturn result;
    FilterControllerStatus status;
    FilterConfiguredController configured;
    FilterIsSSP2Controller ssp;
    adoptInTurn(result, device, {&status, &configured, &ssp});
    return result;
}

Common::string busTypeBelow(const DevicePtr& owner)
{
    const DevicePtr controller =
        FilterSupport::findFirstOfType(owner, Interface::StorageMod::ArrayController::ATTR_VALUE_TYPE_ARRAY_CONTROLLER);
    return controller ? controller->getValueString(Interface::StorageMod::ArrayController::ATTR_NAME_BUS_TYPE)
                      : Common::string();
}

bool usesByteIds(const DevicePtr& owner)
{
    if (!owner)
        return false;
    FilterSASControllerFeatures sas;
    return sas.evaluate(owner).isAvailable() ||
           busTypeBelow(owner) == Interface::StorageMod::ArrayController::ATTR_VALUE_BUS_TYPE_FIBRE;
}

bool isCaptureSafeName(const Common::string& name)
{
    for (std::size_t i = 0; i < name.length(); ++i) {
        const char c = name.c_str()[i];
        if (c < 0x20 || c > 0x7E || std::strchr(SEPARATORS, c) != nullptr)
            return false;
    }
    return true;
}

bool isByteIdText(const Common::string& id)
{
    if (id.length() != 2 * ID_BYTES)
        return false;
    for (std::size_t i = 0; i < id.length(); ++i)
        if (!std::isxdigit(static_cast<unsigned char>(id.c_str()[i])))
            return false;
    return true;
}

std::vector<ServerName> parseServerNames(const SERVER_NAME_TABLE& table, bool byteIds)
{
    std::vector<ServerName> entries;
    const std::size_t count = std::min<std::size_t>(table.wFirstWord, MAX_SERVER_NAMES);
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t* entry = table.pbEntries + ENTRY_SIZE * i;
        ServerName name;
        name.name = textOf(entry, NAME_FIELD);
        name.id = byteIds ? formatHexBytes(entry + NAME_FIELD, ID_BYTES, Common::string())
                          : textOf(entry + NAME_FIELD, ID_FIELD);
        entries.push_back(name);
    }
    return entries;
}

bool buildServerNames(const std::vector<ServerName>& entries, bool byteIds, SERVER_NAME_TABLE& table)
{
    std::memset(&table, 0, sizeof table);
    if (entries.size() > MAX_SERVER_NAMES)
        return false;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        std::uint8_t* entry = table.pbEntries + ENTRY_SIZE * i;
        putText(entry, NAME_FIELD, entries[i].name);
        if (byteIds)
            putIdBytes(entry + NAME_FIELD, entries[i].id);
        else
            putText(entry + NAME_FIELD, ID_FIELD, entries[i].id);
    }
    table.wFirstWord = static_cast<std::uint16_t>(entries.size());
    return true;
}

Common::string entryIdText(const AccessControlEntry& entry)
{
    if (entry.accessIdType == AccessControlEntry::TRANSPORT_ID)
        return formatHexBytes(entry.identifier, ID_BYTES, Common::string());
    std::uint8_t text[ID_FIELD];
    std::memcpy(text, entry.identifier, ID_BYTES);
    std::memcpy(text + ID_BYTES, entry.identifier2, ID_BYTES);
    return textOf(text, ID_FIELD);
}

Common::string portIdText(const HostAttributeEntry& entry)
{
    return formatHexBytes(entry.identifier1, ID_BYTES, Common::string());
}

AccessControlEntry* findEntry(Common::list<AccessControlEntry>& entries, const Common::string& initiatorId)
{
    for (auto entry = entries.begin(); entry != entries.end(); ++entry)
        if (entryIdText(*entry) == initiatorId)
            return &*entry;
    return nullptr;
}

AccessControlEntry newEntry(const DevicePtr& system, const Common::string& initiatorId)
{
    AccessControlEntry entry;
    const bool fibre = busTypeBelow(system) == Interface::StorageMod::ArrayController::ATTR_VALUE_BUS_TYPE_FIBRE;
    FilterSASControllerFeatures sas;
    if (fibre || (system && sas.evaluate(system).isAvailable())) {
        entry.accessIdType = AccessControlEntry::TRANSPORT_ID;
        entry.protocolId = fibre ? AccessControlEntry::PROTOCOL_FIBRE_CHANNEL : AccessControlEntry::PROTOCOL_SAS;
        const Common::string bytes = Common::hexStringToBytes(initiatorId);
        std::memcpy(entry.identifier, bytes.c_str(), std::min(ID_BYTES, bytes.length()));
    } else {
        entry.accessIdType = AccessControlEntry::ACCESS_ID;
        std::uint8_t text[ID_FIELD] = {};
        std::memcpy(text, initiatorId.c_str(), std::min(ID_FIELD, initiatorId.length()));
        std::memcpy(entry.identifier, text, ID_BYTES);
        std::memcpy(entry.identifier2, text + ID_BYTES, ID_BYTES);
    }
    return entry;
}

Core::OperationReturn refusedCommand(const SCSIStatus& command)
{
    Core::OperationReturn result(Interface::QORLMod::OperationReturn::ATTR_VALUE_STATUS_FAILURE);
    publishCommandStatus(command, result);
    return result;
}

Core::OperationReturn failedWithReason(const char* reason)
{
    Core::OperationReturn result(Interface::QORLMod::OperationReturn::ATTR_VALUE_STATUS_FAILURE);
    result.publishAttribute(Core::AttributePair(Interface::QORLMod::OperationReturn::ATTR_NAME_OPERATION_FAILURE_REASON,
                                                Core::AttributeValue(reason)));
    return result;
}

bool sendAccessList(SCSIDevice& access, const Common::list<AccessControlEntry>& entries, unsigned int generation,
                    Core::OperationReturn& refusal)
{
    auto next = entries.begin();
    bool first = true;
    while (next != entries.end()) {
        if (!first) {
            // Each accepted list moves the generation on; the next command
            // must name the new one.
            Common::list<AccessControlEntry> reported;
            SSP2ReportACL report(&reported, &generation);
            if (!executeWithManagementKey(report, access)) {
                refusal = refusedCommand(report);
                return false;
            }
        }
        first = false;
        Common::list<AccessControlEntry> batch;
        for (std::size_t n = 0; n < MAX_ENTRIES_PER_COMMAND && next != entries.end(); ++n, ++next)
            batch.push_back(*next);
        SSP2ManageACL manage(&batch, accessControlSettings().managementKey, generation);
        if (!executeWithManagementKey(manage, access)) {
            refusal = refusedCommand(manage);
            return false;
        }
    }
    return true;
}

}  // namespace Operations::HostAccess
