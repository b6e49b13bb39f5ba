// What the controller reports about the spares that protect one logical
// drive, from bSpareStatus of its status block: six volume spare-status flags,
// shown only while the experimental switch is on, and the two predictive
// spare-rebuild flags, shown when the owning controller rebuilds predictively.
#include "interface/storage_mod/array_controller.h"
#include "interface/storage_mod/logical_drive.h"
#include "reads/attribute_publishing.h"
#include "reads/logical_drive_information_read.h"
#include "schema/global_capability_mask.h"
#include "schema/owning_controller.h"

namespace StorageLogicalDrive = Interface::StorageMod::LogicalDrive;

namespace Operations {

namespace {

using namespace AttributePublishing;

// bSpareStatus. The controller interface documents only the two predictive
// bits; the experimental flags have no bit of their own that we know of, so
// all six follow bit 0.
constexpr std::uint8_t EXPERIMENTAL_SPARE_STATUS = 0x01;
constexpr std::uint8_t PREDICTIVE_REBUILD_ACTIVE = 0x40;
constexpr std::uint8_t PREDICTIVE_REBUILD_COMPLETE = 0x80;

struct SpareFlag {
    const char* name;
    const char* whenSet;
    const char* whenClear;
    std::uint8_t bit;
};

// In publication order.
constexpr SpareFlag EXPERIMENTAL_FLAGS[] = {
    {StorageLogicalDrive::ATTR_NAME_VOLUME_SPARE_STATUS_DESIGNATED,
     StorageLogicalDrive::ATTR_VALUE_VOLUME_SPARE_STATUS_DESIGNATED_TRUE,
     StorageLogicalDrive::ATTR_VALUE_VOLUME_SPARE_STATUS_DESIGNATED_FALSE, EXPERIMENTAL_SPARE_STATUS},
    {StorageLogicalDrive::ATTR_NAME_VOLUME_SPARE_STATUS_REBUILDING,
     StorageLogicalDrive::ATTR_VALUE_VOLUME_SPARE_STATUS_REBUILDING_TRUE,
     StorageLogicalDrive::ATTR_VALUE_VOLUME_SPARE_STATUS_REBUILDING_FALSE, EXPERIMENTAL_SPARE_STATUS},
    {StorageLogicalDrive::ATTR_NAME_VOLUME_SPARE_STATUS_SPARE_REBUILT,
     StorageLogicalDrive::ATTR_VALUE_VOLUME_SPARE_STATUS_SPARE_REBUILT_TRUE,
     StorageLogicalDrive::ATTR_VALUE_VOLUME_SPARE_STATUS_SPARE_REBUILT_FALSE,
     EXPERIMENTAL_SPARE_STATUS},
    {StorageLogicalDrive::ATTR_NAME_VOLUME_SPARE_STATUS_ONLINE_SPARE_FAILED,
     StorageLogicalDrive::ATTR_VALUE_VOLUME_SPARE_STATUS_ONLINE_SPARE_FAILED_TRUE,
     StorageLogicalDrive::ATTR_VALUE_VOLUME_SPARE_STATUS_ONLINE_SPARE_FAILED_FALSE,
     EXPERIMENTAL_SPARE_STATUS},
    {StorageLogicalDrive::ATTR_NAME_VOLUME_SPARE_STATUS_ACTIVATED,
     StorageLogicalDrive::ATTR_VALUE_VOLUME_SPARE_STATUS_ACTIVATED_TRUE,
     StorageLogicalDrive::ATTR_VALUE_VOLUME_SPARE_STATUS_ACTIVATED_FALSE, EXPERIMENTAL_SPARE_STATUS},
    {StorageLogicalDrive::ATTR_NAME_VOLUME_SPARE_STATUS_AVAILABLE_FOR_ACTIVATION,
     StorageLogicalDrive::ATTR_VALUE_VOLUME_SPARE_STATUS_AVAILABLE_FOR_ACTIVATION_TRUE,
     StorageLogicalDrive::ATTR_VALUE_VOLUME_SPARE_STATUS_AVAILABLE_FOR_ACTIVATION_FALSE,
     EXPERIMENTAL_SPARE_STATUS},
};

constexpr SpareFlag PREDICTIVE_FLAGS[] = {
    {StorageLogicalDrive::ATTR_NAME_VOLUME_SPARE_STATUS_PREDICTIVE_REBUILD_ACTIVE,
     StorageLogicalDrive::ATTR_VALUE_VOLUME_SPARE_STATUS_PREDICTIVE_REBUILD_ACTIVE_TRUE,
     StorageLogicalDrive::ATTR_VALUE_VOLUME_SPARE_STATUS_PREDICTIVE_REBUILD_ACTIVE_FALSE,
     PREDICTIVE_REBUILD_ACTIVE},
    {StorageLogicalDrive::ATTR_NAME_VOLUME_SPARE_STATUS_PREDICTIVE_REBUILD_COMPLETE,
     StorageLogicalDrive::ATTR_VALUE_VOLUME_SPARE_STATUS_PREDICTIVE_REBUILD_COMPLETE_TRUE,
     StorageLogicalDrive::ATTR_VALUE_VOLUME_SPARE_STATUS_PREDICTIVE_REBUILD_COMPLETE_FALSE,
     PREDICTIVE_REBUILD_COMPLETE},
};

template <std::size_t N>
void publishFlags(Schema::LogicalDrive& logicalDrive, const SpareFlag (&flags)[N], std::uint8_t spareStatus)
{
    for (const SpareFlag& flag : flags)
        publishText(logicalDrive, flag.name, (spareStatus & flag.bit) ? flag.whenSet : flag.whenClear);
}

}  // namespace

// Nothing is removed first: a flag left out this time keeps what an earlier
// read published.
void ReadLogicalDriveInfo::publishSpareStatus(Schema::LogicalDrive& logicalDrive,
                                              const Common::copy_ptr<LOGICAL_DRIVE_STATUS>& status)
{
    const std::uint8_t spareStatus = status->bSpareStatus;
    if (Interface::StorageMod::GlobalCapabilityMaskClass::m_EnableExperimental)
        publishFlags(logicalDrive, EXPERIMENTAL_FLAGS, spareStatus);

    const Common::shared_ptr<Core::Device> parent = logicalDrive.getParent();
    const Common::shared_ptr<Core::Device> owner = parent ? findOwningController(parent) : parent;
    if (owner && hasPrivateText(*owner, Interface::StorageMod::ArrayController::ATTR_NAME_PREDICTIVE_SPARE_REBUILD,
                                Interface::StorageMod::ArrayController::ATTR_VALUE_PREDICTIVE_SPARE_REBUILD_ENABLED))
        publishFlags(logicalDrive, PREDICTIVE_FLAGS, spareStatus);
}

}  // namespace Operations
