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

// Stores a data-out page for the whole domain: both controllers of a storage
// system answer the new values.
void storePage(Json& domain, Json& head, const char* key, Json members) {
    // The head may lie inside the domain, whose members are kept in a
    // vector: adding the page to a domain that lacked it moves the head, so
    // the head's copy goes first.
    if (&head != &domain && head.is_object()) head.erase(key);
    domain[key] = std::move(members);
}

// What every opcode's handler reads: the command, the controller object it
// was sent to and the parts of the document that answer for it.
struct BmicContext {
    Json& document;
    const SimObject& target;
    const BmicCall& call;
    Json& domain;
    Json& head;
    bool dataIn;
    bool dataOut;
    bool noData;

    // A sense answers only a data-in transfer.
    BmicResult senseIn(const std::vector<std::uint8_t>& reply) const {
        if (!dataIn) return invalid();
        return {replyIn(reply, call), false};
    }
    static BmicResult invalid() { return {Completion::invalidCommand(), false}; }
    static BmicResult done() { return {Completion{}, true}; }
};

using BmicHandler = BmicResult (*)(const BmicContext&);

BmicResult identifyController(const BmicContext& c) { return c.senseIn(Replies::identifyController(c.domain, c.head)); }

BmicResult senseControllerParameters(const BmicContext& c) {
    return c.senseIn(Replies::controllerParameters(c.domain, c.head));
}

BmicResult senseSubsystemInformation(const BmicContext& c) {
    return c.senseIn(Replies::subsystemParameters(c.domain, c.head));
}

BmicResult senseRedundantParameters(const BmicContext& c) {
    return c.senseIn(Replies::redundantParameters(c.domain, c.head));
}

BmicResult senseBusParameters(const BmicContext& c) { return c.senseIn(Replies::busParameters(c.domain, c.head)); }

BmicResult senseLogicalDriveConfiguration(const BmicContext& c) {
    if (Configuration::logicalDriveEntry(c.domain, c.call.unit) == nullptr)
        return c.senseIn(LogicalDriveSlots::freeSlotTemplate(c.domain));
    return c.senseIn(Replies::logicalDriveConfig(c.domain, c.call.unit));
}

BmicResult senseOriginalConfiguration(const BmicContext& c) {
    return c.senseIn(Replies::logicalDriveConfig(c.domain, c.call.unit));
}

BmicResult identifyLogicalDrive(const BmicContext& c) {
    return c.senseIn(Replies::identifyLogicalDrive(c.domain, c.call.unit));
}

BmicResult setControllerParameters(const BmicContext& c) {
    if (!c.dataOut) return c.invalid();
    const auto& layout = controllerParametersLayout();
    storePage(c.domain, c.head, "controller_parameters", readFields(layout, payloadOut(layout.size, c.call).data()));
    return c.done();
}

BmicResult setMnpDelay(const BmicContext& c) {
    if (!c.dataOut) return c.invalid();
    const Json delay = readFields(mnpDelayLayout(), payloadOut(mnpDelayLayout().size, c.call).data());
    objectMember(c.domain, "mnp_status")["wMNPDelay"] = delay["wDelay"];
    return c.done();
}

BmicResult setSurface(const BmicContext& c) {
    if (!c.dataOut) return c.invalid();
    // The surface-status record and the delay record share the opcode;
    // only their lengths tell them apart.
    if (c.call.dataLength >= surfaceStatusLayout().size) {
        storePage(c.domain, c.head, "surface_status",
                  readFields(surfaceStatusLayout(), payloadOut(surfaceStatusLayout().size, c.call).data()));
    } else {
        const Json delay = readFields(surfaceDelayLayout(), payloadOut(surfaceDelayLayout().size, c.call).data());
        objectMember(c.domain, "surface_status")["wSurfaceDelay"] = delay["wDelay"];
    }
    return c.done();
}

BmicResult senseCacheConfiguration(const BmicContext& c) {
    if ((c.call.unit & 0xFF) != CACHE_UNIT_LOW_BYTE)
        return c.senseIn(Replies::cacheConfigStatus(c.domain, c.head));
    const std::uint32_t operation = c.call.parameter >> 16;
    const std::string index = std::to_string(c.call.parameter & 0xFFFF);
    if (operation == CACHE_RAM_INFO)
        return c.senseIn(
            Replies::composePayload(luCacheRamInfoLayout(), Json::object(), c.domain, c.head, "lu_cache_ram_info"));
    if (operation == CACHE_STATISTICS) {
        const Json& caches = c.domain.contains("lu_caches") ? c.domain["lu_caches"] : Json::object();
        if (!caches.contains(index)) return c.invalid();
        return c.senseIn(Replies::drivePayload(luCacheStatsLayout(), {{"bCacheState", 1}}, caches[index], "statistics"));
    }
    return c.invalid();
}

BmicResult setCacheConfiguration(const BmicContext& c) {
    if (!c.dataOut) return c.invalid();
    if ((c.call.unit & 0xFF) != CACHE_UNIT_LOW_BYTE) {
        storePage(c.domain, c.head, "cache_config_status",
                  readFields(cacheConfigStatusLayout(), payloadOut(cacheConfigStatusLayout().size, c.call).data()));
        return c.done();
    }
    const std::uint32_t operation = c.call.parameter >> 16;
    const std::string index = std::to_string(c.call.parameter & 0xFFFF);
    Json& caches = objectMember(c.domain, "lu_caches");
    const Json settings = readFields(luCacheCreateLayout(), payloadOut(luCacheCreateLayout().size, c.call).data());
    if (operation == CACHE_CREATE) {
        if (caches.contains(index) || !LogicalDriveSlots::linkPair(c.domain, c.call.parameter & 0xFFFF, settings))
            return c.invalid();
        objectMember(c.domain, "lu_caches")[index] = {{"settings", settings}};
    } else if (operation == CACHE_CHANGE_PARAMETERS) {
        if (!caches.contains(index)) return c.invalid();
        caches[index]["settings"] = settings;
    } else if (operation == CACHE_DESTROY || operation == CACHE_DESTROY_FLAGGED) {
        if (!caches.contains(index)) return c.invalid();
        LogicalDriveSlots::unlinkPair(c.domain, c.call.parameter & 0xFFFF);
        objectMember(c.domain, "lu_caches").erase(index);
    } else {
        return c.invalid();
    }
    return c.done();
}

BmicResult flushDisableCache(const BmicContext& c) {
    if (!c.dataOut) return c.invalid();
    const Json flush = readFields(flushDisableCacheLayout(), payloadOut(flushDisableCacheLayout().size, c.call).data());
    objectMember(c.domain, "cache_config_status")["bDisableFlag"] = jsonNumber(flush["wDisableFlag"], "flag") ? 1 : 0;
    return c.done();
}

BmicResult lockManagement(const BmicContext& c) {
    if (!c.dataIn) return c.invalid();
    bool changed = false;
    const auto answer = ConfigurationLock::answer(c.domain, c.call.parameter, changed);
    if (!answer) return c.invalid();
    const Json lock = {{"dwLock", *answer}};
    return {replyIn(Replies::drivePayload(lockManagementLayout(), lock, Json::object(), "none"), c.call), changed};
}

BmicResult getLoggedInDevices(const BmicContext& c) {
    return c.senseIn(DeviceDiscovery::loggedInDevices(c.domain, c.call.parameter));
}

BmicResult readServerName(const BmicContext& c) {
    std::vector<std::uint8_t> table(SERVER_NAME_TABLE_SIZE, 0);
    if (c.domain.contains("server_names")) {
        const auto stored = hexBytes(c.domain["server_names"].get<std::string>(), "server_names");
        // An empty text gives no bytes, and no buffer to copy from.
        std::copy_n(stored.begin(), std::min(stored.size(), table.size()), table.begin());
    }
    return c.senseIn(table);
}

BmicResult writeServerName(const BmicContext& c) {
    if (!c.dataOut) return c.invalid();
    const auto table = payloadOut(SERVER_NAME_TABLE_SIZE, c.call);
    c.domain["server_names"] = hexText(table.data(), table.size());
    return c.done();
}

BmicResult nvramPassThrough(const BmicContext& c) {
    const std::string device = std::to_string(c.call.parameter >> 24);
    const bool write = (c.call.parameter & NVRAM_WRITE_BIT) != 0;
    if (write) {
        if (!c.dataOut) return c.invalid();
        const auto page = payloadOut(NVRAM_PAGE_SIZE, c.call);
        objectMember(c.domain, "nvram")[device] = hexText(page.data(), page.size());
        return c.done();
    }
    std::vector<std::uint8_t> page(NVRAM_PAGE_SIZE, 0);
    if (c.domain.contains("nvram") && c.domain["nvram"].contains(device)) {
        const auto stored = hexBytes(c.domain["nvram"][device].get<std::string>(), "nvram");
        std::memcpy(page.data(), stored.data(), std::min(stored.size(), page.size()));
    }
    return c.senseIn(page);
}

// The drive a drive-addressed command names; null when it names none.
Json* commandDrive(const BmicContext& c) {
    // A storage-system controller takes the drive number of IDENTIFY
    // PHYSICAL DRIVE with the parameter's bytes reversed (the number in
    // the low byte), as the program sends it there.
    BmicCall addressed = c.call;
    if (c.call.opcode == Opcode::IDENTIFY_PHYSICAL_DRIVE && c.target.kind == ObjectKind::RemoteController)
        addressed.parameter = __builtin_bswap32(c.call.parameter);
    return addressedDrive(c.domain, addressed);
}

BmicResult identifyPhysicalDrive(const BmicContext& c) {
    Json* drive = commandDrive(c);
    if (drive == nullptr) return c.invalid();
    return c.senseIn(Replies::identifyPhysicalDrive(KeptSepFirmware::identifiedDrive(c.domain, *drive)));
}

BmicResult passThroughSpecialInquiry(const BmicContext& c) {
    Json* drive = commandDrive(c);
    if (drive == nullptr) return c.invalid();
    return c.senseIn(KeptDeviceSettings::specialInquiry(c.domain, *drive));
}

BmicResult senseDeferredUpdateStatus(const BmicContext& c) {
    Json* drive = commandDrive(c);
    if (drive == nullptr) return c.invalid();
    return c.senseIn(Replies::drivePayload(deferredUpdateStatusLayout(), Json::object(), *drive, "deferred_update_status"));
}

// A sense of a drive's monitoring data, or with data out a reset that erases it.
BmicResult mnpStatistics(const BmicContext& c) {
    Json* drive = commandDrive(c);
    if (drive == nullptr) return c.invalid();
    if (c.dataIn) return c.senseIn(Replies::mnpStatistics(*drive));
    if (!c.dataOut) return c.invalid();
    drive->erase("mnp_statistics");
    return c.done();
}

BmicResult setMnpStatistics(const BmicContext& c) {
    Json* drive = commandDrive(c);
    if (drive == nullptr) return c.invalid();
    if (!c.dataOut) return c.invalid();
    (*drive)["mnp_statistics"] = readFields(mnpStatisticsLayout(), payloadOut(mnpStatisticsLayout().size, c.call).data());
    return c.done();
}

BmicResult joinSplitLogicalDrive(const BmicContext& c) {
    if (!c.dataOut) return c.invalid();
    return SplitMirror::joinSplit(c.domain, c.call.unit, payloadOut(logicalDriveConfigLayout().size, c.call),
                                  Replies::logicalDriveLimit(c.domain));
}

// SET and CHANGE LOGICAL DRIVE CONFIGURATION; a change is checked and noted
// as a transformation.
BmicResult setLogicalDriveConfiguration(const BmicContext& c) {
    if (!c.dataOut) return c.invalid();
    const auto payload = payloadOut(logicalDriveConfigLayout().size, c.call);
    const bool change = c.call.opcode == Opcode::CHANGE_LOGICAL_DRIVE_CONFIGURATION;
    if (change && Transformations::refusedChange(c.domain, c.call.unit, payload)) return c.invalid();
    const Json before = change ? Transformations::layoutOf(c.domain, c.call.unit) : Json();
    const BmicResult result = configureLogicalDrive(c.domain, c.call.unit, payload);
    if (change && result.changed) Transformations::noteChange(c.domain, c.call.unit, before);
    return result;
}

BmicResult reorderLogicalDrives(const BmicContext& c) {
    if (!c.dataOut) return c.invalid();
    const auto record = payloadOut(reorderLogicalDrivesLayout().size, c.call);
    const BmicResult result = Maintenance::reorderLogicalDrives(c.domain, record, Replies::logicalDriveLimit(c.domain));
    // A storage system's access lists name logical units by number. The
    // reorder replaced the domain whole, so the controller entry is
    // looked up again.
    if (result.changed && c.target.kind == ObjectKind::RemoteController)
        StorageAccessControl::renumberLuns(c.domain, c.document[c.target.head],
                                           Maintenance::reorderPermutation(record, Replies::logicalDriveLimit(c.domain)));
    return result;
}

BmicResult senseLogicalDriveStatus(const BmicContext& c) {
    Json* entry = Configuration::logicalDriveEntry(c.domain, c.call.unit);
    // A free slot below the controller's limit is a unit that is not
    // configured; the numbers of deleted drives leave such gaps.
    constexpr std::uint64_t NOT_CONFIGURED = 2;
    if (entry == nullptr && c.call.unit < Replies::logicalDriveLimit(c.domain)) {
        const Json free = {{"bUnitStatus", NOT_CONFIGURED}, {"dwTotalStructureLength", logicalDriveStatusLayout().size}};
        return c.senseIn(Replies::drivePayload(logicalDriveStatusLayout(), free, Json::object(), "none"));
    }
    if (entry == nullptr) return c.invalid();
    return c.senseIn(Replies::logicalDriveStatus(c.domain, *entry));
}

BmicResult mirrorDrivePairInfo(const BmicContext& c) {
    if (Configuration::logicalDriveEntry(c.domain, c.call.unit) == nullptr) return c.invalid();
    return c.senseIn(SplitMirror::mirrorDrivePairInfo(c.domain, c.call.unit));
}

BmicResult labelLogicalDrive(const BmicContext& c) {
    if (Configuration::logicalDriveEntry(c.domain, c.call.unit) == nullptr) return c.invalid();
    if (!c.dataOut) return c.invalid();
    return Maintenance::labelLogicalDrive(c.domain, c.call.unit, payloadOut(labelLogicalDriveLayout().size, c.call));
}

// BYPASS VOLUME STATE and ACCEPT MEDIA EXCHANGE re-enable a failed logical
// drive: its unit status becomes OK.
BmicResult reenableLogicalDrive(const BmicContext& c) {
    Json* entry = Configuration::logicalDriveEntry(c.domain, c.call.unit);
    if (entry == nullptr) return c.invalid();
    if (!c.noData) return c.invalid();
    (*entry)["unit_status"] = 0;
    return c.done();
}

BmicResult disableOtherController(const BmicContext& c) {
    return PartnerControllers::disableOther(c.domain, c.head, c.noData);
}

BmicResult pauseBackgroundActivity(const BmicContext& c) {
    if (!c.noData) return c.invalid();
    objectMember(c.domain, "controller_state")["background_activity_paused"] = true;
    return c.done();
}

BmicResult resumeBackgroundActivity(const BmicContext& c) {
    if (!c.noData) return c.invalid();
    objectMember(c.domain, "controller_state")["background_activity_paused"] = false;
    return c.done();
}

// The active and the inactive ROM images change places.
BmicResult toggleActiveRom(const BmicContext& c) {
    if (!c.noData) return c.invalid();
    // Like a pause or a resume, the toggle leaves the domain a controller
    // state, even an empty one: the state file has always kept it.
    objectMember(c.domain, "controller_state");
    const auto reply = Replies::identifyController(c.domain, c.head);
    const Json current = readFields(identifyControllerLayout(), reply.data());
    Json& identify = objectMember(c.domain, "identify_controller");
    identify["sROMFirmwareRev"] = current["sROMInactiveRev"];
    identify["sROMInactiveRev"] = current["sROMFirmwareRev"];
    if (&c.head != &c.domain && c.head.contains("identify_controller")) {
        c.head["identify_controller"].erase("sROMFirmwareRev");
        c.head["identify_controller"].erase("sROMInactiveRev");
    }
    return c.done();
}

BmicResult flashImage(const BmicContext& c) {
    if (!c.dataOut) return c.invalid();
    Json& state = objectMember(c.domain, "controller_state");
    if (c.call.parameter & DRIVE_CARRIER_IMAGE_BIT) {
        Json* drive = physicalDrive(c.domain, driveIndexOf(c.call));
        if (drive == nullptr) return c.invalid();
        (*drive)["carrier_image_bytes"] = memberNumber(*drive, "carrier_image_bytes", 0) + c.call.dataLength;
    } else {
        state["cache_module_image_bytes"] = memberNumber(state, "cache_module_image_bytes", 0) + c.call.dataLength;
    }
    return c.done();
}

struct OpcodeHandler {
    std::uint8_t opcode;
    BmicHandler handler;
};

// Every opcode the stand-in answers with a handler of its own. Firmware
// flashes and drive erases are answered before these (firmware_flash.cpp,
// drive_erase.cpp), the pages it keeps as sent after them (kStoredPages).
constexpr OpcodeHandler kOpcodeHandlers[] = {
    {Opcode::IDENTIFY_CONTROLLER, &identifyController},
    {Opcode::SENSE_CONTROLLER_PARAMETERS, &senseControllerParameters},
    {Opcode::SENSE_SUBSYSTEM_INFORMATION, &senseSubsystemInformation},
    {Opcode::SENSE_REDUNDANT_PARAMETERS, &senseRedundantParameters},
    {Opcode::SENSE_BUS_PARAMETERS, &senseBusParameters},
    {Opcode::SENSE_LOGICAL_DRIVE_CONFIGURATION, &senseLogicalDriveConfiguration},
    {Opcode::SENSE_ORIGINAL_CONFIGURATION, &senseOriginalConfiguration},
    {Opcode::IDENTIFY_LOGICAL_DRIVE, &identifyLogicalDrive},
    {Opcode::SET_CONTROLLER_PARAMETERS, &setControllerParameters},
    {Opcode::SET_MNP_DELAY, &setMnpDelay},
    {Opcode::SET_SURFACE, &setSurface},
    {Opcode::SENSE_CACHE_CONFIGURATION, &senseCacheConfiguration},
    {Opcode::SET_CACHE_CONFIGURATION, &setCacheConfiguration},
    {Opcode::FLUSH_DISABLE_CACHE, &flushDisableCache},
    {Opcode::LOCK_MANAGEMENT, &lockManagement},
    {DeviceDiscovery::GET_LOGGED_IN_DEVICES_OPCODE, &getLoggedInDevices},
    {Opcode::READ_SERVER_NAME, &readServerName},
    {Opcode::WRITE_SERVER_NAME, &writeServerName},
    {Opcode::NVRAM_PASS_THROUGH, &nvramPassThrough},
    {Opcode::IDENTIFY_PHYSICAL_DRIVE, &identifyPhysicalDrive},
    {Opcode::PASS_THROUGH_SPECIAL_INQUIRY, &passThroughSpecialInquiry},
    {Opcode::SENSE_DEFERRED_UPDATE_STATUS, &senseDeferredUpdateStatus},
    {Opcode::MNP_STATISTICS, &mnpStatistics},
    {Opcode::SET_MNP_STATISTICS, &setMnpStatistics},
    {Opcode::JOIN_SPLIT_LOGICAL_DRIVE, &joinSplitLogicalDrive},
    {Opcode::SET_LOGICAL_DRIVE_CONFIGURATION, &setLogicalDriveConfiguration},
    {Opcode::CHANGE_LOGICAL_DRIVE_CONFIGURATION, &setLogicalDriveConfiguration},
    {Opcode::REORDER_LOGICAL_DRIVES, &reorderLogicalDrives},
    {Opcode::SENSE_LOGICAL_DRIVE_STATUS, &senseLogicalDriveStatus},
    {Opcode::MIRROR_DRIVE_PAIR_INFO, &mirrorDrivePairInfo},
    {Opcode::LABEL_LOGICAL_DRIVE, &labelLogicalDrive},
    {Opcode::BYPASS_VOLUME_STATE, &reenableLogicalDrive},
    {Opcode::ACCEPT_MEDIA_EXCHANGE, &reenableLogicalDrive},
    {Opcode::DISABLE_OTHER_CONTROLLER, &disableOtherController},
    {Opcode::PAUSE_BACKGROUND_ACTIVITY, &pauseBackgroundActivity},
    {Opcode::RESUME_BACKGROUND_ACTIVITY, &resumeBackgroundActivity},
    {Opcode::TOGGLE_ACTIVE_ROM, &toggleActiveRom},
    {Opcode::FLASH_IMAGE, &flashImage},
};

// Controller-level pages the stand-in keeps as sent, by opcode pair.
struct StoredPage {
    std::uint8_t senseOpcode;
    std::uint8_t setOpcode;  // 0: read only
    const PayloadLayout& (*layout)();
    const char* key;
};

// The sense of the redundant parameters has a handler of its own above: its
// answer is derived, only the set is kept as sent.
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

// An opcode answered by two handlers would depend on the order of the tables.
constexpr bool opcodesAreUnique() {
    for (std::size_t i = 0; i < std::size(kOpcodeHandlers); ++i)
        for (std::size_t j = i + 1; j < std::size(kOpcodeHandlers); ++j)
            if (kOpcodeHandlers[i].opcode == kOpcodeHandlers[j].opcode) return false;
    for (const auto& page : kStoredPages)
        for (const auto& entry : kOpcodeHandlers)
            if ((page.senseOpcode == entry.opcode && page.senseOpcode != Opcode::SENSE_REDUNDANT_PARAMETERS) ||
                (page.setOpcode != 0 && page.setOpcode == entry.opcode))
                return false;
    return true;
}
static_assert(opcodesAreUnique(), "an opcode has two handlers");

BmicResult storedPage(const BmicContext& c) {
    for (const auto& page : kStoredPages) {
        if (c.call.opcode == page.senseOpcode)
            return c.senseIn(Replies::lengthStatedPayload(page.layout(), c.domain, c.head, page.key));
        if (page.setOpcode != 0 && c.call.opcode == page.setOpcode) {
            if (!c.dataOut) return c.invalid();
            storePage(c.domain, c.head, page.key, readFields(page.layout(), payloadOut(page.layout().size, c.call).data()));
            return c.done();
        }
    }
    return c.invalid();
}

}  // namespace

BmicResult executeBmic(Json& document, const SimObject& target, const BmicCall& call) {
    const bool arrayController = (target.kind == ObjectKind::Controller && target.controllerKind == "array_controller") ||
                                 target.kind == ObjectKind::RemoteController;
    if (!arrayController) return {Completion::invalidCommand(), false};
    Json& domain = document[target.domain];
    Json& head = document[target.head];

    if (const auto flash = FirmwareFlash::execute(domain, head, call, call.powerLoss)) return *flash;
    if (const auto erase = DriveErase::execute(domain, head, call)) return *erase;

    const BmicContext context{document,
                              target,
                              call,
                              domain,
                              head,
                              call.mode == Mode::DATA_IN,
                              call.mode == Mode::DATA_OUT,
                              call.mode == Mode::NO_DATA};
    for (const auto& entry : kOpcodeHandlers)
        if (entry.opcode == call.opcode) return entry.handler(context);
    return storedPage(context);
}

}  // namespace StandIn
