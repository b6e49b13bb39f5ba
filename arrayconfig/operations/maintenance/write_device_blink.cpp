#include "operations/maintenance/write_device_blink.h"

#include <algorithm>
#include <cstring>

#include "commands/bmic_traits.h"
#include "commands/controller_commands.h"
#include "commands/scsi_status.h"
#include "common/string_utils.h"
#include "core/attributes.h"
#include "core/device_finder.h"
#include "interface/config_mod/array_controller.h"
#include "interface/qorl_mod/capability.h"
#include "interface/qorl_mod/device.h"
#include "interface/qorl_mod/operation_return.h"
#include "interface/qorl_mod/unavailable_operation_reason.h"
#include "interface/storage_mod/array.h"
#include "interface/storage_mod/array_controller.h"
#include "interface/storage_mod/drive_cage.h"
#include "interface/storage_mod/logical_drive.h"
#include "interface/storage_mod/physical_drive.h"
#include "operations/settings_support.h"
#include "schema/filters/controller_feature_filters.h"
#include "schema/logical_drive.h"
#include "schema/owning_controller.h"

namespace StorageArrayController = Interface::StorageMod::ArrayController;

namespace Operations {

namespace {

constexpr std::size_t DURATION = 0;
constexpr std::size_t ELAPSED = 4;
constexpr std::size_t FIXED_FLAGS = 8;
constexpr std::size_t FIXED_FLAG_BYTES = 256;
constexpr std::size_t EXTENDED_OFFSET_FIELD = 264;
constexpr std::size_t FIXED_FIELDS_END = 276;  // past dwFixedStructureLength
constexpr std::uint16_t FIXED_LAYOUT_DRIVES = 128;
constexpr std::size_t NON_SAS_PLACEMENT = 128;
constexpr std::uint8_t BLINK = 0x01;
// Tenths of a second, plus one: the controller's unit for the duration.
constexpr std::uint32_t TICKS_PER_SECOND = 10;
constexpr std::uint64_t MAX_INTERVAL_SECONDS = 86400;

typedef Common::list<Common::shared_ptr<Core::Device>> DeviceList;

void putDword(std::uint8_t* at, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        at[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

DeviceList devicesBelow(const Common::shared_ptr<Core::Device>& start, const char* type)
{
    DeviceList found;
    Core::DeviceFinder finder(start);
    finder.addCriterion(Core::AttributePair(Interface::QORLMod::Device::ATTR_NAME_TYPE, Core::AttributeValue(type)));
    finder.findAll(found, Core::DeviceFinder::SEARCH_DOWN);
    return found;
}

// Every physical drive below the device, and index 0 whatever was found.
PhysicalDriveMap everyDriveBelow(Core::Device& device, const BMICDevice& access)
{
    PhysicalDriveMap drives(access);
    for (const auto& drive :
         devicesBelow(device.getSharedThis(), Interface::StorageMod::PhysicalDrive::ATTR_VALUE_TYPE_PHYSICAL_DRIVE))
        if (auto* physical = dynamic_cast<Schema::PhysicalDrive*>(drive.get()))
            drives.set(physical->getDriveIndex());
    drives.set(0);
    return drives;
}

class WriteDeviceBlinkFilter : public Core::Filter {
public:
    Core::FilterReturn apply(Common::shared_ptr<Core::Device> device) override
    {
        Core::FilterReturn result;
        if (device->hasAttributeWithValue(StorageArrayController::ATTR_NAME_LOCATION,
                                          StorageArrayController::ATTR_VALUE_LOCATION_REMOTE))
            result.setUnavailableReason(
                Interface::QORLMod::UnavailableOperationReason::ATTR_VALUE_UNAVAILABLE_REASON_NOT_APPLICABLE);
        return result;
    }
};

}  // namespace

WriteDeviceBlink::WriteDeviceBlink() : Core::DeviceOperation(PHASES_FIRST_PASSES) {}

WriteDeviceBlink::~WriteDeviceBlink() = default;

Common::string WriteDeviceBlink::getName() const
{
    return Common::string(Interface::ConfigMod::ArrayController::OPERATION_WRITE_DEVICE_BLINK);
}

int WriteDeviceBlink::getKind() const
{
    return KIND_WRITE;
}

Common::shared_ptr<Core::Filter> WriteDeviceBlink::pFilterImpl() const
{
    return Common::shared_ptr<Core::Filter>(new WriteDeviceBlinkFilter());
}

Common::shared_ptr<Core::Capability> WriteDeviceBlink::buildCapabilities(Common::shared_ptr<Core::Device>)
{
    Common::shared_ptr<Core::Capability> root(new Core::Capability());
    Settings::CapabilityPtr interval =
        Settings::argumentClass(StorageArrayController::ATTR_NAME_BLINK_INTERVAL,
                                Interface::QORLMod::Capability::ATTR_VALUE_INSTANCE_TYPE_TIME, false);
    Settings::publishLimits(*interval, 0, MAX_INTERVAL_SECONDS);
    Settings::addInstance(*interval, Common::string("0"), true, false);
    root->publishCapability(interval);
    static const char* const CONCATENATE[] = {StorageArrayController::ATTR_VALUE_CONCATENATE_FALSE,
                                              StorageArrayController::ATTR_VALUE_CONCATENATE_TRUE};
    root->publishCapability(Settings::enumerationClass(
        StorageArrayController::ATTR_NAME_CONCATENATE, CONCATENATE, 2,
        StorageArrayController::ATTR_VALUE_CONCATENATE_FALSE, Common::string()));
    return root;
}

bool WriteDeviceBlink::editMaintenanceBlock(std::vector<std::uint8_t>& block, std::uint16_t maxPhysicalDrives, bool sas,
                                            const DriveMap& drives, std::uint32_t duration, bool concatenate)
{
    if (block.size() < FIXED_FIELDS_END)
        return false;
    const std::size_t held = block[EXTENDED_OFFSET_FIELD] | (block[EXTENDED_OFFSET_FIELD + 1] << 8);
    const bool extended = maxPhysicalDrives > FIXED_LAYOUT_DRIVES;
    // The fixed area is 256 bytes whatever the drive count: a controller
    // without SAS features keeps its drives' bytes in its upper half.
    const std::size_t size = extended ? maxPhysicalDrives : FIXED_FLAG_BYTES;
    const std::size_t start = extended ? held : FIXED_FLAGS;
    if ((extended || held != 0) && (held < FIXED_FIELDS_END || held + size > block.size()))
        return false;
    const std::size_t placement = sas ? 0 : NON_SAS_PLACEMENT;
    for (std::uint64_t n = 0; n < drives.byteSize() * 8; ++n)
        if (drives.isSet(n) && n + placement >= size)
            return false;
    std::vector<std::uint8_t> flags(block.begin() + start, block.begin() + start + size);
    const bool stopping = concatenate && duration == 1;
    if (!stopping) {
        putDword(block.data() + DURATION, duration);
        putDword(block.data() + ELAPSED, 0);
    }
    if (!concatenate)
        std::fill(flags.begin(), flags.end(), 0);
    if (stopping && placement != 0)
        std::fill(flags.begin(), flags.begin() + NON_SAS_PLACEMENT, 0);
    for (std::uint64_t n = 0; n < drives.byteSize() * 8; ++n)
        if (drives.isSet(n))
            flags[n + placement] = static_cast<std::uint8_t>(stopping ? flags[n + placement] & ~BLINK
                                                                      : flags[n + placement] | BLINK);
    // The area not in use is cleared; a fixed layout with an extended area
    // keeps the same bytes in both.
    if (extended)
        std::fill(block.begin() + FIXED_FLAGS, block.begin() + FIXED_FLAGS + FIXED_FLAG_BYTES, 0);
    if (held != 0)
        std::copy(flags.begin(), flags.end(), block.begin() + held);
    if (!extended)
        std::copy(flags.begin(), flags.end(), block.begin() + FIXED_FLAGS);
    return true;
}

Core::OperationReturn WriteDeviceBlink::blinkDrives(Core::Device& device, BMICDevice& access, const DriveMap& drives)
{
    Core::OperationReturn result(Interface::QORLMod::OperationReturn::ATTR_VALUE_STATUS_SUCCESS);
    const Common::shared_ptr<Core::Device> controller = findOwningController(device.getSharedThis());
    const bool sas = controller && FilterSASControllerFeatures().apply(controller).isAvailable();
    std::int32_t interval = 0;
    StringUtils::toInt32(interval, getArgumentString(StorageArrayController::ATTR_NAME_BLINK_INTERVAL));
    const auto duration = static_cast<std::uint32_t>(interval) * TICKS_PER_SECOND + 1;
    const bool concatenate = getArgumentString(StorageArrayController::ATTR_NAME_CONCATENATE) ==
                             StorageArrayController::ATTR_VALUE_CONCATENATE_TRUE;
    SenseControllerCommand<SenseMaintenanceTrait> sense;
    sense.setBypassCacheLookup(true);
    sense.setBypassCacheStore(true);
    if (!sendCommandPublishStatus(sense, access, result))
        return result;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(sense.m_payload.get());
    std::vector<std::uint8_t> block(bytes, bytes + sense.m_payload.size());
    // A flag area the block places outside itself, or a drive without a
    // byte in it, would make the controller blink the wrong drives.
    if (!editMaintenanceBlock(block, access.maxPhysicalDrives(), sas, drives, duration, concatenate))
        return Core::OperationReturn(Interface::QORLMod::OperationReturn::ATTR_VALUE_STATUS_FAILURE);
    Common::copy_ptr<MAINTENANCE_OPERATION> edited = sense.m_payload;
    std::memcpy(edited.get(), block.data(), block.size());
    SetControllerCommand<SetMaintenanceTrait> set(edited);
    set.setBypassCacheLookup(true);
    sendCommandPublishStatus(set, access, result);
    return result;
}

Core::OperationReturn WriteDeviceBlink::visit(Schema::ArrayController& device)
{
    return blinkDrives(device, device, everyDriveBelow(device, device));
}

Core::OperationReturn WriteDeviceBlink::visit(Schema::StorageSystem& device)
{
    return blinkDrives(device, device, everyDriveBelow(device, device));
}

Core::OperationReturn WriteDeviceBlink::visit(Schema::Array& device)
{
    PhysicalDriveMap drives(device);
    drives |= device.getDataDriveMap();
    drives |= device.getSpareDriveMap();
    return blinkDrives(device, device, drives);
}

Core::OperationReturn WriteDeviceBlink::visit(Schema::LogicalDrive& device)
{
    PhysicalDriveMap drives(device);
    if (device.hasParent()) {
        Core::DeviceFinder finder(device.getParent());
        finder.addCriterion(
            Core::AttributePair(Interface::QORLMod::Device::ATTR_NAME_TYPE,
                                Core::AttributeValue(Interface::StorageMod::Array::ATTR_VALUE_TYPE_ARRAY)));
        if (auto* array = dynamic_cast<Schema::Array*>(finder.findFirst(Core::DeviceFinder::SEARCH_UP).get())) {
            drives |= array->getDataDriveMap();
            // A RAID 0 drive has no spare that could be rebuilding it.
            if (device.hasAttribute(Interface::StorageMod::LogicalDrive::ATTR_NAME_RAID) &&
                !device.hasAttributeWithValue(Interface::StorageMod::LogicalDrive::ATTR_NAME_RAID,
                                              Interface::StorageMod::LogicalDrive::ATTR_VALUE_RAID_0))
                drives |= array->getSpareDriveMap();
        }
    }
    return blinkDrives(device, device, drives);
}

Core::OperationReturn WriteDeviceBlink::visit(Schema::PhysicalDrive& device)
{
    PhysicalDriveMap drives(device);
    drives.set(device.getDriveIndex());
    return blinkDrives(device, device, drives);
}

Core::OperationReturn WriteDeviceBlink::visit(Schema::DriveCage& device)
{
    return blinkDrives(device, device, device.getDriveMap());
}

Core::OperationReturn WriteDeviceBlink::visit(Schema::StorageEnclosure& device)
{
    PhysicalDriveMap drives(device);
    for (const auto& cage :
         devicesBelow(device.getSharedThis(), Interface::StorageMod::DriveCage::ATTR_VALUE_TYPE_DRIVE_CAGE))
        if (auto* driveCage = dynamic_cast<Schema::DriveCage*>(cage.get()))
            drives |= driveCage->getDriveMap();
    return blinkDrives(device, device, drives);
}

}  // namespace Operations
