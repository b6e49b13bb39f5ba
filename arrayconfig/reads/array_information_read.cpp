#include "reads/array_information_read.h"

#include "common/string_utils.h"
#include "core/attributes.h"
#include "core/device_finder.h"
#include "interface/qorl_mod/device.h"
#include "interface/qorl_mod/operation_return.h"
#include "interface/storage_mod/array.h"
#include "interface/storage_mod/array_controller.h"
#include "interface/storage_mod/logical_drive.h"
#include "interface/storage_mod/physical_drive.h"
#include "reads/attribute_publishing.h"
#include "reads/read_passes.h"
#include "schema/array.h"
#include "schema/array_controller.h"
#include "schema/logical_drive.h"
#include "schema/owning_controller.h"
#include "schema/physical_drive.h"

namespace StorageArray = Interface::StorageMod::Array;

namespace Operations {

namespace {

using namespace AttributePublishing;
using namespace ReadPasses;

// The physical drives of one drive type at or below the array's owning
// controller, depth-first; none for an array outside a controller.
Common::list<Common::shared_ptr<Core::Device>> drivesOfType(Schema::Array& array, const char* driveType)
{
    Common::list<Common::shared_ptr<Core::Device>> drives;
    const Common::shared_ptr<Core::Device> self = array.getSharedThis();
    const Common::shared_ptr<Core::Device> owner = self ? findOwningController(self) : self;
    if (!owner)
        return drives;
    Core::DeviceFinder finder(owner);
    finder.addCriterion(Core::AttributePair(
        Interface::QORLMod::Device::ATTR_NAME_TYPE,
        Core::AttributeValue(Interface::StorageMod::PhysicalDrive::ATTR_VALUE_TYPE_PHYSICAL_DRIVE)));
    finder.addCriterion(Core::AttributePair(Interface::StorageMod::PhysicalDrive::ATTR_NAME_DRIVE_TYPE,
                                            Core::AttributeValue(driveType)));
    finder.findAll(drives, Core::DeviceFinder::SEARCH_DOWN);
    return drives;
}

const char* statusOf(Schema::Array& array, bool drivesGood, bool erasing, bool sparesLargeEnough, bool initializing)
{
    if (!array.getFailedDriveMap().empty())
        return StorageArray::ATTR_VALUE_STATUS_HAS_FAILED_PHYSICAL_DRIVE;
    if (!drivesGood)
        return Interface::StorageMod::LogicalDrive::ATTR_VALUE_STATUS_FAILED;
    if (erasing)
        return StorageArray::ATTR_VALUE_STATUS_HAS_ERASING_DRIVE;
    if (hasText(array, StorageArray::ATTR_NAME_ARRAY_HAS_GAPS, StorageArray::ATTR_VALUE_ARRAY_HAS_GAPS_TRUE))
        return StorageArray::ATTR_VALUE_STATUS_LOGICAL_DRIVES_NOT_CONTIGUOUS;
    if (!sparesLargeEnough)
        return StorageArray::ATTR_VALUE_STATUS_SPARE_DRIVE_SIZE_TOO_SMALL;
    if (initializing)
        return StorageArray::ATTR_VALUE_STATUS_HAS_INITIALIZING_LOGICAL_DRIVE;
    return StorageArray::ATTR_VALUE_STATUS_OK;
}

const char* splitMirrorArrayType(const Common::string& logicalDriveType)
{
    if (logicalDriveType == Interface::StorageMod::LogicalDrive::ATTR_VALUE_LOGICAL_DRIVE_TYPE_SPLIT_MIRROR_SET_PRIMARY)
        return StorageArray::ATTR_VALUE_ARRAY_TYPE_SPLIT_MIRROR_SET_PRIMARY;
    if (logicalDriveType == Interface::StorageMod::LogicalDrive::ATTR_VALUE_LOGICAL_DRIVE_TYPE_SPLIT_MIRROR_SET_BACKUP)
        return StorageArray::ATTR_VALUE_ARRAY_TYPE_SPLIT_MIRROR_SET_BACKUP;
    if (logicalDriveType ==
        Interface::StorageMod::LogicalDrive::ATTR_VALUE_LOGICAL_DRIVE_TYPE_SPLIT_MIRROR_SET_BACKUP_ORPHAN)
        return StorageArray::ATTR_VALUE_ARRAY_TYPE_SPLIT_MIRROR_SET_BACKUP_ORPHAN;
    return nullptr;
}

}  // namespace

ReadArrayInfo::ReadArrayInfo() : Core::DeviceOperation(FIRST_AND_LATE_PASSES) {}

ReadArrayInfo::~ReadArrayInfo() = default;

Common::string ReadArrayInfo::getName() const
{
    return Common::string(StorageArray::OPERATION_READ_ARRAY_INFO);
}

int ReadArrayInfo::getKind() const
{
    return READ_KIND;
}

Core::OperationReturn ReadArrayInfo::visit(Schema::Array& array)
{
    Core::OperationReturn result(Interface::QORLMod::OperationReturn::ATTR_VALUE_STATUS_SUCCESS);
    // Run by name, outside a re-enumeration, the read counts as a first pass.
    const Common::shared_ptr<Core::OperationContext> context = getContext();
    if (context && context->isLatePass()) {
        publishArrayType(array);
        return result;
    }
    bool erasing = false;
    bool initializing = false;
    const bool drivesGood = surveyDataDrives(array, erasing);
    publishLogicalDriveLayout(array, !drivesGood, erasing, initializing, result);
    const bool sparesLargeEnough = areSparesLargeEnough(array);
    if (result.isSuccess())
        publishText(array, StorageArray::ATTR_NAME_STATUS,
                    statusOf(array, drivesGood, erasing, sparesLargeEnough, initializing));

    const Common::shared_ptr<Core::Device> self = array.getSharedThis();
    const Common::shared_ptr<Core::Device> owner = self ? findOwningController(self) : self;
    if (owner && hasPrivateText(*owner, Interface::StorageMod::ArrayController::ATTR_NAME_PREDICTIVE_SPARE_REBUILD,
                                Interface::StorageMod::ArrayController::ATTR_VALUE_PREDICTIVE_SPARE_REBUILD_ENABLED))
        publishText(
            array, StorageArray::ATTR_NAME_HAS_FAILED_DRIVES_FROM_PREDICTIVE_SPARE_REBUILD,
            hasDrivesFailedByPredictiveSpare(array)
                ? StorageArray::ATTR_VALUE_HAS_FAILED_DRIVES_FROM_PREDICTIVE_SPARE_REBUILD_TRUE
                : StorageArray::ATTR_VALUE_HAS_FAILED_DRIVES_FROM_PREDICTIVE_SPARE_REBUILD_FALSE);
    return result;
}

bool ReadArrayInfo::areSparesLargeEnough(Schema::Array& array)
{
    const std::uint64_t needed = parsedNumber(array, StorageArray::ATTR_NAME_TOTAL_BLOCKS_PER_PHYSICAL_DRIVE);
    for (const Common::shared_ptr<Core::Device>& device :
         drivesOfType(array, Interface::StorageMod::PhysicalDrive::ATTR_VALUE_DRIVE_TYPE_SPARE)) {
        const auto* drive = dynamic_cast<const Schema::PhysicalDrive*>(device.get());
        if (drive == nullptr || !array.getSpareDriveMap().isSet(drive->getDriveIndex()) ||
            !device->hasAttribute(Interface::StorageMod::PhysicalDrive::ATTR_NAME_TOTAL_BLOCKS))
            continue;
        if (parsedNumber(*device, Interface::StorageMod::PhysicalDrive::ATTR_NAME_TOTAL_BLOCKS) < needed)
            return false;
    }
    return true;
}

bool ReadArrayInfo::hasDrivesFailedByPredictiveSpare(Schema::Array& array)
{
    for (const Common::shared_ptr<Core::Device>& device :
         drivesOfType(array, Interface::StorageMod::PhysicalDrive::ATTR_VALUE_DRIVE_TYPE_DATA)) {
        const auto* drive = dynamic_cast<const Schema::PhysicalDrive*>(device.get());
        if (drive != nullptr &&
            hasText(*device, StorageArray::ATTR_NAME_STATUS,
                    Interface::StorageMod::PhysicalDrive::ATTR_VALUE_STATUS_FAILED_DUE_TO_PSA) &&
            array.getDataDriveMap().isSet(drive->getDriveIndex()))
            return true;
    }
    return false;
}

void ReadArrayInfo::publishArrayType(Schema::Array& array)
{
    if (hasText(array, StorageArray::ATTR_NAME_ARRAY_TYPE, StorageArray::ATTR_VALUE_ARRAY_TYPE_CACHE))
        return;
    remove(array, StorageArray::ATTR_NAME_ARRAY_TYPE);
    const char* type = StorageArray::ATTR_VALUE_ARRAY_TYPE_DATA;
    bool first = true;
    for (auto child = array.childrenBegin(); child != array.childrenEnd(); ++child) {
        Core::Device& drive = **child;
        if (!hasText(drive, Interface::QORLMod::Device::ATTR_NAME_TYPE,
                     Interface::StorageMod::LogicalDrive::ATTR_VALUE_TYPE_LOGICAL_DRIVE))
            continue;
        const Common::string driveType =
            drive.getValueString(Interface::StorageMod::LogicalDrive::ATTR_NAME_LOGICAL_DRIVE_TYPE);
        if (!drive.hasAttribute(Interface::StorageMod::LogicalDrive::ATTR_NAME_LOGICAL_DRIVE_TYPE) ||
            driveType == Interface::StorageMod::LogicalDrive::ATTR_VALUE_LOGICAL_DRIVE_TYPE_DATA) {
            type = StorageArray::ATTR_VALUE_ARRAY_TYPE_DATA;
            break;
        }
        const char* splitMirror = splitMirrorArrayType(driveType);
        if (first) {
            first = false;
            if (splitMirror != nullptr)
                type = splitMirror;
            else if (driveType == Interface::StorageMod::LogicalDrive::ATTR_VALUE_LOGICAL_DRIVE_TYPE_CACHE)
                type = StorageArray::ATTR_VALUE_ARRAY_TYPE_CACHE;
            continue;
        }
        if (splitMirror != nullptr && Common::string(type) != splitMirror) {
            type = StorageArray::ATTR_VALUE_ARRAY_TYPE_DATA;
            break;
        }
    }
    publishText(array, StorageArray::ATTR_NAME_ARRAY_TYPE, type);
}

}  // namespace Operations
