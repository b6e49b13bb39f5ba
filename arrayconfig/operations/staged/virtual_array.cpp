// Building the staged copy of an array from the discovered devices, and the
// factory that hands out one staged copy per array device while an operation
// works on it.
#include "operations/staged/virtual_array.h"

#include <cinttypes>
#include <cstdio>

#include "core/attributes.h"
#include "core/capability.h"
#include "core/device_finder.h"
#include "interface/qorl_mod/capability.h"
#include "interface/qorl_mod/device.h"
#include "interface/storage_mod/array.h"
#include "interface/storage_mod/array_controller.h"
#include "interface/storage_mod/logical_drive.h"
#include "interface/storage_mod/storage_system.h"
#include "schema/array.h"
#include "schema/array_controller.h"
#include "schema/global_capability_mask.h"
#include "schema/logical_drive.h"
#include "schema/number_parsing.h"
#include "schema/owning_controller.h"

namespace QorlCapability = Interface::QORLMod::Capability;
namespace StorageLogicalDrive = Interface::StorageMod::LogicalDrive;

namespace Operations {

namespace {

using Interface::StorageMod::GlobalCapabilityMaskClass;
using DevicePtr = Common::shared_ptr<Core::Device>;

// The caller names the integer type, which should be that of the field it fills. Where a missing
// attribute must leave the default in place, the caller asks hasAttribute first.
template <typename T>
T attributeNumber(const Core::Device& device, const char* name)
{
    return Schema::parseLeadingNumber<T>(device.getValueString(name));
}

// A map sized for the controller: 16 bytes up to 128 physical drives, one
// bit per drive the controller supports above that.
DriveMap controllerMap(const DevicePtr& device)
{
    // The cast gives null both for a null device and for one that is no BMICDevice, so both end
    // with a default map.
    const auto* access = dynamic_cast<const BMICDevice*>(device.get());
    if (access == nullptr)
        return DriveMap();
    return PhysicalDriveMap(*access);
}

// The child below `parent` whose attribute `name` has the text `value`.
Common::shared_ptr<Core::Capability> childWith(const Common::shared_ptr<Core::Capability>& parent, const char* name,
                                               const char* value)
{
    // A null parent gives a null child. Lookups can thus be chained without a check after each
    // step, and a gap anywhere shows up as null at the end.
    if (!parent)
        return Common::shared_ptr<Core::Capability>();
    Core::CapabilityFinder finder(parent);
    finder.addCriterion(Core::AttributePair(name, Core::AttributeValue(value)));
    return finder.findFirst();
}

}  // namespace

// The largest count that a 16-bit cylinder field can hold.
const std::uint16_t VirtualLogicalDrive::MAX_CYLINDERS = 65535;

// Reads the device into the m_original members and copies these to the working members, which the
// operations then change. A new drive therefore equals its original. The drive map is not read
// here; it comes from the array through setDriveMap. A null device leaves all members at their
// defaults.
VirtualLogicalDrive::VirtualLogicalDrive(DevicePtr logicalDrive) : m_logicalDrive(logicalDrive)
{
    if (!logicalDrive)
        return;
    const Core::Device& device = *logicalDrive;
    // The number and the sectors have no original to compare with, so changing them does not make
    // a drive count as changed.
    m_driveNumber = attributeNumber<std::int16_t>(device, StorageLogicalDrive::ATTR_NAME_DRIVE_NUMBER);
    m_sectors = attributeNumber<std::uint8_t>(device, StorageLogicalDrive::ATTR_NAME_SECTORS);
    const DevicePtr owner = findOwningController(logicalDrive);
    // Without an owning controller the flag is false, because the pointer is tested before the
    // attribute is read.
    m_predictiveSpareRebuild =
        owner && owner->hasPrivateAttributeWithValue(
                     Interface::StorageMod::ArrayController::ATTR_NAME_PREDICTIVE_SPARE_REBUILD,
                     Interface::StorageMod::ArrayController::ATTR_VALUE_PREDICTIVE_SPARE_REBUILD_ENABLED);
    // Read only while the capability is on; isChanged tests the same flag before it compares the
    // alignment.
    if (GlobalCapabilityMaskClass::m_EnableLDAlignmentSupport)
        m_originalAlignmentSize =
            attributeNumber<std::uint32_t>(device, StorageLogicalDrive::ATTR_NAME_ALIGNMENT_SIZE);
    if (device.hasAttribute(StorageLogicalDrive::ATTR_NAME_PARITY_GROUP_COUNT))
        m_originalParityGroupCount =
            attributeNumber<std::uint8_t>(device, StorageLogicalDrive::ATTR_NAME_PARITY_GROUP_COUNT);
    m_originalBlockSize = attributeNumber<std::uint16_t>(device, StorageLogicalDrive::ATTR_NAME_BLOCK_SIZE);
    m_originalBlocksPerDrive = attributeNumber<std::uint64_t>(device, StorageLogicalDrive::ATTR_NAME_BLOCKS_PER_DRIVE);
    m_originalDataOffset = attributeNumber<std::uint64_t>(device, StorageLogicalDrive::ATTR_NAME_DATA_OFFSET);
    m_originalFaultToleranceDrives = attributeNumber<std::uint8_t>(
        device, StorageLogicalDrive::ATTR_NAME_DRIVES_FOR_FAULT_TOLERANCE);
    m_originalStripeSize = attributeNumber<std::uint16_t>(device, StorageLogicalDrive::ATTR_NAME_STRIPE_SIZE);
    m_originalUsableBlocks = attributeNumber<std::uint64_t>(device, StorageLogicalDrive::ATTR_NAME_USEABLE_BLOCKS);
    if (device.hasAttribute(StorageLogicalDrive::ATTR_NAME_PARITY_DISTRIBUTION))
        m_originalParityDistribution = device.getValueString(StorageLogicalDrive::ATTR_NAME_PARITY_DISTRIBUTION);
    if (device.hasAttribute(StorageLogicalDrive::ATTR_NAME_PARITY_SHIFT))
        m_originalParityShift = device.getValueString(StorageLogicalDrive::ATTR_NAME_PARITY_SHIFT);
    m_originalRaidLevel = device.getValueString(StorageLogicalDrive::ATTR_NAME_RAID);
    // A missing attribute and any value other than I/O bypass both count as off.
    m_originalAccelerator = device.hasAttributeWithValue(
        StorageLogicalDrive::ATTR_NAME_LOGICAL_DRIVE_ACCELERATOR,
        Interface::StorageMod::ArrayController::ATTR_VALUE_LOGICAL_DRIVE_ACCELERATOR_IO_BYPASS);

    // Must come after the last original is read. A new property needs a line in both blocks and a
    // comparison in isChanged; without the copy each fresh drive would look changed, and without
    // the comparison its change would not be noticed.
    m_parityGroupCount = m_originalParityGroupCount;
    m_blockSize = m_originalBlockSize;
    m_blocksPerDrive = m_originalBlocksPerDrive;
    m_dataOffset = m_originalDataOffset;
    m_faultToleranceDrives = m_originalFaultToleranceDrives;
    m_stripeSize = m_originalStripeSize;
    m_usableBlocks = m_originalUsableBlocks;
    m_alignmentSize = m_originalAlignmentSize;
    m_raidLevel = m_originalRaidLevel;
    m_parityShift = m_originalParityShift;
    m_parityDistribution = m_originalParityDistribution;
    m_accelerator = m_originalAccelerator;
}

// Adds the drives to the working map and to the original alike, so they do not count as a change.
// With 0x0F in both maps, a call with 0x10 leaves 0x1F in both. Drives are only ever added here,
// not removed.
void VirtualLogicalDrive::setDriveMap(const DriveMap& map, std::uint16_t physicalDriveCount)
{
    // A map without bytes has no size yet and takes over the size of the one passed in; after that
    // the bits are merged.
    if (m_driveMap.byteSize() == 0)
        m_driveMap = map;
    else
        m_driveMap |= map;
    if (m_originalDriveMap.byteSize() == 0)
        m_originalDriveMap = map;
    else
        m_originalDriveMap |= map;
    m_physicalDriveCount = physicalDriveCount;
}

// Compares values and keeps no record of operations, so a drive that was resized and then set back
// counts as unchanged. The offset is part of it: a drive that only moved because its neighbour
// grew has to be written too.
bool VirtualLogicalDrive::isChanged() const
{
    // The sizes are compared first, which keeps std::equal from reading past the end of a shorter
    // map. Maps of different sizes count as different even if they name the same drives.
    const bool sameMap = m_driveMap.byteSize() == m_originalDriveMap.byteSize() &&
                         (m_driveMap.byteSize() == 0 ||
                          std::equal(m_driveMap.bytes(), m_driveMap.bytes() + m_driveMap.byteSize(),
                                     m_originalDriveMap.bytes()));
    return m_parityGroupCount != m_originalParityGroupCount || m_blockSize != m_originalBlockSize ||
           m_blocksPerDrive != m_originalBlocksPerDrive || m_dataOffset != m_originalDataOffset ||
           m_faultToleranceDrives != m_originalFaultToleranceDrives || m_stripeSize != m_originalStripeSize ||
           m_usableBlocks != m_originalUsableBlocks || !(m_raidLevel == m_originalRaidLevel) || !sameMap ||
           !(m_parityDistribution == m_originalParityDistribution) || !(m_parityShift == m_originalParityShift) ||
           m_accelerator != m_originalAccelerator ||
           (GlobalCapabilityMaskClass::m_EnableLDAlignmentSupport && m_alignmentSize != m_originalAlignmentSize);
}

// The three maps start empty but sized for the controller, and the device's drives are merged in
// below. A null array gives a staged array without logical drives.
VirtualArray::VirtualArray(DevicePtr array)
    : m_array(array),
      m_dataDriveMap(controllerMap(array)),
      m_originalDataDriveMap(controllerMap(array)),
      m_spareDriveMap(controllerMap(array))
{
    if (!array)
        return;
    const DevicePtr owner = findOwningController(array);
    readRaidSupport(owner);
    if (GlobalCapabilityMaskClass::m_EnableLDAlignmentSupport)
        m_alignmentSize =
            attributeNumber<std::uint32_t>(*array, Interface::StorageMod::Array::ATTR_NAME_ALIGNMENT_SIZE);
    m_originalPhysicalDriveBlockSize =
        attributeNumber<std::uint16_t>(*array, Interface::StorageMod::Array::ATTR_NAME_PHYSICAL_DRIVE_BLOCK_SIZE);
    m_risBlocksPerDrive =
        attributeNumber<std::uint32_t>(*array, Interface::StorageMod::Array::ATTR_NAME_RIS_BLOCKS_PER_PHYSICAL_DRIVE);
    m_originalTotalBlocksPerDrive =
        attributeNumber<std::uint64_t>(*array, Interface::StorageMod::Array::ATTR_NAME_TOTAL_BLOCKS_PER_PHYSICAL_DRIVE);
    // As with the logical drives, the working values start as copies of the originals.
    m_physicalDriveBlockSize = m_originalPhysicalDriveBlockSize;
    m_totalBlocksPerDrive = m_originalTotalBlocksPerDrive;

    // Only a Schema::Array can name its drives. For another device the maps keep their size and
    // stay without drives.
    if (auto* device = dynamic_cast<Schema::Array*>(array.get())) {
        m_dataDriveMap |= device->getDataDriveMap();
        m_originalDataDriveMap |= device->getDataDriveMap();
        m_spareDriveMap |= device->getSpareDriveMap();
    }
    m_acceleratedIOPath =
        array->hasAttributeWithValue(Interface::StorageMod::Array::ATTR_NAME_ACCELERATION_MODE,
                                     Interface::StorageMod::Array::ATTR_VALUE_ACCELERATION_MODE_ACCELERATED_IO_PATH);
    m_accelerated = m_acceleratedIOPath;

    Common::list<DevicePtr> found;
    Core::DeviceFinder finder(array);
    finder.addCriterion(
        Core::AttributePair(Interface::QORLMod::Device::ATTR_NAME_TYPE,
                            Core::AttributeValue(StorageLogicalDrive::ATTR_VALUE_TYPE_LOGICAL_DRIVE)));
    finder.findAll(found, Core::DeviceFinder::SEARCH_DOWN);
    // Stable: drives with equal offsets keep the order they were found in.
    found.sort([](const DevicePtr& a, const DevicePtr& b) {
        // The offsets are compared as numbers. As text, "1024" would come before "256".
        return attributeNumber<std::uint64_t>(*a, StorageLogicalDrive::ATTR_NAME_DATA_OFFSET) <
               attributeNumber<std::uint64_t>(*b, StorageLogicalDrive::ATTR_NAME_DATA_OFFSET);
    });
    // Without an owner the count is 0; the logical drives are still staged.
    const std::uint16_t physicalDrives =
        owner ? attributeNumber<std::uint16_t>(*owner,
                                               Interface::StorageMod::ArrayController::ATTR_NAME_PHYSICAL_DRIVE_COUNT)
              : 0;
    for (const DevicePtr& device : found) {
        VirtualLogicalDrive staged(device);
        // A logical drive spans all data drives of its array, so each gets the same map. Spares
        // are not in it; they stay in the array's own map.
        staged.setDriveMap(m_dataDriveMap, physicalDrives);
        m_logicalDrives.push_back(staged);
    }
}

// Support is taken from the capabilities of the owner's read operation, walking down from the RAID
// attribute to a level, to its stripe sizes and to the one marked as default. A level that is not
// found is unsupported and has a default stripe of 0. If there is no owner or no such operation,
// the members keep the values they had.
void VirtualArray::readRaidSupport(const DevicePtr& owner)
{
    if (!owner)
        return;
    // The owner is either an array controller or a storage system, and the operation that reads
    // its information has a different name on each.
    const char* readName =
        owner->hasAttributeWithValue(Interface::QORLMod::Device::ATTR_NAME_TYPE,
                                     Interface::StorageMod::ArrayController::ATTR_VALUE_TYPE_ARRAY_CONTROLLER)
            ? Interface::StorageMod::ArrayController::OPERATION_READ_ARRAY_CONTROLLER_INFO
            : Interface::StorageMod::StorageSystem::OPERATION_READ_STORAGE_SYSTEM_INFO;
    const Common::shared_ptr<Core::DeviceOperation> read = owner->getOperation(readName);
    if (!read)
        return;
    const Common::shared_ptr<Core::Capability> root = read->buildCapabilities(owner);
    const auto levels = childWith(root, QorlCapability::ATTR_NAME_ATTRIBUTE_NAME, StorageLogicalDrive::ATTR_NAME_RAID);
    // Takes a null level as well, since childWith passes null on, and gives 0 when no stripe size
    // is marked as default.
    auto defaultStripe = [](const Common::shared_ptr<Core::Capability>& level) -> std::uint16_t {
        const auto stripes = childWith(level, QorlCapability::ATTR_NAME_ATTRIBUTE_NAME,
                                       StorageLogicalDrive::ATTR_NAME_STRIPE_SIZE);
        const auto chosen = childWith(stripes, QorlCapability::ATTR_NAME_DEFAULT_VALUE,
                                      QorlCapability::ATTR_VALUE_DEFAULT_VALUE_TRUE);
        return chosen ? Schema::parseLeadingNumber<std::uint16_t>(
                            chosen->getValueString(StorageLogicalDrive::ATTR_NAME_STRIPE_SIZE))
                      : 0;
    };
    const auto raid6 = childWith(levels, StorageLogicalDrive::ATTR_NAME_RAID, StorageLogicalDrive::ATTR_VALUE_RAID_6);
    // The level being listed is what counts as support, whether or not it has a default stripe.
    m_raid6Supported = static_cast<bool>(raid6);
    m_raid6DefaultStripeSize = defaultStripe(raid6);
    const auto raid5 = childWith(levels, StorageLogicalDrive::ATTR_NAME_RAID, StorageLogicalDrive::ATTR_VALUE_RAID_5);
    m_raid5Supported = static_cast<bool>(raid5);
    m_raid5DefaultStripeSize = defaultStripe(raid5);
}

// Points at the element in the list, so a caller changes the staged drive itself. It is null for
// an unknown number, and for a number held twice it is the first in list order.
VirtualLogicalDrive* VirtualArray::find(std::int16_t number)
{
    for (VirtualLogicalDrive& drive : m_logicalDrives)
        if (drive.m_driveNumber == number)
            return &drive;
    return nullptr;
}

// One map for the whole process. Each entry shares ownership, so a staged copy lives on between
// operations until its entry is erased.
Common::map<Common::string, Common::shared_ptr<VirtualArray>> VirtualArrayFactory::sm_VirtualArrayPtrMap;

// The key is the address of the array device in decimal, so copies staged from one device object
// share a key. 64 bits take at most 20 digits, which fit the buffer with the closing null.
Common::string VirtualArrayFactory::makeKey(const VirtualArray& staged)
{
    char text[24];
    std::snprintf(text, sizeof text, "%" PRIu64,
                  static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(staged.m_array.get())));
    return Common::string(text);
}

// Drops entries that are no longer valid, then returns the copy held for this device or stores a
// new one. The sweep comes first, so that an outdated copy under the same key is replaced and not
// handed out.
Common::shared_ptr<VirtualArray> VirtualArrayFactory::getVirtualArray(DevicePtr array)
{
    for (auto entry = sm_VirtualArrayPtrMap.begin(); entry != sm_VirtualArrayPtrMap.end();) {
        // The key is copied and the iterator moved on before anything is erased, because erasing
        // an entry invalidates an iterator that stands on it.
        const Common::string key = entry->first;
        ++entry;
        const auto& held = sm_VirtualArrayPtrMap.find(key)->second;
        if (!held || !held->isValid())
            sm_VirtualArrayPtrMap.erase(key);
    }
    // makeKey needs a staged array, so one is built on each call, even if a copy is already held.
    Common::shared_ptr<VirtualArray> fresh(new VirtualArray(array));
    const Common::string key = makeKey(*fresh);
    // A held copy wins and the new one is dropped; overwriting the entry would lose the changes
    // staged so far.
    if (sm_VirtualArrayPtrMap.find(key) == sm_VirtualArrayPtrMap.end())
        sm_VirtualArrayPtrMap.insert(Common::pair<Common::string, Common::shared_ptr<VirtualArray>>(key, fresh));
    return sm_VirtualArrayPtrMap.find(key)->second;
}

// Takes the entry out by device, so any staged copy of that device releases the one held. Callers
// that still have a pointer keep their copy alive, but the next getVirtualArray starts from the
// device. A null pointer is ignored.
void VirtualArrayFactory::releaseVirtualArray(const Common::shared_ptr<VirtualArray>& staged)
{
    if (staged)
        sm_VirtualArrayPtrMap.erase(makeKey(*staged));
}

}  // namespace Operations
