/*
 * Checks the texts and numbers derived for presentation: array labels, marketing names, marketing
 * block counts and drive location hints. Most tests call the static builders directly on a
 * detached device that carries just the attributes under test. The location hint needs a drive
 * below a controller, so it has its own fixture. The last two tests go through the operation
 * itself, first its registration and then its visit to a real array. The family lookup and the
 * operation list are shared by the whole process, so the tests that change them put them back.
 */
#include "texts/presentation_operations.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <initializer_list>
#include <string>
#include <utility>

#include "commands/device_access.h"
#include "commands/drive_maps.h"
#include "core/operation_registry.h"
#include "interface/presentation_mod/array.h"
#include "interface/presentation_mod/physical_drive.h"
#include "schema/array.h"
#include "testing/test_schema.h"
#include "texts/string_mapper.h"

namespace presentation_operations_test {

namespace {

typedef std::initializer_list<std::pair<const char*, const char*> > Attributes;

// A detached device with the given attributes; the builders read only the
// device's own attributes.
Common::shared_ptr<Core::Device> deviceWith(Attributes attributes)
{
    // A drive serves as carrier for controller, enclosure and array attributes alike, because its
    // own class plays no part in the result.
    Common::shared_ptr<Core::Device> device(new TestSchema::Drive(0));
    for (const auto& [name, value] : attributes) {
        device->publishAttribute(Core::AttributePair(Common::string(name), Core::AttributeValue(value)));
    }
    return device;
}

// Gives googletest a std::string, which it compares by content and can print on failure.
std::string str(const Common::string& s)
{
    return s.c_str();
}

// Labels count A to Z, then AA onward, with no letter for zero: 26 one-letter and 676 two-letter
// labels make 701 the last of them, "ZZ", and 702 "AAA". For 65535, taking the remainder by 26 and
// then the quotient less one gives 15, 23, 17 and 2, which read backwards are C, R, X, P. 65536
// wraps to 0 in 16 bits and so gives "A".
TEST(ArrayLabel, LettersByArrayNumber)
{
    const std::pair<const char*, const char*> cases[] = {
        {"0", "A"}, {"25", "Z"}, {"26", "AA"}, {"27", "AB"}, {"701", "ZZ"}, {"702", "AAA"}, {"abc", "A"},
        // Read as a 16-bit short and taken unsigned: -1 is 65535.
        {"-1", "CRXP"}, {"65536", "A"},
    };
    for (const auto& [number, label] : cases) {
        EXPECT_EQ(str(Operations::ReadArrayPresentation::arrayLabel(
                      deviceWith({{"ATTR_NAME_ARRAY_NUMBER", number}}))),
                  label)
            << number;
    }
    // A missing number gives no label at all, unlike "abc", which reads as 0 and gives "A".
    EXPECT_EQ(str(Operations::ReadArrayPresentation::arrayLabel(deviceWith({}))), "");
}

// A model with a row in the table decides the name even for a remote controller. The location
// counts only when the model is unknown or absent, and then remote selects the storage system
// family while anything else tested here gives "Brivane".
TEST(ControllerMarketingName, ModelTableThenLocation)
{
    const char* model = "ATTR_VALUE_CONTROLLER_NAME_ORVANTE";
    const std::string modelName = str(getDisplayText(model));
    EXPECT_EQ(str(Operations::controllerMarketingName(deviceWith({{"ATTR_NAME_CONTROLLER_NAME", model}}))), modelName);
    EXPECT_EQ(str(Operations::controllerMarketingName(deviceWith(
                  {{"ATTR_NAME_CONTROLLER_NAME", model}, {"ATTR_NAME_LOCATION", "ATTR_VALUE_LOCATION_REMOTE"}}))),
              modelName);
    EXPECT_EQ(str(Operations::controllerMarketingName(deviceWith({{"ATTR_NAME_CONTROLLER_NAME", "X"}}))), "Brivane");
    EXPECT_EQ(str(Operations::controllerMarketingName(
                  deviceWith({{"ATTR_NAME_CONTROLLER_NAME", "X"}, {"ATTR_NAME_LOCATION", "ATTR_VALUE_LOCATION_REMOTE"}}))),
              Operations::STORAGE_SYSTEM_FAMILY_NAME);
    EXPECT_EQ(str(Operations::controllerMarketingName(deviceWith({{"ATTR_NAME_LOCATION", "ATTR_VALUE_LOCATION_LOCAL"}}))),
              "Brivane");
}

TEST(HostBusAdapterMarketingName, TableThenDescription)
{
    const std::string known = str(Operations::hostBusAdapterMarketingName(deviceWith({{"ATTR_NAME_SUBSYSTEM_ID", "839913532"}})));
    // The wording is not pinned down; it is enough that the table answered and not the default.
    // The next check shows that a description does not override the table.
    EXPECT_NE(known, "Host Bus Adapter");
    EXPECT_EQ(str(Operations::hostBusAdapterMarketingName(deviceWith(
                  {{"ATTR_NAME_SUBSYSTEM_ID", "839913532"}, {"ATTR_NAME_CONTROLLER_DESCRIPTION", "D"}}))),
              known);
    EXPECT_EQ(str(Operations::hostBusAdapterMarketingName(
                  deviceWith({{"ATTR_NAME_SUBSYSTEM_ID", "1"}, {"ATTR_NAME_CONTROLLER_DESCRIPTION", "D"}}))),
              "D");
    EXPECT_EQ(str(Operations::hostBusAdapterMarketingName(deviceWith({}))), "Host Bus Adapter");
    // An empty description is still a description and is returned as it is; the default is for an
    // absent attribute.
    EXPECT_EQ(str(Operations::hostBusAdapterMarketingName(deviceWith({{"ATTR_NAME_CONTROLLER_DESCRIPTION", ""}}))), "");
}

// Stands in for the family lookup and ignores its device. The text is padded with blanks to 16
// characters, the width of a SCSI product id, because ids are matched with their blanks.
Common::string familyOf(const Common::shared_ptr<Core::Device>&)
{
    return "SHELF FAMILY    ";
}

// An exact product id is tried first, then the family given by the installed lookup, then a fixed
// text.
TEST(EnclosureAndSepMarketingName, ExactProductIdThenFamily)
{
    EXPECT_EQ(str(Operations::ReadSEPPresentation::marketingName(deviceWith({{"ATTR_NAME_PRODUCT_ID", "VXW SEP 2040"}}))),
              "SEP");  // trailing blanks count
    EXPECT_NE(str(Operations::ReadSEPPresentation::marketingName(
                  deviceWith({{"ATTR_NAME_PRODUCT_ID", "VXW SEP 2040    "}}))),
              "SEP");
    const auto unknown = deviceWith({{"ATTR_NAME_PRODUCT_ID", "OTHER"}});
    // Clears the process-wide lookup first, so the fixed text is reached whatever ran before.
    Operations::setFamilyProductIdLookup(nullptr);
    EXPECT_EQ(str(Operations::ReadStorageEnclosurePresentation::marketingName(unknown)), "Storage Enclosure");
    Operations::setFamilyProductIdLookup(familyOf);
    EXPECT_EQ(str(Operations::ReadStorageEnclosurePresentation::marketingName(unknown)), "Brivane Shelf");
    // With the lookup still installed, a device without a product id gets the fixed text, so the
    // family does not replace a missing id.
    EXPECT_EQ(str(Operations::ReadStorageEnclosurePresentation::marketingName(deviceWith({}))), "Storage Enclosure");
    // Removes the lookup so that later tests do not see it. The checks above are EXPECT, not
    // ASSERT, so a failed one does not skip this line.
    Operations::setFamilyProductIdLookup(nullptr);
}

TEST(StorageSystemMarketingName, ModelOrFamily)
{
    const char* model = "ATTR_VALUE_STORAGE_SYSTEM_NAME_HALCYON";
    EXPECT_EQ(str(Operations::ReadStorageSystemPresentation::marketingName(
                  deviceWith({{"ATTR_NAME_STORAGE_SYSTEM_NAME", model}}))),
              str(getDisplayText(model)));
    EXPECT_EQ(str(Operations::ReadStorageSystemPresentation::marketingName(deviceWith({}))),
              Operations::STORAGE_SYSTEM_FAMILY_NAME);
}

// The table is matched by the text of the count, which is why a leading zero falls through to the
// computed rule. For 1000371094 that rule cuts 512.19 GB to 512.1, takes 512.1 times 2097152
// blocks, which is 1073951539.2, and rises to 1073951540. The largest result is
// 18446744073709551610, the last multiple of ten below 2^64.
TEST(MarketingBlocks, TableWinsElseComputed)
{
    // Computed values worked out by hand: capacity in bytes, largest
    // 1000-based unit, one decimal cut, 1024-based blocks, next multiple of 10.
    const std::pair<const char*, const char*> cases[] = {
        {"976773168", "1048576000"},   // table row (the computed rule would give 1048785720)
        {"0976773168", "1048785720"},  // leading zero misses the table
        {"0", "10"},
        {"1", "10"},
        {"2", "10"},
        {"4", "10"},
        {"100", "110"},                 // 51.2 KB -> 102.4 blocks
        {"1000", "1030"},               // 512.0 KB -> 1024 blocks
        {"1000371094", "1073951540"},   // 512.19 GB cut to 512.1
        {"-5", "10"},
        // Beyond 64 bits of blocks: held at the largest multiple of ten.
        {"1e30", "18446744073709551610"},
    };
    for (const auto& [total, marketing] : cases) {
        EXPECT_EQ(str(Operations::ReadPhysicalDrivePresentation::marketingBlocks(
                      deviceWith({{"ATTR_NAME_TOTAL_BLOCKS", total}}))),
                  marketing)
            << total;
    }
    // No total gives an empty text, whereas a total of "0" is computed and gives 10.
    EXPECT_EQ(str(Operations::ReadPhysicalDrivePresentation::marketingBlocks(deviceWith({}))), "");
}

TEST(MarketingBlocks, MultipleOfTenRises)
{
    // 20 blocks = 10240 bytes = 10.2 KB in 1000-based units -> 20.4 blocks
    // in 1024-based ones -> 20, a multiple of 10, which still rises to 30.
    EXPECT_EQ(str(Operations::ReadPhysicalDrivePresentation::marketingBlocks(
                  deviceWith({{"ATTR_NAME_TOTAL_BLOCKS", "20"}}))),
              "30");
}

// Places each drive below a controller of a chosen model, since the hint depends on the
// controller's model as well as on the drive's own box and bay.
class LocationHint : public testing::Test {
protected:
    Common::shared_ptr<Core::Device> driveBelow(const char* model, const char* box, const char* bay)
    {
        char key[16];
        // One counter serves both devices and moves twice per call: the first call makes
        // controller K1 and drive 2, the second K3 and drive 4. Several calls in one test
        // therefore do not collide under the root.
        std::snprintf(key, sizeof(key), "K%d", ++m_index);
        Common::shared_ptr<Core::Device> controller(new TestSchema::Controller(key));
        m_root->publishDevice(controller);
        controller->publishAttribute(Core::AttributePair("ATTR_NAME_CONTROLLER_NAME", Core::AttributeValue(model)));
        Common::shared_ptr<Core::Device> drive(new TestSchema::Drive(++m_index));
        controller->publishDevice(drive);
        drive->publishAttribute(Core::AttributePair("ATTR_NAME_BOX", Core::AttributeValue(box)));
        drive->publishAttribute(Core::AttributePair("ATTR_NAME_BAY", Core::AttributeValue(bay)));
        return drive;
    }
    TestSchema::ScopedRoot m_root;
    int m_index = 0;
};

// Model, box and bay must all match. Starting from the covered model in box 0, where bay 6 is
// farthest and bay 7 closest, the later checks spoil one condition at a time, and each gives the
// "none" value. The last drive has no controller above it and must give the same value.
TEST_F(LocationHint, OnlyTheCoveredModelBoxZeroBaysSixAndSeven)
{
    const char* covered = "ATTR_VALUE_CONTROLLER_NAME_MAREVOLT";
    EXPECT_EQ(str(Operations::ReadPhysicalDrivePresentation::locationHint(driveBelow(covered, "0", "6"))),
              Interface::PresentationMod::PhysicalDrive::ATTR_VALUE_LOCATION_HINT_FARTHEST_FROM_MEMORY);
    EXPECT_EQ(str(Operations::ReadPhysicalDrivePresentation::locationHint(driveBelow(covered, "0", "7"))),
              Interface::PresentationMod::PhysicalDrive::ATTR_VALUE_LOCATION_HINT_CLOSEST_TO_MEMORY);
    EXPECT_EQ(str(Operations::ReadPhysicalDrivePresentation::locationHint(driveBelow(covered, "1", "6"))),
              Interface::PresentationMod::PhysicalDrive::ATTR_VALUE_LOCATION_HINT_NONE);
    EXPECT_EQ(str(Operations::ReadPhysicalDrivePresentation::locationHint(
                  driveBelow(covered, "0", "ATTR_VALUE_BAY_UNKNOWN"))),
              Interface::PresentationMod::PhysicalDrive::ATTR_VALUE_LOCATION_HINT_NONE);
    EXPECT_EQ(str(Operations::ReadPhysicalDrivePresentation::locationHint(
                  driveBelow("ATTR_VALUE_CONTROLLER_NAME_ORVANTE", "0", "6"))),
              Interface::PresentationMod::PhysicalDrive::ATTR_VALUE_LOCATION_HINT_NONE);
    EXPECT_EQ(str(Operations::ReadPhysicalDrivePresentation::locationHint(deviceWith({}))),
              Interface::PresentationMod::PhysicalDrive::ATTR_VALUE_LOCATION_HINT_NONE);
}

TEST(RegisterPresentationOperations, EnablingMakesTheArrayLabelOperation)
{
    Operations::registerPresentationOperations();
    Operations::registerPresentationOperations();  // a second registration does no harm
    // A reference to the live list, so the operation added by enableOperation shows up in it.
    Core::OperationRegistry::OperationList& arrays = DeviceOperationRegistry<Schema::Array>::classOperations();
    // The list may already hold operations, so the test compares sizes instead of expecting a
    // fixed one. Growth by exactly one also shows that registering twice does not enable the
    // operation twice.
    const size_t before = arrays.size();
    Core::OperationRegistry::enableOperation("ATTR_VALUE_TYPE_ARRAY", "OPERATION_READ_ARRAY_PRESENTATION");
    // Has to stop the test on failure: back() on an empty list is undefined, and pop_back would
    // otherwise remove an operation that was there before.
    ASSERT_EQ(arrays.size(), before + 1);
    EXPECT_EQ(str(arrays.back()->getName()), "OPERATION_READ_ARRAY_PRESENTATION");
    EXPECT_EQ(arrays.back()->getKind(), 0);
    EXPECT_EQ(arrays.back()->getPhaseMask(), 7);
    // Takes the added operation out again, so the shared list is left as it was found.
    arrays.pop_back();
}

}  // namespace

namespace {

// Follows one array through three visits: number 27 gives "AB", number 0 replaces it with "A", and
// with the number gone the visit still succeeds and leaves "A" in place. A label on the device
// therefore does not prove that a number is still published.
TEST(ReadArrayPresentation, PublishesTheLabelAndKeepsItWhenTheNumberGoes)
{
    // Static, so it outlives the array and the maps built from it.
    static ConcreteBMICDevice limits(nullptr, false, 32, 128);
    TestSchema::ScopedRoot root;
    // The visit takes a Schema::Array, so the drive used as a carrier elsewhere will not do. The
    // casts below are to a reference and would throw std::bad_cast on another class.
    Common::shared_ptr<Core::Device> array(new Schema::Array(
        0, LogicalDriveMap(limits), PhysicalDriveMap(limits), PhysicalDriveMap(limits), PhysicalDriveMap(limits),
        PhysicalDriveMap(limits), PhysicalDriveMap(limits), Schema::Array::LogicalDriveRecords(), 0, 0));
    root->publishDevice(array);
    Operations::ReadArrayPresentation operation;
    const char* label = Interface::PresentationMod::Array::ATTR_NAME_ARRAY_LABEL;

    array->publishAttribute(Core::AttributePair("ATTR_NAME_ARRAY_NUMBER", Core::AttributeValue("27")));
    Core::OperationReturn result = operation.visit(dynamic_cast<Schema::Array&>(*array));
    EXPECT_TRUE(result.isSuccess());
    // The label is published on the device and is not handed back in the result, so callers have
    // to read it from the array.
    EXPECT_FALSE(result.hasAttribute(label));
    EXPECT_EQ(str(array->getValueString(label)), "AB");

    array->publishAttribute(Core::AttributePair("ATTR_NAME_ARRAY_NUMBER", Core::AttributeValue("0")));
    operation.visit(dynamic_cast<Schema::Array&>(*array));
    EXPECT_EQ(str(array->getValueString(label)), "A");

    // An empty text publishes nothing, so the earlier label stays.
    array->unpublishAttribute("ATTR_NAME_ARRAY_NUMBER");
    EXPECT_TRUE(operation.visit(dynamic_cast<Schema::Array&>(*array)).isSuccess());
    EXPECT_EQ(str(array->getValueString(label)), "A");
}

}  // namespace

}  // namespace presentation_operations_test
