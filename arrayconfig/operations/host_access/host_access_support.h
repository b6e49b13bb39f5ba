// What the host-access operations share: the controller below a storage
// system and the form of its initiator ids, the server-name table read and
// written whole, connection-name texts that are safe in a capture, the
// identifier texts of access-list and host-table records, and sending an
// access list in as many commands as its length needs.
#ifndef ARRAYCONFIG_OPERATIONS_HOST_ACCESS_SUPPORT_H
#define ARRAYCONFIG_OPERATIONS_HOST_ACCESS_SUPPORT_H

#include <cstddef>
#include <initializer_list>
#include <vector>

#include "commands/access_control_commands.h"
#include "commands/bmic_traits.h"
#include "commands/scsi_status.h"
#include "common/pointers.h"
#include "common/string.h"
#include "core/device.h"
#include "core/device_operation.h"

namespace Operations::HostAccess {

typedef Common::shared_ptr<Core::Device> DevicePtr;

// The server-name table holds this many entries and no more.
constexpr std::size_t MAX_SERVER_NAMES = 63;
constexpr std::size_t NAME_FIELD = 16;
// An access-list command carries at most this many entries.
constexpr std::size_t MAX_ENTRIES_PER_COMMAND = 91;
// The LUN that stands for every LUN of the storage system.
constexpr unsigned short ALL_LUNS = 0xFFFF;

// Applies the filters to the device in turn while the result stays
// available; each answer replaces the result whole, so the first refusal's
// reason stands.
void adoptInTurn(Core::FilterReturn& result, const DevicePtr& device, std::initializer_list<Core::Filter*> filters);
// What presentation needs of a device's controller: a status that takes
// commands, a configuration, and a model with the access list.
Core::FilterReturn presentationControllerFilter(const DevicePtr& device);
// The bus type of the first array controller below the device ("" when none).
Common::string busTypeBelow(const DevicePtr& owner);
// Whether the controller names initiators by their 8 id bytes: it has SAS
// features or a fibre bus.
bool usesByteIds(const DevicePtr& owner);

// Printable ASCII without the characters that separate the lines and fields
// of an INI or XML capture, so that a name cannot break the file it lands in.
bool isCaptureSafeName(const Common::string& name);
// Exactly 16 hexadecimal digits: the only text that gives 8 id bytes.
bool isByteIdText(const Common::string& id);

// One entry of the server-name table: the id as the device model writes it
// (16 upper-case digits for byte ids, else the id text) and the name.
struct ServerName {
    Common::string id;
    Common::string name;
};
// The entries of a table as read, in table order. A count above the table's
// room is taken as the room: no read goes past the payload.
std::vector<ServerName> parseServerNames(const SERVER_NAME_TABLE& table, bool byteIds);
// The table of the entries, in order; false when they do not fit.
bool buildServerNames(const std::vector<ServerName>& entries, bool byteIds, SERVER_NAME_TABLE& table);

// The identifier text of an access-list entry and of a host-table record, as
// initiator discovery names the initiator the record belongs to.
Common::string entryIdText(const AccessControlEntry& entry);
Common::string portIdText(const HostAttributeEntry& entry);
// The first access-list entry of the initiator, or null.
AccessControlEntry* findEntry(Common::list<AccessControlEntry>& entries, const Common::string& initiatorId);
// A new entry naming the initiator in the form the controller's bus takes,
// with no LUNs.
AccessControlEntry newEntry(const DevicePtr& system, const Common::string& initiatorId);

// The failure of an operation whose command the controller refused, with
// what the controller answered (its status and sense, as the send routine
// publishes them), so that the user learns why.
Core::OperationReturn refusedCommand(const SCSIStatus& command);
// The failure of a change the operation found impossible itself, with the
// reason (an ATTR_VALUE_OPERATION_FAILURE_REASON_ value).
Core::OperationReturn failedWithReason(const char* reason);

// Sends the entries under the key exchange, at most 91 to a command; each
// later command takes the generation a fresh report gives. False at the
// first refusal, whose answer is then the refusal.
bool sendAccessList(SCSIDevice& access, const Common::list<AccessControlEntry>& entries, unsigned int generation,
                    Core::OperationReturn& refusal);

}  // namespace Operations::HostAccess

#endif
