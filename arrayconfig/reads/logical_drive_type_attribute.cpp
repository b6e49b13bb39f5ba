// What kind of logical drive a drive is: data, SSD cache, or one half of a
// split mirror. The halves name each other through their signatures and
// must agree in layout; the hidden flags tell primary from backup.
#include "commands/controller_commands.h"
#include "commands/scsi_status.h"
#include "core/attributes.h"
#include "core/device_finder.h"
#include "interface/qorl_mod/device.h"
#include "interface/qorl_mod/operation_return.h"
#include "interface/storage_mod/logical_drive.h"
#include "reads/attribute_publishing.h"
#include "reads/logical_drive_information_read.h"
#include "schema/logical_drive.h"
#include "schema/owning_controller.h"

namespace StorageLogicalDrive = Interface::StorageMod::LogicalDrive;

namespace Operations {

namespace {

using namespace AttributePublishing;

// bLogicalDriveProperty.
constexpr std::uint8_t PROPERTY_SPLIT_MIRROR_BACKUP = 0x02;
constexpr std::uint8_t PROPERTY_CACHE = 0x04;

// A drive without a parent yields the empty text instead of failing, so two parentless drives
// count as sharing a parent.
Common::string parentId(const Core::Device& device)
{
    const Common::shared_ptr<Core::Device> parent = device.getParent();
    return parent ? parent->getValueString(Interface::QORLMod::Device::ATTR_NAME_UNIQUE_ID) : Common::string();
}

// An attribute missing on either drive counts as a difference, even when both lack it, so unknown
// layout never passes for matching layout.
bool sameText(const Core::Device& one, const Core::Device& other, const char* name)
{
    return one.hasAttribute(name) && other.hasAttribute(name) && one.getValueString(name) == other.getValueString(name);
}

bool hidden(const Core::Device& device)
{
    return hasText(device, StorageLogicalDrive::ATTR_NAME_IS_VOLUME_HIDDEN,
                   StorageLogicalDrive::ATTR_VALUE_IS_VOLUME_HIDDEN_TRUE);
}

// Looks below the owning controller for the logical drive that this one names as its other half,
// checks that the two really belong together, and then lets the hidden flags pick the role. The
// caller must have made sure that both signature attributes exist.
const char* splitMirrorType(Schema::LogicalDrive& logicalDrive, std::uint8_t property)
{
    const Common::string signature = logicalDrive.getValueString(StorageLogicalDrive::ATTR_NAME_SIGNATURE);
    const Common::string other = logicalDrive.getValueString(StorageLogicalDrive::ATTR_NAME_SIGNATURE_OTHER);
    // The mark matters only when no partner turns up; once one is found, the hidden flags decide.
    const bool backupMark = (property & PROPERTY_SPLIT_MIRROR_BACKUP) != 0;

    const Common::shared_ptr<Core::Device> parent = logicalDrive.getParent();
    // A missing parent is passed on as a null owner, which skips the search and ends in the
    // no-partner case.
    const Common::shared_ptr<Core::Device> owner = parent ? findOwningController(parent) : parent;
    Common::shared_ptr<Core::Device> partner;
    if (owner) {
        Core::DeviceFinder finder(owner);
        finder.addCriterion(Core::AttributePair(
            Interface::QORLMod::Device::ATTR_NAME_TYPE,
            Core::AttributeValue(StorageLogicalDrive::ATTR_VALUE_TYPE_LOGICAL_DRIVE)));
        finder.addCriterion(Core::AttributePair(StorageLogicalDrive::ATTR_NAME_SIGNATURE, Core::AttributeValue(other)));
        partner = finder.findFirst(Core::DeviceFinder::SEARCH_DOWN);
    }
    // Without a partner, a marked backup is an orphan, while an unmarked drive is treated as plain
    // data even though it carries both signatures.
    if (!partner)
        return backupMark
                   ? StorageLogicalDrive::ATTR_VALUE_LOGICAL_DRIVE_TYPE_SPLIT_MIRROR_SET_BACKUP_ORPHAN
                   : StorageLogicalDrive::ATTR_VALUE_LOGICAL_DRIVE_TYPE_DATA;

    const Core::Device& pair = *partner;
    // The partner must be another drive, under another parent, and must name this drive back. A
    // drive whose two signatures are equal could find itself here; the drive number test then
    // makes it data.
    if (Schema::LogicalDrive::getDriveNumber(pair) == Schema::LogicalDrive::getDriveNumber(logicalDrive) ||
        parentId(pair) == parentId(logicalDrive) ||
        !pair.hasAttribute(StorageLogicalDrive::ATTR_NAME_SIGNATURE_OTHER) ||
        pair.getValueString(StorageLogicalDrive::ATTR_NAME_SIGNATURE_OTHER) != signature)
        return StorageLogicalDrive::ATTR_VALUE_LOGICAL_DRIVE_TYPE_DATA;
    for (const char* name : {static_cast<const char*>(StorageLogicalDrive::ATTR_NAME_STRIPE_SIZE),
                             static_cast<const char*>(StorageLogicalDrive::ATTR_NAME_SECTORS),
                             static_cast<const char*>(StorageLogicalDrive::ATTR_NAME_ARRAY_ACCELERATOR),
                             static_cast<const char*>(StorageLogicalDrive::ATTR_NAME_DATA_OFFSET)})
        if (!sameText(logicalDrive, pair, name))
            return StorageLogicalDrive::ATTR_VALUE_LOGICAL_DRIVE_TYPE_DATA;

    // Four outcomes: only this drive hidden is the backup, only the partner hidden makes this the
    // primary, both hidden is an orphaned backup, and both visible is data.
    if (hidden(logicalDrive))
        return hidden(pair)
                   ? StorageLogicalDrive::ATTR_VALUE_LOGICAL_DRIVE_TYPE_SPLIT_MIRROR_SET_BACKUP_ORPHAN
                   : StorageLogicalDrive::ATTR_VALUE_LOGICAL_DRIVE_TYPE_SPLIT_MIRROR_SET_BACKUP;
    return hidden(pair) ? StorageLogicalDrive::ATTR_VALUE_LOGICAL_DRIVE_TYPE_SPLIT_MIRROR_SET_PRIMARY
                        : StorageLogicalDrive::ATTR_VALUE_LOGICAL_DRIVE_TYPE_DATA;
}

}  // namespace

// Relies on the signature attributes being on the drive already, and on those of its possible
// partner, since the split mirror rules read them from the devices and not from the controller.
void ReadLogicalDriveInfo::publishLogicalDriveType(Schema::LogicalDrive& logicalDrive)
{
    remove(logicalDrive, StorageLogicalDrive::ATTR_NAME_LOGICAL_DRIVE_TYPE);
    // A failed read leaves the block zero: no flag is set.
    SenseLogicalDriveCommand<SenseLogicalDriveConfigurationTrait> configuration(
        Schema::LogicalDrive::getDriveNumber(logicalDrive));
    // This result is not looked at afterwards, so a failed command does not stop the
    // classification. The signatures can then still give a mirror role, but not the orphan that
    // rests on the backup mark alone.
    Core::OperationReturn ignored(Interface::QORLMod::OperationReturn::ATTR_VALUE_STATUS_SUCCESS);
    sendCommandPublishStatus(configuration, logicalDrive, ignored);
    const std::uint8_t property = configuration.payload()->bLogicalDriveProperty;

    const char* type = StorageLogicalDrive::ATTR_VALUE_LOGICAL_DRIVE_TYPE_DATA;
    // The cache flag wins: a property of 0x06 has both bits set and gives cache without any
    // partner search.
    if (property & PROPERTY_CACHE)
        type = StorageLogicalDrive::ATTR_VALUE_LOGICAL_DRIVE_TYPE_CACHE;
    else if (logicalDrive.hasAttribute(StorageLogicalDrive::ATTR_NAME_SIGNATURE) &&
             logicalDrive.hasAttribute(StorageLogicalDrive::ATTR_NAME_SIGNATURE_OTHER))
        type = splitMirrorType(logicalDrive, property);

    // This compares pointers, not characters. It works because type is only ever assigned from the
    // named constants, and it would stop working if type were built as a new text.
    if (type == StorageLogicalDrive::ATTR_VALUE_LOGICAL_DRIVE_TYPE_DATA)
        publishText(logicalDrive, StorageLogicalDrive::ATTR_NAME_LOGICAL_DRIVE_TYPE, type);
    else
        publishValue(logicalDrive, StorageLogicalDrive::ATTR_NAME_LOGICAL_DRIVE_TYPE, Common::Any(type));
}

}  // namespace Operations
