// The settings operations against trees whose controller has no driver
// handle: any command they sent would fail and leave a communication error, so an
// ARGUMENT_INVALID or ARGUMENT_MISSING result shows the text was refused
// before anything was sent. Also the published range of the cache split,
// the sizes a read percentage gives, and the cache-ratio texts.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "common/rom_variables.h"
#include "core/attributes.h"
#include "interface/config_mod/array_controller.h"
#include "interface/config_mod/storage_system.h"
#include "interface/qorl_mod/capability.h"
#include "interface/qorl_mod/operation_return.h"
#include "interface/storage_mod/array_controller.h"
#include "interface/storage_mod/logical_drive.h"
#include "interface/storage_mod/storage_system.h"
#include "operations/settings/write_lock_storage_system.h"
#include "operations/settings/write_manage_advanced_controller_parameters.h"
#include "operations/settings/write_manage_array_accelerator.h"
#include "operations/settings/write_manage_box_name.h"
#include "operations/settings/write_manage_controller_parameters.h"
#include "operations/settings/write_set_preferred_path.h"
#include "operations/settings/write_set_spare_mode.h"
#include "operations/settings/write_set_split_read_cache.h"
#include "schema/array_controller.h"
#include "testing/device_tree_builders.h"

namespace StorageArrayController = Interface::StorageMod::ArrayController;

namespace settings_arguments_test {

namespace {

using namespace TreeBuilders;

// A vector of pairs rather than a map, so the arguments reach the operation in the order a row
// lists them and a row may hold none.
typedef std::vector<std::pair<std::string, std::string>> Arguments;

// Puts a public attribute on the tree device. A later call with the same name is how a test
// overrides what cachedController set, so a row's changes have to be published after the device is
// built.
void publish(const DevicePtr& device, const std::string& name, const std::string& value)
{
    device->publishAttribute(
        Core::AttributePair(Common::string(name.c_str()), Core::AttributeValue(Common::string(value.c_str()))));
}

// Private attributes go in through a call and a pair type of their own, with the value wrapped in
// Common::Any. An attribute published with the other helper is not a substitute for one that
// belongs here.
void publishPrivate(const DevicePtr& device, const char* name, const char* value)
{
    device->publishPrivateAttribute(Core::PrivateAttributePair(name, Common::Any(Common::string(value))));
}

// The value is passed with its length while the name is passed as a C string. An empty value
// therefore still arrives as an argument that was given, which the "empty" row tells apart from
// the "missing" rows, where no argument is set.
void setArguments(Core::DeviceOperation& operation, const Arguments& arguments)
{
    for (const auto& [name, value] : arguments)
        operation.setArgument(Core::DeviceOperation::Argument(
            Core::DeviceOperation::eActionApply,
            Core::AttributePair(Common::string(name.c_str()),
                                Core::AttributeValue(Common::string(value.c_str(), value.size())))));
}

// What a command sent to a controller without a driver handle answers.
const char* const SENT = "ATTR_VALUE_STATUS_COMMUNICATION_ERROR";

// One call of an operation and the result it should leave. The same type also holds the rows whose
// arguments are accepted: these expect SENT as the status and an empty argument name, because the
// command is attempted and no argument is blamed.
struct Refusal {
    const char* name;
    Arguments arguments;
    const char* status;
    const char* argument;
};

// Both halves matter. The status alone would not show that the right argument was refused, and the
// argument name alone would not tell a missing value from an invalid one.
void expectRefused(const Refusal& row, const Core::OperationReturn& result)
{
    EXPECT_EQ(text(result, Interface::QORLMod::OperationReturn::ATTR_NAME_STATUS), row.status);
    EXPECT_EQ(text(result, "ATTR_NAME_ARGUMENT_NAME"), row.argument);
}

// Each row on a fresh machine and operation.
template <class Operation, class Device, std::size_t Count, class MakeMachine>
void expectRows(const Refusal (&rows)[Count], MakeMachine makeMachine)
{
    // Callers name Operation and Device, while the row count and the machine builder are deduced.
    // Tree and operation are built inside the loop so that no argument or published attribute
    // carries over from one row to the next. The cast is to a reference, so a builder that returns
    // another kind of device throws std::bad_cast instead of going on with a null pointer.
    for (const Refusal& row : rows) {
        SCOPED_TRACE(row.name);
        Tree tree;
        const DevicePtr device = makeMachine(tree);
        Operation operation;
        setArguments(operation, row.arguments);
        expectRefused(row, operation.visit(dynamic_cast<Device&>(*device)));
    }
}

// A controller with a cache of 1024 units, 256 of them not backed, and a
// battery: the read share may lie between 25 and 75 %.
DevicePtr cachedController(Tree& tree)
{
    const DevicePtr controller = attach(tree.root(), newController("1"));
    // This is the one attribute here that goes in as private; the ones after it are public.
    publishPrivate(controller, StorageArrayController::ATTR_NAME_HAS_SPLITCACHE,
                   StorageArrayController::ATTR_VALUE_HAS_SPLITCACHE_FALSE);
    publish(controller, StorageArrayController::ATTR_NAME_CACHE_BOARD_PRESENT,
            StorageArrayController::ATTR_VALUE_CACHE_BOARD_PRESENT_TRUE);
    publish(controller, StorageArrayController::ATTR_NAME_BATTERY_PACK_COUNT, "1");
    publish(controller, StorageArrayController::ATTR_NAME_CACHE_SIZE_TOTAL, "1024");
    // 256 of 1024 units is 25 %, and that quarter shows at both ends of the range: the minimum is
    // 25 and the maximum 100 - 25 = 75. Changing either size moves the limits that the 20 and 80
    // rows and the capability test rely on.
    publish(controller, StorageArrayController::ATTR_NAME_CACHE_SIZE_TOTAL_NON_BBBWC, "256");
    publish(controller, StorageArrayController::ATTR_NAME_CACHE_RATIO, "ATTR_VALUE_CACHE_RATIO_25_75");
    return controller;
}

// The rows separate three reasons for refusal. -5 and 101 are no percentages at all; 20 and 80 are
// percentages but lie outside the 25 to 75 this controller publishes; "4O" ends in the letter O,
// so a parser that stops at the first non-digit would take it for 4.
TEST(SettingsArguments, ControllerParametersRefuseReadSharesTheyCannotSplit)
{
    const char* const INVALID = Interface::QORLMod::OperationReturn::ATTR_VALUE_STATUS_ARGUMENT_INVALID;
    // The two ratio rows need different checks. 50_150 adds up to 200, but -10_110 adds up to
    // exactly 100, so testing the sum alone would let it pass; each share has to be tested against
    // its own limits.
    const Refusal rows[] = {
        {"negative",
         {{StorageArrayController::ATTR_NAME_CACHE_RATIO_READ_PERCENT, "-5"}},
         INVALID,
         StorageArrayController::ATTR_NAME_CACHE_RATIO_READ_PERCENT},
        {"beyond all",
         {{StorageArrayController::ATTR_NAME_CACHE_RATIO_READ_PERCENT, "101"}},
         INVALID,
         StorageArrayController::ATTR_NAME_CACHE_RATIO_READ_PERCENT},
        {"below the published minimum",
         {{StorageArrayController::ATTR_NAME_CACHE_RATIO_READ_PERCENT, "20"}},
         INVALID,
         StorageArrayController::ATTR_NAME_CACHE_RATIO_READ_PERCENT},
        {"above the published maximum",
         {{StorageArrayController::ATTR_NAME_CACHE_RATIO_READ_PERCENT, "80"}},
         INVALID,
         StorageArrayController::ATTR_NAME_CACHE_RATIO_READ_PERCENT},
        {"not a number",
         {{StorageArrayController::ATTR_NAME_CACHE_RATIO_READ_PERCENT, "4O"}},
         INVALID,
         StorageArrayController::ATTR_NAME_CACHE_RATIO_READ_PERCENT},
        {"empty",
         {{StorageArrayController::ATTR_NAME_CACHE_RATIO_READ_PERCENT, ""}},
         INVALID,
         StorageArrayController::ATTR_NAME_CACHE_RATIO_READ_PERCENT},
        {"ratio with a write share beyond 100",
         {{StorageArrayController::ATTR_NAME_CACHE_RATIO, "ATTR_VALUE_CACHE_RATIO_50_150"}},
         INVALID,
         StorageArrayController::ATTR_NAME_CACHE_RATIO},
        {"ratio with a negative read share",
         {{StorageArrayController::ATTR_NAME_CACHE_RATIO, "ATTR_VALUE_CACHE_RATIO_-10_110"}},
         INVALID,
         StorageArrayController::ATTR_NAME_CACHE_RATIO},
        {"a share in range is sent",
         {{StorageArrayController::ATTR_NAME_CACHE_RATIO_READ_PERCENT, "50"}},
         SENT,
         ""},
    };
    expectRows<Operations::WriteManageControllerParameters, Schema::ArrayController>(rows, cachedController);
}

// The accepted rows mark the edge of what is refused. A delay of 1440, the number of minutes in a
// day, is still sent while 5000 is not, and "30m" must be refused although it begins with a valid
// number.
TEST(SettingsArguments, AdvancedParametersAndBoxNameRefuseTextsTheyWouldMisread)
{
    const char* const INVALID = Interface::QORLMod::OperationReturn::ATTR_VALUE_STATUS_ARGUMENT_INVALID;
    const Refusal rows[] = {
        {"queue depth not offered",
         {{StorageArrayController::ATTR_NAME_QUEUE_DEPTH, "ATTR_VALUE_QUEUE_DEPTH_7"}},
         INVALID,
         StorageArrayController::ATTR_NAME_QUEUE_DEPTH},
        {"elevator misspelt",
         {{StorageArrayController::ATTR_NAME_ELEVATOR_SORT, "ATTR_VALUE_ELEVATOR_SORT_ENABLE"}},
         INVALID,
         StorageArrayController::ATTR_NAME_ELEVATOR_SORT},
        {"delay not a number",
         {{StorageArrayController::ATTR_NAME_MNP_DELAY, "abc"}},
         INVALID,
         StorageArrayController::ATTR_NAME_MNP_DELAY},
        {"delay negative",
         {{StorageArrayController::ATTR_NAME_MNP_DELAY, "-1"}},
         INVALID,
         StorageArrayController::ATTR_NAME_MNP_DELAY},
        {"delay beyond a day",
         {{StorageArrayController::ATTR_NAME_MNP_DELAY, "5000"}},
         INVALID,
         StorageArrayController::ATTR_NAME_MNP_DELAY},
        {"delay with letters",
         {{StorageArrayController::ATTR_NAME_MNP_DELAY, "30m"}},
         INVALID,
         StorageArrayController::ATTR_NAME_MNP_DELAY},
        {"valid values are sent",
         {{StorageArrayController::ATTR_NAME_QUEUE_DEPTH,
           StorageArrayController::ATTR_VALUE_QUEUE_DEPTH_16},
          {StorageArrayController::ATTR_NAME_MNP_DELAY, "1440"}},
         SENT,
         ""},
    };
    expectRows<Operations::WriteManageAdvancedControllerParameters, Schema::ArrayController>(rows, cachedController);

    // The accepted name in the last row shows that a space, a hyphen, an underscore and
    // parentheses remain allowed, so a stricter character check would fail there. The two bytes
    // after SHELF in the row before it are one UTF-8 character, both of them above 0x7F.
    const Refusal names[] = {
        {"line feed",
         {{Interface::StorageMod::StorageSystem::ATTR_NAME_BOX_NAME, "SHELF\nController= SLOT 9"}},
         INVALID,
         Interface::StorageMod::StorageSystem::ATTR_NAME_BOX_NAME},
        {"tab",
         {{Interface::StorageMod::StorageSystem::ATTR_NAME_BOX_NAME, "A\tB"}},
         INVALID,
         Interface::StorageMod::StorageSystem::ATTR_NAME_BOX_NAME},
        {"INI separator",
         {{Interface::StorageMod::StorageSystem::ATTR_NAME_BOX_NAME, "A=B"}},
         INVALID,
         Interface::StorageMod::StorageSystem::ATTR_NAME_BOX_NAME},
        {"XML markup",
         {{Interface::StorageMod::StorageSystem::ATTR_NAME_BOX_NAME, "<A>"}},
         INVALID,
         Interface::StorageMod::StorageSystem::ATTR_NAME_BOX_NAME},
        {"byte above ASCII",
         {{Interface::StorageMod::StorageSystem::ATTR_NAME_BOX_NAME, "SHELF\xC3\xA9"}},
         INVALID,
         Interface::StorageMod::StorageSystem::ATTR_NAME_BOX_NAME},
        {"printable name is sent",
         {{Interface::StorageMod::StorageSystem::ATTR_NAME_BOX_NAME, "SHELF 2-A (rack_4)"}},
         SENT,
         ""},
    };
    // The box name belongs to the storage system, so the machine is a lone storage system with no
    // controller attached by this test. The valid name still has to end in the communication
    // error.
    expectRows<Operations::WriteManageBoxName, Schema::StorageSystem>(
        names, [](Tree& tree) { return attach(tree.root(), newStorageSystem("SN1")); });
}

// No argument and an unknown one are different results, ARGUMENT_MISSING and ARGUMENT_INVALID, but
// both name the spare mode as the argument at fault.
TEST(SettingsArguments, SpareModeNeedsOneOfItsTwoModes)
{
    const Refusal rows[] = {
        {"missing",
         {},
         Interface::QORLMod::OperationReturn::ATTR_VALUE_STATUS_ARGUMENT_MISSING,
         Interface::ConfigMod::ArrayController::ATTR_NAME_SPARE_MODE},
        {"unknown",
         {{Interface::ConfigMod::ArrayController::ATTR_NAME_SPARE_MODE, "ATTR_VALUE_SPARE_MODE_ROAMING"}},
         Interface::QORLMod::OperationReturn::ATTR_VALUE_STATUS_ARGUMENT_INVALID,
         Interface::ConfigMod::ArrayController::ATTR_NAME_SPARE_MODE},
        // The tree says legacy; the controller's block is read all the same.
        {"legacy is read from the controller",
         {{Interface::ConfigMod::ArrayController::ATTR_NAME_SPARE_MODE,
           StorageArrayController::ATTR_VALUE_SPARE_MODE_LEGACY}},
         SENT,
         ""},
    };
    expectRows<Operations::WriteSetSpareMode, Schema::ArrayController>(rows, cachedController);
}

// The read-percentage class of the controller's argument tree: its bounds
// and increment as text, or absent.
struct ReadShareClass {
    // Stays false when the class is not found. The three texts then stay empty too, which is what
    // the rows for an absent class compare against.
    bool present = false;
    std::string minimum;
    std::string maximum;
    std::string increment;
};

// Asks the operation for its argument tree and picks the read-percentage class out of the root's
// direct children; deeper levels are not searched. The bounds are worked out from what the
// controller publishes at the time of the call, so attributes must be in place before it.
ReadShareClass readShareClass(const DevicePtr& controller)
{
    Operations::WriteManageControllerParameters operation;
    const Common::shared_ptr<Core::Capability> root = operation.buildCapabilities(controller);
    ReadShareClass found;
    for (auto child = root->childrenBegin(); child != root->childrenEnd(); ++child)
        if (text(**child, Interface::QORLMod::Capability::ATTR_NAME_ATTRIBUTE_NAME) ==
            StorageArrayController::ATTR_NAME_CACHE_RATIO_READ_PERCENT) {
            // The loop runs on after a match, so if the class were offered twice the later one
            // would be reported.
            found.present = true;
            found.minimum = text(**child, Interface::QORLMod::Capability::ATTR_NAME_MINIMUM_VALUE);
            found.maximum = text(**child, Interface::QORLMod::Capability::ATTR_NAME_MAXIMUM_VALUE);
            found.increment = text(**child, StorageArrayController::ATTR_NAME_CACHE_RATIO_INCREMENT);
        }
    return found;
}

// Each row starts from cachedController and changes at most one attribute, so a difference from
// the first row comes from that attribute alone. The battery, the cache board and a cache size
// other than zero are each needed for the class to appear.
TEST(SettingsCapabilities, TheReadShareIsOfferedOnlyWhereTheCacheCanBeSplit)
{
    struct Row {
        const char* name;
        std::vector<std::pair<std::string, std::string>> changes;
        bool present;
        const char* minimum;
        const char* maximum;
        const char* increment;
    };
    // With the whole cache backed the limits open from 25 and 75 to 0 and 100. A remote controller
    // keeps the limits and changes only the increment, from 5 to 10.
    const Row rows[] = {
        {"a quarter not backed", {}, true, "25", "75", "5"},
        {"no-battery write cache backs it all",
         {{Interface::StorageMod::LogicalDrive::ATTR_NAME_NO_BATTERY_WRITE_CACHE,
           Interface::StorageMod::LogicalDrive::ATTR_VALUE_NO_BATTERY_WRITE_CACHE_ENABLED}},
         true,
         "0",
         "100",
         "5"},
        {"remote controller",
         {{StorageArrayController::ATTR_NAME_LOCATION,
           StorageArrayController::ATTR_VALUE_LOCATION_REMOTE}},
         true,
         "25",
         "75",
         "10"},
        {"no battery",
         {{StorageArrayController::ATTR_NAME_BATTERY_PACK_COUNT, "0"}},
         false,
         "",
         "",
         ""},
        {"no cache board",
         {{StorageArrayController::ATTR_NAME_CACHE_BOARD_PRESENT,
           "ATTR_VALUE_CACHE_BOARD_PRESENT_FALSE"}},
         false,
         "",
         "",
         ""},
        // Without a size there is no share to offer, rather than a division by zero.
        {"no cache size",
         {{StorageArrayController::ATTR_NAME_CACHE_SIZE_TOTAL, "0"}},
         false,
         "",
         "",
         ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Tree tree;
        const DevicePtr controller = cachedController(tree);
        // The changes come after cachedController has published its own values, so that for
        // instance a battery count of "0" takes the place of "1".
        for (const auto& [name, value] : row.changes)
            publish(controller, name, value);
        const ReadShareClass found = readShareClass(controller);
        // For an absent class the texts are compared as well, so the rows with present = false
        // also require three empty strings.
        EXPECT_EQ(found.present, row.present);
        EXPECT_EQ(found.minimum, row.minimum);
        EXPECT_EQ(found.maximum, row.maximum);
        EXPECT_EQ(found.increment, row.increment);
    }
}

// splitCache turns two percentages into two sizes in the units of the total. Rounding must not
// lose a unit: the two sizes in each row add up to its total, even where the percentages do not
// divide it evenly.
TEST(SettingsCapabilities, ReadSharesGiveWholeSizesThatAddUpToTheCache)
{
    struct Row {
        const char* name;
        std::uint16_t total;
        // Power of two that scales the total to the real size; the sizes that come back are in
        // unscaled units again. With a shift of 4, a total of 1024 stands for 1024 * 16 = 16384.
        std::uint8_t shift;
        double readPercent;
        std::uint16_t write;
        std::uint16_t read;
    };
    // In the shift row 60 % of 1024 is 614.4, so the write size is 614 and the read size is the
    // remaining 410. In the last row half of 65535 is 32767.5, which gives 32767 for writes and
    // 32768 for reads. Shifting 65535 by 31 needs 47 bits, so the scaled total has to be held in a
    // type wider than 32 bits.
    const Row rows[] = {
        {"a quarter read", 400, 0, 25, 300, 100},
        {"all write", 400, 0, 0, 400, 0},
        {"all read", 400, 0, 100, 0, 400},
        {"shift factor", 1024, 4, 40, 614, 410},
        // A shifted total beyond 32 bits turned negative before.
        {"largest cache, largest shift", 0xFFFF, 31, 50, 32767, 32768},
    };
    // A ratio whose shares do not add up: the write share decides.
    std::uint16_t halfWrite = 0;
    std::uint16_t halfRead = 0;
    // The shares are 25 % read and 50 % write. Writes get 50 % of 400 = 200 and reads get what is
    // left, 200, and not the 100 that a quarter would be.
    Operations::WriteManageControllerParameters::splitCache(400, 0, 25, 50, halfWrite, halfRead);
    EXPECT_EQ(halfWrite, 200);
    EXPECT_EQ(halfRead, 200);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Started at 1, a value that no row expects, so that a call that leaves an output
        // untouched fails even in the rows where the right size is 0.
        std::uint16_t write = 1;
        std::uint16_t read = 1;
        // The read share comes before the write share in the arguments, but the write size comes
        // before the read size in the outputs. Both sizes have the same type, so swapping them
        // would compile.
        Operations::WriteManageControllerParameters::splitCache(row.total, row.shift, row.readPercent,
                                                                100.0 - row.readPercent, write, read);
        EXPECT_EQ(write, row.write);
        EXPECT_EQ(read, row.read);
    }

    double read = -1;
    double write = -1;
    // The first number in the text is the read share and the second the write share.
    Operations::WriteManageControllerParameters::parseCacheRatio("ATTR_VALUE_CACHE_RATIO_25_75", read, write);
    EXPECT_EQ(read, 25);
    EXPECT_EQ(write, 75);
    // One number is enough for a ratio: 50 gives both shares as 50.
    Operations::WriteManageControllerParameters::parseCacheRatio("ATTR_VALUE_CACHE_RATIO_50", read, write);
    EXPECT_EQ(read, 50);
    EXPECT_EQ(write, 50);
    // A text without numbers must set both shares to 0. The variables still hold 50 from the call
    // before, so leaving them alone would be noticed.
    Operations::WriteManageControllerParameters::parseCacheRatio("ATTR_VALUE", read, write);
    EXPECT_EQ(read, 0);
    EXPECT_EQ(write, 0);
}

// The ownership maps of a redundant-controller block after one logical drive
// is given a slot: the dwords at 124 and 128 on controllers of up to 32
// logical drives, else the maps at the offsets the words at 136 and 138 hold.
TEST(SettingsPreferredPath, OnlyTheDrivesBitChangesAndOnlyInsideTheBlock)
{
    struct Row {
        const char* name;
        // The length the function is told, which may be less than the 512 bytes the test
        // allocates. The row with 100 is refused because the offset words at 136 and 138 lie
        // beyond that length.
        std::size_t length;
        std::uint16_t maxLogicalDrives;
        std::uint16_t currentOffset;  // the words at 136 and 138
        std::uint16_t preferredOffset;
        std::uint16_t drive;
        bool slotOne;
        // The expected return value. It tells whether the block was accepted, not whether a bit
        // was set: drive 40 on the small maps returns true with no ownership bit written.
        bool written;
        std::vector<std::pair<std::size_t, std::uint8_t>> bytes;  // expected, besides byte 8 = 0x80
    };
    // Drive n is bit n % 8 of byte n / 8 in each map. Drive 31 gives byte 3 and bit 7, so 0x80 at
    // 124 + 3 = 127 and 128 + 3 = 131. Drive 40 gives byte 5 and bit 0, so 0x01 at 300 + 5 = 305
    // and 308 + 5 = 313. A map for 64 drives takes 8 bytes, so one at 508 would end at 516, past
    // the 512-byte block. The preferred map at 308 fits in both rows with a bad current offset, so
    // one bad map is enough to refuse.
    const Row rows[] = {
        {"drive 3 to slot 1", 512, 32, 0, 0, 3, true, true, {{124, 0x08}, {128, 0x08}}},
        {"drive 31 to slot 1", 512, 32, 0, 0, 31, true, true, {{127, 0x80}, {131, 0x80}}},
        {"drive 40 lies beyond the small maps", 512, 32, 0, 0, 40, true, true, {{124, 0}, {128, 0}}},
        {"stale extended offsets are cleared", 512, 32, 200, 210, 0, true, true,
         {{124, 1}, {128, 1}, {136, 0}, {137, 0}, {138, 0}}},
        {"64 drives: maps at their offsets, dwords cleared", 512, 64, 300, 308, 40, true, true,
         {{124, 0}, {128, 0}, {305, 0x01}, {313, 0x01}}},
        {"extended map reaching past the block", 512, 64, 508, 308, 40, true, false, {}},
        {"extended offset over the length word", 512, 64, 100, 308, 40, true, false, {}},
        {"block too short for the offset words", 100, 32, 0, 0, 3, true, false, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<std::uint8_t> block(512, 0);
        // Both words are stored low byte first and are not built through a struct: 300 is 0x012C,
        // so 0x2C goes to 136 and 0x01 to 137.
        block[136] = static_cast<std::uint8_t>(row.currentOffset);
        block[137] = static_cast<std::uint8_t>(row.currentOffset >> 8);
        block[138] = static_cast<std::uint8_t>(row.preferredOffset);
        block[139] = static_cast<std::uint8_t>(row.preferredOffset >> 8);
        // Another drive already on slot 1 keeps its bit in the small maps.
        if (row.maxLogicalDrives <= 32)
            block[125] = block[129] = 0x01;
        // Taken after the offsets and the other drive's bits are set, since both the refused and
        // the accepted rows are measured against this state.
        const std::vector<std::uint8_t> before = block;
        EXPECT_EQ(Operations::WriteSetPreferredPath::setOwnership(block.data(), row.length, row.maxLogicalDrives,
                                                                  row.drive, row.slotOne),
                  row.written);
        // A refusal must leave the block exactly as it was, byte 8 included. The function
        // therefore has to check both maps before it writes anything, as a block changed halfway
        // would fail here.
        if (!row.written) {
            EXPECT_EQ(block, before);
            continue;
        }
        std::vector<std::uint8_t> expected = before;
        expected[8] = 0x80;
        for (const auto& [offset, value] : row.bytes)
            expected[offset] = value;
        // The whole block is compared, not just the listed bytes, so a stray write anywhere in the
        // 512 bytes fails the row.
        EXPECT_EQ(block, expected);
    }
}

// The accelerator map as a cache configuration block keeps it: inverted (a
// set bit is a drive without the accelerator), in the dword at 0 on
// controllers of up to 32 logical drives, else at the offset the word at 9 holds.
TEST(SettingsArrayAccelerator, TheMapGoesInvertedWhereTheBlockSaysAndNowhereElse)
{
    // The map handed in has a set bit for a drive with the accelerator on; the bytes listed as
    // expected are already inverted.
    struct Row {
        const char* name;
        std::uint16_t maxLogicalDrives;
        std::uint16_t extendedOffset;
        std::vector<std::uint8_t> map;  // bit set = accelerator on
        bool written;
        std::vector<std::pair<std::size_t, std::uint8_t>> bytes;  // expected changes
    };
    // Drives 0 to 2 are 0x07, stored as 0xF8, and the untouched bytes of the map become 0xFF. With
    // 64 drives the last map byte 0x80 is stored as 0x7F at 300 + 7 = 307. The refused offsets
    // fail at opposite ends: 508 + 8 = 516 runs past 512, while 4 + 8 = 12 would cover the offset
    // word at 9 itself.
    const Row rows[] = {
        {"drives 0 to 2 on", 32, 0, {0x07, 0, 0, 0}, true, {{0, 0xF8}, {1, 0xFF}, {2, 0xFF}, {3, 0xFF}}},
        {"stale extended offset cleared", 32, 300, {0x01, 0, 0, 0}, true,
         {{0, 0xFE}, {1, 0xFF}, {2, 0xFF}, {3, 0xFF}, {9, 0}, {10, 0x00}}},
        {"64 drives at their offset, dword cleared", 64, 300, {0x01, 0, 0, 0, 0, 0, 0, 0x80}, true,
         {{0, 0}, {300, 0xFE}, {301, 0xFF}, {302, 0xFF}, {303, 0xFF}, {304, 0xFF}, {305, 0xFF}, {306, 0xFF},
          {307, 0x7F}}},
        {"extended map reaching past the block", 64, 508, {0, 0, 0, 0, 0, 0, 0, 0}, false, {}},
        {"extended map over the fixed fields", 64, 4, {0, 0, 0, 0, 0, 0, 0, 0}, false, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<std::uint8_t> block(512, 0);
        // A value other than zero makes the dword at 0 tell its state: overwritten by the small
        // map, cleared when the extended map is used, or still 0x5A after a refusal.
        block[0] = 0x5A;  // what the controller had
        block[9] = static_cast<std::uint8_t>(row.extendedOffset);
        block[10] = static_cast<std::uint8_t>(row.extendedOffset >> 8);
        const std::vector<std::uint8_t> before = block;
        EXPECT_EQ(Operations::WriteManageArrayAccelerator::storeAcceleratorMap(block.data(), block.size(),
                                                                               row.maxLogicalDrives, row.map.data(),
                                                                               row.map.size()),
                  row.written);
        // Refused rows list no bytes, so for them this is the unchanged block and the comparison
        // below serves both outcomes.
        std::vector<std::uint8_t> expected = before;
        for (const auto& [offset, value] : row.bytes)
            expected[offset] = value;
        EXPECT_EQ(block, expected);
    }
}

// The same reply can mean different things for the two commands. 8 on a lock says the lock is
// already ours, but on an unlock it moves nothing; 4 names another host as the holder in both
// cases.
TEST(SettingsLock, RepliesMoveTheLockStateAndUnlockNeedsOurLock)
{
    struct Row {
        const char* name;
        bool lock;
        std::uint32_t reply;
        const char* state;  // null: the reply leaves the state alone
    };
    const Row rows[] = {
        {"lock granted", true, 1, Interface::ConfigMod::StorageSystem::ATTR_VALUE_LOCK_STATE_LOCKED_BY_THIS},
        {"lock already ours", true, 8, Interface::ConfigMod::StorageSystem::ATTR_VALUE_LOCK_STATE_LOCKED_BY_THIS},
        {"lock held by another host", true, 4,
         Interface::ConfigMod::StorageSystem::ATTR_VALUE_LOCK_STATE_LOCKED_BY_OTHER},
        {"lock answered 0", true, 0, nullptr},
        {"unlock done", false, 1, Interface::ConfigMod::StorageSystem::ATTR_VALUE_LOCK_STATE_LOCKED_BY_NONE},
        {"unlock of another host's lock", false, 4,
         Interface::ConfigMod::StorageSystem::ATTR_VALUE_LOCK_STATE_LOCKED_BY_OTHER},
        {"unlock answered 8", false, 8, nullptr},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const char* state = Operations::WriteLockStorageSystem::lockStateOf(row.lock, row.reply);
        // Null is turned into a word first because a std::string must not be built from a null
        // pointer. Comparing strings also compares the texts and not the addresses.
        EXPECT_EQ(state == nullptr ? std::string("none") : std::string(state),
                  row.state == nullptr ? std::string("none") : std::string(row.state));
    }

    Tree tree;
    const DevicePtr box = attach(tree.root(), newStorageSystem("SN1"));
    Operations::WriteUnlockStorageSystem unlock;
    // No lock state has been published on the box yet, and a box that does not show our lock must
    // not offer the unlock.
    EXPECT_FALSE(unlock.getFilter()->apply(box).isAvailable());
    publish(box, Interface::ConfigMod::StorageSystem::ATTR_NAME_LOCK_STATE,
            Interface::ConfigMod::StorageSystem::ATTR_VALUE_LOCK_STATE_LOCKED_BY_THIS);
    EXPECT_TRUE(unlock.getFilter()->apply(box).isAvailable());
    // A lock the controller never answered leaves the state as it was.
    Operations::WriteLockStorageSystem lock;
    // The box starts out as locked by this host, so a state that was cleared or changed on failure
    // would show in the next check.
    EXPECT_FALSE(lock.visit(dynamic_cast<Schema::StorageSystem&>(*box)).isSuccess());
    EXPECT_EQ(text(*box, Interface::ConfigMod::StorageSystem::ATTR_NAME_LOCK_STATE),
              Interface::ConfigMod::StorageSystem::ATTR_VALUE_LOCK_STATE_LOCKED_BY_THIS);
}

// The system ROM's variables as a map; writes can be made to fail.
class FakeRomVariables : public Common::RomVariableStore {
public:
    // True even for the row without variables; that case is made by installing no store at all.
    bool supportsVariables() override { return true; }
    Common::RomStatus read(const char* name, void* data, size_t length) override
    {
        // Hands back one byte whatever length was asked for, provided it is not 0. An unknown name
        // is a failure and not a zero value.
        const auto found = variables.find(name);
        if (found == variables.end() || length == 0)
            return Common::RomStatus::Failed;
        *static_cast<std::uint8_t*>(data) = found->second;
        return Common::RomStatus::Success;
    }
    Common::RomStatus write(const char* name, const void* data, size_t length) override
    {
        // Both checks come before the map is touched, so a refused write leaves the old byte in
        // place. A write of any size other than one byte is refused as well.
        if (failWrites || length != 1)
            return Common::RomStatus::Failed;
        variables[name] = *static_cast<const std::uint8_t*>(data);
        return Common::RomStatus::Success;
    }
    // The variable exists with the value 0 from the start, so a read before the first write
    // succeeds.
    std::map<std::string, std::uint8_t> variables{{"KRHRRAC", 0}};
    bool failWrites = false;
};

// The variable is checked next to the status, so a result that reports success without writing, or
// a failure that wrote all the same, fails the row.
TEST(SettingsSplitReadCache, TheSizeGoesToTheRomVariableOrTheResultSaysWhyNot)
{
    struct Row {
        const char* name;
        bool store;
        bool failWrites;
        Arguments arguments;
        const char* status;
        int byte;  // the variable afterwards
    };
    // The 64 MB text is stored as 1 and the 128 MB text as 2. A 0 is the starting value and means
    // that nothing was written.
    const Row rows[] = {
        // Without the ROM's variables nothing is written, which is no success.
        {"no variables",
         false,
         false,
         {{"ATTR_NAME_KRHRAC", "ATTR_VALUE_KRHRAC_64MB"}},
         Interface::QORLMod::OperationReturn::ATTR_VALUE_STATUS_NOT_SUPPORTED,
         0},
        {"64 MB",
         true,
         false,
         {{"ATTR_NAME_KRHRAC", "ATTR_VALUE_KRHRAC_64MB"}},
         Interface::QORLMod::OperationReturn::ATTR_VALUE_STATUS_SUCCESS,
         1},
        {"128 MB",
         true,
         false,
         {{"ATTR_NAME_KRHRAC", "ATTR_VALUE_KRHRAC_128MB"}},
         Interface::QORLMod::OperationReturn::ATTR_VALUE_STATUS_SUCCESS,
         2},
        {"a size not offered",
         true,
         false,
         {{"ATTR_NAME_KRHRAC", "ATTR_VALUE_KRHRAC_256MB"}},
         Interface::QORLMod::OperationReturn::ATTR_VALUE_STATUS_ARGUMENT_INVALID,
         0},
        {"missing", true, false, {}, Interface::QORLMod::OperationReturn::ATTR_VALUE_STATUS_ARGUMENT_MISSING, 0},
        {"write refused",
         true,
         true,
         {{"ATTR_NAME_KRHRAC", "ATTR_VALUE_KRHRAC_64MB"}},
         Interface::QORLMod::OperationReturn::ATTR_VALUE_STATUS_FAILURE,
         0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        FakeRomVariables rom;
        rom.failWrites = row.failWrites;
        // The store is a global pointer to a local object. It has to be set before the visit and
        // taken back before rom goes out of scope at the end of the iteration, or the next user
        // would reach a destroyed object.
        Common::setRomVariableStore(row.store ? &rom : nullptr);
        Tree tree;
        const DevicePtr controller = attach(tree.root(), newController("1"));
        Operations::WriteSetSplitReadCache operation;
        setArguments(operation, row.arguments);
        const Core::OperationReturn result = operation.visit(dynamic_cast<Schema::ArrayController&>(*controller));
        Common::setRomVariableStore(nullptr);
        EXPECT_EQ(text(result, Interface::QORLMod::OperationReturn::ATTR_NAME_STATUS), row.status);
        // The variable is spelt KRHRRAC, with one R more than the KRHRAC of the argument. The two
        // names are separate and must be kept as they are; looking up the wrong one here would
        // quietly create an entry of 0.
        EXPECT_EQ(rom.variables["KRHRRAC"], row.byte);
    }
}

}  // namespace

}  // namespace settings_arguments_test
