// Drive erase, its stop and the re-enabling of an erased drive: the request
// block worked out by hand from the erase-state layout, the filters' reasons
// in the order they test them, and the operations run against the stand-in,
// whose command log (the bytes each request changes against the block the
// controller reported just before) and kept erase states are the oracles.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "core/attributes.h"
#include "interface/config_mod/unavailable_operation_reason.h"
#include "interface/qorl_mod/operation_return.h"
#include "interface/qorl_mod/unavailable_operation_reason.h"
#include "interface/storage_mod/array.h"
#include "interface/storage_mod/array_controller.h"
#include "interface/storage_mod/logical_drive.h"
#include "interface/storage_mod/physical_drive.h"
#include "operations/maintenance/drive_erase_support.h"
#include "operations/maintenance/write_enable_erased_drive.h"
#include "operations/maintenance/write_erase_drive.h"
#include "operations/maintenance/write_stop_drive_erase.h"
#include "schema/array.h"
#include "schema/array_controller.h"
#include "schema/logical_drive.h"
#include "schema/mod_root.h"
#include "schema/physical_drive.h"
#include "testing/filter_test_tree.h"
#include "testing/stand_in_handles.h"
#include "testing/stand_in_run.h"
#include "testing/test_schema.h"

namespace ConfigReason = Interface::ConfigMod::UnavailableOperationReason;
namespace StorageLogicalDrive = Interface::StorageMod::LogicalDrive;
namespace StoragePhysicalDrive = Interface::StorageMod::PhysicalDrive;

namespace drive_erase_operations_test {

namespace {

using StandInTest::ChildChecks;

// A 512-byte erase-state block whose words all read 0xFFFF, with the array
// offsets given.
std::vector<std::uint8_t> eraseBlockOf(std::uint32_t physicalOffset, std::uint32_t logicalOffset)
{
    std::vector<std::uint8_t> block(512, 0xFF);
    for (int i = 0; i < 4; ++i) {
        block[i] = static_cast<std::uint8_t>(physicalOffset >> (8 * i));
        block[4 + i] = static_cast<std::uint8_t>(logicalOffset >> (8 * i));
    }
    return block;
}

TEST(EraseRequestBlock, HandWorkedWords)
{
    struct Row {
        const char* name;
        std::uint16_t maxPhysical, maxLogical;
        std::uint32_t physicalOffset, logicalOffset;
        bool logicalDrive;
        std::uint16_t index, word;
        std::size_t wordAt;  // where the word's low byte lands
    };
    // A controller of 160 physical and 64 logical drives keeps 320 bytes of
    // physical words from 24 and 128 bytes of logical words from 344.
    const Row rows[] = {
        {"physical drive 5, overwrite pattern", 160, 64, 24, 344, false, 5, 0x0091, 24 + 10},
        {"physical drive 159, the last word", 160, 64, 24, 344, false, 159, 0x0001, 24 + 318},
        {"logical drive 3, pattern 3", 160, 64, 24, 344, true, 3, 0x8041, 344 + 6},
        {"logical drive only: no physical array to clear", 128, 64, 0, 24, true, 63, 0x0002, 24 + 126},
    };
    for (const Row& row : rows) {
        std::vector<std::uint8_t> block = eraseBlockOf(row.physicalOffset, row.logicalOffset);
        std::vector<std::uint8_t> expected = block;
        if (row.maxPhysical > 128)
            std::memset(expected.data() + row.physicalOffset, 0, 2u * row.maxPhysical);
        if (row.maxLogical > 32)
            std::memset(expected.data() + row.logicalOffset, 0, 2u * row.maxLogical);
        expected[row.wordAt] = static_cast<std::uint8_t>(row.word & 0xFF);
        expected[row.wordAt + 1] = static_cast<std::uint8_t>(row.word >> 8);
        EXPECT_TRUE(Operations::DriveErase::placeRequest(block.data(), block.size(), row.maxPhysical, row.maxLogical,
                                                         row.logicalDrive, row.index, row.word))
            << row.name;
        EXPECT_EQ(block, expected) << row.name;
    }
}

TEST(EraseRequestBlock, NoSoundPlaceForTheWordLeavesTheBlockUntouched)
{
    struct Row {
        const char* name;
        std::uint16_t maxPhysical, maxLogical;
        std::uint32_t physicalOffset, logicalOffset;
        bool logicalDrive;
        std::uint16_t index;
        std::size_t size;
    };
    const Row rows[] = {
        {"a physical drive where the controller keeps no physical array", 128, 64, 24, 344, false, 5, 512},
        {"a logical drive where the controller keeps no logical array", 160, 32, 24, 344, true, 3, 512},
        {"the logical array runs past the block", 160, 64, 24, 400, true, 3, 512},
        {"the physical array starts in the fixed fields", 160, 64, 10, 344, false, 5, 512},
        {"the arrays overlap", 160, 64, 24, 200, false, 5, 512},
        {"an offset far past the block", 160, 64, 0xFFFFFFF0u, 344, false, 5, 512},
        {"an index past its array", 160, 64, 24, 344, true, 64, 512},
        {"a block shorter than its fixed fields", 160, 64, 24, 344, false, 5, 20},
    };
    for (const Row& row : rows) {
        std::vector<std::uint8_t> block = eraseBlockOf(row.physicalOffset, row.logicalOffset);
        const std::vector<std::uint8_t> before = block;
        EXPECT_FALSE(Operations::DriveErase::placeRequest(block.data(), row.size, row.maxPhysical, row.maxLogical,
                                                          row.logicalDrive, row.index, 0x0021))
            << row.name;
        EXPECT_EQ(block, before) << row.name;
    }
}

TEST(EraseSpareMaps, ZeroedWhereTheRecordKeepsThem)
{
    struct Row {
        const char* name;
        std::uint16_t maxPhysical;
        std::uint16_t extendedOffset;
        std::size_t size;
        bool zeroed;
        std::vector<std::pair<std::size_t, std::size_t>> cleared;  // [first, last] byte runs
    };
    const Row rows[] = {
        {"128 drives: the 32- and 128-drive maps", 128, 0, 512, true, {{52, 55}, {114, 129}}},
        {"160 drives: and 20 bytes at the offset", 160, 320, 512, true, {{52, 55}, {114, 129}, {320, 339}}},
        {"160 drives, map ending on the record's last byte", 160, 492, 512, true, {{52, 55}, {114, 129}, {492, 511}}},
        {"160 drives, map past the record", 160, 500, 512, false, {}},
        {"160 drives, map over the named fields", 160, 0, 512, false, {}},
    };
    for (const Row& row : rows) {
        LOGICAL_DRIVE_CONFIG record;
        std::memset(&record, 0xEE, sizeof record);
        auto* bytes = reinterpret_cast<std::uint8_t*>(&record);
        bytes[252] = static_cast<std::uint8_t>(row.extendedOffset & 0xFF);
        bytes[253] = static_cast<std::uint8_t>(row.extendedOffset >> 8);
        std::vector<std::uint8_t> expected(bytes, bytes + sizeof record);
        for (const auto& [first, last] : row.cleared)
            std::fill(expected.begin() + static_cast<std::ptrdiff_t>(first),
                      expected.begin() + static_cast<std::ptrdiff_t>(last) + 1, 0);
        EXPECT_EQ(Operations::DriveErase::zeroSpareMaps(record, row.size, row.maxPhysical), row.zeroed) << row.name;
        EXPECT_EQ(std::vector<std::uint8_t>(bytes, bytes + sizeof record), expected) << row.name;
    }
}

using FilterTestTree::Ptr;

// A controller in order that offers drive erase, with one unassigned
// physical drive and the last logical drive of an array.
struct EraseTree {
    Ptr controller, array, logicalDrive, physicalDrive;
};

EraseTree eraseTree(const Ptr& root, FilterTestTree::Attributes physical = {}, FilterTestTree::Attributes logical = {})
{
    EraseTree tree;
    tree.controller = FilterTestTree::addController(
        root, "1",
        {{StoragePhysicalDrive::ATTR_NAME_STATUS, Interface::StorageMod::Array::ATTR_VALUE_STATUS_OK}});
    FilterTestTree::publishPrivate(*tree.controller,
                                   {{StoragePhysicalDrive::ATTR_NAME_DRIVE_ERASE_SUPPORTED,
                                     StoragePhysicalDrive::ATTR_VALUE_DRIVE_ERASE_SUPPORTED_TRUE}});
    tree.array = FilterTestTree::addArray(
        tree.controller, 0, {0, 1}, {{Interface::StorageMod::Array::ATTR_NAME_LAST_DELETEABLE_LOGICAL_DRIVE, "0"}});
    FilterTestTree::Attributes drive = {
        {StoragePhysicalDrive::ATTR_NAME_STATUS, Interface::StorageMod::Array::ATTR_VALUE_STATUS_OK},
        {StorageLogicalDrive::ATTR_NAME_DRIVE_IN_USE_BY_OS,
         StorageLogicalDrive::ATTR_VALUE_DRIVE_IN_USE_BY_OS_FALSE}};
    drive.insert(drive.end(), logical.begin(), logical.end());
    tree.logicalDrive = FilterTestTree::addLogicalDrive(tree.array, 0, drive);
    FilterTestTree::Attributes disk = {
        {StoragePhysicalDrive::ATTR_NAME_STATUS, Interface::StorageMod::Array::ATTR_VALUE_STATUS_OK},
        {StoragePhysicalDrive::ATTR_NAME_DRIVE_TYPE,
         StoragePhysicalDrive::ATTR_VALUE_DRIVE_TYPE_UNASSIGNED}};
    disk.insert(disk.end(), physical.begin(), physical.end());
    tree.physicalDrive = FilterTestTree::addPhysicalDrive(tree.controller, "5", disk);
    return tree;
}

std::string reasonFor(const Core::DeviceOperation& operation, const Ptr& device)
{
    const Core::FilterReturn result = operation.pFilterImpl()->apply(device);
    return result.isAvailable() ? std::string("available") : FilterTestTree::reasonOf(result);
}

TEST(EraseFilters, PhysicalDrivesInNoArrayWhoseStatusTakesAnErase)
{
    const std::string notErasable =
        ConfigReason::ATTR_VALUE_UNAVAILABLE_REASON_PHYSICAL_DRIVE_NOT_ERASEABLE_FROM_STATUS;
    struct Row {
        const char* name;
        FilterTestTree::Attributes attributes;
        std::string reason;
    };
    const std::vector<Row> rows = {
        {"an unassigned drive in order", {}, "available"},
        {"rebuilding",
         {{StoragePhysicalDrive::ATTR_NAME_STATUS,
           StoragePhysicalDrive::ATTR_VALUE_STATUS_REBUILDING}},
         "available"},
        {"an aborted erase may start again",
         {{StorageLogicalDrive::ATTR_NAME_ERASE_STATUS,
           StorageLogicalDrive::ATTR_VALUE_ERASE_STATUS_ABORTED}},
         "available"},
        {"a failed erase may start again",
         {{StorageLogicalDrive::ATTR_NAME_ERASE_STATUS,
           StorageLogicalDrive::ATTR_VALUE_ERASE_STATUS_FAILED}},
         "available"},
        {"erasing",
         {{StorageLogicalDrive::ATTR_NAME_ERASE_STATUS,
           StorageLogicalDrive::ATTR_VALUE_ERASE_STATUS_ERASING}},
         notErasable},
        {"queued",
         {{StorageLogicalDrive::ATTR_NAME_ERASE_STATUS,
           StorageLogicalDrive::ATTR_VALUE_ERASE_STATUS_QUEUED_FOR_ERASE}},
         notErasable},
        {"erased",
         {{StorageLogicalDrive::ATTR_NAME_ERASE_STATUS,
           StorageLogicalDrive::ATTR_VALUE_ERASE_STATUS_COMPLETED}},
         notErasable},
        {"a failed drive",
         {{StoragePhysicalDrive::ATTR_NAME_STATUS, "ATTR_VALUE_STATUS_FAILED"}},
         notErasable},
        {"a data drive of an array",
         {{StoragePhysicalDrive::ATTR_NAME_DRIVE_TYPE, "ATTR_VALUE_DRIVE_TYPE_DATA"}},
         notErasable},
        {"a spare drive of an array",
         {{StoragePhysicalDrive::ATTR_NAME_DRIVE_TYPE, "ATTR_VALUE_DRIVE_TYPE_SPARE"}},
         notErasable},
        {"a remote drive",
         {{Interface::StorageMod::ArrayController::ATTR_NAME_LOCATION,
           Interface::StorageMod::ArrayController::ATTR_VALUE_LOCATION_REMOTE}},
         Interface::QORLMod::UnavailableOperationReason::ATTR_VALUE_UNAVAILABLE_REASON_NOT_APPLICABLE},
    };
    Operations::WriteEraseDrive erase;
    for (const Row& row : rows) {
        TestSchema::ScopedRoot root;
        const EraseTree tree = eraseTree(root.get(), row.attributes);
        EXPECT_EQ(reasonFor(erase, tree.physicalDrive), row.reason) << row.name;
    }
    TestSchema::ScopedRoot root;
    const EraseTree tree = eraseTree(root.get());
    tree.controller->unpublishPrivateAttribute(StoragePhysicalDrive::ATTR_NAME_DRIVE_ERASE_SUPPORTED);
    EXPECT_EQ(
        reasonFor(erase, tree.physicalDrive),
        ConfigReason::ATTR_VALUE_UNAVAILABLE_REASON_DRIVE_ERASE_NOT_SUPPORTED);
}

TEST(EraseFilters, OnlyTheLastLogicalDriveOfAnArrayInOrder)
{
    struct Row {
        const char* name;
        FilterTestTree::Attributes attributes;
        const char* lastDeletable;
        std::string reason;
    };
    const std::vector<Row> rows = {
        {"the last drive, in order and unused", {}, "0", "available"},
        {"another drive is the last",
         {},
         "1",
         ConfigReason::ATTR_VALUE_UNAVAILABLE_REASON_NOT_LAST_LOGICAL_DRIVE_IN_ARRAY},
        {"in use by the operating system",
         {{StorageLogicalDrive::ATTR_NAME_DRIVE_IN_USE_BY_OS, "ATTR_VALUE_DRIVE_IN_USE_BY_OS_TRUE"}},
         "0",
         ConfigReason::ATTR_VALUE_UNAVAILABLE_REASON_IN_USE_BY_OS},
        {"initialisation queued: the initialising reason replaces the status one",
         {{StoragePhysicalDrive::ATTR_NAME_STATUS,
           StorageLogicalDrive::ATTR_VALUE_STATUS_RPI_QUEUED}},
         "0",
         ConfigReason::ATTR_VALUE_UNAVAILABLE_REASON_LOGICAL_DRIVE_STATUS_INITIALIZING},
        {"failed",
         {{StoragePhysicalDrive::ATTR_NAME_STATUS, "ATTR_VALUE_STATUS_FAILED"}},
         "0",
         ConfigReason::ATTR_VALUE_UNAVAILABLE_REASON_LOGICAL_DRIVE_STATUS_NOT_OK},
        {"being erased",
         {{StorageLogicalDrive::ATTR_NAME_ERASE_STATUS,
           StorageLogicalDrive::ATTR_VALUE_ERASE_STATUS_ERASING}},
         "0",
         ConfigReason::ATTR_VALUE_UNAVAILABLE_REASON_PHYSICAL_DRIVE_NOT_ERASEABLE_FROM_STATUS},
        {"a cache drive",
         {{StorageLogicalDrive::ATTR_NAME_LOGICAL_DRIVE_TYPE,
           StorageLogicalDrive::ATTR_VALUE_LOGICAL_DRIVE_TYPE_CACHE}},
         "0",
         ConfigReason::ATTR_VALUE_UNAVAILABLE_REASON_UNSUPPORTED_FOR_THIS_DRIVE_TYPE},
    };
    Operations::WriteEraseDrive erase;
    for (const Row& row : rows) {
        TestSchema::ScopedRoot root;
        const EraseTree tree = eraseTree(root.get(), {}, row.attributes);
        tree.array->publishAttribute(Core::AttributePair(
            Interface::StorageMod::Array::ATTR_NAME_LAST_DELETEABLE_LOGICAL_DRIVE, row.lastDeletable));
        EXPECT_EQ(reasonFor(erase, tree.logicalDrive), row.reason) << row.name;
    }
}

TEST(EraseFilters, StopWhileRunningReEnableOnceCompleted)
{
    struct Row {
        const char* name;
        FilterTestTree::Attributes attributes;
        std::string stop, enable;
    };
    const std::string notRunning = ConfigReason::ATTR_VALUE_UNAVAILABLE_REASON_DRIVE_ERASE_NOT_RUNNING;
    const std::string notYet = ConfigReason::ATTR_VALUE_UNAVAILABLE_REASON_DRIVE_ERASE_NOT_YET_COMPLETED;
    const std::vector<Row> rows = {
        {"no erase", {}, notRunning, notRunning},
        {"queued",
         {{StorageLogicalDrive::ATTR_NAME_ERASE_STATUS,
           StorageLogicalDrive::ATTR_VALUE_ERASE_STATUS_QUEUED_FOR_ERASE}},
         "available",
         notYet},
        {"erasing",
         {{StorageLogicalDrive::ATTR_NAME_ERASE_STATUS,
           StorageLogicalDrive::ATTR_VALUE_ERASE_STATUS_ERASING}},
         "available",
         notYet},
        {"failed",
         {{StorageLogicalDrive::ATTR_NAME_ERASE_STATUS,
           StorageLogicalDrive::ATTR_VALUE_ERASE_STATUS_FAILED}},
         "available",
         notYet},
        {"aborted",
         {{StorageLogicalDrive::ATTR_NAME_ERASE_STATUS,
           StorageLogicalDrive::ATTR_VALUE_ERASE_STATUS_ABORTED}},
         "available",
         notYet},
        {"completed",
         {{StorageLogicalDrive::ATTR_NAME_ERASE_STATUS,
           StorageLogicalDrive::ATTR_VALUE_ERASE_STATUS_COMPLETED}},
         ConfigReason::ATTR_VALUE_UNAVAILABLE_REASON_DRIVE_ERASE_COMPLETED,
         "available"},
        {"a sanitize erase runs to its end",
         {{StorageLogicalDrive::ATTR_NAME_ERASE_STATUS,
           StorageLogicalDrive::ATTR_VALUE_ERASE_STATUS_ERASING},
          {StorageLogicalDrive::ATTR_NAME_ERASE_PATTERN,
           StoragePhysicalDrive::ATTR_VALUE_ERASE_PATTERN_BLOCK_ERASE}},
         ConfigReason::ATTR_VALUE_UNAVAILABLE_REASON_DRIVE_ERASE_CANNOT_BE_STOPPED,
         notYet},
    };
    Operations::WriteStopDriveErase stop;
    Operations::WriteEnableErasedDrive enable;
    for (const Row& row : rows) {
        TestSchema::ScopedRoot root;
        const EraseTree tree = eraseTree(root.get(), row.attributes);
        EXPECT_EQ(reasonFor(stop, tree.physicalDrive), row.stop) << row.name;
        EXPECT_EQ(reasonFor(enable, tree.physicalDrive), row.enable) << row.name;
    }
}

TEST(EraseCapabilities, PatternsTwoToFourAndTheSanitizeMethodsADriveOffers)
{
    struct Row {
        const char* name;
        FilterTestTree::Attributes attributes;
        std::vector<std::string> patterns;
    };
    const std::vector<Row> rows = {
        {"no sanitize support",
         {{StoragePhysicalDrive::ATTR_NAME_SANITIZE_METHOD_OVERWRITE_SUPPORTED,
           StoragePhysicalDrive::ATTR_VALUE_SANITIZE_METHOD_OVERWRITE_SUPPORTED_TRUE}},
         {StorageLogicalDrive::ATTR_VALUE_ERASE_PATTERN_2,
          StorageLogicalDrive::ATTR_VALUE_ERASE_PATTERN_3,
          StorageLogicalDrive::ATTR_VALUE_ERASE_PATTERN_4}},
        {"sanitize with crypto scramble and overwrite",
         {{StoragePhysicalDrive::ATTR_NAME_SANITIZE_ERASE_SUPPORTED,
           StoragePhysicalDrive::ATTR_VALUE_SANITIZE_ERASE_SUPPORTED_TRUE},
          {StoragePhysicalDrive::ATTR_NAME_SANITIZE_METHOD_CRYPTO_SCRAMBLE_SUPPORTED,
           StoragePhysicalDrive::ATTR_VALUE_SANITIZE_METHOD_CRYPTO_SCRAMBLE_SUPPORTED_TRUE},
          {StoragePhysicalDrive::ATTR_NAME_SANITIZE_METHOD_OVERWRITE_SUPPORTED,
           StoragePhysicalDrive::ATTR_VALUE_SANITIZE_METHOD_OVERWRITE_SUPPORTED_TRUE}},
         {StorageLogicalDrive::ATTR_VALUE_ERASE_PATTERN_2,
          StorageLogicalDrive::ATTR_VALUE_ERASE_PATTERN_3,
          StorageLogicalDrive::ATTR_VALUE_ERASE_PATTERN_4,
          StoragePhysicalDrive::ATTR_VALUE_ERASE_PATTERN_CRYPTO_SCRAMBLE,
          StoragePhysicalDrive::ATTR_VALUE_ERASE_PATTERN_OVERWRITE}},
    };
    for (const Row& row : rows) {
        TestSchema::ScopedRoot root;
        const EraseTree tree = eraseTree(root.get(), row.attributes);
        Operations::WriteEraseDrive erase;
        const Common::shared_ptr<Core::Capability> capabilities = erase.buildCapabilities(tree.physicalDrive);
        std::vector<std::string> patterns;
        std::string defaults;
        for (auto argument = capabilities->childrenBegin(); argument != capabilities->childrenEnd(); ++argument)
            for (auto value = (*argument)->childrenBegin(); value != (*argument)->childrenEnd(); ++value) {
                patterns.push_back((*value)->getValueString(StorageLogicalDrive::ATTR_NAME_ERASE_PATTERN).c_str());
                if ((*value)->hasAttribute("ATTR_NAME_DEFAULT_VALUE"))
                    defaults += patterns.back();
            }
        EXPECT_EQ(patterns, row.patterns) << row.name;
        EXPECT_EQ(defaults, StorageLogicalDrive::ATTR_VALUE_ERASE_PATTERN_2) << row.name;
    }
}

// The stand-in's fixture for erases: 160 physical and 64 logical drives, so
// physical words from byte 24 and logical words from byte 344. Drive 12 is
// in no array and never erased; drive 13 is in no array and erased
// (pattern 2: its word reads 0x23); drive 2 is a data drive of array B;
// logical drive 3 is the only one of array D.
using EraseArgument = std::pair<const char*, std::string>;

struct EraseStep {
    enum Kind { ERASE, STOP, ENABLE } kind;
    bool logicalDrive;
    std::uint16_t number;
    std::vector<EraseArgument> arguments;
    std::string status;
};

[[noreturn]] void runEraseSteps(const std::vector<EraseStep>& steps, std::uint16_t maxPhysical)
{
    ChildChecks checks;
    Common::shared_ptr<Core::Device> root = (new Schema::ModRoot())->getSharedThis();
    void* handle = StandInHandles::controller();
    checks.expect(handle != nullptr, "the controller");
    Common::shared_ptr<Core::Device> controller(new Schema::ArrayController(handle, false, 64, maxPhysical, "slot3"));
    root->publishDevice(controller);
    for (const EraseStep& step : steps) {
        Common::shared_ptr<Core::Device> drive;
        if (step.logicalDrive) {
            drive = Common::shared_ptr<Core::Device>(new Schema::LogicalDrive(step.number, "", "", "", "", nullptr, false, ""));
        } else {
            const bool inArray = step.number < 12;
            drive = Common::shared_ptr<Core::Device>(new Schema::PhysicalDrive(
                nullptr, step.number,
                inArray ? Schema::PhysicalDrive::DRIVE_TYPE_DATA : Schema::PhysicalDrive::DRIVE_TYPE_UNASSIGNED));
        }
        controller->publishDevice(drive);
        Common::shared_ptr<Core::DeviceOperation> operation;
        switch (step.kind) {
        case EraseStep::ERASE: operation = Common::shared_ptr<Core::DeviceOperation>(new Operations::WriteEraseDrive()); break;
        case EraseStep::STOP: operation = Common::shared_ptr<Core::DeviceOperation>(new Operations::WriteStopDriveErase()); break;
        case EraseStep::ENABLE:
            operation = Common::shared_ptr<Core::DeviceOperation>(new Operations::WriteEnableErasedDrive());
            break;
        }
        for (const EraseArgument& argument : step.arguments)
            operation->setArgument(
                {Core::DeviceOperation::eActionApply, {argument.first, Core::AttributeValue(argument.second.c_str())}});
        const std::string status = drive->performOperation(operation)
                                       .getValueString(StoragePhysicalDrive::ATTR_NAME_STATUS)
                                       .c_str();
        checks.expect(status == step.status, "status " + status + ", expected " + step.status);
        controller->unpublishDevice(drive);
    }
    checks.finish();
}

struct EraseRunRow {
    const char* name;
    std::vector<EraseStep> steps;
    const char* faults;
    std::uint16_t maxPhysical;
    std::vector<std::string> sent;
    std::string kept;
};

class DriveEraseRun : public StandInRun {
protected:
    // Each command to the controller as "<opcode> <dir>[ changed=<offsets>]".
    std::vector<std::string> sent() const
    {
        std::vector<std::string> found;
        for (auto line : logged("control"))
            if (line["code"] == "0x8001")
                found.push_back(line["opcode"] + " " + line["dir"] +
                                (line["dir"] == "out" ? " changed=" + line["changed"] : std::string()));
        return found;
    }

    // The kept erase states as compact JSON text; "no state" without a
    // state file.
    std::string keptErase() const
    {
        const std::string state = StandInTest::readFile(file("state.json"));
        if (state.empty())
            return "no state";
        const auto at = state.find("\"drive_erase\"");
        if (at == std::string::npos)
            return "none";
        // The member's object: count braces from its first one.
        std::size_t begin = state.find('{', at), end = begin;
        for (int depth = 0; end < state.size(); ++end) {
            depth += state[end] == '{' ? 1 : state[end] == '}' ? -1 : 0;
            if (depth == 0)
                break;
        }
        std::string text = state.substr(begin, end - begin + 1);
        text.erase(std::remove_if(text.begin(), text.end(), [](char c) { return c == ' ' || c == '\n'; }), text.end());
        return text;
    }

    std::string keptRecordFlag(const std::string& label) const
    {
        const std::string state = StandInTest::readFile(file("state.json"));
        const auto at = state.find("\"label\": \"" + label + "\"");
        if (at == std::string::npos)
            return "no drive";
        const auto next = state.find("\"label\": ", at + 1);
        const std::string entry = state.substr(at, next == std::string::npos ? std::string::npos : next - at);
        // Byte 73 of the record as the controller keeps it whole.
        static const std::string KEY = "\"logical_drive_config_bytes\": \"";
        const auto bytes = entry.find(KEY);
        if (bytes == std::string::npos)
            return "no record";
        const std::string hex = entry.substr(bytes + KEY.size() + 2 * 73, 2);
        return std::to_string(std::stoi(hex, nullptr, 16) & 0x02);
    }

    void runRows(const std::vector<EraseRunRow>& rows)
    {
        for (const EraseRunRow& row : rows) {
            start(row.faults);
            EXPECT_CHILD_PASSES(runEraseSteps(row.steps, row.maxPhysical)) << row.name;
            EXPECT_EQ(sent(), row.sent) << row.name;
            EXPECT_EQ(keptErase(), row.kept) << row.name;
        }
    }

    void start(const std::string& faults = "")
    {
        environment("drive_erase_controller.json", faults, {{"KRNVXM_STATE", file("state.json")}});
        ::unlink(file("state.json").c_str());
        ::unlink(log().c_str());
    }
};

const EraseArgument PATTERN_1{StorageLogicalDrive::ATTR_NAME_ERASE_PATTERN,
                              StoragePhysicalDrive::ATTR_VALUE_ERASE_PATTERN_1};
const EraseArgument PATTERN_3{StorageLogicalDrive::ATTR_NAME_ERASE_PATTERN,
                              StorageLogicalDrive::ATTR_VALUE_ERASE_PATTERN_3};
const EraseArgument OVERWRITE{StorageLogicalDrive::ATTR_NAME_ERASE_PATTERN,
                              StoragePhysicalDrive::ATTR_VALUE_ERASE_PATTERN_OVERWRITE};
const std::string DRIVE_13_ERASED = R"("13":{"state":3,"pattern":32})";

TEST_F(DriveEraseRun, ARequestChangesOnlyTheDrivesWordAndTheControllerKeepsIt)
{
    const std::string ok = Interface::QORLMod::OperationReturn::ATTR_VALUE_STATUS_SUCCESS;
    const std::string failure = Interface::QORLMod::OperationReturn::ATTR_VALUE_STATUS_FAILURE;
    // Drive 12's word is bytes 48-49, drive 13's 50-51 (0x23 before any
    // request, so zeroing it changes byte 50); logical drive 3's 350-351.
    // The hidden logical drive's record changes in byte 73 (bit 1) and in
    // the format fields the program gives every record it writes (82, 86).
    // A running erase of drive 12 reads 0x0002, the stop word itself.
    const std::vector<EraseRunRow> rows = {
        {"pattern 1: the word 0x0001",
         {{EraseStep::ERASE, false, 12, {PATTERN_1}, ok}}, "", 160,
         {"0xE5 in", "0xE4 out changed=48,50"},
         R"({"physical":{)" + DRIVE_13_ERASED + R"(,"12":{"state":2,"pattern":0}}})"},
        {"overwrite: the word 0x0091",
         {{EraseStep::ERASE, false, 12, {OVERWRITE}, ok}}, "", 160,
         {"0xE5 in", "0xE4 out changed=48,50"},
         R"({"physical":{)" + DRIVE_13_ERASED + R"(,"12":{"state":2,"pattern":144}}})"},
        {"logical drive 3, pattern 3: hidden, then the word 0x8041",
         {{EraseStep::ERASE, true, 3, {PATTERN_3}, ok}}, "", 160,
         {"0xE5 in", "0x50 in", "0x50 in", "0x51 out changed=73,82,86", "0xE4 out changed=50,350-351"},
         R"({"physical":{)" + DRIVE_13_ERASED + R"(},"logical":{"3":{"state":2,"pattern":64}}})"},
        {"the controller refuses: nothing kept",
         {{EraseStep::ERASE, false, 12, {PATTERN_1}, failure}}, R"([{"opcode": "0xE4", "command_status": 4}])", 160,
         {"0xE5 in", "0xE4 out changed="}, "no state"},
        {"an erased drive is not erased again",
         {{EraseStep::ERASE, false, 13, {PATTERN_1}, failure}}, "", 160, {"0xE5 in", "0xE4 out changed=50"}, "no state"},
    };
    runRows(rows);
}

TEST_F(DriveEraseRun, ARequestThatCannotBeSoundIsNeverWritten)
{
    const std::string failure = Interface::QORLMod::OperationReturn::ATTR_VALUE_STATUS_FAILURE;
    const std::vector<EraseRunRow> rows = {
        {"no pattern: nothing sent",
         {{EraseStep::ERASE, false, 12, {}, Interface::QORLMod::OperationReturn::ATTR_VALUE_STATUS_ARGUMENT_MISSING}},
         "",
         160,
         {},
         "no state"},
        {"a pattern outside the table: nothing sent",
         {{EraseStep::ERASE,
           false,
           12,
           {{StorageLogicalDrive::ATTR_NAME_ERASE_PATTERN, "ATTR_VALUE_ERASE_PATTERN_5"}},
           Interface::QORLMod::OperationReturn::ATTR_VALUE_STATUS_ARGUMENT_INVALID}},
         "",
         160,
         {},
         "no state"},
        {"a data drive of an array: nothing sent",
         {{EraseStep::ERASE, false, 2, {PATTERN_1}, failure}},
         "",
         160,
         {},
         "no state"},
        {"the erase state cannot be read: nothing written",
         {{EraseStep::ERASE, true, 3, {PATTERN_3}, failure}},
         R"([{"opcode": "0xE5", "command_status": 4}])",
         160,
         {"0xE5 in"},
         "no state"},
        {"no physical-drive words on a controller of 128 drives: nothing written",
         {{EraseStep::ERASE, false, 12, {PATTERN_1}, failure}},
         "",
         128,
         {"0xE5 in"},
         "no state"},
    };
    runRows(rows);
}

TEST_F(DriveEraseRun, AStopAbortsARunningEraseAndGivesAnEndedOneBack)
{
    const std::string ok = Interface::QORLMod::OperationReturn::ATTR_VALUE_STATUS_SUCCESS;
    const std::string failure = Interface::QORLMod::OperationReturn::ATTR_VALUE_STATUS_FAILURE;
    const std::vector<EraseRunRow> rows = {
        {"re-enabling the erased drive removes its state",
         {{EraseStep::ENABLE, false, 13, {}, ok}}, "", 160, {"0xE5 in", "0xE4 out changed=50"},
         R"({"physical":{}})"},
        {"a stop of a running erase aborts it",
         {{EraseStep::ERASE, false, 12, {PATTERN_1}, ok}, {EraseStep::STOP, false, 12, {}, ok}}, "", 160,
         {"0xE5 in", "0xE4 out changed=48,50", "0xE5 in", "0xE4 out changed=50"},
         R"({"physical":{)" + DRIVE_13_ERASED + R"(,"12":{"state":5,"pattern":0}}})"},
        {"a stop of a drive without an erase is refused",
         {{EraseStep::STOP, false, 12, {}, failure}}, "", 160, {"0xE5 in", "0xE4 out changed=48,50"}, "no state"},
        // The stop itself is taken; the logical drive staying hidden is
        // reported, not dropped.
        {"a stop whose read of the hidden drive's record fails",
         {{EraseStep::ERASE, true, 3, {PATTERN_3}, ok}, {EraseStep::STOP, true, 3, {}, failure}},
         R"([{"opcode": "0x50", "nth": 3, "command_status": 4}])", 160,
         {"0xE5 in", "0x50 in", "0x50 in", "0x51 out changed=73,82,86", "0xE4 out changed=50,350-351", "0xE5 in",
          "0xE4 out changed=50,350", "0x50 in"},
         R"({"physical":{)" + DRIVE_13_ERASED + R"(},"logical":{"3":{"state":5,"pattern":64}}})"},
        {"a stop whose rewrite of the record is refused",
         {{EraseStep::ERASE, true, 3, {PATTERN_3}, ok}, {EraseStep::STOP, true, 3, {}, failure}},
         R"([{"opcode": "0x51", "nth": 2, "command_status": 4}])", 160,
         {"0xE5 in", "0x50 in", "0x50 in", "0x51 out changed=73,82,86", "0xE4 out changed=50,350-351", "0xE5 in",
          "0xE4 out changed=50,350", "0x50 in", "0x51 out changed="},
         R"({"physical":{)" + DRIVE_13_ERASED + R"(},"logical":{"3":{"state":5,"pattern":64}}})"},
    };
    runRows(rows);
}

TEST_F(DriveEraseRun, StoppingALogicalDriveShowsItAgain)
{
    const std::string ok = Interface::QORLMod::OperationReturn::ATTR_VALUE_STATUS_SUCCESS;
    start();
    // The stop carries 0x0002 without the logical-drive bit (the running
    // erase reads 0x0042); the record the erase hid is written back with
    // bit 1 clear, and array D's only logical drive keeps its spare maps.
    EXPECT_CHILD_PASSES(
        runEraseSteps({{EraseStep::ERASE, true, 3, {PATTERN_3}, ok}, {EraseStep::STOP, true, 3, {}, ok}}, 160));
    EXPECT_EQ(sent(), (std::vector<std::string>{"0xE5 in", "0x50 in", "0x50 in", "0x51 out changed=73,82,86",
                                                "0xE4 out changed=50,350-351", "0xE5 in", "0xE4 out changed=50,350",
                                                "0x50 in", "0x51 out changed=73"}));
    EXPECT_EQ(keptRecordFlag("scratch"), "0");
    EXPECT_EQ(keptErase(), R"({"physical":{)" + DRIVE_13_ERASED + R"(},"logical":{"3":{"state":5,"pattern":64}}})");
}

TEST_F(DriveEraseRun, AnErasedLogicalDriveStaysHiddenFromTheOperatingSystem)
{
    start();
    EXPECT_CHILD_PASSES(runEraseSteps(
        {{EraseStep::ERASE, true, 3, {PATTERN_3}, Interface::QORLMod::OperationReturn::ATTR_VALUE_STATUS_SUCCESS}},
        160));
    EXPECT_EQ(keptRecordFlag("scratch"), "2");
}

}  // namespace

}  // namespace drive_erase_operations_test
