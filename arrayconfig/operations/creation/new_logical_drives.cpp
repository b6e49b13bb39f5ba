// New logical drives hung into the tree at once, without re-enumerating the
// whole controller.
#include <algorithm>

#include "commands/drive_iterators.h"
#include "core/attributes.h"
#include "interface/qorl_mod/device.h"
#include "interface/storage_mod/array.h"
#include "interface/storage_mod/logical_drive.h"
#include "interface/storage_mod/storage_system.h"
#include "operations/creation/write_create_logical_drive.h"
#include "operations/creation_support.h"
#include "schema/array.h"
#include "schema/logical_drive.h"
#include "schema/number_parsing.h"
#include "schema/owning_controller.h"

namespace StorageArray = Interface::StorageMod::Array;
namespace StorageLogicalDrive = Interface::StorageMod::LogicalDrive;

namespace Operations {

// Finds the created volumes among those the controller's iterator reports, hangs each into the
// array as a logical drive, then refreshes the array's logical drives and the parent. Without a
// parent, or with an owner that is not a ConcreteBMICDevice, no drive is added, but the refreshes
// that are possible still run.
void WriteCreateLogicalDrive::publishNewLogicalDrives(Schema::Array& array, const LogicalDriveMap& created)
{
    // Counts the created drives still to be found, so the walk ends as soon as the last one turns
    // up instead of visiting the remaining volumes.
    std::uint64_t pending = created.count();
    const Common::shared_ptr<Core::Device> parent = array.getParent();
    const Common::shared_ptr<Core::Device> owner = parent ? findOwningController(parent) : parent;
    auto* access = owner ? dynamic_cast<ConcreteBMICDevice*>(owner.get()) : nullptr;
    if (access != nullptr) {
        LocalLogicalDriveIterator volumes(access->handle());
        for (auto handle = volumes.begin(); handle != volumes.end() && pending > 0; ++handle) {
            const LogicalDriveIterator::_LOGICAL_DRIVE_INFO& volume = volumes.info(*handle);
            // Volumes that this creation did not make are skipped; they must not be hung into this
            // array a second time or by mistake.
            if (!created.isSet(volume.number))
                continue;
            --pending;
            const Common::shared_ptr<Core::Device> drive(new Schema::LogicalDrive(
                volume.number, volume.busId, volume.targetId, volume.lunId, volume.diskId, *handle, volume.inUse,
                volume.accessName));
            array.publishDevice(drive);
            Core::Device::ReenumeratePredicate everything;
            (void)drive->reenumerate(everything);
            array.addLogicalDrive(volume.number);
            (void)array.Refresh();
        }
    }
    // Covers the logical drives that were there before as well as the new ones. It runs after the
    // loop so that each is refreshed once, with all new drives in place, and the parent follows
    // last.
    for (auto child = array.childrenBegin(); child != array.childrenEnd(); ++child)
        if ((*child)->hasAttributeWithValue(Interface::QORLMod::Device::ATTR_NAME_TYPE,
                                            StorageLogicalDrive::ATTR_VALUE_TYPE_LOGICAL_DRIVE))
            (void)(*child)->Refresh();
    if (parent)
        (void)parent->Refresh();
}

// Hangs a drive into the array from the record alone, so that later steps find the tree as if the
// drive had been made. It completes the per-drive block count in the record, publishes the drive's
// attributes, and then moves the array's next offset and free blocks on. The order matters, since
// each part uses figures from the one before.
void WriteCreateLogicalDrive::stageLogicalDrive(Schema::Array& array, std::uint16_t number, const Common::string& level,
                                                LOGICAL_DRIVE_CONFIG& record) const
{
    const Common::shared_ptr<Core::Device> self = array.getSharedThis();
    // The size the record asks for: the big count where the geometry table
    // cannot hold it, else whole cylinders of the table.
    const DRIVE_PARAM_TABLE table = record.logicalDriveParamTable;
    // Nonzero when applySizeAndGeometry found more cylinders than the table can hold; the table
    // then holds only the cap and would give too small a size.
    const std::uint64_t big = record.qwBigBlocksInLogicalDrive;
    const std::uint64_t blocks =
        big != 0 ? big : Schema::LogicalDrive::HEADS * table.bSectorsPerTrack * std::uint64_t{table.wMaxCylinders};
    std::uint8_t groups = 1;
    if (hasArgument(StorageLogicalDrive::ATTR_NAME_PARITY_GROUP_COUNT))
        groups = Schema::parseLeadingNumber<std::uint8_t>(
            getArgumentString(StorageLogicalDrive::ATTR_NAME_PARITY_GROUP_COUNT));
    std::uint16_t dataDrives = 0;
    (void)Schema::LogicalDrive::computeDataDrives(level, driveCount(array), groups, dataDrives);
    // The share of one physical drive, from the total size, the strip size in wDistribution and
    // the number of data drives.
    const std::uint64_t perDrive = Schema::LogicalDrive::blocksPerDrive(blocks, record.wDistribution, dataDrives);
    // The value 0xFFFFFFFF is kept as the sign that the wide field holds the count. A share of
    // 4294967294 therefore still goes into the 32-bit field, while 4294967295 already goes into
    // the wide one.
    if (perDrive < 0xFFFFFFFFu) {
        record.dwBlocksPerDrive = static_cast<std::uint32_t>(perDrive);
    } else {
        record.dwBlocksPerDrive = 0xFFFFFFFFu;
        record.qwExtendedBlocksPerDrive = perDrive;
    }
    // Where the drive starts on each physical drive and how far it reaches. The record is passed
    // in, so its block counts have to be filled before this call.
    std::uint64_t offset = 0;
    std::uint64_t extent = 0;
    Schema::LogicalDrive::readDataExtent(self, record, offset, extent);

    // Only the number is known: the identifying strings are empty and the handle is null, because
    // no volume stands behind this drive. What later steps need to read from it has to be
    // published below.
    const Common::shared_ptr<Core::Device> drive(new Schema::LogicalDrive(
        number, Common::string(), Common::string(), Common::string(), Common::string(), nullptr, false,
        Common::string()));
    auto publish = [&drive](const char* name, const Common::string& value) {
        drive->publishAttribute(Core::AttributePair(name, Core::AttributeValue(value)));
    };
    publish(StorageLogicalDrive::ATTR_NAME_RAID, level);
    publish(StorageLogicalDrive::ATTR_NAME_USEABLE_BLOCKS, Creation::unsignedText(blocks));
    publish(StorageLogicalDrive::ATTR_NAME_DATA_OFFSET, Creation::unsignedText(offset));
    // The strips it is made in, as a drive read from the controller says them.
    publish(StorageLogicalDrive::ATTR_NAME_STRIPE_SIZE, Creation::unsignedText(record.wDistribution));
    // Set outright, as there is no volume whose state could be read.
    publish(StorageLogicalDrive::ATTR_NAME_STATUS, Common::string(StorageArray::ATTR_VALUE_STATUS_OK));
    publish(StorageLogicalDrive::ATTR_NAME_LOGICAL_DRIVE_TYPE,
            Common::string(m_cachingLogicalDrive ? StorageLogicalDrive::ATTR_VALUE_LOGICAL_DRIVE_TYPE_CACHE
                                                 : StorageLogicalDrive::ATTR_VALUE_LOGICAL_DRIVE_TYPE_DATA));
    // A caching drive and the drive it caches are linked as the controller
    // would link them: a controller holding the pair offers no cache ratio,
    // which a later step of the check must meet as the run does.
    publish(StorageLogicalDrive::ATTR_NAME_CACHING_ASSOCIATION,
            Common::string(m_cachingLogicalDrive ? StorageLogicalDrive::ATTR_VALUE_CACHING_ASSOCIATION_CACHE_LUN
                                                 : StorageLogicalDrive::ATTR_VALUE_CACHING_ASSOCIATION_NONE));
    if (m_cachingLogicalDrive && hasArgument(StorageLogicalDrive::ATTR_NAME_PRIMARY_LUN_TO_CACHE)) {
        const Common::shared_ptr<Core::Device> parent = array.getParent();
        const Common::shared_ptr<Core::Device> owner = parent ? findOwningController(parent) : parent;
        // The search starts at the owning controller and not at this array, because the drive to
        // be cached can belong to another array. It is recognised by its unique ID.
        if (owner)
            for (const Common::shared_ptr<Core::Device>& cached :
                 Creation::findAllOfType(owner, StorageLogicalDrive::ATTR_VALUE_TYPE_LOGICAL_DRIVE))
                if (cached->getValueString(Interface::QORLMod::Device::ATTR_NAME_UNIQUE_ID) ==
                    getArgumentString(StorageLogicalDrive::ATTR_NAME_PRIMARY_LUN_TO_CACHE))
                    cached->publishAttribute(Core::AttributePair(
                        StorageLogicalDrive::ATTR_NAME_CACHING_ASSOCIATION,
                        Core::AttributeValue(StorageLogicalDrive::ATTR_VALUE_CACHING_ASSOCIATION_PRIMARY_LUN)));
    }
    // The drive is entered both as a child of the array and in the array's number map. The two are
    // separate records, and code such as isRapidParityInitializationAvailable looks only at the
    // map.
    array.publishDevice(drive);
    array.addLogicalDrive(number);
    Schema::Array::StagedListing listing;
    (void)drive->reenumerate(listing);
    // The controller's count, as its reading would give it now.
    if (const Common::shared_ptr<Core::Device> parent = array.getParent()) {
        const char* countName = Interface::StorageMod::StorageSystem::ATTR_NAME_LOGICAL_DRIVE_COUNT;
        const std::uint64_t count = Schema::parseLeadingNumber<std::uint64_t>(parent->getValueString(countName));
        parent->publishAttribute(Core::AttributePair(countName, Core::AttributeValue(Creation::unsignedText(count + 1))));
    }

    // The space after the drive is the array's next free space.
    const std::uint64_t before = array.hasAttribute(StorageArray::ATTR_NAME_NEXT_DATA_OFFSET)
                                     ? Schema::parseLeadingNumber<std::uint64_t>(
                                           array.getValueString(StorageArray::ATTR_NAME_NEXT_DATA_OFFSET))
                                     : 0;
    // The next offset must not move backwards. If it stands at 10000 and the drive fills an
    // earlier gap from 2000 to 5000, it stays at 10000; a drive from 10000 with an extent of 3000
    // moves it to 13000.
    const std::uint64_t next = std::max(before, offset + extent);
    // fitsAfterAlignment measures the gap before the next drive from this value.
    array.publishAttribute(
        Core::AttributePair(StorageArray::ATTR_NAME_NEXT_DATA_OFFSET, Core::AttributeValue(Creation::unsignedText(next))));
    const std::uint64_t total = Schema::parseLeadingNumber<std::uint64_t>(
        array.getValueString(StorageArray::ATTR_NAME_TOTAL_BLOCKS_PER_PHYSICAL_DRIVE));
    const std::uint64_t reserved = Schema::parseLeadingNumber<std::uint32_t>(
        array.getValueString(StorageArray::ATTR_NAME_RIS_BLOCKS_PER_PHYSICAL_DRIVE));
    // Computed afresh from the totals per physical drive and the new next offset, not by
    // subtracting from the old figure. maximumSize and fitsAfterAlignment read the result when
    // another drive is planned on the same array.
    array.publishAttribute(Core::AttributePair(
        StorageArray::ATTR_NAME_FREE_BLOCKS,
        Core::AttributeValue(Creation::unsignedText(Schema::Array::freeBlocks(driveCount(array), total, reserved, next)))));
}

}  // namespace Operations
