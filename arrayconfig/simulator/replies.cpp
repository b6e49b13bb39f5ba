#include "replies.h"

#include <algorithm>

#include "byte_layout.h"
#include "configuration.h"
#include "device_discovery_adapter_devices.h"
#include "device_discovery_extents.h"
#include "logical_drive_slots.h"
#include "payload_fields.h"
#include "written_blocks.h"

namespace StandIn::Replies {

namespace {

// Limits reported by default: the fixed (32 logical, 128 physical) forms of
// the drive maps, so the program never needs the extended forms.
constexpr std::uint16_t DEFAULT_MAX_LOGICAL_DRIVES = 32;
constexpr std::uint16_t DEFAULT_MAX_PHYSICAL_DRIVES = 128;
constexpr std::uint8_t REMOTE_DEVICE_STORAGE_ARRAY_CONTROLLER = 12;
constexpr std::uint8_t BUS_TYPE_PCI = 2;
constexpr std::uint8_t BUS_TYPE_FIBRE = 4;
constexpr std::uint8_t EXTENDED_SCSI_MODES = 0x02;
constexpr std::uint16_t LOGICAL_DRIVE_IN_USE = 0x0001;

const Json& member(const Json& entry, const char* key) {
    static const Json none;
    if (!entry.is_object()) return none;
    const auto found = entry.find(key);
    return found == entry.end() ? none : *found;
}

// derived, then the domain's members, then the head's (when it is another entry).
std::vector<std::uint8_t> compose(const PayloadLayout& layout, const Json& derived, const Json& domain, const Json& head,
                                  const char* key) {
    std::vector<std::uint8_t> payload(layout.size, 0);
    // The bytes the program last wrote, unnamed ones included, under the members.
    WrittenBlocks::startFromWritten(payload, domain, key);
    writeFields(layout, derived, payload.data());
    writeFields(layout, member(domain, key), payload.data());
    if (&head != &domain) writeFields(layout, member(head, key), payload.data());
    return payload;
}

void setMapBit(std::uint8_t* map, std::uint64_t index) { map[index / 8] |= static_cast<std::uint8_t>(1u << (index % 8)); }

// The 32-drive form as a number and the 128-drive form as bytes.
std::pair<std::uint64_t, std::string> driveMaps(const std::vector<std::uint64_t>& indexes) {
    std::uint8_t big[16] = {};
    for (const auto index : indexes) setMapBit(big, index);
    return {Bytes::getLe(big, 0, 4), hexText(big, sizeof big)};
}

std::vector<std::uint8_t> layoutRecord(const PayloadLayout& layout, const Json& members) {
    std::vector<std::uint8_t> record(layout.size, 0);
    writeFields(layout, members, record.data());
    return record;
}

}  // namespace

std::vector<std::uint8_t> identifyController(const Json& domain, const Json& head) {
    const auto [presentMap, bigPresentMap] = driveMaps(Configuration::physicalDriveIndexes(domain));
    const auto configured = std::min<std::size_t>(Configuration::logicalDrives(domain).size(), 0xFF);
    const Json derived = {
        {"bConfiguredLogicalDrives", configured},
        {"dwDrivePresentMap", presentMap},
        {"pbBigDrivePresentMap", bigPresentMap},
        {"wMaximumLogicalDevicesSupported", DEFAULT_MAX_LOGICAL_DRIVES},
        {"wMaximumPhysicalDevicesSupported", DEFAULT_MAX_PHYSICAL_DRIVES},
        {"wMaximumPhysicalDrivesPerLogicalUnit", DEFAULT_MAX_PHYSICAL_DRIVES},
        {"dwTotalStructureLength", identifyControllerLayout().size},
        {"dwFixedStructureLength", identifyControllerLayout().size},
    };
    auto reply = compose(identifyControllerLayout(), derived, domain, head, "identify_controller");
    // A controller whose fixture claims more than 128 drive indexes answers
    // the extended drive-present map too, behind the fixed record, and states
    // the longer length.
    const auto& layout = identifyControllerLayout();
    const auto* maxField = findField(layout, "wMaximumPhysicalDevicesSupported");
    const auto maxDrives = Bytes::getLe(reply.data(), maxField->offset, maxField->width);
    if (maxDrives > DEFAULT_MAX_PHYSICAL_DRIVES) {
        const std::size_t extendedOffset = reply.size();
        reply.resize(extendedOffset + (maxDrives + 7) / 8, 0);
        for (const auto index : Configuration::physicalDriveIndexes(domain)) setMapBit(reply.data() + extendedOffset, index);
        const auto* offsetField = findField(layout, "wOffsetToExtendedDrivePresentMap");
        const auto* lengthField = findField(layout, "dwTotalStructureLength");
        Bytes::putLe(reply.data(), offsetField->offset, offsetField->width, extendedOffset);
        Bytes::putLe(reply.data(), lengthField->offset, lengthField->width, reply.size());
    }
    return reply;
}

std::vector<std::uint8_t> controllerParameters(const Json& domain, const Json& head) {
    return compose(controllerParametersLayout(), Json::object(), domain, head, "controller_parameters");
}

std::vector<std::uint8_t> subsystemParameters(const Json& domain, const Json& head) {
    const Json derived = {
        {"bControllerSlotNumber", memberNumber(member(head, "host_device_info"), "slot", 0) & 0xFF},
        {"dwTotalStructureLength", subsystemParametersLayout().size},
    };
    return compose(subsystemParametersLayout(), derived, domain, head, "subsystem_parameters");
}

std::vector<std::uint8_t> redundantParameters(const Json& domain, const Json& head) {
    const Json derived = {
        {"wMaximumLogicalDevicesSupported", DEFAULT_MAX_LOGICAL_DRIVES},
        {"dwTotalStructureLength", redundantParametersLayout().size},
        {"dwFixedStructureLength", redundantParametersLayout().size},
    };
    return compose(redundantParametersLayout(), derived, domain, head, "redundant_parameters");
}

std::vector<std::uint8_t> logicalDriveConfig(const Json& domain, std::uint64_t number) {
    const auto& layout = logicalDriveConfigLayout();
    const auto view = Configuration::findLogicalDrive(domain, number);
    if (!view) return std::vector<std::uint8_t>(layout.size, 0);
    const auto [driveMap, bigDriveMap] = driveMaps(view->drives);
    const auto [spareMap, bigSpareMap] = driveMaps(view->spares);
    Json derived = {
        {"dwSignature", memberNumber(*view->logicalDrive, "signature", 0x5A000000u + view->number)},
        {"bDataDistributionMode", view->geometry.distributionMode},
        {"wPhysicalDrives", view->drives.size()},
        {"wAssignedDrives", view->drives.size()},
        {"wFaultToleranceMode", view->geometry.faultToleranceMode},
        {"wDrivesConsumedForFaultTolerance", view->geometry.drivesConsumed},
        {"qwBigBlocksInLogicalDrive", view->blocks},
        {"wBlockSize", Configuration::BLOCK_SIZE},
        {"bNumberOfParityGroups", view->geometry.parityGroups},
        {"dwDriveAssignmentMap", driveMap},
        {"wDistribution", memberNumber(*view->logicalDrive, "stripe_blocks", 512)},
        {"dwSpareAssignmentMap", spareMap},
        {"dwDataOffset", std::min<std::uint64_t>(view->dataOffset, 0xFFFFFFFFu)},
        {"dwBlocksOnVolume", std::min<std::uint64_t>(view->blocks, 0xFFFFFFFFu)},
        {"dwBlocksPerDrive", std::min<std::uint64_t>(view->blocksPerDrive, 0xFFFFFFFFu)},
        {"pbBigDriveAssignmentMap", bigDriveMap},
        {"pbBigSpareAssignmentMap", bigSpareMap},
        {"qwExtendedOffsetToData", view->dataOffset},
        {"qwExtendedBlocksPerDrive", view->blocksPerDrive},
        {"dwTotalStructureLength", layout.size},
        {"wMaximumPhysicalDevicesSupported", DEFAULT_MAX_PHYSICAL_DRIVES},
        {"wMaximumPhysicalDrivesPerLogicalUnit", DEFAULT_MAX_PHYSICAL_DRIVES},
        {"dwFixedStructureLength", layout.size},
    };
    // A controller of more than 128 drives keeps the drive sets in the
    // extended maps of every record, where the program reads them.
    derived.update(LogicalDriveSlots::extendedMapMembers(domain));
    std::vector<std::uint8_t> payload(layout.size, 0);
    WrittenBlocks::startFromWritten(payload, *view->logicalDrive, WrittenBlocks::LOGICAL_DRIVE_RECORD);
    writeFields(layout, derived, payload.data());
    writeFields(layout, member(*view->logicalDrive, WrittenBlocks::LOGICAL_DRIVE_RECORD), payload.data());
    LogicalDriveSlots::writeExtendedMaps(payload, domain, view->drives, view->spares);
    return payload;
}

std::vector<std::uint8_t> identifyLogicalDrive(const Json& domain, std::uint64_t number) {
    const auto& layout = identifyLogicalDriveLayout();
    const auto view = Configuration::findLogicalDrive(domain, number);
    if (!view) return std::vector<std::uint8_t>(layout.size, 0);
    Json derived = {
        {"wBlockSize", Configuration::BLOCK_SIZE},
        {"dwBlocksOnVolume", std::min<std::uint64_t>(view->blocks, 0xFFFFFFFFu)},
        {"bFaultToleranceMode", view->geometry.faultToleranceMode},
        {"qwBigBlocksInLogicalDrive", view->blocks},
        {"sVolumeLabel", memberText(*view->logicalDrive, "label", "")},
    };
    if (view->logicalDrive->contains("unique_id")) derived["bPage83Identifier"] = (*view->logicalDrive)["unique_id"];
    std::vector<std::uint8_t> payload(layout.size, 0);
    writeFields(layout, derived, payload.data());
    writeFields(layout, member(*view->logicalDrive, "identify_logical_drive"), payload.data());
    return payload;
}

std::vector<std::uint8_t> composePayload(const PayloadLayout& layout, const Json& derived, const Json& domain,
                                         const Json& head, const char* key) {
    return compose(layout, derived, domain, head, key);
}

std::vector<std::uint8_t> drivePayload(const PayloadLayout& layout, const Json& derived, const Json& drive,
                                       const char* key) {
    std::vector<std::uint8_t> payload(layout.size, 0);
    writeFields(layout, derived, payload.data());
    writeFields(layout, member(drive, key), payload.data());
    return payload;
}

std::vector<std::uint8_t> lengthStatedPayload(const PayloadLayout& layout, const Json& domain, const Json& head,
                                              const char* key) {
    Json derived = Json::object();
    if (findField(layout, "dwTotalStructureLength")) derived["dwTotalStructureLength"] = layout.size;
    if (findField(layout, "dwFixedStructureLength")) derived["dwFixedStructureLength"] = layout.size;
    if (findField(layout, "wMaximumPhysicalDevicesSupported"))
        derived["wMaximumPhysicalDevicesSupported"] = DEFAULT_MAX_PHYSICAL_DRIVES;
    if (findField(layout, "wMaximumLogicalDevicesSupported"))
        derived["wMaximumLogicalDevicesSupported"] = DEFAULT_MAX_LOGICAL_DRIVES;
    return compose(layout, derived, domain, head, key);
}

std::uint64_t logicalDriveLimit(const Json& domain) {
    const auto identify = domain.find("identify_controller");
    if (identify == domain.end() || !identify->is_object()) return DEFAULT_MAX_LOGICAL_DRIVES;
    return memberNumber(*identify, "wMaximumLogicalDevicesSupported", DEFAULT_MAX_LOGICAL_DRIVES);
}

std::vector<std::uint8_t> cacheConfigStatus(const Json& domain, const Json& head) {
    // A controller with room for more logical drives than the 32-bit map
    // holds keeps every drive's cache bit in the extended map and says where
    // it lies, as the real record does; without the offset no drive above 31
    // could have its cache set. The map goes behind every named field.
    constexpr std::uint16_t EXTENDED_CACHE_MAP_OFFSET = 256;
    const auto& layout = cacheConfigStatusLayout();
    const std::uint64_t limit = logicalDriveLimit(domain);
    Json derived = {
        {"dwTotalStructureLength", layout.size},
        {"dwFixedStructureLength", layout.size},
        {"wMaximumLogicalDevicesSupported", limit},
    };
    if (limit > DEFAULT_MAX_LOGICAL_DRIVES) derived["wOffsetToExtendedCacheDisabledMap"] = EXTENDED_CACHE_MAP_OFFSET;
    return compose(layout, derived, domain, head, "cache_config_status");
}

std::vector<std::uint8_t> busParameters(const Json& domain, const Json& head) {
    const auto [busMap, bigBusMap] = driveMaps(Configuration::physicalDriveIndexes(domain));
    const Json derived = {
        {"dwInstalledDriveMap", busMap},      {"pbBigInstalledDriveMap", bigBusMap},
        {"dwBusMap", busMap},                 {"pbBigBusMap", bigBusMap},
        {"dwTotalStructureLength", busParametersLayout().size},
    };
    return compose(busParametersLayout(), derived, domain, head, "bus_parameters");
}

std::vector<std::uint8_t> logicalDriveStatus(const Json& domain, const Json& logicalDrive) {
    // Failed drives are those the fixture marks so, among the logical drive's own.
    std::vector<std::uint64_t> failed;
    const auto view = Configuration::findLogicalDrive(domain, memberNumber(logicalDrive, "number", 0));
    if (view)
        for (const auto& drive : member(domain, "physical_drives"))
            if (memberFlag(drive, "failed", false) &&
                std::count(view->drives.begin(), view->drives.end(), memberNumber(drive, "index", 0)))
                failed.push_back(memberNumber(drive, "index", 0));
    const auto [failureMap, bigFailureMap] = driveMaps(failed);
    const Json derived = {
        {"bUnitStatus", memberNumber(logicalDrive, "unit_status", 0)},
        {"dwDriveFailureMap", failureMap},
        {"pbBigDriveFailureMap", bigFailureMap},
        {"wMaximumPhysicalDevicesSupported", DEFAULT_MAX_PHYSICAL_DRIVES},
        {"dwTotalStructureLength", logicalDriveStatusLayout().size},
    };
    return drivePayload(logicalDriveStatusLayout(), derived, logicalDrive, "logical_drive_status");
}

std::vector<std::uint8_t> identifyPhysicalDrive(const Json& drive) {
    const auto blocks = memberNumber(drive, "blocks", 0);
    const Json& inquiry = member(drive, "inquiry");
    const Json derived = {
        {"wBlockSize", memberNumber(drive, "block_size", Configuration::BLOCK_SIZE)},
        {"dwTotalBlocks", std::min<std::uint64_t>(blocks, 0xFFFFFFFFu)},
        {"qwBIGTotalBlockCount", blocks},
        {"sDriveModel", memberText(inquiry, "product", "")},
        {"sDriveSerialNumber", memberText(inquiry, "serial", "")},
        {"sDriveFirmwareRevision", memberText(inquiry, "revision", "")},
    };
    return drivePayload(physicalDriveStatusLayout(), derived, drive, "identify_physical_drive");
}

std::vector<std::uint8_t> specialInquiry(const Json& drive) {
    // The standard inquiry data the drive answers: vendor at 8, product at
    // 16, revision at 32.
    constexpr std::size_t VENDOR = 8, PRODUCT = 16, REVISION = 32, INQUIRY_LENGTH = 256;
    const Json& inquiry = member(drive, "inquiry");
    std::uint8_t standard[INQUIRY_LENGTH] = {};
    standard[0] = static_cast<std::uint8_t>(memberNumber(inquiry, "peripheral_type", 1));
    Bytes::putText(standard, VENDOR, 8, memberText(inquiry, "vendor", ""), ' ');
    Bytes::putText(standard, PRODUCT, 16, memberText(inquiry, "product", ""), ' ');
    Bytes::putText(standard, REVISION, 4, memberText(inquiry, "revision", ""), ' ');
    const Json derived = {{"dwNumberInquiryCommands", 1}, {"standardInquiryResponse", hexText(standard, sizeof standard)}};
    return drivePayload(specialInquiryLayout(), derived, drive, "special_inquiry");
}

std::vector<std::uint8_t> mnpStatistics(const Json& drive) {
    const Json& inquiry = member(drive, "inquiry");
    const Json derived = {{"bSerialNumber", memberText(inquiry, "serial", "").substr(0, 20)},
                          {"bFirmwareRevision", memberText(inquiry, "revision", "").substr(0, 8)}};
    return drivePayload(mnpStatisticsLayout(), derived, drive, "mnp_statistics");
}

std::optional<std::vector<std::uint8_t>> infoRecord(const Json& document, const SimObject& object,
                                                    std::uint32_t infoClass) {
    const Json& node = document[object.node];
    switch (infoClass) {
    case InfoClass::HOST_DEVICE: {
        if (object.kind != ObjectKind::Controller) return std::nullopt;
        // Unknown location numbers read as the library's "unknown" values.
        const Json derived = {{"bus_type", BUS_TYPE_PCI}, {"location_form", 1}, {"slot", 0xFF},
                              {"pci_domain", 0xFFFF},     {"pci_bus", 0xFF},    {"pci_device", 0xFF},
                              {"pci_function", 0xFF},     {"blade_slot", 0xFF}};
        auto record = layoutRecord(hostDeviceInfoLayout(), derived);
        writeFields(hostDeviceInfoLayout(), member(node, "host_device_info"), record.data());
        return record;
    }
    case InfoClass::FIBRE_DEVICE:
        if (object.kind != ObjectKind::Controller) return std::nullopt;
        return layoutRecord(fibreDeviceInfoLayout(), member(node, "fibre_device_info"));
    case InfoClass::REMOTE_DEVICE: {
        if (object.kind != ObjectKind::RemoteController) return std::nullopt;
        const Json derived = {{"device_type", REMOTE_DEVICE_STORAGE_ARRAY_CONTROLLER}, {"bus_type", BUS_TYPE_FIBRE}};
        auto record = layoutRecord(remoteDeviceInfoLayout(), derived);
        writeFields(remoteDeviceInfoLayout(), member(document[object.domain], "remote_device_info"), record.data());
        writeFields(remoteDeviceInfoLayout(), member(node, "remote_device_info"), record.data());
        return record;
    }
    case InfoClass::LOGICAL_DRIVE: {
        if (object.kind != ObjectKind::LogicalDrive) return std::nullopt;
        Json derived = {
            {"flags", memberFlag(node, "in_use", true) ? LOGICAL_DRIVE_IN_USE : 0},
            {"remote", memberFlag(node, "remote", false) ? 1 : 0},
        };
        if (node.contains("unique_id")) derived["unique_identifier"] = node["unique_id"];
        auto record = layoutRecord(logicalDriveRecordLayout(), derived);
        writeFields(logicalDriveRecordLayout(), member(node, "logical_drive_record"), record.data());
        return record;
    }
    case InfoClass::DRIVER_CAPABILITY: {
        if (object.kind != ObjectKind::Controller && object.kind != ObjectKind::RemoteController) return std::nullopt;
        const bool extended = memberFlag(node, "extended_scsi", false);
        return layoutRecord(driverCapabilityLayout(), {{"capability_flags", extended ? EXTENDED_SCSI_MODES : 0}});
    }
    case InfoClass::OBJECT_NUMBER: {
        std::uint64_t number;
        if (object.kind == ObjectKind::LogicalDrive)
            number = memberNumber(node, "object_number", jsonNumber(node["number"], "number"));
        else if (object.kind == ObjectKind::PhysicalDrive)
            number = memberNumber(node, "object_number", jsonNumber(node["index"], "index"));
        else if (object.kind == ObjectKind::TapeDrive)
            number = memberNumber(node, "object_number", object.node.back().empty() ? 0 : std::stoull(object.node.back()));
        else
            return std::nullopt;
        return layoutRecord(objectNumberLayout(), {{"object_number", number}});
    }
    case DeviceDiscovery::ADAPTER_DEVICE_INFO_CLASS:
        return node.contains("device_kind") ? std::optional(DeviceDiscovery::adapterDeviceRecord(node)) : std::nullopt;
    case DeviceDiscovery::DISK_EXTENT_INFO_CLASS:
        return object.kind == ObjectKind::DiskExtent ? std::optional(DeviceDiscovery::diskExtentRecord(node)) : std::nullopt;
    case InfoClass::CSMI_DEVICE: {
        if (object.kind != ObjectKind::CsmiDevice) return std::nullopt;
        Json members = node;
        members.erase("id");
        return layoutRecord(csmiDeviceRecordLayout(), members);
    }
    default:
        return std::nullopt;
    }
}

}  // namespace StandIn::Replies
