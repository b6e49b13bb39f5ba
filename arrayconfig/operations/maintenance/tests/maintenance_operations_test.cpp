// The cache flush and the logical-drive renumbering: the reorder tables built
// by hand from the record's layout, and both operations run against the
// stand-in, whose command log (the bytes each write changes against a zeroed
// record) and state file are the oracles.
#include <gtest/gtest.h>

#include <cstring>
#include <regex>
#include <string>
#include <vector>

#include "core/attributes.h"
#include "interface/config_mod/array_controller.h"
#include "interface/config_mod/logical_drive.h"
#include "interface/config_mod/sep.h"
#include "interface/config_mod/unavailable_operation_reason.h"
#include "interface/qorl_mod/operation_return.h"
#include "interface/qorl_mod/unavailable_operation_reason.h"
#include "interface/storage_mod/array.h"
#include "interface/storage_mod/array_controller.h"
#include "interface/storage_mod/logical_drive.h"
#include "interface/storage_mod/sep.h"
#include "interface/storage_mod/storage_system.h"
#include "operations/maintenance/sep_configuration_mode.h"
#include "operations/maintenance/sep_zoning.h"
#include "operations/maintenance/write_device_blink.h"
#include "operations/maintenance/write_disable_other_controller.h"
#include "operations/maintenance/write_flush_disable_cache.h"
#include "operations/maintenance/write_reenable_logical_drive.h"
#include "operations/maintenance/write_renumber_logical_drive.h"
#include "operations/maintenance/write_set_logical_drive_name.h"
#include "operations/maintenance/write_set_volume_visibility.h"
#include "operations/split_mirror/split_mirror_support.h"
#include "schema/array.h"
#include "schema/array_controller.h"
#include "schema/logical_drive.h"
#include "schema/mod_root.h"
#include "schema/sep.h"
#include "schema/storage_system.h"
#include "testing/stand_in_handles.h"
#include "testing/stand_in_run.h"

namespace ConfigReason = Interface::ConfigMod::UnavailableOperationReason;
namespace QorlReturn = Interface::QORLMod::OperationReturn;
namespace StorageArrayController = Interface::StorageMod::ArrayController;
namespace StorageLogicalDrive = Interface::StorageMod::LogicalDrive;

namespace maintenance_operations_test {

namespace {

using Operations::WriteRenumberLogicalDrive;
using StandInTest::ChildChecks;

// Copies the block's raw bytes so that records can be compared as vectors. The expected vectors
// hold 512 bytes, so each comparison also pins the size of REORDER_LOGICAL_DRIVES: a member added
// to the structure would fail the equality before its content mattered.
std::vector<std::uint8_t> bytesOf(const REORDER_LOGICAL_DRIVES& block)
{
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(&block);
    return std::vector<std::uint8_t>(bytes, bytes + sizeof block);
}

// The extended header as the record lays it out: offset 44, the count, the
// total and fixed lengths, each little-endian.
void extendedHeader(std::vector<std::uint8_t>& bytes, unsigned count)
{
    // The header and the table share one length: 44 bytes come before the entries and each entry
    // takes two. A count of 33 gives 110, 64 gives 172 and 234 gives 512, which is the whole
    // record.
    const unsigned total = 44 + 2 * count;
    // The total is split into a low and a high byte because it can pass 255: for 234 drives 512 is
    // stored as 00 02. The count needs no such split here, since the largest count used is 234; a
    // count above 255 would be cut to its low byte.
    const std::uint8_t header[] = {44, 0, static_cast<std::uint8_t>(count), 0, static_cast<std::uint8_t>(total & 0xFF),
                                   static_cast<std::uint8_t>(total >> 8), 0, 0, 44, 0, 0, 0};
    // The header starts right behind the 32 bytes of the one-byte table and is 12 bytes long, so
    // it ends at 44, where the two-byte entries begin. The vector must already hold at least 44
    // bytes; the callers pass 512.
    std::memcpy(bytes.data() + 32, header, sizeof header);
}

// Each expected record is written out byte by byte, not computed with the code under test, and
// compared in full. A stray byte outside the table or the header therefore fails a row just as a
// wrong entry does.
TEST(ReorderTable, HandWorkedRecords)
{
    // `max` is the controller's number of logical drives and selects the layout: up to 32 the
    // one-byte table at offset 0, from 33 on the header at 32 with two-byte entries from 44.
    // `current` and `target` are the two numbers exchanged.
    struct Row {
        const char* name;
        std::uint16_t max, current, target;
        std::vector<std::uint8_t> expected;
    };
    std::vector<Row> rows;
    {
        std::vector<std::uint8_t> bytes(512, 0);
        // An entry's position is the old number and its value the new one. Positions 3 and 5 hold
        // each other's number, the others their own, and positions 16 to 31 stay zero because the
        // controller has 16 drives.
        const std::uint8_t units[] = {0, 1, 2, 5, 4, 3, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
        std::memcpy(bytes.data(), units, sizeof units);
        rows.push_back({"sixteen drives, 3 and 5 exchanged, the rest of the 32 bytes zero", 16, 3, 5, bytes});
    }
    {
        std::vector<std::uint8_t> bytes(512, 0);
        for (unsigned i = 0; i < 32; ++i)
            bytes[i] = static_cast<std::uint8_t>(i);
        // Exchanges the two ends of the table, 0 and 31. This is the largest count that still uses
        // one-byte entries, so the bytes from 32 on must stay zero.
        bytes[0] = 31;
        bytes[31] = 0;
        rows.push_back({"thirty-two drives keep the one-byte table and a zero header", 32, 31, 0, bytes});
    }
    {
        std::vector<std::uint8_t> bytes(512, 0);
        extendedHeader(bytes, 33);  // total length 110
        for (unsigned i = 0; i < 33; ++i)
            bytes[44 + 2 * i] = static_cast<std::uint8_t>(i);
        // Entry 0 lies at 44 and entry 32 at 44 + 2 * 32 = 108, so these two lines are the
        // exchange of 32 and 0. The high byte of each entry stays at the zero the vector was
        // filled with.
        bytes[44] = 32;
        bytes[44 + 64] = 0;
        rows.push_back({"thirty-three drives take two-byte entries from 44", 33, 32, 0, bytes});
    }
    {
        std::vector<std::uint8_t> bytes(512, 0);
        extendedHeader(bytes, 64);  // total length 172: nothing from 172 on
        for (unsigned i = 0; i < 64; ++i)
            bytes[44 + 2 * i] = static_cast<std::uint8_t>(i);
        // Entry 2 lies at 44 + 4 = 48 and receives 40; entry 40 lies at 44 + 80 = 124 and receives
        // 2. The loop above has given the other entries their own number.
        bytes[44 + 4] = 40;
        bytes[44 + 80] = 2;
        rows.push_back({"sixty-four drives, 2 and 40 exchanged", 64, 2, 40, bytes});
    }
    {
        std::vector<std::uint8_t> bytes(512, 0);
        extendedHeader(bytes, 234);  // total length 512: the table ends the record
        for (unsigned i = 0; i < 234; ++i) {
            bytes[44 + 2 * i] = static_cast<std::uint8_t>(i);
        }
        // Entry 233 is at 44 + 466 = 510 and fills the last two bytes of the record. One more
        // drive would need 514 bytes, which is the limit the next test checks from the other side.
        bytes[44 + 2 * 233] = 0;
        bytes[44] = 233;
        rows.push_back({"the most drives the transfer holds", 234, 0, 233, bytes});
    }
    {
        std::vector<std::uint8_t> bytes(512, 0);
        for (unsigned i = 0; i < 8; ++i)
            bytes[i] = static_cast<std::uint8_t>(i);
        // Exchanging a number with itself is accepted and yields a table in which entry i holds i.
        // The builder must not treat equal numbers as an error.
        rows.push_back({"a drive given its own number sends the identity", 8, 4, 4, bytes});
    }
    for (const Row& row : rows) {
        // The test puts nothing into the block beforehand, so the comparison over 512 bytes also
        // asks the builder to set the bytes that are expected to be zero. The assertion is fatal
        // because a builder that returned false has left nothing worth comparing.
        REORDER_LOGICAL_DRIVES block;
        ASSERT_TRUE(WriteRenumberLogicalDrive::buildReorderTable(row.max, row.current, row.target, block)) << row.name;
        EXPECT_EQ(bytesOf(block), row.expected) << row.name;
    }
}

// The counterpart of the table above: numbers that have no entry, or counts that have no layout,
// must be answered with false, and the block must not be half written by then.
TEST(ReorderTable, NumbersWithoutAnEntryBuildNothing)
{
    struct Row {
        const char* name;
        std::uint16_t max, current, target;
    };
    // Valid numbers run from 0 to the count less one, so with 16 drives 15 is the last and 16 is
    // refused, be it as target or as the drive's own number. A count of 235 would need 44 + 470 =
    // 514 bytes, two more than the record has, and a count of zero leaves no valid number at all.
    const Row rows[] = {
        {"a target at the controller's count", 16, 3, 16},
        {"a target past the one-byte table", 32, 3, 200},
        {"a drive of its own number outside the table", 16, 16, 3},
        {"more drives than the transfer holds", 235, 0, 1},
        {"a controller of no logical drives", 0, 0, 0},
    };
    for (const Row& row : rows) {
        REORDER_LOGICAL_DRIVES block;
        // The pattern is neither zero nor a plausible entry run, so a builder that clears the
        // block before checking its arguments is noticed as well as one that starts filling the
        // table.
        std::memset(&block, 0xA5, sizeof block);
        EXPECT_FALSE(WriteRenumberLogicalDrive::buildReorderTable(row.max, row.current, row.target, block)) << row.name;
        EXPECT_EQ(bytesOf(block), std::vector<std::uint8_t>(512, 0xA5)) << row.name << ": the block stays untouched";
    }
}

using Argument = std::pair<const char*, std::string>;

// What a run is expected to answer: the status text, and the name of the argument the result
// complains about. The name is empty where the result must not blame an argument, as for success
// or for a command the controller refused.
struct Outcome {
    std::string status;
    std::string argumentName;
};

// The controller of the stand-in with one logical drive of the given number
// below it; the controller object states `maxLogicalDrives`.
template <class Operation>
[[noreturn]] void performOn(bool onLogicalDrive, std::uint16_t number, std::uint16_t maxLogicalDrives,
                            const std::vector<Argument>& arguments, const Outcome& expected)
{
    // Runs inside the child process that EXPECT_CHILD_PASSES starts. The function does not return,
    // so `finish()` has to stay its last statement; anything placed after it would not run.
    ChildChecks checks;
    Common::shared_ptr<Core::Device> root = (new Schema::ModRoot())->getSharedThis();
    void* handle = StandInHandles::controller();
    checks.expect(handle != nullptr, "the controller");
    // The number of logical drives comes from the caller and not from the fixture. That lets a row
    // state 300 drives on the same fixture that other rows use with 32, and so reach the limits of
    // the record.
    Common::shared_ptr<Core::Device> controller(
        new Schema::ArrayController(handle, false, maxLogicalDrives, 128, "slot3"));
    Common::shared_ptr<Core::Device> drive(new Schema::LogicalDrive(number, "", "", "", "", nullptr, false, ""));
    // The tree must stand before the operation runs: neither the logical drive nor the operation
    // is handed the controller's handle, so the link from the drive to the controller is the
    // publishing done here.
    root->publishDevice(controller);
    controller->publishDevice(drive);
    Common::shared_ptr<Core::DeviceOperation> operation(new Operation());
    // Arguments are put on the operation before it is performed. An empty list leaves the
    // operation without any, which is how the rows for a missing argument are made.
    for (const Argument& argument : arguments)
        operation->setArgument(
            {Core::DeviceOperation::eActionApply, {argument.first, Core::AttributeValue(argument.second.c_str())}});
    // The same tree serves operations of the controller and of the logical drive; the flag picks
    // the device that performs the operation. With false the drive still exists below the
    // controller but is not addressed.
    const Core::OperationReturn result =
        (onLogicalDrive ? drive : controller)->performOperation(operation);
    const std::string status = result.getValueString(QorlReturn::ATTR_NAME_STATUS).c_str();
    checks.expect(status == expected.status, "status " + status + ", expected " + expected.status);
    // Compared in the good case too: an expected empty name fails if a successful or refused run
    // names an argument.
    checks.expect(result.getValueString("ATTR_NAME_ARGUMENT_NAME") == expected.argumentName.c_str(), "argument name");
    checks.finish();
}

// Base of the tests that send commands. The child process performs the operation; afterwards the
// parent reads the command log and the state file it left behind, so a test checks the answer
// inside the child and the effects outside it.
class MaintenanceOperations : public StandInRun {
protected:
    // Each data-out command as "<opcode> dlen=<n> changed=<offsets>".
    std::vector<std::string> writes() const
    {
        // Lists commands that carry data to the controller, in the order they were logged. Reads
        // and commands without data are left out, so tests that care about those, such as
        // reenabling or blinking, filter the log themselves.
        std::vector<std::string> found;
        for (auto line : logged("control"))
            if (line["code"] == "0x8001" && line["dir"] == "out")
                found.push_back(line["opcode"] + " dlen=" + line["dlen"] + " changed=" + line["changed"]);
        return found;
    }

    // The tests count on an empty string when there is no state file: together with the removal in
    // `start()`, an empty result means that the run changed nothing on the controller.
    std::string state() const { return StandInTest::readFile(file("state.json")); }

    // Call before each row. It points the run at the fixture, the injected faults and a scratch
    // state file, then removes the state and the log of the previous row so that neither can be
    // mistaken for this one. A re-executed child passes through here for the earlier rows as well,
    // and for its own row last, so what it leaves belongs to its own row. A file that does not
    // exist yet is no error here.
    void start(const std::string& fixture, const std::string& faults = "")
    {
        environment(fixture, faults, {{"KRNVXM_STATE", file("state.json")}});
        ::unlink(file("state.json").c_str());
        ::unlink(log().c_str());
    }
};

// The number the state file gives the logical drive of that label.
std::string numberOfLabel(const std::string& state, const std::string& label)
{
    // A drive entry keeps the fixture's order: its number comes before its label.
    const auto at = state.find("\"label\": \"" + label + "\"");
    // Returned as text instead of a number so that a comparison fails with the missing label in
    // its message.
    if (at == std::string::npos)
        return "no drive " + label;
    // Only the text before the label is searched, and the last number found in it wins, because
    // that one belongs to the same entry. With entries 0 \"boot\" and 1 \"data\", looking for
    // \"data\" passes 0 and ends on 1. The copy needs a name: the matches point into it while the
    // loop runs.
    const std::string before = state.substr(0, at);
    static const std::regex NUMBER("\"number\": (\\d+)");
    std::string last = "none";
    for (auto it = std::sregex_iterator(before.begin(), before.end(), NUMBER); it != std::sregex_iterator(); ++it)
        last = (*it)[1].str();
    return last;
}

// Runs the operation on the controller and checks three things for each row: the answer, the block
// sent and the flag kept in the state. The offsets in `changed` are the bytes that differ from
// zero, so a flush shows \"none\" and a disable shows byte 0 alone.
TEST_F(MaintenanceOperations, FlushOrDisableSendsOneBlockAndTheControllerKeepsTheFlag)
{
    struct Row {
        const char* name;
        std::vector<Argument> arguments;
        const char* faults;
        Outcome outcome;
        // The complete list of data-out commands. An empty list demands that none was sent, which
        // is stronger than not finding a particular one.
        std::vector<std::string> sent;
        const char* flag;  // the state's bDisableFlag; empty: no state written
    };
    // The text ending in DISABLED checks that the value is compared as a whole: a test for the
    // beginning alone would disable the cache instead of flushing it. In the refused row the
    // command is still logged, with nothing after \"changed=\", and no state is written, since a
    // refused command has changed nothing.
    const Row rows[] = {
        {"disable: the block starts 01 00",
         {{Interface::ConfigMod::ArrayController::ATTR_NAME_CACHE_FLAG,
           Interface::ConfigMod::ArrayController::ATTR_VALUE_CACHE_FLAG_DISABLE}},
         "",
         {QorlReturn::ATTR_VALUE_STATUS_SUCCESS, ""},
         {"0xC2 dlen=512 changed=0"},
         "1"},
        {"flush: an all-zero block",
         {{Interface::ConfigMod::ArrayController::ATTR_NAME_CACHE_FLAG,
           Interface::ConfigMod::ArrayController::ATTR_VALUE_CACHE_FLAG_FLUSH}},
         "",
         {QorlReturn::ATTR_VALUE_STATUS_SUCCESS, ""},
         {"0xC2 dlen=512 changed=none"},
         "0"},
        {"any other text flushes",
         {{Interface::ConfigMod::ArrayController::ATTR_NAME_CACHE_FLAG, "ATTR_VALUE_CACHE_FLAG_DISABLED"}},
         "",
         {QorlReturn::ATTR_VALUE_STATUS_SUCCESS, ""},
         {"0xC2 dlen=512 changed=none"},
         "0"},
        {"no flag: nothing sent",
         {},
         "",
         {QorlReturn::ATTR_VALUE_STATUS_ARGUMENT_MISSING,
          Interface::ConfigMod::ArrayController::ATTR_NAME_CACHE_FLAG},
         {},
         ""},
        {"the controller refuses",
         {{Interface::ConfigMod::ArrayController::ATTR_NAME_CACHE_FLAG,
           Interface::ConfigMod::ArrayController::ATTR_VALUE_CACHE_FLAG_DISABLE}},
         R"([{"opcode": "0xC2", "command_status": 4}])",
         {QorlReturn::ATTR_VALUE_STATUS_FAILURE, ""},
         {"0xC2 dlen=512 changed="},
         ""},
    };
    for (const Row& row : rows) {
        start("settings_controller.json", row.faults);
        EXPECT_CHILD_PASSES(performOn<Operations::WriteFlushDisableCache>(false, 0, 32, row.arguments, row.outcome))
            << row.name;
        EXPECT_EQ(writes(), row.sent) << row.name;
        // An empty expected flag stands for no state file at all, not for a file without the flag.
        // The rest of the loop body is then skipped, as there is nothing to search.
        if (*row.flag == '\0') {
            EXPECT_EQ(state(), "") << row.name;
            continue;
        }
        // No fatal assertion in the loop: a re-executed child walks the rows
        // before its own and must reach it.
        std::smatch flag;
        // Held in a named string because the match below keeps iterators into it; searching a
        // temporary would leave them dangling.
        const std::string kept = state();
        static const std::regex FLAG("\"bDisableFlag\": (\\d+)");
        // The group is read only after a match. Without one, \"none\" takes its place and differs
        // from both \"0\" and \"1\", so a state lacking the flag is reported as such.
        EXPECT_EQ(std::regex_search(kept, flag, FLAG) ? flag[1].str() : "none", row.flag) << row.name;
    }
}

// The offsets first, first + 2, ... last, as the log lists them.
std::string evenOffsets(unsigned first, unsigned last)
{
    // Both ends are included, provided they have the same parity: 46 to 50 gives \"46,48,50\". The
    // step of two picks the low bytes of the two-byte entries, which are the ones that show in the
    // log.
    std::string text;
    for (unsigned offset = first; offset <= last; offset += 2)
        text += (text.empty() ? "" : ",") + std::to_string(offset);
    return text;
}

// Runs the renumbering on a logical drive and checks the answer, the table sent and the numbers in
// the state. The log lists changed offsets and not values, so two different exchanges can look
// alike there; the state file tells them apart.
TEST_F(MaintenanceOperations, RenumberingExchangesTwoNumbersOrSendsNothing)
{
    // The fixture's drives: 0 boot, 1 data, 2 archive, 3 scratch. Changed
    // offsets are against a zeroed record: zero entries and the high bytes
    // of the wide entries do not show.
    struct Row {
        const char* name;
        const char* fixture;
        std::uint16_t drive, max;
        // The target is passed as text, which is why the rows can hold an empty, a signed or an
        // overlong number that a numeric field could not express.
        std::vector<Argument> arguments;
        const char* faults;
        Outcome outcome;
        std::vector<std::string> sent;
        // Names the numbers of the drives boot, data and archive, in this order. Checking the
        // three of them shows that a drive outside the exchange kept its number.
        std::vector<std::string> bootDataArchive;  // numbers after; empty: no state written
    };
    // Used twice in the rows: as the name of the argument passed in, and as the name the result
    // must give back when that argument is missing or invalid.
    const char* NUMBER = StorageLogicalDrive::ATTR_NAME_DRIVE_NUMBER;
    // Offsets follow from the table. Exchanging 0 and 2 puts the zero at position 2, hence
    // \"0-1,3-31\". With 64 drives the header shows 32, 34, 36 and 40 (44, 64, 172, 44), entry 0
    // at 44 is zero, and entries 1 to 63 lie at 46 to 170. Moving 2 to 9 logs the same offsets as
    // the identity. The text 65536 must not pass as 0, which 16 bits would make of it. A count of
    // 300 needs 644 bytes and fails without blaming the argument.
    const Row rows[] = {
        {"boot and archive exchange",
         "settings_controller.json",
         0,
         32,
         {{NUMBER, "2"}},
         "",
         {QorlReturn::ATTR_VALUE_STATUS_SUCCESS, ""},
         {"0x56 dlen=512 changed=0-1,3-31"},
         {"2", "1", "0"}},
        {"the extended table on a controller of 64",
         "maintenance_controller.json",
         1,
         64,
         {{NUMBER, "3"}},
         "",
         {QorlReturn::ATTR_VALUE_STATUS_SUCCESS, ""},
         {"0x56 dlen=512 changed=32,34,36,40," + evenOffsets(46, 170)},
         {"0", "3", "2"}},
        {"its own number: the identity",
         "settings_controller.json",
         1,
         32,
         {{NUMBER, "1"}},
         "",
         {QorlReturn::ATTR_VALUE_STATUS_SUCCESS, ""},
         {"0x56 dlen=512 changed=1-31"},
         {"0", "1", "2"}},
        {"a free number: the drive moves there",
         "settings_controller.json",
         2,
         32,
         {{NUMBER, "9"}},
         "",
         {QorlReturn::ATTR_VALUE_STATUS_SUCCESS, ""},
         {"0x56 dlen=512 changed=1-31"},
         {"0", "1", "9"}},
        {"no target",
         "settings_controller.json",
         2,
         32,
         {},
         "",
         {QorlReturn::ATTR_VALUE_STATUS_ARGUMENT_MISSING, NUMBER},
         {},
         {}},
        {"an empty target",
         "settings_controller.json",
         2,
         32,
         {{NUMBER, ""}},
         "",
         {QorlReturn::ATTR_VALUE_STATUS_ARGUMENT_INVALID, NUMBER},
         {},
         {}},
        {"a non-numeric target",
         "settings_controller.json",
         2,
         32,
         {{NUMBER, "x1"}},
         "",
         {QorlReturn::ATTR_VALUE_STATUS_ARGUMENT_INVALID, NUMBER},
         {},
         {}},
        {"a negative target",
         "settings_controller.json",
         2,
         32,
         {{NUMBER, "-1"}},
         "",
         {QorlReturn::ATTR_VALUE_STATUS_ARGUMENT_INVALID, NUMBER},
         {},
         {}},
        {"a target past the table",
         "settings_controller.json",
         2,
         32,
         {{NUMBER, "32"}},
         "",
         {QorlReturn::ATTR_VALUE_STATUS_ARGUMENT_INVALID, NUMBER},
         {},
         {}},
        {"a target that wraps a short number",
         "settings_controller.json",
         2,
         32,
         {{NUMBER, "65536"}},
         "",
         {QorlReturn::ATTR_VALUE_STATUS_ARGUMENT_INVALID, NUMBER},
         {},
         {}},
        {"a controller of more drives than the record holds",
         "settings_controller.json",
         2,
         300,
         {{NUMBER, "1"}},
         "",
         {QorlReturn::ATTR_VALUE_STATUS_FAILURE, ""},
         {},
         {}},
        {"the controller refuses",
         "settings_controller.json",
         0,
         32,
         {{NUMBER, "2"}},
         R"([{"opcode": "0x56", "command_status": 4}])",
         {QorlReturn::ATTR_VALUE_STATUS_FAILURE, ""},
         {"0x56 dlen=512 changed="},
         {}},
    };
    for (const Row& row : rows) {
        start(row.fixture, row.faults);
        // The operation is performed on the logical drive whose present number the row gives; the
        // target reaches it through the arguments alone.
        EXPECT_CHILD_PASSES(
            performOn<WriteRenumberLogicalDrive>(true, row.drive, row.max, row.arguments, row.outcome))
            << row.name;
        EXPECT_EQ(writes(), row.sent) << row.name;
        const std::string kept = state();
        // Rows that are refused list no numbers, and for them the state file must not exist. This
        // covers the arguments rejected before sending as well as the command the controller
        // refused.
        if (row.bootDataArchive.empty()) {
            EXPECT_EQ(kept, "") << row.name;
            continue;
        }
        const std::vector<std::string> numbers = {numberOfLabel(kept, "boot"), numberOfLabel(kept, "data"),
                                                  numberOfLabel(kept, "archive")};
        EXPECT_EQ(numbers, row.bootDataArchive) << row.name;
    }
}

// Checks the label rule by itself, without a device. Valid characters run from the blank to the
// tilde, the length may be 0 to 64, and one character outside the range makes the whole label
// invalid.
TEST(LogicalDriveLabel, OnlyPrintableTextOfAtMost64Characters)
{
    struct Row {
        const char* name;
        Common::string label;
        bool valid;
    };
    // The label with a NUL is built with its length of 3. Without it the string would end at the
    // NUL, leaving the valid label \"a\", and the row would no longer test anything. The delete
    // character and the byte E9 lie just above the tilde and above 7F; a range check on a signed
    // character has to get both right.
    const Row rows[] = {
        {"empty", Common::string(""), true},
        {"64 characters", Common::string(std::string(64, 'x').c_str()), true},
        {"separators a capture escapes", Common::string("a=b; <c> & \"d\" $e ~"), true},
        {"65 characters", Common::string(std::string(65, 'x').c_str()), false},
        {"a line break", Common::string("two\nlines"), false},
        {"a tab", Common::string("a\tb"), false},
        {"a NUL inside", Common::string("a\0b", 3), false},
        {"delete", Common::string("a\x7F"), false},
        {"a byte past ASCII", Common::string("caf\xE9"), false},
    };
    for (const Row& row : rows)
        EXPECT_EQ(Operations::WriteSetLogicalDriveName::isValidLabel(row.label), row.valid) << row.name;
}

// The label the state file gives the logical drive of that number.
std::string labelOfNumber(const std::string& state, unsigned number)
{
    // The comma belongs to the search text: without it, looking for drive 1 could stop at 10 or
    // 12.
    const auto at = state.find("\"number\": " + std::to_string(number) + ",");
    if (at == std::string::npos)
        return "no drive";
    std::smatch label;
    // The first label after the number is the drive's own, since an entry has its number before
    // its label. The remainder is kept in a named string because the match refers to it.
    const std::string rest = state.substr(at);
    static const std::regex LABEL("\"label\": \"([^\"]*)\"");
    // The group may be empty, so a drive whose label is the empty string yields \"\", while a text
    // without a label yields \"none\".
    return std::regex_search(rest, label, LABEL) ? label[1].str() : "none";
}

// Setting a label takes two commands: the volume identifier is read first and then sent back along
// with the label. The rows check that a label or a read that fails stops the operation before the
// second command.
TEST_F(MaintenanceOperations, ALabelNamesTheVolumeAndIsKeptOrNothingIsSent)
{
    // Logical drive 1 ("data") answers the volume identifier 0x5EED0001,
    // bytes 01 00 ED 5E: all but byte 1 differ from a zeroed record, as does
    // every character of a label.
    struct Row {
        const char* name;
        std::vector<Argument> arguments;
        const char* faults;
        Outcome outcome;
        std::vector<std::string> sent;
        // The word \"(empty)\" is needed because an empty string here already means that no state
        // is expected; it marks the row whose drive ends up with an empty label.
        std::string label;  // of drive 1 afterwards; empty: no state written
    };
    const char* NAME = StorageLogicalDrive::ATTR_NAME_LOGICAL_DRIVE_NAME;
    const std::string longest(64, 'L');
    // The identifier takes bytes 0 to 3 and the label starts at 4. \"Payroll 2026\" has 12
    // characters and ends at 15, 64 characters end at 67, and an empty label leaves 2-3 as the end
    // of the identifier. Byte 1 is missing from the offsets because it is zero. When opcode 0x10
    // fails there is no identifier to send, so nothing goes out.
    const Row rows[] = {
        {"a new label",
         {{NAME, "Payroll 2026"}},
         "",
         {QorlReturn::ATTR_VALUE_STATUS_SUCCESS, ""},
         {"0x57 dlen=512 changed=0,2-15"},
         "Payroll 2026"},
        {"64 characters leave no terminator",
         {{NAME, longest}},
         "",
         {QorlReturn::ATTR_VALUE_STATUS_SUCCESS, ""},
         {"0x57 dlen=512 changed=0,2-67"},
         longest},
        {"an empty label still names the volume",
         {{NAME, ""}},
         "",
         {QorlReturn::ATTR_VALUE_STATUS_SUCCESS, ""},
         {"0x57 dlen=512 changed=0,2-3"},
         "(empty)"},
        {"no label", {}, "", {QorlReturn::ATTR_VALUE_STATUS_ARGUMENT_MISSING, NAME}, {}, ""},
        {"65 characters",
         {{NAME, longest + "L"}},
         "",
         {QorlReturn::ATTR_VALUE_STATUS_ARGUMENT_INVALID, NAME},
         {},
         ""},
        {"a line break",
         {{NAME, "pay\nroll"}},
         "",
         {QorlReturn::ATTR_VALUE_STATUS_ARGUMENT_INVALID, NAME},
         {},
         ""},
        {"a byte past ASCII",
         {{NAME, "caf\xE9"}},
         "",
         {QorlReturn::ATTR_VALUE_STATUS_ARGUMENT_INVALID, NAME},
         {},
         ""},
        {"the identify read fails",
         {{NAME, "Payroll"}},
         R"([{"opcode": "0x10", "command_status": 4}])",
         {QorlReturn::ATTR_VALUE_STATUS_FAILURE, ""},
         {},
         ""},
        {"the label is refused",
         {{NAME, "Payroll"}},
         R"([{"opcode": "0x57", "command_status": 4}])",
         {QorlReturn::ATTR_VALUE_STATUS_FAILURE, ""},
         {"0x57 dlen=512 changed="},
         ""},
    };
    for (const Row& row : rows) {
        start("maintenance_controller.json", row.faults);
        EXPECT_CHILD_PASSES(
            performOn<Operations::WriteSetLogicalDriveName>(true, 1, 64, row.arguments, row.outcome))
            << row.name;
        // The read of the identifier does not appear here, because `writes()` keeps data-out
        // commands. The single entry is the label block itself.
        EXPECT_EQ(writes(), row.sent) << row.name;
        const std::string kept = state();
        if (row.label.empty()) {
            EXPECT_EQ(kept, "") << row.name;
            continue;
        }
        // Translates the marker back: \"(empty)\" expects an empty label in the state, other texts
        // are expected as they stand.
        EXPECT_EQ(labelOfNumber(kept, 1), row.label == "(empty)" ? "" : row.label) << row.name;
    }
}

using Attributes = std::vector<std::pair<const char*, const char*>>;

// Sets the attributes that a device would otherwise get from reads of the controller. Tests use it
// to put a device into a given condition without sending a command.
void publish(Core::Device& device, const Attributes& attributes)
{
    for (const auto& [name, value] : attributes)
        device.publishAttribute(Core::AttributePair(name, Core::AttributeValue(value)));
}

// Turns a filter's answer into one text, so that a row can hold either \"available\" or the reason
// expected. The reason is looked up only when the operation is not available.
std::string reasonOf(Core::Filter& filter, const Common::shared_ptr<Core::Device>& device)
{
    const Core::FilterReturn result = filter.apply(device);
    if (result.isAvailable())
        return "available";
    return result.getValueString("ATTR_NAME_UNAVAILABLE_REASON").c_str();
}

// Logical drive 1 with the attributes below its array, as the reads leave them.
template <class Operation>
[[noreturn]] void performOnDrive(const Attributes& driveAttributes, const Outcome& expected)
{
    // Differs from `performOn` in its input: the operation gets no arguments and has to decide by
    // the attributes already on the drive. Of the expected outcome the status alone is compared.
    ChildChecks checks;
    Common::shared_ptr<Core::Device> root = (new Schema::ModRoot())->getSharedThis();
    void* handle = StandInHandles::controller();
    checks.expect(handle != nullptr, "the controller");
    Common::shared_ptr<Core::Device> controller(new Schema::ArrayController(handle, false, 32, 128, "slot3"));
    Common::shared_ptr<Core::Device> drive(new Schema::LogicalDrive(1, "", "", "", "", nullptr, false, ""));
    // Must come before the operation is performed, since these attributes decide which command it
    // sends, if it sends one at all.
    publish(*drive, driveAttributes);
    root->publishDevice(controller);
    controller->publishDevice(drive);
    const Core::OperationReturn result = drive->performOperation(Common::shared_ptr<Core::DeviceOperation>(new Operation()));
    const std::string status = result.getValueString(QorlReturn::ATTR_NAME_STATUS).c_str();
    checks.expect(status == expected.status, "status " + status + ", expected " + expected.status);
    checks.finish();
}

// Follows the choice of command from the drive's attributes to the log and to the drive's status
// in the state. Both commands carry no data, so `writes()` would not show them.
TEST_F(MaintenanceOperations, ReenablingSendsTheCommandForWhatDisabledTheDrive)
{
    const Attributes EXPANSION = {{StorageLogicalDrive::ATTR_NAME_EXPAND_FAILURE,
                                   StorageLogicalDrive::ATTR_VALUE_EXPAND_FAILURE_TRUE}};
    const Attributes MEDIA = {{StorageLogicalDrive::ATTR_NAME_MEDIA_EXCHANGE_READY,
                               StorageLogicalDrive::ATTR_VALUE_MEDIA_EXCHANGE_READY_TRUE}};
    struct Row {
        const char* name;
        Attributes attributes;
        const char* faults;
        const char* status;
        // The unit is part of the text to show that the command is addressed to logical drive 1
        // and not to the controller as a whole.
        std::vector<std::string> sent;  // "<opcode> <dir> <dlen> unit=<unit>"
        bool restored;                  // the drive's unit status set back to OK in the state
    };
    // The row with both attributes settles the order: the failed expansion comes first and the
    // media command is not sent in addition. Its expansion attribute has a value other than TRUE
    // and still selects 0x52. With neither attribute the operation succeeds without a command, so
    // success alone does not prove that the drive was restored.
    const Row rows[] = {
        {"after a failed expansion: bypass",
         EXPANSION,
         "",
         QorlReturn::ATTR_VALUE_STATUS_SUCCESS,
         {"0x52 none 0 unit=0x0001"},
         true},
        {"media exchanged: accept",
         MEDIA,
         "",
         QorlReturn::ATTR_VALUE_STATUS_SUCCESS,
         {"0xE0 none 0 unit=0x0001"},
         true},
        {"both: the bypass alone",
         {{StorageLogicalDrive::ATTR_NAME_EXPAND_FAILURE, "stale"},
          {StorageLogicalDrive::ATTR_NAME_MEDIA_EXCHANGE_READY,
           StorageLogicalDrive::ATTR_VALUE_MEDIA_EXCHANGE_READY_TRUE}},
         "",
         QorlReturn::ATTR_VALUE_STATUS_SUCCESS,
         {"0x52 none 0 unit=0x0001"},
         true},
        {"neither: nothing sent", {}, "", QorlReturn::ATTR_VALUE_STATUS_SUCCESS, {}, false},
        {"the controller refuses",
         EXPANSION,
         R"([{"opcode": "0x52", "command_status": 4}])",
         QorlReturn::ATTR_VALUE_STATUS_FAILURE,
         {"0x52 none 0 unit=0x0001"},
         false},
    };
    for (const Row& row : rows) {
        // The drive is marked failed so that its restoring shows in the state.
        start("maintenance_controller.json", row.faults);
        EXPECT_CHILD_PASSES(performOnDrive<Operations::WriteReenableLogicalDrive>(row.attributes, {row.status, ""}))
            << row.name;
        // Collected by opcode instead of by direction, because these commands have the direction
        // \"none\" and a length of 0.
        std::vector<std::string> sent;
        for (auto line : logged("control"))
            if (line["code"] == "0x8001" && (line["opcode"] == "0x52" || line["opcode"] == "0xE0"))
                sent.push_back(line["opcode"] + " " + line["dir"] + " " + line["dlen"] + " unit=" + line["unit"]);
        EXPECT_EQ(sent, row.sent) << row.name;
        // Without a state file the search finds nothing and gives false, which is what the row
        // without a command expects. A refused command must not set the status back either.
        EXPECT_EQ(state().find("\"unit_status\": 0") != std::string::npos, row.restored) << row.name;
    }
}

// Asks the filter directly, without running the operation. It looks at the drive's type, at the
// status of the array above it and at what disabled the drive, so each row builds an array with
// one logical drive and sets attributes on both.
TEST(Reenabling, TheFilterWantsAWorkingArrayAndADisabledDrive)
{
    // Has no handle and is used to construct the drive maps. No command can go out through it, so
    // what the filter answers must come from the attributes.
    const ConcreteBMICDevice access(nullptr, false, 32, 128);
    struct Row {
        const char* name;
        Attributes array;
        Attributes drive;
        const char* reason;
    };
    const Attributes EXPANSION = {{StorageLogicalDrive::ATTR_NAME_EXPAND_FAILURE,
                                   StorageLogicalDrive::ATTR_VALUE_EXPAND_FAILURE_TRUE}};
    // The split-mirror row has a working array and a failed expansion, so the drive's type alone
    // can be the reason for the refusal. A missing array status counts as not OK. The last row has
    // the expansion attribute with the value FALSE, which does not make a drive disabled.
    const Row rows[] = {
        {"a split-mirror backup",
         {{QorlReturn::ATTR_NAME_STATUS, Interface::StorageMod::Array::ATTR_VALUE_STATUS_OK}},
         {{"ATTR_NAME_LOGICAL_DRIVE_TYPE", "ATTR_VALUE_LOGICAL_DRIVE_TYPE_SPLIT_MIRROR_SET_BACKUP"},
          {StorageLogicalDrive::ATTR_NAME_EXPAND_FAILURE,
           StorageLogicalDrive::ATTR_VALUE_EXPAND_FAILURE_TRUE}},
         "ATTR_VALUE_UNAVAILABLE_REASON_UNSUPPORTED_FOR_THIS_DRIVE_TYPE"},
        {"array without a status",
         {},
         EXPANSION,
         ConfigReason::ATTR_VALUE_UNAVAILABLE_REASON_ARRAY_STATUS_NOT_OK},
        {"array initialising a drive",
         {{QorlReturn::ATTR_NAME_STATUS,
           Interface::StorageMod::Array::ATTR_VALUE_STATUS_HAS_INITIALIZING_LOGICAL_DRIVE}},
         EXPANSION,
         ConfigReason::ATTR_VALUE_UNAVAILABLE_REASON_ARRAY_HAS_INITIALIZING_LOGICAL_DRIVE},
        {"spare too small counts as working",
         {{QorlReturn::ATTR_NAME_STATUS,
           Interface::StorageMod::Array::ATTR_VALUE_STATUS_SPARE_DRIVE_SIZE_TOO_SMALL}},
         EXPANSION,
         "available"},
        {"media exchange ready",
         {{QorlReturn::ATTR_NAME_STATUS, Interface::StorageMod::Array::ATTR_VALUE_STATUS_OK}},
         {{StorageLogicalDrive::ATTR_NAME_MEDIA_EXCHANGE_READY,
           StorageLogicalDrive::ATTR_VALUE_MEDIA_EXCHANGE_READY_TRUE}},
         "available"},
        {"a drive nothing disabled",
         {{QorlReturn::ATTR_NAME_STATUS, Interface::StorageMod::Array::ATTR_VALUE_STATUS_OK}},
         {{StorageLogicalDrive::ATTR_NAME_EXPAND_FAILURE, "ATTR_VALUE_EXPAND_FAILURE_FALSE"}},
         ConfigReason::ATTR_VALUE_UNAVAILABLE_REASON_LOGICAL_DRIVE_NOT_DISABLED},
    };
    for (const Row& row : rows) {
        // One empty map serves for the five physical-drive arguments of the array; the test
        // concerns its status and not its members.
        const PhysicalDriveMap none(access);
        Common::shared_ptr<Core::Device> array(new Schema::Array(0, LogicalDriveMap(access), none, none, none, none, none,
                                                                 Schema::Array::LogicalDriveRecords(), 0, 0));
        Common::shared_ptr<Core::Device> drive(new Schema::LogicalDrive(1, "", "", "", "", nullptr, false, ""));
        Common::shared_ptr<Core::Device> root = (new Schema::ModRoot())->getSharedThis();
        root->publishDevice(array);
        // The drive is published below the array because the filter is handed the drive alone and
        // must reach the array's status from there.
        array->publishDevice(drive);
        publish(*array, row.array);
        publish(*drive, row.drive);
        // The operation is a temporary that is gone after this statement, while the filter is used
        // in the next one. A filter must therefore not refer back to the operation that created
        // it.
        Common::shared_ptr<Core::Filter> filter = Operations::WriteReenableLogicalDrive().pFilterImpl();
        EXPECT_EQ(reasonOf(*filter, drive), row.reason) << row.name;
    }
}

// Runs the operation on the controller and compares the answer with the flag in the state. A
// refusal must come back as a failure and leave the partner enabled.
TEST_F(MaintenanceOperations, DisablingThePartnerReportsWhatTheControllerAnswered)
{
    struct Row {
        const char* name;
        const char* faults;
        const char* status;
        bool disabled;
    };
    const Row rows[] = {
        {"accepted", "", QorlReturn::ATTR_VALUE_STATUS_SUCCESS, true},
        {"refused", R"([{"opcode": "0x89", "command_status": 4}])",
         QorlReturn::ATTR_VALUE_STATUS_FAILURE, false},
    };
    for (const Row& row : rows) {
        start("settings_controller.json", row.faults);
        EXPECT_CHILD_PASSES(performOn<Operations::WriteDisableOtherController>(false, 0, 32, {}, {row.status, ""}))
            << row.name;
        std::vector<std::string> sent;
        for (auto line : logged("control"))
            if (line["code"] == "0x8001" && line["opcode"] == "0x89")
                sent.push_back(line["dir"] + " " + line["dlen"]);
        // The same list is expected for both rows: one command without data, and no second attempt
        // after a refusal.
        EXPECT_EQ(sent, std::vector<std::string>{"none 0"}) << row.name;
        EXPECT_EQ(state().find("\"other_controller_disabled\": true") != std::string::npos, row.disabled) << row.name;
    }
}

// Checks when the operation is offered. The rows walk through the conditions one after the other:
// location, redundancy, the active or primary role, and at last the support for the command,
// either reported by the controller or derived from model, storage system and firmware.
TEST(DisablingThePartner, OnlyTheActiveRemoteControllerThatTakesTheCommand)
{
    const char* ACTIVE = StorageArrayController::ATTR_VALUE_REDUNDANT_STATE_ACTIVE;
    // A model whose support depends on its firmware. The storage-system name belongs to the set:
    // the last row leaves it out and is refused even at firmware 9.99.
    const Attributes MAREVOLT = {
        {StorageArrayController::ATTR_NAME_REDUNDANT_STATE, ACTIVE},
        {StorageArrayController::ATTR_NAME_CONTROLLER_NAME,
         StorageArrayController::ATTR_VALUE_CONTROLLER_NAME_MAREVOLT},
        {Interface::StorageMod::StorageSystem::ATTR_NAME_STORAGE_SYSTEM_NAME, "ATTR_VALUE_STORAGE_SYSTEM_NAME_LUNDY"}};
    struct Row {
        const char* name;
        Attributes attributes;
        const char* firmware;  // null: none
        const char* reason;
    };
    // The local controller is active and reports the command, so its location alone rules it out.
    // The firmware limits are included in the range: 4.42 is accepted and 4.41 refused for the
    // model, 4.86 accepted and 4.85 refused for the storage system. The text \"v5\" does not start
    // with a number and counts as unsupported instead of as version 5.
    const Row rows[] = {
        {"a local controller",
         {{StorageArrayController::ATTR_NAME_LOCATION,
           StorageArrayController::ATTR_VALUE_LOCATION_LOCAL},
          {StorageArrayController::ATTR_NAME_REDUNDANT_STATE, ACTIVE},
          {StorageArrayController::ATTR_NAME_SUPPORTS_DISABLE_OTHER_CONTROLLER,
           StorageArrayController::ATTR_VALUE_SUPPORTS_DISABLE_OTHER_CONTROLLER_TRUE}},
         nullptr,
         Interface::QORLMod::UnavailableOperationReason::ATTR_VALUE_UNAVAILABLE_REASON_NOT_APPLICABLE},
        {"no redundancy",
         {},
         nullptr,
         ConfigReason::ATTR_VALUE_UNAVAILABLE_REASON_ARRAY_CONTROLLER_NOT_REDUNDANT},
        {"a standby controller",
         {{StorageArrayController::ATTR_NAME_REDUNDANT_STATE, "ATTR_VALUE_REDUNDANT_STATE_STANDBY"}},
         nullptr,
         ConfigReason::ATTR_VALUE_UNAVAILABLE_REASON_NOT_ACTIVE_OR_PRIMARY_ARRAY_CONTROLLER},
        {"reports the command",
         {{StorageArrayController::ATTR_NAME_REDUNDANT_STATE,
           StorageArrayController::ATTR_VALUE_REDUNDANT_STATE_PRIMARY},
          {StorageArrayController::ATTR_NAME_SUPPORTS_DISABLE_OTHER_CONTROLLER,
           StorageArrayController::ATTR_VALUE_SUPPORTS_DISABLE_OTHER_CONTROLLER_TRUE}},
         nullptr,
         "available"},
        {"the model at its firmware", MAREVOLT, "4.42", "available"},
        {"the model below its firmware", MAREVOLT, "4.41",
         ConfigReason::ATTR_VALUE_UNAVAILABLE_REASON_DISABLE_OTHER_NOT_SUPPORTED},
        {"a firmware text without a number", MAREVOLT, "v5",
         ConfigReason::ATTR_VALUE_UNAVAILABLE_REASON_DISABLE_OTHER_NOT_SUPPORTED},
        {"the storage system at its firmware",
         {{StorageArrayController::ATTR_NAME_REDUNDANT_STATE, ACTIVE},
          {StorageArrayController::ATTR_NAME_CONTROLLER_NAME, "ATTR_VALUE_CONTROLLER_NAME_SELKIRN"},
          {Interface::StorageMod::StorageSystem::ATTR_NAME_STORAGE_SYSTEM_NAME,
           StorageArrayController::ATTR_VALUE_STORAGE_SYSTEM_NAME_KALMAR}},
         "4.86",
         "available"},
        {"the storage system below its firmware",
         {{StorageArrayController::ATTR_NAME_REDUNDANT_STATE, ACTIVE},
          {StorageArrayController::ATTR_NAME_CONTROLLER_NAME, "ATTR_VALUE_CONTROLLER_NAME_SELKIRN"},
          {Interface::StorageMod::StorageSystem::ATTR_NAME_STORAGE_SYSTEM_NAME,
           StorageArrayController::ATTR_VALUE_STORAGE_SYSTEM_NAME_KALMAR}},
         "4.85",
         ConfigReason::ATTR_VALUE_UNAVAILABLE_REASON_DISABLE_OTHER_NOT_SUPPORTED},
        {"the model without a storage-system name",
         {{StorageArrayController::ATTR_NAME_REDUNDANT_STATE, ACTIVE},
          {StorageArrayController::ATTR_NAME_CONTROLLER_NAME,
           StorageArrayController::ATTR_VALUE_CONTROLLER_NAME_MAREVOLT}},
         "9.99",
         ConfigReason::ATTR_VALUE_UNAVAILABLE_REASON_DISABLE_OTHER_NOT_SUPPORTED},
    };
    for (const Row& row : rows) {
        // The controller is its own owning device here, so it carries the
        // storage-system name a storage system above it would.
        Common::shared_ptr<Core::Device> controller(new Schema::ArrayController(nullptr, false, 32, 128, "slot3"));
        publish(*controller, row.attributes);
        // A null entry leaves the attribute off the controller altogether, which is a different
        // case from an attribute with an empty text.
        if (row.firmware != nullptr)
            publish(*controller, {{StorageArrayController::ATTR_NAME_FIRMWARE_VERSION, row.firmware}});
        Common::shared_ptr<Core::Filter> filter = Operations::WriteDisableOtherController().pFilterImpl();
        EXPECT_EQ(reasonOf(*filter, controller), row.reason) << row.name;
    }
}

// The hidden bit the state file keeps for the logical drive of that number:
// "2" hidden, "0" shown (a drive whose record never set it keeps no flag).
std::string hiddenBitOf(const std::string& state, unsigned number)
{
    // The comma keeps the search for drive 1 from matching a number such as 10.
    const auto at = state.find("\"number\": " + std::to_string(number) + ",");
    if (at == std::string::npos)
        return "no drive";
    // The search for the next drive starts one character further on, or it would find the same
    // place again. Cutting the entry there matters because a drive may have no flag: the search
    // would otherwise run on and report the flag of the drive behind it. The last drive has no
    // successor, and its entry runs to the end of the text.
    const auto next = state.find("\"number\": ", at + 1);
    const std::string entry = state.substr(at, next == std::string::npos ? std::string::npos : next - at);
    std::smatch flag;
    static const std::regex FLAG("\"bBIOSDisableFlag\": (\\d+)");
    // Masks the bit of value 2 and ignores the others: a flag of 3 gives \"2\" and a flag of 1
    // gives \"0\".
    return std::regex_search(entry, flag, FLAG) ? std::to_string(std::stoi(flag[1].str()) & 2) : "0";
}

// Array B of the fixture (logical drives 1 and 2), or its drive 1 alone.
[[noreturn]] void setVisibility(bool wholeArray, const std::vector<Argument>& arguments, const Outcome& expected)
{
    // Builds the controller, one array and two logical drives, then performs the operation on the
    // array or on its first drive. Like the other child bodies it ends in `finish()` and does not
    // return.
    ChildChecks checks;
    Common::shared_ptr<Core::Device> root = (new Schema::ModRoot())->getSharedThis();
    void* handle = StandInHandles::controller();
    checks.expect(handle != nullptr, "the controller");
    Common::shared_ptr<Core::Device> controller(new Schema::ArrayController(handle, false, 32, 128, "slot3"));
    // Serves to construct the maps and has no handle. The commands go through the controller
    // created above, which has the real one.
    const ConcreteBMICDevice access(nullptr, false, 32, 128);
    const PhysicalDriveMap none(access);
    // The map of logical drives is empty. When the whole array is addressed, its drives are found
    // through the devices published below it and not through this map.
    Common::shared_ptr<Core::Device> array(new Schema::Array(1, LogicalDriveMap(access), none, none, none, none, none,
                                                             Schema::Array::LogicalDriveRecords(), 0, 0));
    root->publishDevice(controller);
    controller->publishDevice(array);
    Common::shared_ptr<Core::Device> first;
    // Publishes drives 1 and 2 in ascending order, which is the order the log is expected to show.
    // The first one is remembered for the rows that address a single drive.
    for (std::uint16_t number : {1, 2}) {
        Common::shared_ptr<Core::Device> drive(new Schema::LogicalDrive(number, "", "", "", "", nullptr, false, ""));
        array->publishDevice(drive);
        if (!first)
            first = drive;
    }
    Common::shared_ptr<Core::DeviceOperation> operation(new Operations::WriteSetVolumeVisibility());
    for (const Argument& argument : arguments)
        operation->setArgument(
            {Core::DeviceOperation::eActionApply, {argument.first, Core::AttributeValue(argument.second.c_str())}});
    // The one choice between the two kinds of row: the same operation type and the same arguments
    // go either to the array or to drive 1.
    const Core::OperationReturn result = (wholeArray ? array : first)->performOperation(operation);
    const std::string status = result.getValueString(QorlReturn::ATTR_NAME_STATUS).c_str();
    checks.expect(status == expected.status, "status " + status + ", expected " + expected.status);
    checks.expect(result.getValueString("ATTR_NAME_ARGUMENT_NAME") == expected.argumentName.c_str(), "argument name");
    checks.finish();
}

// Checks the answer, the sequence of commands for each drive and the hidden bit both drives have
// afterwards. Reading drive 2 as well shows that hiding drive 1 alone left it as it was.
TEST_F(MaintenanceOperations, VisibilityRewritesEachDrivesRecordAndAFailedDriveFailsTheArray)
{
    struct Row {
        const char* name;
        bool wholeArray;
        std::vector<Argument> arguments;
        const char* faults;
        Outcome outcome;
        std::vector<std::string> sent;  // "<opcode> unit=<unit>"
        std::vector<std::string> hidden;  // the bit of drives 1 and 2 in the state; empty: no state
    };
    const char* VISIBLE = Interface::ConfigMod::LogicalDrive::ATTR_NAME_VOLUME_VISIBLE;
    // Each drive is read with 0x50 and written back with 0x51 before the next one begins, so that
    // the rest of its record is preserved. The order of this list is part of the check.
    const std::vector<std::string> bothDrives = {"0x50 unit=0x0001", "0x51 unit=0x0001", "0x50 unit=0x0002",
                                                 "0x51 unit=0x0002"};
    // The refused row shows that the array's operation does not stop at the first failure: drive 1
    // keeps its old bit, drive 2 is still read and hidden, and the array reports a failure
    // nevertheless. An invalid value is noticed before the first drive is touched, so no array is
    // left half changed by it. Showing a drive that is already shown still writes its record,
    // which is why a state exists with \"0\" for both.
    const Row rows[] = {
        {"hide one drive",
         false,
         {{VISIBLE, Interface::ConfigMod::ArrayController::ATTR_VALUE_VOLUME_VISIBLE_FALSE}},
         "",
         {QorlReturn::ATTR_VALUE_STATUS_SUCCESS, ""},
         {"0x50 unit=0x0001", "0x51 unit=0x0001"},
         {"2", "0"}},
        {"show a shown drive: read and written all the same",
         false,
         {{VISIBLE, Interface::ConfigMod::ArrayController::ATTR_VALUE_VOLUME_VISIBLE_TRUE}},
         "",
         {QorlReturn::ATTR_VALUE_STATUS_SUCCESS, ""},
         {"0x50 unit=0x0001", "0x51 unit=0x0001"},
         {"0", "0"}},
        {"hide the whole array",
         true,
         {{VISIBLE, Interface::ConfigMod::ArrayController::ATTR_VALUE_VOLUME_VISIBLE_FALSE}},
         "",
         {QorlReturn::ATTR_VALUE_STATUS_SUCCESS, ""},
         bothDrives,
         {"2", "2"}},
        {"one drive refused: the array fails, the other drive still hidden",
         true,
         {{VISIBLE, Interface::ConfigMod::ArrayController::ATTR_VALUE_VOLUME_VISIBLE_FALSE}},
         R"([{"opcode": "0x51", "command_status": 4}])",
         {QorlReturn::ATTR_VALUE_STATUS_FAILURE, ""},
         bothDrives,
         {"0", "2"}},
        {"no value",
         true,
         {},
         "",
         {QorlReturn::ATTR_VALUE_STATUS_ARGUMENT_MISSING, VISIBLE},
         {},
         {}},
        {"a value in other letter case: nothing sent to any drive",
         true,
         {{VISIBLE, "attr_value_volume_visible_true"}},
         "",
         {QorlReturn::ATTR_VALUE_STATUS_ARGUMENT_INVALID, VISIBLE},
         {},
         {}},
    };
    for (const Row& row : rows) {
        start("maintenance_controller.json", row.faults);
        EXPECT_CHILD_PASSES(setVisibility(row.wholeArray, row.arguments, row.outcome)) << row.name;
        std::vector<std::string> sent;
        for (auto line : logged("control"))
            if (line["code"] == "0x8001" && (line["opcode"] == "0x50" || line["opcode"] == "0x51"))
                sent.push_back(line["opcode"] + " unit=" + line["unit"]);
        EXPECT_EQ(sent, row.sent) << row.name;
        const std::string kept = state();
        if (row.hidden.empty()) {
            EXPECT_EQ(kept, "") << row.name;
            continue;
        }
        // The extra parentheses keep the commas of the braced list from being taken as separate
        // arguments of the macro.
        EXPECT_EQ((std::vector<std::string>{hiddenBitOf(kept, 1), hiddenBitOf(kept, 2)}), row.hidden) << row.name;
    }
}

// Checks the filter on an array with none, one or more conditions on its drives. One operation
// sets the same visibility on all of them, so it is offered when they start from a common state.
TEST(Visibility, AnArrayIsOfferedOnlyWhenItsDrivesAgree)
{
    const ConcreteBMICDevice access(nullptr, false, 32, 128);
    const Attributes HIDDEN = {{StorageLogicalDrive::ATTR_NAME_IS_VOLUME_HIDDEN,
                                StorageLogicalDrive::ATTR_VALUE_IS_VOLUME_HIDDEN_TRUE}};
    const Attributes SHOWN = {
        {StorageLogicalDrive::ATTR_NAME_IS_VOLUME_HIDDEN, "ATTR_VALUE_IS_VOLUME_HIDDEN_FALSE"}};
    struct Row {
        const char* name;
        std::vector<Attributes> drives;
        const char* reason;
    };
    // A drive without a status is accepted, as the rows with hidden or shown drives have none. In
    // the last row both drives have a status that rules the array out; the answer is that of the
    // failed drive because it comes first, so the order of the drives matters here.
    const Row rows[] = {
        {"no logical drive",
         {},
         ConfigReason::ATTR_VALUE_UNAVAILABLE_REASON_ARRAY_NOT_SAVED},
        {"all hidden", {HIDDEN, HIDDEN}, "available"},
        {"all shown", {SHOWN, SHOWN}, "available"},
        {"hidden and shown",
         {SHOWN, HIDDEN},
         ConfigReason::ATTR_VALUE_UNAVAILABLE_REASON_VOLUME_VISIBILITY_NOT_CONSISTENT},
        {"a drive initialising",
         {SHOWN,
          {{QorlReturn::ATTR_NAME_STATUS,
            StorageLogicalDrive::ATTR_VALUE_STATUS_RPI_IN_PROGRESS}}},
         ConfigReason::ATTR_VALUE_UNAVAILABLE_REASON_ARRAY_HAS_INITIALIZING_LOGICAL_DRIVE},
        {"the first bad drive decides",
         {{{QorlReturn::ATTR_NAME_STATUS,
            StorageLogicalDrive::ATTR_VALUE_STATUS_FAILED}},
          {{QorlReturn::ATTR_NAME_STATUS,
            StorageLogicalDrive::ATTR_VALUE_STATUS_RPI_IN_PROGRESS}}},
         ConfigReason::ATTR_VALUE_UNAVAILABLE_REASON_LOGICAL_DRIVE_STATUS_NOT_OK},
    };
    for (const Row& row : rows) {
        Common::shared_ptr<Core::Device> root = (new Schema::ModRoot())->getSharedThis();
        Common::shared_ptr<Core::Device> controller(new Schema::ArrayController(nullptr, false, 32, 128, "slot3"));
        // The status of the controller and the array type below are the conditions common to the
        // rows. They are met here so that the drives' attributes decide the answer.
        publish(*controller, {{"ATTR_NAME_STATUS", Interface::StorageMod::Array::ATTR_VALUE_STATUS_OK}});
        const PhysicalDriveMap none(access);
        Common::shared_ptr<Core::Device> array(new Schema::Array(0, LogicalDriveMap(access), none, none, none, none, none,
                                                                 Schema::Array::LogicalDriveRecords(), 0, 0));
        publish(*array, {{"ATTR_NAME_ARRAY_TYPE", "ATTR_VALUE_ARRAY_TYPE_DATA"}});
        root->publishDevice(controller);
        controller->publishDevice(array);
        std::uint16_t number = 0;
        for (const Attributes& attributes : row.drives) {
            Common::shared_ptr<Core::Device> drive(new Schema::LogicalDrive(number++, "", "", "", "", nullptr, false, ""));
            publish(*drive, {{"ATTR_NAME_LOGICAL_DRIVE_TYPE", "ATTR_VALUE_LOGICAL_DRIVE_TYPE_DATA"}});
            // Added to the data type set above, so that a row needs to list only what
            // distinguishes its drive.
            publish(*drive, attributes);
            array->publishDevice(drive);
        }
        Common::shared_ptr<Core::Filter> filter = Operations::WriteSetVolumeVisibility().pFilterImpl();
        EXPECT_EQ(reasonOf(*filter, array), row.reason) << row.name;
    }
}

// The enclosure processor of scsi_targets.json, reached through the
// controller's pass-through.
constexpr std::uint64_t SEP_ADDRESS = 0x0500000000000001ull;

// One operation to perform, the arguments to give it and the status it must answer. The operation
// is held by a shared pointer and keeps its arguments, so each step needs an object of its own.
struct SEPStep {
    Common::shared_ptr<Core::DeviceOperation> operation;
    std::vector<Argument> arguments;
    const char* status;
};

// Runs the steps on one processor in order, then expects the attributes it
// carries.
[[noreturn]] void runOnSEP(const std::vector<SEPStep>& steps, const Attributes& expected)
{
    ChildChecks checks;
    // One processor object serves for the whole list of steps. What an earlier step publishes on
    // it is still there for the later ones and for the comparison at the end.
    Common::shared_ptr<Core::Device> sep(new Schema::SEP(ConcretePassThruDevice::Target{StandInHandles::controller(), SEP_ADDRESS}));
    for (const SEPStep& step : steps) {
        for (const Argument& argument : step.arguments)
            step.operation->setArgument(
                {Core::DeviceOperation::eActionApply, {argument.first, Core::AttributeValue(argument.second.c_str())}});
        // The text is copied into a string within the same statement, while the temporary result
        // it comes from still exists.
        const std::string status = sep->performOperation(step.operation)
                                       .getValueString(QorlReturn::ATTR_NAME_STATUS)
                                       .c_str();
        checks.expect(status == step.status, step.operation->getName().c_str() + std::string(": ") + status);
    }
    // Checked once, after the last step. An expected empty text demands that the attribute was not
    // set, whereas an empty list checks no attribute at all.
    for (const auto& [name, value] : expected)
        checks.expect(sep->getValueString(name) == value, std::string(name) + " " + sep->getValueString(name).c_str());
    checks.finish();
}

// Writes the mode or the zoning of the processor, reads it back in the same process and compares
// the command bytes in the log. Both settings use the same command, 0x27.
TEST_F(MaintenanceOperations, ProcessorModeAndZoningGoOutAsAskedAndReadBack)
{
    using Op = Common::shared_ptr<Core::DeviceOperation>;
    // Functions instead of shared objects: an operation keeps the arguments it was given, so
    // reusing one would carry a value from one row into the next, and the rows without an argument
    // would no longer test that.
    auto readMode = [] { return Op(new Operations::ReadSEPConfigurationMode()); };
    auto setMode = [] { return Op(new Operations::WriteSetSEPConfigurationMode()); };
    auto readZoning = [] { return Op(new Operations::ReadSEPZoning()); };
    auto setZoning = [] { return Op(new Operations::WriteSetSEPZoning()); };
    const char* MODE = Interface::ConfigMod::SEP::ATTR_NAME_CONFIGURATION_MODE;
    const char* ZONING = Interface::ConfigMod::SEP::ATTR_NAME_ENABLE_SEP_ZONING;
    const char* OK = QorlReturn::ATTR_VALUE_STATUS_SUCCESS;
    struct Row {
        const char* name;
        std::vector<SEPStep> steps;
        const char* faults;
        Attributes expected;
        std::vector<std::string> writes;  // the 0x27 CDBs
    };
    // The third byte of the command is the mode: 07 for mode 7, 02 for zoning on and 00 for zoning
    // off. Mode 8 must be refused, since sending it as 00 would switch the mode to 0. Saving mode
    // 7 leaves the current mode at 0; the two are read as separate attributes. The refused or
    // failed zoning writes expect an empty attribute, so the value is published only after the
    // write has succeeded.
    const Row rows[] = {
        {"mode 7 saved, 0 still in force",
         {{setMode(), {{MODE, "ATTR_VALUE_CONFIGURATION_MODE_7"}}, OK}, {readMode(), {}, OK}},
         "",
         {{Interface::StorageMod::SEP::ATTR_NAME_NVRAM_CONFIGURATION_MODE, "ATTR_VALUE_NVRAM_CONFIGURATION_MODE_7"},
          {Interface::StorageMod::SEP::ATTR_NAME_CURRENT_CONFIGURATION_MODE,
           "ATTR_VALUE_CURRENT_CONFIGURATION_MODE_0"}},
         {"27000700000010000000"}},
        {"an unknown mode is refused, not sent as mode 0",
         {{setMode(),
           {{MODE, "ATTR_VALUE_CONFIGURATION_MODE_8"}},
           QorlReturn::ATTR_VALUE_STATUS_ARGUMENT_INVALID}},
         "",
         {},
         {}},
        {"no mode",
         {{setMode(), {}, QorlReturn::ATTR_VALUE_STATUS_ARGUMENT_MISSING}},
         "",
         {},
         {}},
        {"zoning on: saved mode 2 reads back as zoning",
         {{setZoning(), {{ZONING, Interface::ConfigMod::SEP::ATTR_VALUE_ENABLE_SEP_ZONING_TRUE}}, OK},
          {readZoning(), {}, OK}},
         "",
         {{ZONING, Interface::ConfigMod::SEP::ATTR_VALUE_ENABLE_SEP_ZONING_TRUE}},
         {"27000200000010000000"}},
        {"zoning off",
         {{setZoning(), {{ZONING, Interface::ConfigMod::SEP::ATTR_VALUE_ENABLE_SEP_ZONING_FALSE}}, OK},
          {readZoning(), {}, OK}},
         "",
         {{ZONING, Interface::ConfigMod::SEP::ATTR_VALUE_ENABLE_SEP_ZONING_FALSE}},
         {"27000000000010000000"}},
        {"an unknown zoning text is refused and not published",
         {{setZoning(),
           {{ZONING, "ATTR_VALUE_ENABLE_SEP_ZONING_MAYBE"}},
           QorlReturn::ATTR_VALUE_STATUS_ARGUMENT_INVALID}},
         "",
         {{ZONING, ""}},
         {}},
        {"a refused zoning write leaves the processor's value alone",
         {{setZoning(),
           {{ZONING, Interface::ConfigMod::SEP::ATTR_VALUE_ENABLE_SEP_ZONING_TRUE}},
           QorlReturn::ATTR_VALUE_STATUS_FAILURE}},
         R"([{"code": "0x8005", "opcode": "0x27", "scsi_status": 2}])",
         {{ZONING, ""}},
         {"27000200000010000000"}},
    };
    for (const Row& row : rows) {
        // No state file is named here. The steps of a row run in one child process, so the value
        // saved by the first step is still known when the second reads it.
        environment("scsi_targets.json", row.faults);
        ::unlink(log().c_str());
        EXPECT_CHILD_PASSES(runOnSEP(row.steps, row.expected)) << row.name;
        // Selected by the start of the command bytes, not by the opcode field. Reads begin with
        // another byte and are left out, as are log lines without command bytes.
        std::vector<std::string> writes;
        for (auto line : logged("control"))
            if (line["cdb"].rfind("27", 0) == 0)
                writes.push_back(line["cdb"]);
        EXPECT_EQ(writes, row.writes) << row.name;
    }
}

// Checks that the saved mode outlives the process. Each step runs in a child of its own, so a
// value kept in memory would be lost between writing and reading.
TEST_F(MaintenanceOperations, TheSavedProcessorModeIsReadByTheNextRun)
{
    using Op = Common::shared_ptr<Core::DeviceOperation>;
    const char* OK = QorlReturn::ATTR_VALUE_STATUS_SUCCESS;
    // The scratch folder starts empty, and each re-executed child walks this
    // body up to its own step: nothing here may remove the state file.
    environment("scsi_targets.json", "", {{"KRNVXM_STATE", file("state.json")}});
    // One process saves mode 7; each later one is a fresh start of the
    // library on the state file.
    EXPECT_CHILD_PASSES(
        runOnSEP({{Op(new Operations::WriteSetSEPConfigurationMode()),
                   {{Interface::ConfigMod::SEP::ATTR_NAME_CONFIGURATION_MODE, "ATTR_VALUE_CONFIGURATION_MODE_7"}},
                   OK}},
                 {}));
    // Has to stay a non-fatal check. The child for the last step passes here again after zoning
    // has replaced mode 7 in the shared register, and it must still reach its own step.
    EXPECT_NE(state().find("\"sep_saved_mode\": 7"), std::string::npos) << state();
    // A new process reads 7 as the saved mode and 0 as the current one: starting the library again
    // does not by itself bring the saved mode into force.
    EXPECT_CHILD_PASSES(runOnSEP(
        {{Op(new Operations::ReadSEPConfigurationMode()), {}, OK}},
        {{Interface::StorageMod::SEP::ATTR_NAME_NVRAM_CONFIGURATION_MODE, "ATTR_VALUE_NVRAM_CONFIGURATION_MODE_7"},
         {Interface::StorageMod::SEP::ATTR_NAME_CURRENT_CONFIGURATION_MODE,
          "ATTR_VALUE_CURRENT_CONFIGURATION_MODE_0"}}));
    // Zoning shares the register: switched on, the next run reads it on.
    EXPECT_CHILD_PASSES(runOnSEP({{Op(new Operations::WriteSetSEPZoning()),
                                   {{Interface::ConfigMod::SEP::ATTR_NAME_ENABLE_SEP_ZONING,
                                     Interface::ConfigMod::SEP::ATTR_VALUE_ENABLE_SEP_ZONING_TRUE}},
                                   OK}},
                                 {}));
    EXPECT_CHILD_PASSES(runOnSEP({{Op(new Operations::ReadSEPZoning()), {}, OK}},
                                 {{Interface::ConfigMod::SEP::ATTR_NAME_ENABLE_SEP_ZONING,
                                   Interface::ConfigMod::SEP::ATTR_VALUE_ENABLE_SEP_ZONING_TRUE}}));
}

// The mode operations and the zoning operations are tied to different products and firmware
// revisions. No row offers both, and a processor without a firmware revision is offered neither.
TEST(ProcessorFeatures, OfferedOnlyForTheProductAndFirmwareThatKnowThem)
{
    struct Row {
        const char* name;
        Attributes attributes;
        const char* mode;    // reason of the mode operations
        const char* zoning;  // of the zoning operations
    };
    const char* NA = "ATTR_VALUE_UNAVAILABLE_REASON_NOT_APPLICABLE";
    // The product names are padded with blanks to 16 characters, the length of the product field
    // in a SCSI inquiry, so the comparison has to cope with them. The mode is refused at 1.90 and
    // offered at 2.00, zoning refused at 3.00 and offered at 3.10.
    const Row rows[] = {
        {"a bay at firmware 2.00", {{"ATTR_NAME_PRODUCT_ID", "SBX12 Drive Bay "}, {"ATTR_NAME_FIRMWARE_REVISION", "2.00"}},
         "available", NA},
        {"a bay at firmware 1.90", {{"ATTR_NAME_PRODUCT_ID", "SBX12 Drive Bay "}, {"ATTR_NAME_FIRMWARE_REVISION", "1.90"}},
         NA, NA},
        {"an enclosure at 3.10", {{"ATTR_NAME_PRODUCT_ID", "DCX600 Encl     "}, {"ATTR_NAME_FIRMWARE_REVISION", "3.10"}},
         NA, "available"},
        {"an enclosure at 3.00", {{"ATTR_NAME_PRODUCT_ID", "DCX600 Encl     "}, {"ATTR_NAME_FIRMWARE_REVISION", "3.00"}},
         NA, NA},
        {"no firmware revision", {{"ATTR_NAME_PRODUCT_ID", "SBX12 Drive Bay "}}, NA, NA},
    };
    for (const Row& row : rows) {
        // The cast selects the constructor that takes a number. This processor has no pass-through
        // target, so the filters have to decide by the published attributes.
        Common::shared_ptr<Core::Device> sep(new Schema::SEP(static_cast<unsigned short>(3)));
        publish(*sep, row.attributes);
        // The reading and the writing operation of a feature must agree, so that a setting is not
        // offered for writing where it cannot be read back.
        EXPECT_EQ(reasonOf(*Operations::WriteSetSEPConfigurationMode().pFilterImpl(), sep), row.mode) << row.name;
        EXPECT_EQ(reasonOf(*Operations::ReadSEPConfigurationMode().pFilterImpl(), sep), row.mode) << row.name;
        EXPECT_EQ(reasonOf(*Operations::WriteSetSEPZoning().pFilterImpl(), sep), row.zoning) << row.name;
        EXPECT_EQ(reasonOf(*Operations::ReadSEPZoning().pFilterImpl(), sep), row.zoning) << row.name;
    }
}

// Edits a block in memory and compares the whole of it, so bytes that must be cleared or kept are
// checked along with those that are set. Nothing is sent to a controller.
TEST(BlinkBlock, HandWorkedMaintenanceBlocks)
{
    using Bytes = std::vector<std::pair<std::size_t, std::uint8_t>>;  // (offset, value); all else zero
    struct Row {
        const char* name;
        std::size_t size;
        Bytes before;
        std::uint16_t maxDrives;
        bool sas;
        std::vector<unsigned> drives;
        std::uint32_t duration;
        bool concatenate;
        Bytes after;
    };
    // The duration is little-endian from byte 0: 301 is 2D 01. Drive n has its flag at 8 + n, or
    // at 136 + n without SAS features, so drive 2 is at 138. Bytes 264 and 265 give the extended
    // area: 00 02 is 512, which puts drive 150 at 662. Above 128 drives that area alone is used;
    // at 128 both are written, for drive 5 bytes 13 and 517. Duration 1 with concatenate stops a
    // drive and leaves the running time; without it, it is written like other durations.
    const Row rows[] = {
        {"replace: drives 0 and 3, the other drive stops", 512, {{13, 1}, {4, 9}}, 128, true, {0, 3}, 51, false,
         {{0, 51}, {8, 1}, {11, 1}}},
        {"without SAS features a drive's byte is 128 further", 512, {}, 128, false, {2}, 51, false,
         {{0, 51}, {138, 1}}},
        {"concatenate keeps the drives already blinking", 512, {{13, 1}, {0, 7}, {4, 2}}, 128, true, {0}, 301, true,
         {{0, 0x2D}, {1, 1}, {8, 1}, {13, 1}}},
        {"stopping keeps the time and clears the lower half without SAS features", 512,
         {{0, 0x11}, {9, 1}, {136, 1}, {140, 1}}, 128, false, {0}, 1, true, {{0, 0x11}, {140, 1}}},
        {"more than 128 drives: the area at the offset, the fixed one cleared", 712,
         {{264, 0x00}, {265, 0x02}, {20, 1}}, 200, true, {150}, 11, false, {{0, 11}, {265, 0x02}, {662, 1}}},
        {"a fixed layout naming an extended area keeps both", 768, {{264, 0x00}, {265, 0x02}}, 128, true, {5}, 1, false,
         {{0, 1}, {13, 1}, {265, 0x02}, {517, 1}}},
    };
    // States 256 physical drives so that the maps can hold numbers above 127, such as drive 150 in
    // the rows.
    const ConcreteBMICDevice access(nullptr, false, 32, 256);
    for (const Row& row : rows) {
        std::vector<std::uint8_t> block(row.size, 0), expected(row.size, 0);
        for (const auto& [offset, value] : row.before)
            block[offset] = value;
        for (const auto& [offset, value] : row.after)
            expected[offset] = value;
        PhysicalDriveMap drives(access);
        for (unsigned n : row.drives)
            drives.set(n);
        // The last argument decides about the drives already marked: false clears their flags
        // first, true keeps them.
        ASSERT_TRUE(Operations::WriteDeviceBlink::editMaintenanceBlock(block, row.maxDrives, row.sas, drives, row.duration,
                                                                       row.concatenate))
            << row.name;
        EXPECT_EQ(block, expected) << row.name;
    }
}

// The layouts that must be refused. The function has to check the area and the position of the
// drives before its first write, because a false result promises an unchanged block.
TEST(BlinkBlock, AFlagAreaOutsideTheBlockOrADriveWithoutAByteChangesNothing)
{
    struct Row {
        const char* name;
        std::size_t size;
        std::uint16_t offset;  // the word at 264
        std::uint16_t maxDrives;
        bool sas;
        unsigned drive;
    };
    // The limits in numbers: an area at 600 with 200 drives would end at 800, beyond 712; one at
    // 100 would overlap the fields that end at 265. Without SAS features drive 100 falls on 512 +
    // 128 + 100 = 740, again beyond 712. A block of 200 bytes does not even reach the offset word
    // at 264.
    const Row rows[] = {
        {"more than 128 drives and no offset", 712, 0, 200, true, 1},
        {"an area running past the block", 712, 600, 200, true, 1},
        {"an area over the fixed fields", 712, 100, 200, true, 1},
        {"a drive byte past the area", 712, 512, 200, false, 100},
        {"a block shorter than its fixed fields", 200, 0, 128, true, 1},
    };
    const ConcreteBMICDevice access(nullptr, false, 32, 256);
    for (const Row& row : rows) {
        // Filled with a value other than zero, so that clearing a flag shows up as a change just
        // as setting one does.
        std::vector<std::uint8_t> block(row.size, 0x5A);
        // The offset is stored in two bytes, low byte first, at 264 and 265. The short block does
        // not have them, and writing there would run past its end.
        if (row.size > 265) {
            block[264] = static_cast<std::uint8_t>(row.offset);
            block[265] = static_cast<std::uint8_t>(row.offset >> 8);
        }
        // Taken after the offset word has been stored, so that the comparison below measures the
        // function's changes and not those of the test.
        const std::vector<std::uint8_t> before = block;
        PhysicalDriveMap drives(access);
        drives.set(row.drive);
        EXPECT_FALSE(Operations::WriteDeviceBlink::editMaintenanceBlock(block, row.maxDrives, row.sas, drives, 11, false))
            << row.name;
        EXPECT_EQ(block, before) << row.name;
    }
}

// Follows the whole path for the controller: the block is read with 0x17, edited and written back
// with 0x16. An interval of 5 seconds arrives as a duration of 51.
TEST_F(MaintenanceOperations, BlinkingTheControllerWritesTheMaintenanceBlockBack)
{
    struct Row {
        const char* name;
        std::vector<Argument> arguments;
        const char* faults;
        const char* status;
        std::vector<std::string> sent;
        const char* duration;  // in the state's maintenance page; empty: no state
    };
    // The fault applies to the write, so the read before it succeeds and both commands are logged.
    // The failure must be reported, and no state may be left by the refused write.
    const Row rows[] = {
        {"five seconds",
         {{StorageArrayController::ATTR_NAME_BLINK_INTERVAL, "5"}},
         "",
         QorlReturn::ATTR_VALUE_STATUS_SUCCESS,
         {"0x17", "0x16"},
         "51"},
        {"the write refused",
         {{StorageArrayController::ATTR_NAME_BLINK_INTERVAL, "5"}},
         R"([{"opcode": "0x16", "command_status": 4}])",
         QorlReturn::ATTR_VALUE_STATUS_FAILURE,
         {"0x17", "0x16"},
         ""},
    };
    for (const Row& row : rows) {
        start("settings_controller.json", row.faults);
        EXPECT_CHILD_PASSES(performOn<Operations::WriteDeviceBlink>(false, 0, 32, row.arguments, {row.status, ""}))
            << row.name;
        // Built here and not with `writes()`, because the read has to be in the list too: its
        // place before the write shows that the block sent is based on the one the controller had.
        std::vector<std::string> sent;
        for (auto line : logged("control"))
            if (line["code"] == "0x8001" && (line["opcode"] == "0x16" || line["opcode"] == "0x17"))
                sent.push_back(line["opcode"]);
        EXPECT_EQ(sent, row.sent) << row.name;
        std::smatch duration;
        const std::string kept = state();
        static const std::regex DURATION("\"dwDuration\": (\\d+)");
        // Without a match the text is empty, which is also what the refused row expects; a missing
        // state file needs no separate branch here.
        EXPECT_EQ(std::regex_search(kept, duration, DURATION) ? duration[1].str() : "", row.duration) << row.name;
    }
}

}  // namespace

}  // namespace maintenance_operations_test
