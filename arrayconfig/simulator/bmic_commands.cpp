#include "bmic_commands.h"

#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "array_groups.h"
#include "byte_layout.h"
#include "configuration.h"
#include "configuration_lock.h"
#include "device_discovery_logins.h"
#include "drive_erase.h"
#include "firmware_flash.h"
#include "kept_sep_firmware.h"
#include "logical_drive_slots.h"
#include "kept_device_settings.h"
#include "maintenance.h"
#include "partner_controllers.h"
#include "payload_fields.h"
#include "replies.h"
#include "split_mirror.h"
#include "storage_access_control.h"
#include "transformations.h"

namespace StandIn {

namespace {

// READ and WRITE LOGICAL DRIVE (0x20, 0x30) are answered before these, by
// logical_drive_blocks.cpp.
namespace Opcode {
constexpr std::uint8_t IDENTIFY_LOGICAL_DRIVE = 0x10;
constexpr std::uint8_t IDENTIFY_CONTROLLER = 0x11;
constexpr std::uint8_t SENSE_LOGICAL_DRIVE_STATUS = 0x12;
constexpr std::uint8_t IDENTIFY_PHYSICAL_DRIVE = 0x15;
constexpr std::uint8_t SET_MAINTENANCE = 0x16;
constexpr std::uint8_t SENSE_MAINTENANCE = 0x17;
constexpr std::uint8_t SENSE_DEFERRED_UPDATE_STATUS = 0x27;
constexpr std::uint8_t NVRAM_PASS_THROUGH = 0x46;
constexpr std::uint8_t SENSE_LOGICAL_DRIVE_CONFIGURATION = 0x50;
constexpr std::uint8_t SET_LOGICAL_DRIVE_CONFIGURATION = 0x51;
constexpr std::uint8_t BYPASS_VOLUME_STATE = 0x52;
constexpr std::uint8_t CHANGE_LOGICAL_DRIVE_CONFIGURATION = 0x54;
constexpr std::uint8_t SENSE_ORIGINAL_CONFIGURATION = 0x55;
constexpr std::uint8_t REORDER_LOGICAL_DRIVES = 0x56;
constexpr std::uint8_t LABEL_LOGICAL_DRIVE = 0x57;
constexpr std::uint8_t SENSE_EXPANSION_ABILITY = 0x59;
constexpr std::uint8_t MIRROR_DRIVE_PAIR_INFO = 0x5D;
constexpr std::uint8_t JOIN_SPLIT_LOGICAL_DRIVE = 0x5E;
constexpr std::uint8_t SET_SURFACE = 0x60;  // status (1536 bytes) or delay (512)
constexpr std::uint8_t SET_MNP_DELAY = 0x62;
constexpr std::uint8_t SET_CONTROLLER_PARAMETERS = 0x63;
constexpr std::uint8_t SENSE_CONTROLLER_PARAMETERS = 0x64;
constexpr std::uint8_t SENSE_BUS_PARAMETERS = 0x65;
constexpr std::uint8_t SENSE_SUBSYSTEM_INFORMATION = 0x66;
constexpr std::uint8_t SENSE_EXTERNAL_BOX_PARAMETERS = 0x67;
constexpr std::uint8_t FLASH_IMAGE = 0x6C;  // cache module, or drive carrier with parameter bit 16
constexpr std::uint8_t SENSE_SURFACE_STATUS = 0x70;
constexpr std::uint8_t SENSE_MNP_STATUS = 0x72;
constexpr std::uint8_t SET_REDUNDANT_PARAMETERS = 0x81;
constexpr std::uint8_t SENSE_REDUNDANT_PARAMETERS = 0x82;
constexpr std::uint8_t DISABLE_OTHER_CONTROLLER = 0x89;
constexpr std::uint8_t PASS_THROUGH_SPECIAL_INQUIRY = 0x92;
constexpr std::uint8_t PAUSE_BACKGROUND_ACTIVITY = 0x98;
constexpr std::uint8_t RESUME_BACKGROUND_ACTIVITY = 0x99;
constexpr std::uint8_t MNP_STATISTICS = 0xA0;  // sense (data in) or reset (data out)
constexpr std::uint8_t SET_CACHE_CONFIGURATION = 0xC0;
constexpr std::uint8_t SENSE_CACHE_CONFIGURATION = 0xC1;
constexpr std::uint8_t FLUSH_DISABLE_CACHE = 0xC2;
constexpr std::uint8_t LOCK_MANAGEMENT = 0xD4;
constexpr std::uint8_t WRITE_SERVER_NAME = 0xD6;
constexpr std::uint8_t READ_SERVER_NAME = 0xD7;
constexpr std::uint8_t ACCEPT_MEDIA_EXCHANGE = 0xE0;
constexpr std::uint8_t ERASE_DRIVE = 0xE4;
constexpr std::uint8_t SENSE_ERASE_PROGRESS = 0xE5;
constexpr std::uint8_t SET_MNP_STATISTICS = 0xF3;
constexpr std::uint8_t TOGGLE_ACTIVE_ROM = 0xFC;
}  // namespace Opcode

// Sizes of the records that travel without a layout of their own.
constexpr std::size_t SERVER_NAME_TABLE_SIZE = 2048;
constexpr std::size_t NVRAM_PAGE_SIZE = 256;

// The caching logical-unit commands put a 1 in the low byte of the unit
// field and a sub-operation in the parameter's upper half.
constexpr std::uint16_t CACHE_UNIT_LOW_BYTE = 0x0001;
constexpr std::uint32_t CACHE_STATISTICS = 1;
constexpr std::uint32_t CACHE_RAM_INFO = 3;
constexpr std::uint32_t CACHE_CREATE = 1;
constexpr std::uint32_t CACHE_DESTROY_FLAGGED = 2;
constexpr std::uint32_t CACHE_DESTROY = 3;
constexpr std::uint32_t CACHE_CHANGE_PARAMETERS = 5;

// NVRAM pass-through: the device in the parameter's top byte, bit 16 for a write.
constexpr std::uint32_t NVRAM_WRITE_BIT = 0x10000;
// Drive-carrier images are told from cache-module images by bit 16.
constexpr std::uint32_t DRIVE_CARRIER_IMAGE_BIT = 0x10000;

Completion replyIn(const std::vector<std::uint8_t>& reply, const BmicCall& call) {
    const auto count = std::min<std::size_t>(reply.size(), call.dataLength);
    if (count > 0 && call.data != nullptr) std::memcpy(call.data, reply.data(), count);
    Completion completion;
    if (call.dataLength < reply.size()) completion.commandStatus = CommandStatus::DATA_OVERRUN;
    if (call.dataLength > reply.size()) completion.commandStatus = CommandStatus::DATA_UNDERRUN;
    return completion;
}

// The payload of a data-out command, zero-extended to `size`.
std::vector<std::uint8_t> payloadOut(std::size_t size, const BmicCall& call) {
    std::vector<std::uint8_t> payload(size, 0);
    const auto count = std::min<std::size_t>(size, call.dataLength);
    if (count > 0 && call.data != nullptr) std::memcpy(payload.data(), call.data, count);
    return payload;
}

std::uint16_t driveIndexOf(const BmicCall& call) {
    return static_cast<std::uint16_t>((call.parameter >> 24) | (call.unit & 0xFF00));
}

Json* physicalDrive(Json& domain, std::uint64_t index) {
    if (!domain.contains("physical_drives")) return nullptr;
    for (auto& drive : domain["physical_drives"])
        if (memberNumber(drive, "index", ~std::uint64_t{0}) == index) return &drive;
    return nullptr;
}

// Drive-addressed commands name a drive of a controller without the SAS
// features by its index plus 128 (one byte of drive number): such a number
// that no drive has is read back as the index it stands for.
Json* addressedDrive(Json& domain, const BmicCall& call) {
    const std::uint16_t index = driveIndexOf(call);
    Json* drive = physicalDrive(domain, index);
    if (drive == nullptr && index >= 128 && index < 256) drive = physicalDrive(domain, index - 128);
    return drive;
}

std::vector<std::uint64_t> mapMembers(const std::string& hex) {
    const auto bytes = hexBytes(hex, "drive map");
    std::vector<std::uint64_t> members;
    for (std::size_t n = 0; n < bytes.size() * 8; ++n)
        if (bytes[n / 8] & (1u << (n % 8))) members.push_back(n);
    return members;
}

// The RAID level a configuration record describes (the inverse of
// Configuration::raidGeometry); empty when it names none.
std::string raidLevel(const Json& fields, std::size_t driveCount) {
    // Parity is striped over all drives only in distribution mode 2; any
    // other mode (7, as the program writes and the stand-in answers) means
    // parity groups.
    constexpr std::uint64_t DISTRIBUTED = 2;
    const auto fault = jsonNumber(fields["wFaultToleranceMode"], "mode");
    const bool groups = jsonNumber(fields["bDataDistributionMode"], "distribution") != DISTRIBUTED;
    switch (fault) {
    case 0: return "0";
    case 1: return "4";
    // A mirror of two drives is RAID 1 whatever the consumed count says:
    // the program leaves that field as the empty slot had it.
    case 2: return driveCount == 2 ? "1" : "10";
    case 3: return groups ? "50" : "5";
    case 5: return groups ? "60" : "6";
    case 6: return driveCount == 3 ? "1ADM" : "10ADM";
    default: return "";
    }
}

// The size a record gives through its geometry when it carries no block
// count: cylinders x heads x sectors of its parameter table.
std::uint64_t geometryBlocks(const Json& fields) {
    constexpr std::size_t CYLINDERS = 0, HEADS = 2, SECTORS = 14;
    const auto table = hexBytes(fields["logicalDriveParamTable"].get<std::string>(), "parameter table");
    if (table.size() <= SECTORS) return 0;
    const std::uint64_t cylinders = table[CYLINDERS] | (static_cast<std::uint64_t>(table[CYLINDERS + 1]) << 8);
    return cylinders * table[HEADS] * table[SECTORS];
}

// Blocks of a drive the controller may place data on: its blocks less the
// reserved blocks IDENTIFY PHYSICAL DRIVE reports.
std::uint64_t usableBlocks(const Json& drive) {
    const auto blocks = memberNumber(drive, "blocks", 0);
    const auto identify = drive.find("identify_physical_drive");
    const auto reserved = identify != drive.end() && identify->is_object() ? memberNumber(*identify, "dwReservedBlocks", 0) : 0;
    return blocks > reserved ? blocks - reserved : 0;
}

// The halves of a half-split array lie on drives of their own.
bool sharesDrive(const Configuration::LogicalDriveView& one, const Configuration::LogicalDriveView& other) {
    for (const auto index : one.drives)
        if (std::find(other.drives.begin(), other.drives.end(), index) != other.drives.end()) return true;
    return false;
}

// Logical drives that were given their extent (written by the program) must
// end within every drive of their array and must not share blocks with
// another logical drive of the array.
bool extentsFit(Json& domain) {
    const auto views = Configuration::logicalDrives(domain);
    for (const auto& view : views) {
        if (!view.logicalDrive->contains("data_offset")) continue;
        const auto end = view.dataOffset + view.blocksPerDrive;
        if (end < view.dataOffset) return false;
        for (const auto index : view.drives) {
            const Json* drive = physicalDrive(domain, index);
            if (drive == nullptr || end > usableBlocks(*drive)) return false;
        }
        for (const auto& other : views)
            if (other.logicalDrive != view.logicalDrive && other.array == view.array && sharesDrive(view, other) &&
                other.dataOffset < end && view.dataOffset < other.dataOffset + other.blocksPerDrive)
                return false;
    }
    return true;
}

// The controller's logical-drive limit as IDENTIFY CONTROLLER answers it.
std::uint64_t logicalDriveLimit(const Json& domain) {
    constexpr std::uint64_t DEFAULT_LIMIT = 32;
    const auto identify = domain.find("identify_controller");
    if (identify == domain.end() || !identify->is_object()) return DEFAULT_LIMIT;
    return memberNumber(*identify, "wMaximumLogicalDevicesSupported", DEFAULT_LIMIT);
}

void dropEmptyArrays(Json& domain) {
    if (!domain.contains("arrays")) return;
    Json kept = Json::array();
    for (auto& array : domain["arrays"])
        if (array.contains("logical_drives") && !array["logical_drives"].empty()) kept.push_back(array);
    domain["arrays"] = kept;
}

// A data-out configuration record for one unit: creates the logical drive
// (on the array whose data drives it names, or on a new array of unassigned
// drives), changes it, or deletes it when it names no drives and no blocks.
// An existing drive is also deleted by its own record sent back with
// wAssignedDrives 0, the way controllers retire a drive.
// Whatever a controller would refuse (a level the drives cannot carry,
// drives of another array) is refused with the state unchanged.
BmicResult configureLogicalDrive(Json& domain, std::uint16_t unit, const std::vector<std::uint8_t>& payload) {
    const Json fields = readFields(logicalDriveConfigLayout(), payload.data());
    // A controller of more than 128 drives takes the sets from the extended
    // maps as well, where the program writes them.
    const auto withExtended = [&](const char* field, bool spareMap) {
        std::vector<std::uint64_t> members = mapMembers(fields[field].get<std::string>());
        for (const auto index : LogicalDriveSlots::extendedMapDrives(payload, domain, spareMap))
            if (std::find(members.begin(), members.end(), index) == members.end()) members.push_back(index);
        std::sort(members.begin(), members.end());
        return members;
    };
    const auto drives = withExtended("pbBigDriveAssignmentMap", false);
    const auto spares = withExtended("pbBigSpareAssignmentMap", true);
    const auto blocks = jsonNumber(fields["qwBigBlocksInLogicalDrive"], "blocks");
    const auto assigned = jsonNumber(fields["wAssignedDrives"], "assigned drives");
    Json candidate = domain;
    if (!candidate.contains("arrays")) candidate["arrays"] = Json::array();

    Json entry = {{"number", unit}};
    Json* existing = Configuration::logicalDriveEntry(candidate, unit);
    if (existing) {
        entry = *existing;
        for (auto& array : candidate["arrays"]) {
            auto& members = array["logical_drives"];
            for (std::size_t i = 0; i < members.size(); ++i)
                if (&members[i] == existing) {
                    members.erase(i);
                    break;
                }
        }
    }
    if ((drives.empty() && blocks == 0) || (existing && assigned == 0)) {
        if (!existing) return {Completion::invalidCommand(), false};
    } else {
        const auto raid = raidLevel(fields, drives.size());
        const auto size = blocks != 0 ? blocks : geometryBlocks(fields);
        const auto stripe = jsonNumber(fields["wDistribution"], "stripe");
        // A new drive needs a stripe to be laid out on its drives.
        if (raid.empty() || size == 0 || (!existing && stripe == 0)) return {Completion::invalidCommand(), false};
        entry["raid"] = raid;
        entry["blocks"] = size;
        if (stripe != 0) entry["stripe_blocks"] = stripe;
        // A drive just made holds nothing the host has mounted yet.
        if (!existing) entry["in_use"] = false;
        if (!existing || entry.contains("data_offset")) {
            // The extent as the record gives it; a rewrite of a fixture drive
            // keeps the layout the fixture derives.
            // The 64-bit field counts only behind a full 32-bit one: a record
            // sent back after a sense still holds the old extended offset.
            constexpr std::uint64_t FULL_32 = 0xFFFFFFFFu;
            const auto offset32 = jsonNumber(fields["dwDataOffset"], "offset");
            const auto extended = jsonNumber(fields["qwExtendedOffsetToData"], "offset");
            entry["data_offset"] = offset32 == FULL_32 && extended != 0 ? extended : offset32;
            // The level's own rule, not the record's consumed count, which the
            // program leaves as the empty slot had it for most levels.
            std::uint64_t consumed = 0;
            try {
                consumed = Configuration::raidGeometry(raid, drives.size(),
                                                       jsonNumber(fields["bNumberOfParityGroups"], "groups"))
                               .drivesConsumed;
            } catch (const FixtureError&) {
                return {Completion::invalidCommand(), false};
            }
            const auto dataDrives = drives.size() > consumed ? drives.size() - consumed : 0;
            entry["blocks_per_drive"] = Configuration::blocksPerDrive(size, static_cast<std::uint16_t>(stripe),
                                                                      static_cast<std::uint16_t>(dataDrives));
        }
        if (const auto groups = jsonNumber(fields["bNumberOfParityGroups"], "groups"); groups != 0)
            entry["parity_groups"] = groups;
        if (const auto signature = jsonNumber(fields["dwSignature"], "signature"); signature != 0)
            entry["signature"] = signature;
        LogicalDriveSlots::keepRecordMarks(entry, fields, !existing);
        SplitMirror::keepSplitMarks(entry, fields);
        if (!ArrayGroups::place(candidate, entry, drives, spares)) return {Completion::invalidCommand(), false};
    }
    dropEmptyArrays(candidate);
    try {
        Configuration::check(candidate, "configuration");
        if (!extentsFit(candidate)) return {Completion::invalidCommand(), false};
    } catch (const FixtureError&) {
        return {Completion::invalidCommand(), false};
    }
    domain = std::move(candidate);
    return {Completion{}, true};
}

// Controller-level pages the stand-in keeps as sent, by opcode pair.
struct StoredPage {
    std::uint8_t senseOpcode;
    std::uint8_t setOpcode;  // 0: read only
    const PayloadLayout& (*layout)();
    const char* key;
};

constexpr StoredPage kStoredPages[] = {
    {Opcode::SENSE_REDUNDANT_PARAMETERS, Opcode::SET_REDUNDANT_PARAMETERS, &redundantParametersLayout,
     "redundant_parameters"},
    {Opcode::SENSE_EXPANSION_ABILITY, 0, &expansionAbilityLayout, "expansion_ability"},
    {Opcode::SENSE_EXTERNAL_BOX_PARAMETERS, 0, &externalBoxParametersLayout, "external_box_parameters"},
    {Opcode::SENSE_MNP_STATUS, 0, &mnpStatusLayout, "mnp_status"},
    {Opcode::SENSE_SURFACE_STATUS, 0, &surfaceStatusLayout, "surface_status"},
    {Opcode::SENSE_MAINTENANCE, Opcode::SET_MAINTENANCE, &maintenanceLayout, "maintenance"},
    {Opcode::SENSE_ERASE_PROGRESS, Opcode::ERASE_DRIVE, &eraseStateLayout, "erase_state"},
};

// Stores a data-out page for the whole domain: both controllers of a storage
// system answer the new values.
void storePage(Json& domain, Json& head, const char* key, Json members) {
    domain[key] = std::move(members);
    if (&head != &domain) head.erase(key);
}

}  // namespace

BmicResult executeBmic(Json& document, const SimObject& target, const BmicCall& call) {
    const bool arrayController = (target.kind == ObjectKind::Controller && target.controllerKind == "array_controller") ||
                                 target.kind == ObjectKind::RemoteController;
    if (!arrayController) return {Completion::invalidCommand(), false};
    Json& domain = document[target.domain];
    Json& head = document[target.head];
    const bool dataIn = call.mode == Mode::DATA_IN;
    const bool dataOut = call.mode == Mode::DATA_OUT;
    const bool noData = call.mode == Mode::NO_DATA;
    const BmicResult invalid{Completion::invalidCommand(), false};
    const BmicResult done{Completion{}, true};

    auto senseIn = [&](const std::vector<std::uint8_t>& reply) -> BmicResult {
        if (!dataIn) return invalid;
        return {replyIn(reply, call), false};
    };

    if (const auto flash = FirmwareFlash::execute(domain, head, call, call.powerLoss)) return *flash;
    if (const auto erase = DriveErase::execute(domain, head, call)) return *erase;

    for (const auto& page : kStoredPages) {
        if (call.opcode == page.senseOpcode) {
            if (call.opcode == Opcode::SENSE_REDUNDANT_PARAMETERS) break;  // derived below
            return senseIn(Replies::lengthStatedPayload(page.layout(), domain, head, page.key));
        }
        if (page.setOpcode != 0 && call.opcode == page.setOpcode) {
            if (!dataOut) return invalid;
            storePage(domain, head, page.key, readFields(page.layout(), payloadOut(page.layout().size, call).data()));
            return done;
        }
    }

    switch (call.opcode) {
    case Opcode::IDENTIFY_CONTROLLER:
        return senseIn(Replies::identifyController(domain, head));
    case Opcode::SENSE_CONTROLLER_PARAMETERS:
        return senseIn(Replies::controllerParameters(domain, head));
    case Opcode::SENSE_SUBSYSTEM_INFORMATION:
        return senseIn(Replies::subsystemParameters(domain, head));
    case Opcode::SENSE_REDUNDANT_PARAMETERS:
        return senseIn(Replies::redundantParameters(domain, head));
    case Opcode::SENSE_BUS_PARAMETERS:
        return senseIn(Replies::busParameters(domain, head));
    case Opcode::SENSE_LOGICAL_DRIVE_CONFIGURATION:
        if (Configuration::logicalDriveEntry(domain, call.unit) == nullptr)
            return senseIn(LogicalDriveSlots::freeSlotTemplate(domain));
        return senseIn(Replies::logicalDriveConfig(domain, call.unit));
    case Opcode::SENSE_ORIGINAL_CONFIGURATION:
        return senseIn(Replies::logicalDriveConfig(domain, call.unit));
    case Opcode::IDENTIFY_LOGICAL_DRIVE:
        return senseIn(Replies::identifyLogicalDrive(domain, call.unit));
    case Opcode::SET_CONTROLLER_PARAMETERS: {
        if (!dataOut) return invalid;
        const auto& layout = controllerParametersLayout();
        storePage(domain, head, "controller_parameters", readFields(layout, payloadOut(layout.size, call).data()));
        return done;
    }
    case Opcode::SET_MNP_DELAY: {
        if (!dataOut) return invalid;
        const Json delay = readFields(mnpDelayLayout(), payloadOut(mnpDelayLayout().size, call).data());
        objectMember(domain, "mnp_status")["wMNPDelay"] = delay["wDelay"];
        return done;
    }
    case Opcode::SET_SURFACE: {
        if (!dataOut) return invalid;
        // The surface-status record and the delay record share the opcode;
        // only their lengths tell them apart.
        if (call.dataLength >= surfaceStatusLayout().size) {
            storePage(domain, head, "surface_status",
                      readFields(surfaceStatusLayout(), payloadOut(surfaceStatusLayout().size, call).data()));
        } else {
            const Json delay = readFields(surfaceDelayLayout(), payloadOut(surfaceDelayLayout().size, call).data());
            objectMember(domain, "surface_status")["wSurfaceDelay"] = delay["wDelay"];
        }
        return done;
    }
    case Opcode::SENSE_CACHE_CONFIGURATION: {
        if ((call.unit & 0xFF) != CACHE_UNIT_LOW_BYTE)
            return senseIn(Replies::lengthStatedPayload(cacheConfigStatusLayout(), domain, head, "cache_config_status"));
        const std::uint32_t operation = call.parameter >> 16;
        const std::string index = std::to_string(call.parameter & 0xFFFF);
        if (operation == CACHE_RAM_INFO)
            return senseIn(Replies::composePayload(luCacheRamInfoLayout(), Json::object(), domain, head, "lu_cache_ram_info"));
        if (operation == CACHE_STATISTICS) {
            const Json& caches = domain.contains("lu_caches") ? domain["lu_caches"] : Json::object();
            if (!caches.contains(index)) return invalid;
            return senseIn(Replies::drivePayload(luCacheStatsLayout(), {{"bCacheState", 1}}, caches[index], "statistics"));
        }
        return invalid;
    }
    case Opcode::SET_CACHE_CONFIGURATION: {
        if (!dataOut) return invalid;
        if ((call.unit & 0xFF) != CACHE_UNIT_LOW_BYTE) {
            storePage(domain, head, "cache_config_status",
                      readFields(cacheConfigStatusLayout(), payloadOut(cacheConfigStatusLayout().size, call).data()));
            return done;
        }
        const std::uint32_t operation = call.parameter >> 16;
        const std::string index = std::to_string(call.parameter & 0xFFFF);
        Json& caches = objectMember(domain, "lu_caches");
        const Json settings = readFields(luCacheCreateLayout(), payloadOut(luCacheCreateLayout().size, call).data());
        if (operation == CACHE_CREATE) {
            if (caches.contains(index) || !LogicalDriveSlots::linkPair(domain, call.parameter & 0xFFFF, settings))
                return invalid;
            objectMember(domain, "lu_caches")[index] = {{"settings", settings}};
        } else if (operation == CACHE_CHANGE_PARAMETERS) {
            if (!caches.contains(index)) return invalid;
            caches[index]["settings"] = settings;
        } else if (operation == CACHE_DESTROY || operation == CACHE_DESTROY_FLAGGED) {
            if (!caches.contains(index)) return invalid;
            LogicalDriveSlots::unlinkPair(domain, call.parameter & 0xFFFF);
            objectMember(domain, "lu_caches").erase(index);
        } else {
            return invalid;
        }
        return done;
    }
    case Opcode::FLUSH_DISABLE_CACHE: {
        if (!dataOut) return invalid;
        const Json flush = readFields(flushDisableCacheLayout(), payloadOut(flushDisableCacheLayout().size, call).data());
        objectMember(domain, "cache_config_status")["bDisableFlag"] = jsonNumber(flush["wDisableFlag"], "flag") ? 1 : 0;
        return done;
    }
    case Opcode::LOCK_MANAGEMENT: {
        if (!dataIn) return invalid;
        bool changed = false;
        const auto answer = ConfigurationLock::answer(domain, call.parameter, changed);
        if (!answer) return invalid;
        const Json lock = {{"dwLock", *answer}};
        return {replyIn(Replies::drivePayload(lockManagementLayout(), lock, Json::object(), "none"), call), changed};
    }
    case DeviceDiscovery::GET_LOGGED_IN_DEVICES_OPCODE: return senseIn(DeviceDiscovery::loggedInDevices(domain, call.parameter));
    case Opcode::READ_SERVER_NAME: {
        std::vector<std::uint8_t> table(SERVER_NAME_TABLE_SIZE, 0);
        if (domain.contains("server_names")) {
            const auto stored = hexBytes(domain["server_names"].get<std::string>(), "server_names");
            std::memcpy(table.data(), stored.data(), std::min(stored.size(), table.size()));
        }
        return senseIn(table);
    }
    case Opcode::WRITE_SERVER_NAME: {
        if (!dataOut) return invalid;
        const auto table = payloadOut(SERVER_NAME_TABLE_SIZE, call);
        domain["server_names"] = hexText(table.data(), table.size());
        return done;
    }
    case Opcode::NVRAM_PASS_THROUGH: {
        const std::string device = std::to_string(call.parameter >> 24);
        const bool write = (call.parameter & NVRAM_WRITE_BIT) != 0;
        if (write) {
            if (!dataOut) return invalid;
            const auto page = payloadOut(NVRAM_PAGE_SIZE, call);
            objectMember(domain, "nvram")[device] = hexText(page.data(), page.size());
            return done;
        }
        std::vector<std::uint8_t> page(NVRAM_PAGE_SIZE, 0);
        if (domain.contains("nvram") && domain["nvram"].contains(device)) {
            const auto stored = hexBytes(domain["nvram"][device].get<std::string>(), "nvram");
            std::memcpy(page.data(), stored.data(), std::min(stored.size(), page.size()));
        }
        return senseIn(page);
    }
    case Opcode::IDENTIFY_PHYSICAL_DRIVE:
    case Opcode::PASS_THROUGH_SPECIAL_INQUIRY:
    case Opcode::SENSE_DEFERRED_UPDATE_STATUS:
    case Opcode::MNP_STATISTICS:
    case Opcode::SET_MNP_STATISTICS: {
        // A storage-system controller takes the drive number of IDENTIFY
        // PHYSICAL DRIVE with the parameter's bytes reversed (the number in
        // the low byte), as the program sends it there.
        BmicCall addressed = call;
        if (call.opcode == Opcode::IDENTIFY_PHYSICAL_DRIVE && target.kind == ObjectKind::RemoteController)
            addressed.parameter = __builtin_bswap32(call.parameter);
        Json* drive = addressedDrive(domain, addressed);
        if (drive == nullptr) return invalid;
        if (call.opcode == Opcode::IDENTIFY_PHYSICAL_DRIVE)
            return senseIn(Replies::identifyPhysicalDrive(KeptSepFirmware::identifiedDrive(domain, *drive)));
        if (call.opcode == Opcode::PASS_THROUGH_SPECIAL_INQUIRY)
            return senseIn(KeptDeviceSettings::specialInquiry(domain, *drive));
        if (call.opcode == Opcode::SENSE_DEFERRED_UPDATE_STATUS)
            return senseIn(Replies::drivePayload(deferredUpdateStatusLayout(), Json::object(), *drive, "deferred_update_status"));
        if (call.opcode == Opcode::MNP_STATISTICS && dataIn) return senseIn(Replies::mnpStatistics(*drive));
        if (!dataOut) return invalid;
        if (call.opcode == Opcode::MNP_STATISTICS) {
            // A reset erases the drive's monitoring data.
            drive->erase("mnp_statistics");
        } else {
            (*drive)["mnp_statistics"] =
                readFields(mnpStatisticsLayout(), payloadOut(mnpStatisticsLayout().size, call).data());
        }
        return done;
    }
    case Opcode::JOIN_SPLIT_LOGICAL_DRIVE:
        if (!dataOut) return invalid;
        return SplitMirror::joinSplit(domain, call.unit, payloadOut(logicalDriveConfigLayout().size, call),
                                      logicalDriveLimit(domain));
    case Opcode::SET_LOGICAL_DRIVE_CONFIGURATION:
    case Opcode::CHANGE_LOGICAL_DRIVE_CONFIGURATION: {
        if (!dataOut) return invalid;
        const auto payload = payloadOut(logicalDriveConfigLayout().size, call);
        const bool change = call.opcode == Opcode::CHANGE_LOGICAL_DRIVE_CONFIGURATION;
        if (change && Transformations::refusedChange(domain, call.unit, payload)) return invalid;
        const Json before = change ? Transformations::layoutOf(domain, call.unit) : Json();
        const BmicResult result = configureLogicalDrive(domain, call.unit, payload);
        if (change && result.changed) Transformations::noteChange(domain, call.unit, before);
        return result;
    }
    case Opcode::REORDER_LOGICAL_DRIVES: {
        if (!dataOut) return invalid;
        const auto record = payloadOut(reorderLogicalDrivesLayout().size, call);
        const BmicResult result = Maintenance::reorderLogicalDrives(domain, record, logicalDriveLimit(domain));
        // A storage system's access lists name logical units by number. The
        // reorder replaced the domain whole, so the controller entry is
        // looked up again.
        if (result.changed && target.kind == ObjectKind::RemoteController)
            StorageAccessControl::renumberLuns(domain, document[target.head],
                                               Maintenance::reorderPermutation(record, logicalDriveLimit(domain)));
        return result;
    }
    case Opcode::SENSE_LOGICAL_DRIVE_STATUS:
    case Opcode::MIRROR_DRIVE_PAIR_INFO:
    case Opcode::LABEL_LOGICAL_DRIVE:
    case Opcode::BYPASS_VOLUME_STATE:
    case Opcode::ACCEPT_MEDIA_EXCHANGE: {
        Json* entry = Configuration::logicalDriveEntry(domain, call.unit);
        // A free slot below the controller's limit is a unit that is not
        // configured; the numbers of deleted drives leave such gaps.
        constexpr std::uint64_t NOT_CONFIGURED = 2;
        if (entry == nullptr && call.opcode == Opcode::SENSE_LOGICAL_DRIVE_STATUS &&
            call.unit < logicalDriveLimit(domain)) {
            const Json free = {{"bUnitStatus", NOT_CONFIGURED},
                               {"dwTotalStructureLength", logicalDriveStatusLayout().size}};
            return senseIn(Replies::drivePayload(logicalDriveStatusLayout(), free, Json::object(), "none"));
        }
        if (entry == nullptr) return invalid;
        switch (call.opcode) {
        case Opcode::SENSE_LOGICAL_DRIVE_STATUS:
            return senseIn(Replies::logicalDriveStatus(domain, *entry));
        case Opcode::MIRROR_DRIVE_PAIR_INFO:
            return senseIn(SplitMirror::mirrorDrivePairInfo(domain, call.unit));
        case Opcode::LABEL_LOGICAL_DRIVE:
            if (!dataOut) return invalid;
            return Maintenance::labelLogicalDrive(domain, call.unit, payloadOut(labelLogicalDriveLayout().size, call));
        default:
            // Re-enabling a failed logical drive: its unit status becomes OK.
            if (!noData) return invalid;
            (*entry)["unit_status"] = 0;
            return done;
        }
    }
    case Opcode::DISABLE_OTHER_CONTROLLER:
        return PartnerControllers::disableOther(domain, head, noData);
    case Opcode::PAUSE_BACKGROUND_ACTIVITY:
    case Opcode::RESUME_BACKGROUND_ACTIVITY:
    case Opcode::TOGGLE_ACTIVE_ROM: {
        if (!noData) return invalid;
        Json& state = objectMember(domain, "controller_state");
        switch (call.opcode) {
        case Opcode::PAUSE_BACKGROUND_ACTIVITY: state["background_activity_paused"] = true; break;
        case Opcode::RESUME_BACKGROUND_ACTIVITY: state["background_activity_paused"] = false; break;
        default: {
            // The active and the inactive ROM images change places.
            const auto reply = Replies::identifyController(domain, head);
            const Json current = readFields(identifyControllerLayout(), reply.data());
            Json& identify = objectMember(domain, "identify_controller");
            identify["sROMFirmwareRev"] = current["sROMInactiveRev"];
            identify["sROMInactiveRev"] = current["sROMFirmwareRev"];
            if (&head != &domain && head.contains("identify_controller")) {
                head["identify_controller"].erase("sROMFirmwareRev");
                head["identify_controller"].erase("sROMInactiveRev");
            }
        }
        }
        return done;
    }
    case Opcode::FLASH_IMAGE: {
        if (!dataOut) return invalid;
        Json& state = objectMember(domain, "controller_state");
        if (call.parameter & DRIVE_CARRIER_IMAGE_BIT) {
            Json* drive = physicalDrive(domain, driveIndexOf(call));
            if (drive == nullptr) return invalid;
            (*drive)["carrier_image_bytes"] = memberNumber(*drive, "carrier_image_bytes", 0) + call.dataLength;
        } else {
            state["cache_module_image_bytes"] = memberNumber(state, "cache_module_image_bytes", 0) + call.dataLength;
        }
        return done;
    }
    default:
        return invalid;
    }
}

}  // namespace StandIn
