/*
 * Works out which physical drives exist, what role each plays and whether it belongs under a
 * controller, a storage system or a drive cage. discoverDrives identifies the controller, builds a
 * map of caged drives, then gathers data, spare and unassigned maps from the arrays and from the
 * logical drives' configuration. A final pass over the drive indexes combines these maps and
 * publishes the drives that belong to the visited device. The maps share one index numbering, so
 * they can be merged and subtracted bit by bit. Known children are kept when the identify or a
 * logical-drive query ends in an error.
 */
#include "discovery/devices/discover_physical_drive.h"

#include <cstdint>
#include <cstring>

#include "commands/controller_commands.h"
#include "commands/drive_iterators.h"
#include "commands/drive_map_instances.h"
#include "commands/scsi_status.h"
#include "core/attributes.h"
#include "core/device_finder.h"
#include "discovery/devices/discovery_support.h"
#include "interface/qorl_mod/device.h"
#include "interface/qorl_mod/operation_return.h"
#include "interface/qorl_mod/unavailable_operation_reason.h"
#include "interface/storage_mod/array.h"
#include "interface/storage_mod/array_controller.h"
#include "interface/storage_mod/drive_cage.h"
#include "interface/storage_mod/physical_drive.h"
#include "interface/storage_mod/storage_system.h"
#include "schema/array.h"
#include "schema/array_controller.h"
#include "schema/owning_controller.h"
#include "schema/physical_drive.h"

namespace QorlDevice = Interface::QORLMod::Device;

namespace Operations {

namespace {

using namespace DiscoverySupport;

// When this bit is set in a logical drive's configuration flags, its original configuration is
// read as well, to find transient data drives.
constexpr std::uint8_t PHYSICAL_DRIVE_CONFIGURATION_FLAG_ORIGINAL = 0x02;
// A box of a parallel-SCSI bus holds 16 drive indexes; bDrivesPerBus's high
// nibble counts the boxes per bus.
constexpr unsigned BOX_DRIVES = 16;
constexpr unsigned PARALLEL_BOXES_PER_BUS = 2;
// SAS box numbers run from 0 to 254.
constexpr std::uint32_t SAS_BOX_LIMIT = 255;
// A controller without SAS features numbers its drive objects from 128.
constexpr std::uint32_t PARALLEL_OBJECT_NUMBER_BASE = 128;

constexpr int DRIVE_TYPE_DATA = 0;
constexpr int DRIVE_TYPE_SPARE = 1;
constexpr int DRIVE_TYPE_UNASSIGNED = 2;

void setBoxBits(PhysicalDriveMap& map, unsigned start)
{
    for (unsigned bit = start; bit < start + BOX_DRIVES; ++bit)
        map.set(bit);  // bits beyond the map are ignored
}

// Returns the first drive index of a box. With drivesPerBus 0x27 the high nibble is 2, so first =
// 1 and second = 1 give slot 3 and index 48, and the box covers 48 to 63. Only the low four bits
// of the slot count, so the start is at most 240.
unsigned boxStart(std::uint8_t first, std::uint8_t drivesPerBus, std::uint8_t second)
{
    // 8-bit arithmetic, as the controller numbers its boxes.
    const auto slot = static_cast<std::uint8_t>(first * (drivesPerBus >> 4) + second);
    return static_cast<unsigned>(slot & 0x0F) * BOX_DRIVES;
}

// Decodes one drive map out of a reply and merges it into the target. The Map type selects which
// drives of the payload are read, so the same reply can feed several maps.
template <class Map, class Payload>
void orFrom(PhysicalDriveMap& target, const BMICDevice& access, const Common::copy_ptr<Payload>& payload)
{
    Map map(access);
    map.readFrom(payload);
    target |= map;
}

// findOwningController needs a shared pointer, so one is obtained for the plain reference first.
// The result is null when there is none.
Common::shared_ptr<Core::Device> findOwner(Core::Device& device)
{
    const Common::shared_ptr<Core::Device> self = sharedOf(device);
    return self ? findOwningController(self) : self;
}

// Takes the same object twice, once as the node that receives the children and once as the channel
// for commands. Nothing is published until all queries have succeeded, so an error cannot leave a
// partial list behind.
Core::OperationReturn discoverDrives(Core::Device& device, BMICDevice& access)
{
    Core::OperationReturn result(Interface::QORLMod::OperationReturn::ATTR_VALUE_STATUS_SUCCESS);
    const char* driveType = Interface::StorageMod::PhysicalDrive::ATTR_VALUE_TYPE_PHYSICAL_DRIVE;
    SenseControllerCommand<IdentifyControllerTrait> identifyCommand;
    if (!sendCommandPublishStatus(identifyCommand, access, result)) {
        keepKnownChildren(device, driveType);
        return result;
    }
    const IDENTIFY_CONTROLLER& identify = *identifyCommand.payload();
    const bool sas = hasSasFeatures(identify);

    PhysicalDriveMap cages(access);
    buildCageMap(device, access, identify, sas, cages);

    PhysicalDriveMap data(access);
    PhysicalDriveMap transient(access);
    PhysicalDriveMap spares(access);
    PhysicalDriveMap activeSpares(access);
    PhysicalDriveMap unassigned(access);

    // Arrays are looked up below the owning controller, not below the visited device, because a
    // cage needs the roles of its drives too.
    const Common::shared_ptr<Core::Device> owner = findOwner(device);
    if (owner) {
        Core::DeviceFinder finder(owner);
        finder.addCriterion(
            Core::AttributePair(QorlDevice::ATTR_NAME_TYPE,
                                Core::AttributeValue(Interface::StorageMod::Array::ATTR_VALUE_TYPE_ARRAY)));
        Common::list<Common::shared_ptr<Core::Device> > arrays;
        finder.findAll(arrays, Core::DeviceFinder::SEARCH_DOWN);
        for (auto it = arrays.begin(); it != arrays.end(); ++it) {
            auto* array = dynamic_cast<Schema::Array*>(it->get());
            // Only live arrays without logical drives are taken from the object tree. The drives
            // of other arrays are found through the logical-drive configurations read below.
            if (array == nullptr || !array->getLogicalDriveMap().empty() || array->isDeleted())
                continue;
            data |= array->getDataDriveMap();
            spares |= array->getSpareDriveMap();
        }
    }

    // Logical-drive numbers can have gaps, so the loop counts the drives it finds and stops at the
    // configured total. With a target of 2 and drives at numbers 0 and 5, it asks for 0 to 5 and
    // then stops.
    const std::uint16_t target = configuredLogicalDrives(identify);
    std::uint16_t found = 0;
    for (std::uint32_t number = 0; result.isSuccess() && number < access.maxLogicalDrives() && found < target;
         ++number) {
        const auto unit = static_cast<std::uint16_t>(number);
        SenseLogicalDriveCommand<SenseLogicalDriveConfigurationTrait> configuration(unit);
        SenseLogicalDriveCommand<SenseLogicalDriveStatusTrait> status(unit);
        // A number without assigned drives is an unused slot and does not count towards found. If
        // a query has turned the result into an error, the loop condition ends the search after
        // this continue.
        if (!sendCommandPublishStatus(configuration, access, result) ||
            !sendCommandPublishStatus(status, access, result) || configuration.payload()->wAssignedDrives == 0)
            continue;
        orFrom<DriveMaps::AssignedDrives>(data, access, configuration.m_payload);
        orFrom<DriveMaps::SpareDrives>(spares, access, configuration.m_payload);
        orFrom<DriveMaps::ActiveSpares>(activeSpares, access, status.m_payload);
        // The original configuration may name drives that the current one no longer uses. They are
        // collected separately here, because the full set of current data drives is known only
        // after the loop.
        if (configuration.payload()->bConfigurationFlags & PHYSICAL_DRIVE_CONFIGURATION_FLAG_ORIGINAL) {
            SenseLogicalDriveCommand<SenseOriginalLogicalDriveConfigurationTrait> original(unit);
            if (sendCommandPublishStatus(original, access, result) && original.payload()->wAssignedDrives != 0)
                orFrom<DriveMaps::AssignedDrives>(transient, access, original.m_payload);
        }
        ++found;
    }
    // With some logical drives unread, their members would look unassigned. The children known so
    // far are kept instead of publishing wrong roles.
    if (!result.isSuccess()) {
        keepKnownChildren(device, driveType);
        return result;
    }

    // Unassigned is what remains of the drives present once non-disk devices, data drives and
    // spares are taken away. This must follow the loop above, when data and spares are complete.
    orFrom<DriveMaps::DrivesPresent>(unassigned, access, identifyCommand.m_payload);
    {
        PhysicalDriveMap nonDisk(access);
        orFrom<DriveMaps::NonDiskDevices>(nonDisk, access, identifyCommand.m_payload);
        unassigned.remove(nonDisk);
    }
    unassigned.remove(data);
    unassigned.remove(spares);
    // Leaves only the drives that appear in an original configuration and in no current one. A
    // drive that is also current data is thus not marked as transient.
    transient.remove(data);

    // Maps object numbers to library handles. When a number occurs twice the first handle is kept.
    // Without an accessible owner the map stays empty and the drives are created with a null
    // handle.
    Common::map<std::uint32_t, void*> objects;
    auto* ownerAccess = owner ? dynamic_cast<ConcreteBMICDevice*>(owner.get()) : nullptr;
    if (ownerAccess != nullptr) {
        PhysicalDriveIterator drives(ownerAccess->handle());
        for (auto handle = drives.begin(); handle != drives.end(); ++handle) {
            const std::uint32_t number = drives.info(*handle);
            if (objects.find(number) == objects.end())
                objects[number] = *handle;
        }
    }

    const bool onCage = hasText(device, QorlDevice::ATTR_NAME_TYPE,
                                Interface::StorageMod::DriveCage::ATTR_VALUE_TYPE_DRIVE_CAGE);
    const bool onController = hasText(device, QorlDevice::ATTR_NAME_TYPE,
                                      Interface::StorageMod::ArrayController::ATTR_VALUE_TYPE_ARRAY_CONTROLLER) ||
                              hasText(device, QorlDevice::ATTR_NAME_TYPE,
                                      Interface::StorageMod::StorageSystem::ATTR_VALUE_TYPE_STORAGE_SYSTEM);
    for (std::uint64_t index = 0; index < data.entryCount(); ++index) {
        // Transient drives count as data drives. They were not removed from unassigned, so the
        // role is decided by the order of the tests: data first, then spare, then unassigned.
        const bool isData = data.isSet(index) || transient.isSet(index);
        if (!isData && !spares.isSet(index) && !unassigned.isSet(index))
            continue;
        // Splits the drives between parents so that none appears twice: a controller or storage
        // system takes those outside the cage map, a cage those inside its own. A device of any
        // other type gets no drives.
        if (!(onController && !cages.isSet(index)) && !(onCage && cages.isSet(index)))
            continue;
        // Index 3 is looked up as object 3 on a SAS controller and as object 131 on one without
        // SAS features. The drive itself keeps the plain index.
        const std::uint32_t objectNumber =
            static_cast<std::uint32_t>(index) + (sas ? 0 : PARALLEL_OBJECT_NUMBER_BASE);
        auto object = objects.find(objectNumber);
        void* handle = object == objects.end() ? nullptr : object->second;
        const int type = isData ? DRIVE_TYPE_DATA : spares.isSet(index) ? DRIVE_TYPE_SPARE : DRIVE_TYPE_UNASSIGNED;
        Common::shared_ptr<Core::Device> drive(
            new Schema::PhysicalDrive(handle, static_cast<std::uint16_t>(index), type));
        if (isData && transient.isSet(index))
            drive->publishPrivateAttribute(Core::PrivateAttributePair(
                Interface::StorageMod::PhysicalDrive::ATTR_NAME_TRANSIENT_DATA_DRIVE,
                Common::Any(static_cast<const char*>(
                    Interface::StorageMod::PhysicalDrive::ATTR_VALUE_TRANSIENT_DATA_DRIVE_TRUE))));
        // The active-spare attribute is set to true or false for spares only; data and unassigned
        // drives do not carry it.
        if (type == DRIVE_TYPE_SPARE)
            drive->publishAttribute(Core::AttributePair(
                Interface::StorageMod::PhysicalDrive::ATTR_NAME_IS_ACTIVE_SPARE,
                Core::AttributeValue(activeSpares.isSet(index)
                                         ? Interface::StorageMod::PhysicalDrive::ATTR_VALUE_IS_ACTIVE_SPARE_TRUE
                                         : Interface::StorageMod::PhysicalDrive::ATTR_VALUE_IS_ACTIVE_SPARE_FALSE)));
        device.publishDevice(drive);
    }
    return result;
}

// Refuses the operation only for an array controller whose location is not local. Cages and
// storage systems pass without a location check.
class DiscoverPhysicalDriveFilter : public Core::Filter {
public:
    Core::FilterReturn apply(Common::shared_ptr<Core::Device> device) override
    {
        Core::FilterReturn answer;
        if (hasText(*device, QorlDevice::ATTR_NAME_TYPE,
                    Interface::StorageMod::ArrayController::ATTR_VALUE_TYPE_ARRAY_CONTROLLER) &&
            !hasText(*device, Interface::StorageMod::ArrayController::ATTR_NAME_LOCATION,
                     Interface::StorageMod::ArrayController::ATTR_VALUE_LOCATION_LOCAL))
            answer.setUnavailableReason(
                Interface::QORLMod::UnavailableOperationReason::ATTR_VALUE_UNAVAILABLE_REASON_NOT_APPLICABLE);
        return answer;
    }
};

}  // namespace

namespace DiscoverySupport {

// Adds to cages the drive indexes that lie in drive cages. For a cage device that is just its own
// box; for other devices the controller is asked box by box. A box that does not answer is skipped
// without an error, so its drives count as uncaged.
void buildCageMap(Core::Device& device, BMICDevice& access, const IDENTIFY_CONTROLLER& identify, bool sas,
                  PhysicalDriveMap& cages)
{
    if (auto* cage = dynamic_cast<Schema::DriveCage*>(&device)) {
        // A nonzero bDrivesPerBus means the indexes follow from the box position. Otherwise the
        // map stored in the cage is used.
        if (identify.bDrivesPerBus != 0)
            setBoxBits(cages, boxStart(cage->getBoxIndex(), identify.bDrivesPerBus, cage->getPortIndex()));
        else
            cages |= cage->getDriveMap();
        return;
    }
    if (!sas) {
        for (std::uint32_t box = 0; box < PARALLEL_BOXES_PER_BUS; ++box)
            for (std::uint32_t bus = 0; bus < identify.bProtocolChipCount; ++bus) {
                SenseControllerCommand<SenseBusParametersTrait> sense;
                // The box goes in the high byte and the bus in the low byte: box 1 on bus 2 is
                // sent as 0x0102.
                sense.m_parameter = (box << 8) | bus;
                if (sense.execute(access) && isServerCage(*sense.payload()))
                    setBoxBits(cages, boxStart(static_cast<std::uint8_t>(bus), identify.bDrivesPerBus,
                                               static_cast<std::uint8_t>(box)));
            }
        return;
    }
    // Box numbers may have gaps, so the search runs until bEnclosureCount boxes have been counted
    // or the numbers are used up. With a count of 0 nothing is asked.
    unsigned counted = 0;
    for (std::uint32_t box = 0; box < SAS_BOX_LIMIT && counted < identify.bEnclosureCount; ++box) {
        SenseControllerCommand<SenseBusParametersTrait> sense;
        sense.m_parameter = box;
        if (!sense.execute(access))
            continue;
        // A box that is neither a server cage nor has any bays adds no drives and does not count,
        // so it cannot end the search early.
        if (!isServerCage(*sense.payload()) && sense.payload()->bBayCount == 0)
            continue;
        DriveMaps::BusDrives drives(access);
        drives.readFrom(sense.m_payload);
        cages |= drives;
        ++counted;
    }
}

}  // namespace DiscoverySupport

DiscoverPhysicalDrive::DiscoverPhysicalDrive() : Core::DeviceOperation(ALL_DISCOVERY_PASSES) {}

DiscoverPhysicalDrive::~DiscoverPhysicalDrive() = default;

// The device is passed as both arguments: once as the tree node to publish on, once for its
// command interface.
Core::OperationReturn DiscoverPhysicalDrive::visit(Schema::ArrayController& device)
{
    return discoverDrives(device, device);
}

Core::OperationReturn DiscoverPhysicalDrive::visit(Schema::DriveCage& device)
{
    return discoverDrives(device, device);
}

Core::OperationReturn DiscoverPhysicalDrive::visit(Schema::StorageSystem& device)
{
    return discoverDrives(device, device);
}

Common::string DiscoverPhysicalDrive::getName() const
{
    return Common::string(Interface::StorageMod::ArrayController::OPERATION_DISCOVER_PHYSICAL_DRIVES);
}

int DiscoverPhysicalDrive::getKind() const
{
    return DISCOVER_KIND;
}

Common::shared_ptr<Core::Filter> DiscoverPhysicalDrive::pFilterImpl() const
{
    return Common::shared_ptr<Core::Filter>(new DiscoverPhysicalDriveFilter());
}

}  // namespace Operations
