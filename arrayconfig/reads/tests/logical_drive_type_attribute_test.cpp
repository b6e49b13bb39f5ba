// Late-pass logical-drive type from the attributes the first pass left: two
// logical drives in two arrays of one controller, compared as split-mirror
// halves. Nothing answers the configuration read here, so no property flag
// is set.
#include <gtest/gtest.h>

#include <string>

#include "interface/storage_mod/logical_drive.h"
#include "reads/logical_drive_information_read.h"
#include "schema/array.h"
#include "schema/array_controller.h"
#include "schema/logical_drive.h"
#include "schema/mod_root.h"

namespace StorageLogicalDrive = Interface::StorageMod::LogicalDrive;

namespace logical_drive_type_attribute_test {

namespace {

using Operations::ReadLogicalDriveInfo;

typedef Common::shared_ptr<Core::Device> Ptr;

// The inputs that differ between the two drives of a pair. Two halves match when each one's other
// equals the signature of its partner, as with 11/22 and 22/11.
struct Half {
    const char* signature;
    const char* other;
    bool hidden;
    const char* stripe;
};

// Owns a complete tree of root, controller, one or two arrays and two logical drives, so a type
// can be worked out for either drive with its possible partner in reach.
struct Pair {
    Ptr root{(new Schema::ModRoot())->getSharedThis()};
    Ptr controller{new Schema::ArrayController(nullptr, false, 32, 128, "pair")};
    Ptr first;
    Ptr second;

    // Attaches each parent before its children, from the root down. With sameArray both drives go
    // below array 0 but keep the numbers 0 and 1, so the shared array is the one thing that
    // changes.
    Pair(const Half& a, const Half& b, bool sameArray = false)
    {
        root->publishDevice(controller);
        const Ptr arrayA = array(0);
        const Ptr arrayB = sameArray ? arrayA : array(1);
        first = drive(arrayA, 0, a);
        second = drive(arrayB, 1, b);
    }

    // Makes an array whose data map holds the single drive with the array's own number: array 0
    // has drive 0 and array 1 has drive 1. Numbers must differ between arrays, or their maps would
    // be equal, and must stay below the limit of 128 physical drives.
    Ptr array(std::uint16_t number)
    {
        ConcreteBMICDevice limits(nullptr, false, 32, 128);
        const PhysicalDriveMap none(limits);
        // Arrays are told apart by their data drives.
        PhysicalDriveMap data(limits);
        data.set(number);
        Ptr made(new Schema::Array(number, LogicalDriveMap(limits), data, none, none, none, none,
                                   Schema::Array::LogicalDriveRecords(), 0, 0));
        controller->publishDevice(made);
        return made;
    }

    static void set(const Ptr& device, const char* name, const char* value)
    {
        device->publishAttribute(Core::AttributePair(name, Core::AttributeValue(value)));
    }

    // Publishes what a half specifies, plus a sector count, accelerator setting and data offset
    // that are the same for both drives. With those equal, a differing result can come only from
    // the signatures, hidden flag, stripe size or array.
    Ptr drive(const Ptr& parent, std::uint16_t number, const Half& half)
    {
        Ptr made(new Schema::LogicalDrive(number, "", "", "", "", nullptr, false, ""));
        parent->publishDevice(made);
        set(made, StorageLogicalDrive::ATTR_NAME_SIGNATURE, half.signature);
        set(made, StorageLogicalDrive::ATTR_NAME_SIGNATURE_OTHER, half.other);
        set(made, StorageLogicalDrive::ATTR_NAME_IS_VOLUME_HIDDEN,
            half.hidden ? StorageLogicalDrive::ATTR_VALUE_IS_VOLUME_HIDDEN_TRUE
                        : StorageLogicalDrive::ATTR_VALUE_IS_VOLUME_HIDDEN_FALSE);
        set(made, StorageLogicalDrive::ATTR_NAME_STRIPE_SIZE, half.stripe);
        set(made, StorageLogicalDrive::ATTR_NAME_SECTORS, "32");
        set(made, StorageLogicalDrive::ATTR_NAME_ARRAY_ACCELERATOR,
            "ATTR_VALUE_ARRAY_ACCELERATOR_ENABLED");
        set(made, StorageLogicalDrive::ATTR_NAME_DATA_OFFSET, "0");
        return made;
    }

    // Runs the publisher on one drive and reads the type back from that drive. The partner's type
    // is not requested here, so a test must call this once for each half. The drive must be a
    // Schema::LogicalDrive, or the reference cast throws.
    static std::string typeOf(const Ptr& drive)
    {
        ReadLogicalDriveInfo::publishLogicalDriveType(dynamic_cast<Schema::LogicalDrive&>(*drive));
        return drive->getValueString(StorageLogicalDrive::ATTR_NAME_LOGICAL_DRIVE_TYPE).c_str();
    }
};

// Covers one real pair and the conditions that break it. Both drives are checked in each row
// because the halves of a matched pair can get different types.
TEST(LogicalDriveType, SplitMirrorHalvesAreToldApartByTheirHiddenFlags)
{
    struct Row {
        const char* name;
        Half first;
        Half second;
        bool sameArray;
        const char* firstType;
        const char* secondType;
    };
    // With matching signatures, a hidden drive facing a visible one is the backup and the visible
    // one the primary; if both are hidden, both become backup orphans. A stripe of 128 against
    // 256, a shared array, a drive that names its own signature, or a signature such as 99 that
    // neither drive has all lead to plain data.
    const Row rows[] = {
        {"backup and primary",
         {"11", "22", true, "128"},
         {"22", "11", false, "128"},
         false,
         StorageLogicalDrive::ATTR_VALUE_LOGICAL_DRIVE_TYPE_SPLIT_MIRROR_SET_BACKUP,
         StorageLogicalDrive::ATTR_VALUE_LOGICAL_DRIVE_TYPE_SPLIT_MIRROR_SET_PRIMARY},
        {"both hidden",
         {"11", "22", true, "128"},
         {"22", "11", true, "128"},
         false,
         StorageLogicalDrive::ATTR_VALUE_LOGICAL_DRIVE_TYPE_SPLIT_MIRROR_SET_BACKUP_ORPHAN,
         StorageLogicalDrive::ATTR_VALUE_LOGICAL_DRIVE_TYPE_SPLIT_MIRROR_SET_BACKUP_ORPHAN},
        {"different stripe sizes",
         {"11", "22", true, "128"},
         {"22", "11", false, "256"},
         false,
         StorageLogicalDrive::ATTR_VALUE_LOGICAL_DRIVE_TYPE_DATA,
         StorageLogicalDrive::ATTR_VALUE_LOGICAL_DRIVE_TYPE_DATA},
        {"same array",
         {"11", "22", true, "128"},
         {"22", "11", false, "128"},
         true,
         StorageLogicalDrive::ATTR_VALUE_LOGICAL_DRIVE_TYPE_DATA,
         StorageLogicalDrive::ATTR_VALUE_LOGICAL_DRIVE_TYPE_DATA},
        {"names itself",
         {"11", "11", true, "128"},
         {"22", "33", false, "128"},
         false,
         StorageLogicalDrive::ATTR_VALUE_LOGICAL_DRIVE_TYPE_DATA,
         StorageLogicalDrive::ATTR_VALUE_LOGICAL_DRIVE_TYPE_DATA},
        {"no partner, no backup mark",
         {"11", "99", true, "128"},
         {"22", "98", false, "128"},
         false,
         StorageLogicalDrive::ATTR_VALUE_LOGICAL_DRIVE_TYPE_DATA,
         StorageLogicalDrive::ATTR_VALUE_LOGICAL_DRIVE_TYPE_DATA},
    };
    for (const Row& row : rows) {
        // Each row gets its own tree, but its two checks share it: the second drive is evaluated
        // after the first one's type has been published.
        Pair pair(row.first, row.second, row.sameArray);
        EXPECT_EQ(Pair::typeOf(pair.first), row.firstType) << row.name;
        EXPECT_EQ(Pair::typeOf(pair.second), row.secondType) << row.name;
    }
}

// These are the halves of the "backup and primary" row, where the first drive is a backup. Taking
// away one attribute is enough to turn it into data.
TEST(LogicalDriveType, MissingSignaturesMeanData)
{
    Pair pair({"11", "22", true, "128"}, {"22", "11", false, "128"});
    // Removed after construction because Pair::drive publishes both signatures for each drive it
    // makes.
    pair.first->unpublishAttribute(StorageLogicalDrive::ATTR_NAME_SIGNATURE_OTHER);
    EXPECT_EQ(Pair::typeOf(pair.first), StorageLogicalDrive::ATTR_VALUE_LOGICAL_DRIVE_TYPE_DATA);
}

}  // namespace

}  // namespace logical_drive_type_attribute_test
