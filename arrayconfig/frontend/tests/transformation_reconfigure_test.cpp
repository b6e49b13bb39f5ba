// Reconfigure scripts that change existing arrays and logical drives, applied
// by the real program to the stand-in's transformations.json and read back
// by the real program's capture on the same state: drives, levels, strip
// sizes and sizes worked out by hand from the fixture, the order of the
// configuration writes in the command log, the refusals that write nothing,
// and a commit cut short by a failing write.
//
// The fixture: drives of 4,194,304 blocks with 32,768 reserved; logical
// drives of 1,028,160 blocks (126 cylinders of 255 x 32), strip 128 blocks.
// A: RAID 1 on 1I:1:1-2. B: two RAID 5 drives back to back on 1I:1:3-5, each
// 514,112 blocks per drive. C: RAID 10 on 1I:1:7-8, 2I:1:1-2. A
// transformation finishes 1,100,000 blocks per library start.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "core/device_factory.h"
#include "core/capability.h"
#include "core/device_operation.h"
#include "script/capture_model.h"
#include "script/error_collector.h"
#include "frontend/test_startup/test_startup.h"
#include "schema/array.h"
#include "schema/logical_drive.h"
#include "schema/mod_root.h"
#include "schema/physical_drive.h"
#include "script_process.h"

#ifdef KRNVXM_DIRECTORY
#define KRNVXM_FIXTURE_DIRECTORY ARRAYCONFIG_SOURCE_DIR "/simulator/fixtures"
#include "testing/test_support.h"
#endif

namespace transformation_reconfigure_test {

namespace {

#ifdef KRNVXM_DIRECTORY

using program_test::ScriptLines;
using program_test::ScriptRun;
using program_test::TemporaryDirectory;

const char* const FIXTURE = "transformations.json";

using Lines = std::map<std::string, std::string>;

// A capture's lines of each logical drive (joined by "|"), by drive number,
// and each array's drive line, by array letter.
void readCapture(const std::string& text, Lines& logicalDrives, Lines& arrayDrives)
{
    logicalDrives.clear();
    arrayDrives.clear();
    std::istringstream lines(text);
    std::string array, drive;
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("Array= ", 0) == 0) {
            array = line.substr(7);
            drive.clear();
        } else if (line.rfind("Drive= ", 0) == 0 && drive.empty()) {
            arrayDrives[array] = line.substr(7);
        } else if (line.rfind("LogicalDrive= ", 0) == 0) {
            drive = line.substr(14);
            logicalDrives[drive] = "Array= " + array + "|";
        } else if (!drive.empty() && !line.empty()) {
            logicalDrives[drive] += line + "|";
        }
    }
}

const std::string CONTEXT = "\tController VXW Brivane RC Orvante, SLOT 1\n";

class TransformationReconfigureTest : public program_test::StandInTest {
protected:
    ScriptRun apply(const ScriptLines& section)
    {
        ScriptLines script = {{"Action", "Reconfigure"}, {"Method", "Custom"}, {"Controller", "SLOT 1"}};
        script.insert(script.end(), section.begin(), section.end());
        program_test::writeFile(m_folder.file("script.ini"), program_test::scriptText(script, false));
        return run({"-i", "script.ini"});
    }

    ScriptRun run(const std::vector<std::string>& arguments)
    {
        if (!m_started) {
            m_started = true;
            return program_test::runOnFixture(m_folder, m_fixture, arguments, program_test::TEST_BUILD_PATH);
        }
        return program_test::runInFolder(m_folder, arguments, program_test::TEST_BUILD_PATH);
    }

    // Each logical drive's lines of a capture, by drive number, and each
    // array's drive line, by array letter.
    void capture()
    {
        const ScriptRun captured = run({"-c", "capture.ini"});
        ASSERT_EQ(captured.status, 0) << captured.errors;
        readCapture(program_test::readFile(m_folder.file("capture.ini")), m_logicalDrives, m_arrayDrives);
    }

    std::string logicalDrive(const std::string& number) const
    {
        const auto found = m_logicalDrives.find(number);
        return found == m_logicalDrives.end() ? std::string() : found->second;
    }

    // The units of the configuration writes (0x51, 0x54) in log order.
    static std::vector<std::string> writes(const ScriptRun& run)
    {
        std::vector<std::string> units;
        std::istringstream lines(run.log);
        for (std::string line; std::getline(lines, line);) {
            if (line.find(" dir=out") == std::string::npos)
                continue;
            for (const char* opcode : {"opcode=0x51 ", "opcode=0x54 "})
                if (line.find(opcode) != std::string::npos) {
                    const auto at = line.find(" unit=");
                    units.push_back(std::string(opcode).substr(7, 4) + "@" + line.substr(at + 6, 6));
                }
        }
        return units;
    }

    TemporaryDirectory m_folder;
    const char* m_fixture = FIXTURE;
    bool m_started = false;
    Lines m_logicalDrives;
    Lines m_arrayDrives;
};

TEST_F(TransformationReconfigureTest, ExpandExtendAndMigrateReadBackAsWorkedOut)
{
    // RAID 1 plus an unassigned drive: three drives cannot mirror, so the
    // drive becomes RAID 5 on the controller's default strip.
    const ScriptRun expanded = apply({{"Array", "A"}, {"Drive", "1I:1:1, 1I:1:2, 2I:1:3"}});
    ASSERT_EQ(expanded.status, 0) << expanded.errors;
    EXPECT_EQ(writes(expanded), (std::vector<std::string>{"0x54@0x0000"}));
    capture();
    EXPECT_EQ(m_arrayDrives["A"], "1I:1:1, 1I:1:2, 2I:1:3");
    EXPECT_NE(logicalDrive("1").find("RAID= 5|"), std::string::npos) << logicalDrive("1");
    EXPECT_NE(logicalDrive("1").find("; SizeBlocks= 1028160|"), std::string::npos) << logicalDrive("1");

    // The first RAID 5 drive of B to 1,000 MiB = 2,048,000 blocks, cut to
    // whole cylinders of 8,160: 2,040,000. The second drive moves up behind
    // it, so it is written first.
    const ScriptRun extended = apply({{"Array", "B"}, {"LogicalDrive", "2"}, {"Size", "1000"}});
    ASSERT_EQ(extended.status, 0) << extended.errors;
    EXPECT_EQ(writes(extended), (std::vector<std::string>{"0x54@0x0002", "0x54@0x0001"}));
    capture();
    EXPECT_NE(logicalDrive("2").find("; SizeBlocks= 2040000|"), std::string::npos) << logicalDrive("2");
    EXPECT_NE(logicalDrive("3").find("; SizeBlocks= 1028160|"), std::string::npos) << logicalDrive("3");

    // B still transforms (940,000 blocks left at this start): nothing is
    // written. At the next start it is done and the same script applies.
    const ScriptLines strip = {{"Array", "B"}, {"LogicalDrive", "3"}, {"StripSize", "128"}};
    const ScriptRun refused = apply(strip);
    EXPECT_NE(refused.status, 0);
    EXPECT_EQ(refused.errors,
              "ERROR: (3034) Operations on this Array are temporarily unavailable while the Array is "
              "transforming. Array: B" + CONTEXT);
    EXPECT_TRUE(writes(refused).empty());
    const ScriptRun migrated = apply(strip);
    ASSERT_EQ(migrated.status, 0) << migrated.errors;
    EXPECT_EQ(writes(migrated), (std::vector<std::string>{"0x54@0x0002"}));

    // RAID 10 on four drives to RAID 5 on a 128 KiB strip.
    const ScriptRun level = apply({{"Array", "C"}, {"LogicalDrive", "4"}, {"RAID", "5"}, {"StripSize", "128"}});
    ASSERT_EQ(level.status, 0) << level.errors;
    capture();
    EXPECT_NE(logicalDrive("3").find("StripSize= 128|"), std::string::npos) << logicalDrive("3");
    EXPECT_NE(logicalDrive("4").find("RAID= 5|"), std::string::npos) << logicalDrive("4");
    EXPECT_NE(logicalDrive("4").find("StripSize= 128|"), std::string::npos) << logicalDrive("4");
    EXPECT_NE(logicalDrive("4").find("; SizeBlocks= 1028160|"), std::string::npos) << logicalDrive("4");
    // The marker block written into the fixture's first drive survived.
    EXPECT_NE(program_test::readFile(m_folder.file("state.json")).find("5452414e53464f524d"), std::string::npos);
}

TEST_F(TransformationReconfigureTest, RefusedRequestsEndWithTheirErrorAndWriteNothing)
{
    struct Row {
        const char* name;
        ScriptLines section;
        std::string errors;
    };
    const Row rows[] = {
        {"expanding with another array's drive",
         {{"Array", "A"}, {"Drive", "1I:1:1, 1I:1:2, 1I:1:3"}},
         "ERROR: (2830) Cannot expand Array, Drive 1I:1:3 is a data drive of Array B" + CONTEXT},
        {"shrinking RAID 10 by one drive",
         {{"Array", "C"}, {"Drive", "1I:1:7, 1I:1:8, 2I:1:1"}},
         "ERROR: (3018) Invalid number of physical disks, to shrink this array disks must be removed in increments "
         "of 2" + CONTEXT},
        {"migrating to a level the controller lacks",
         {{"Array", "B"}, {"LogicalDrive", "2"}, {"RAID", "6"}},
         "ERROR: (2842) Invalid Raid, Requested: RAID6" + CONTEXT},
        {"extending past the free space",
         {{"Array", "B"}, {"LogicalDrive", "2"}, {"Size", "100000"}},
         "ERROR: (3010) Cannot extend logical drive, not enough free space for the requested size" + CONTEXT},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        m_started = false;
        const ScriptRun refused = apply(row.section);
        EXPECT_NE(refused.status, 0);
        EXPECT_EQ(refused.errors.substr(0, row.errors.size()), row.errors);
        EXPECT_TRUE(writes(refused).empty());
        EXPECT_FALSE(refused.stateWritten);
    }
}

TEST_F(TransformationReconfigureTest, AFailingSecondWriteLeavesEachDriveWhole)
{
    ::setenv("KRNVXM_FAULTS", R"([{"opcode": "0x54", "nth": 2, "command_status": 4}])", 1);
    const ScriptRun extended = apply({{"Array", "B"}, {"LogicalDrive", "2"}, {"Size", "1000"}});
    ::unsetenv("KRNVXM_FAULTS");
    EXPECT_NE(extended.status, 0);
    EXPECT_EQ(extended.errors.rfind("ERROR: (2841)", 0), 0u) << extended.errors;
    EXPECT_EQ(writes(extended), (std::vector<std::string>{"0x54@0x0002", "0x54@0x0001"}));
    // The second drive moved up whole; the first kept its old extent and
    // size: no block is shared, and both read back as before.
    capture();
    EXPECT_NE(logicalDrive("2").find("; SizeBlocks= 1028160|"), std::string::npos) << logicalDrive("2");
    EXPECT_NE(logicalDrive("3").find("; SizeBlocks= 1028160|"), std::string::npos) << logicalDrive("3");
    const std::string state = program_test::readFile(m_folder.file("state.json"));
    EXPECT_NE(state.find("\"data_offset\": 1020032"), std::string::npos);
    EXPECT_NE(state.find("\"data_offset\": 0"), std::string::npos);
}

TEST_F(TransformationReconfigureTest, AnArrayOfTwoLogicalDrivesStaysOneArrayWhileItsWritesRun)
{
    // B's two RAID 5 drives onto four drives (three data drives): 342,784
    // blocks per drive each, the first at 0 written before the second at
    // 342,784 (it ends below the second's old start, 514,112).
    const ScriptLines expand = {{"Array", "B"}, {"Drive", "1I:1:3, 1I:1:4, 1I:1:5, 2I:1:3"}};
    const ScriptRun expanded = apply(expand);
    ASSERT_EQ(expanded.status, 0) << expanded.errors;
    EXPECT_EQ(writes(expanded), (std::vector<std::string>{"0x54@0x0001", "0x54@0x0002"}));
    capture();
    EXPECT_EQ(m_arrayDrives["B"], "1I:1:3, 1I:1:4, 1I:1:5, 2I:1:3");
    EXPECT_NE(logicalDrive("2").find("; SizeBlocks= 1028160|"), std::string::npos) << logicalDrive("2");
    EXPECT_NE(logicalDrive("3").find("; SizeBlocks= 1028160|"), std::string::npos) << logicalDrive("3");

    // The second write fails: the first drive lies on four drives, the
    // second wholly on its three old ones, and both are still array B.
    m_started = false;
    ::setenv("KRNVXM_FAULTS", R"([{"opcode": "0x54", "nth": 2, "command_status": 4}])", 1);
    const ScriptRun cut = apply(expand);
    ::unsetenv("KRNVXM_FAULTS");
    EXPECT_NE(cut.status, 0);
    EXPECT_EQ(writes(cut), (std::vector<std::string>{"0x54@0x0001", "0x54@0x0002"}));
    capture();
    EXPECT_EQ(m_arrayDrives["B"], "1I:1:3, 1I:1:4, 1I:1:5, 2I:1:3");
    EXPECT_EQ(logicalDrive("3").substr(0, 9), "Array= B|") << logicalDrive("3");
    const std::string state = program_test::readFile(m_folder.file("state.json"));
    EXPECT_NE(state.find("\"blocks_per_drive\": 342784"), std::string::npos) << state;
    EXPECT_NE(state.find("\"data_offset\": 514112"), std::string::npos) << state;
}

// --- Operations the program never enables, performed by name in-process. ---
//
// Each scenario discovers the stand-in's controller with the test start-up
// list in a re-executed child (the library binding is process-wide), performs
// one operation by name with its arguments and writes the outcome; the test
// then reads the result back with a capture of the test build on the same
// state. Device words name devices of the discovered tree: "array:<n>" the
// array holding data drive n, "logical:<n>" logical drive n, "drive:<n>"
// physical drive n; an argument value in that form stands for the device's
// unique id.

using DevicePtr = Common::shared_ptr<Core::Device>;

struct Request {
    const char* operation;
    std::string device;
    std::vector<std::pair<std::string, std::string>> arguments;
};

DevicePtr findDevice(const DevicePtr& device, const std::string& word)
{
    const std::string kind = word.substr(0, word.find(':'));
    const unsigned long number = std::strtoul(word.substr(word.find(':') + 1).c_str(), nullptr, 10);
    bool match = false;
    if (auto* array = dynamic_cast<Schema::Array*>(device.get()); array != nullptr && kind == "array")
        match = array->getDataDriveMap().isSet(number);
    if (dynamic_cast<Schema::LogicalDrive*>(device.get()) != nullptr && kind == "logical")
        match = Schema::LogicalDrive::getDriveNumber(*device) == number;
    if (auto* drive = dynamic_cast<Schema::PhysicalDrive*>(device.get()); drive != nullptr && kind == "drive")
        match = drive->getDriveIndex() == number;
    if (match)
        return device;
    for (auto child = device->childrenBegin(); child != device->childrenEnd(); ++child)
        if (DevicePtr found = findDevice(*child, word))
            return found;
    return DevicePtr();
}

// The capability tree below a node, one line per value: the path of class
// names and values down to it, with " default" for a default value, and the
// limits of a class with them.
void describe(const Common::shared_ptr<Core::Capability>& node, const std::string& path, std::string& text)
{
    for (auto child = node->childrenBegin(); child != node->childrenEnd(); ++child) {
        const auto& capability = *child;
        const std::string name = capability->getValueString("ATTR_NAME_ATTRIBUTE_NAME").c_str();
        if (!name.empty()) {
            std::string limits;
            for (const char* limit : {"ATTR_NAME_CARDINALITY_MULTIPLE_MINIMUM", "ATTR_NAME_CARDINALITY_MULTIPLE_MAXIMUM"})
                if (capability->hasAttribute(limit))
                    limits += std::string(" ") + capability->getValueString(limit).c_str();
            if (!limits.empty())
                text += path + name + limits + "\n";
            describe(capability, path + name + "=", text);
            continue;
        }
        // A value carries its class's name; the path ends with that name.
        const std::string className = path.substr(path.rfind('/') + 1, path.size() - path.rfind('/') - 2);
        const std::string value = capability->getValueString(className.c_str()).c_str();
        const bool isDefault = capability->hasAttribute("ATTR_NAME_DEFAULT_VALUE");
        text += path + value + (isDefault ? " default" : "") + "\n";
        describe(capability, path + value + "/", text);
    }
}

// "<status> <argument name> <failure reason>" of the result, or "unavailable
// <reason>" when the device does not offer the operation.
std::string perform(const Request& request, const std::string& errorFile)
{
    Schema::installRootMaker();
    TestStartup::setupOperations();
    CError errors(errorFile);
    ConfigCapture discovery("", false, false, false, errors, false);
    discovery.discover(false);
    const DevicePtr root = Core::DeviceFactory().getRoot();
    const DevicePtr device = root ? findDevice(root, request.device) : DevicePtr();
    if (!device)
        return "no device " + request.device;
    if (!device->hasOperation(request.operation)) {
        const auto record = device->getUnavailableOperation(request.operation);
        return std::string("unavailable ") + (record ? record->getValueString("ATTR_NAME_UNAVAILABLE_REASON").c_str() : "");
    }
    const auto operation = device->getOperation(request.operation);
    if (request.arguments.empty()) {
        std::string text;
        describe(operation->buildCapabilities(device), "/", text);
        // Drives by their index and arrays by their lowest drive, which the
        // reader can check against the fixture.
        for (const char* kind : {"drive:", "array:"})
            for (unsigned index = 0; index < 128; ++index)
                if (const DevicePtr named = findDevice(root, kind + std::to_string(index))) {
                    const std::string id = named->getValueString("ATTR_NAME_UNIQUE_ID").c_str();
                    for (std::size_t at = text.find(id); !id.empty() && at != std::string::npos; at = text.find(id))
                        text.replace(at, id.size(), kind + std::to_string(index));
                }
        return text;
    }
    for (const auto& [name, value] : request.arguments) {
        std::string text = value;
        if (value.find(':') != std::string::npos) {
            const DevicePtr named = findDevice(root, value);
            text = named ? named->getValueString("ATTR_NAME_UNIQUE_ID").c_str() : "";
        }
        operation->setArgument(Core::DeviceOperation::Argument(
            Core::DeviceOperation::eActionApply,
            Core::AttributePair(name.c_str(), Core::AttributeValue(Common::string(text.c_str())))));
    }
    const Core::OperationReturn result = device->performOperation(operation);
    std::string outcome = result.getValueString("ATTR_NAME_STATUS").c_str();
    for (const char* detail : {"ATTR_NAME_ARGUMENT_NAME", "ATTR_NAME_OPERATION_FAILURE_REASON"})
        if (result.hasAttribute(detail))
            outcome += std::string(" ") + result.getValueString(detail).c_str();
    return outcome;
}

[[noreturn]] void performInChild(const Request& request, const std::string& outcomeFile)
{
    const std::string outcome = perform(request, outcomeFile + ".errors");
    program_test::writeFile(outcomeFile, outcome);
    std::fflush(nullptr);
    std::_Exit(0);
}

class TransformationOperationTest : public program_test::StandInTest {
protected:
    void SetUp() override
    {
        program_test::StandInTest::SetUp();
        GTEST_FLAG_SET(death_test_style, "threadsafe");
    }

    // Performs the request on the fixture's state as earlier steps left it;
    // the outcome, and this step's command log.
    std::string performOn(const char* fixture, const Request& request)
    {
        if (fixture[0] == '/')
            ::setenv("KRNVXM_FIXTURE", fixture, 1);
        else
            program_test::useFixture(fixture);
        ::setenv("KRNVXM_STATE", m_shared.file("state.json").c_str(), 1);
        ::setenv("KRNVXM_LOG", m_shared.file("commands.log").c_str(), 1);
        EXPECT_EXIT(performInChild(request, m_shared.file("outcome.txt")), ::testing::ExitedWithCode(0), "");
        m_log = program_test::readFile(m_shared.file("commands.log"));
        return program_test::readFile(m_shared.file("outcome.txt"));
    }

    // A capture by the test build on the same state.
    void capture()
    {
        ::unlink(m_shared.file("capture.ini").c_str());
        const program_test::Outcome outcome = program_test::runProgram(
            {"-c", m_shared.file("capture.ini")}, m_shared.file("."), "", false, program_test::TEST_BUILD_PATH);
        ASSERT_TRUE(outcome.exited);
        ASSERT_EQ(outcome.status, 0);
        readCapture(program_test::readFile(m_shared.file("capture.ini")), m_logicalDrives, m_arrayDrives);
    }

    // The BMIC opcodes and units of the logical-drive commands in the log.
    std::vector<std::string> commands() const
    {
        std::vector<std::string> sent;
        std::istringstream lines(m_log);
        for (std::string line; std::getline(lines, line);) {
            const auto opcode = line.find(" opcode=0x");
            const auto unit = line.find(" unit=");
            if (line.find("code=0x8001") == std::string::npos || opcode == std::string::npos || unit == std::string::npos)
                continue;
            const std::string code = line.substr(opcode + 8, 4);
            for (const char* watched : {"0x12", "0x50", "0x51", "0x54", "0x5E"})
                if (code == watched)
                    sent.push_back(code + "@" + line.substr(unit + 6, 6));
        }
        return sent;
    }

    std::vector<std::string> writes() const
    {
        std::vector<std::string> sent;
        for (const std::string& command : commands())
            if (command.rfind("0x51", 0) == 0 || command.rfind("0x54", 0) == 0 || command.rfind("0x5E", 0) == 0)
                sent.push_back(command);
        return sent;
    }

    std::string logicalDrive(const std::string& number) const
    {
        const auto found = m_logicalDrives.find(number);
        return found == m_logicalDrives.end() ? std::string() : found->second;
    }

    // The drive line of the array that holds the logical drive.
    std::string arrayDrivesOf(const std::string& number) const
    {
        const std::string lines = logicalDrive(number);
        const auto letter = m_arrayDrives.find(lines.substr(7, lines.find('|') - 7));
        return letter == m_arrayDrives.end() ? std::string() : letter->second;
    }

    ::StandInTest::SharedScratchDirectory m_shared;
    std::string m_log;
    Lines m_logicalDrives;
    Lines m_arrayDrives;
};

const char* const MOVES = "transformations_moves.json";
const char* const MIRROR = "OPERATION_WRITE_MIRROR_ARRAY";
const char* const MOVE_LOGICAL_DRIVE = "OPERATION_WRITE_MOVE_LOGICAL_DRIVE";
const char* const REPLACE = "OPERATION_WRITE_REPLACE_ARRAY";
const char* const SUCCESS = "ATTR_VALUE_STATUS_SUCCESS";

// transformations_moves.json: A is a RAID 0 on drives 0-1 (1I:1:1-2); B two
// RAID 5 logical drives back to back on drives 2-4 (1I:1:3-5), C one on drives
// 5-7 (1I:1:6-8); each logical drive 1,028,160 blocks, 514,112 per drive.
// Drives 8-13 (2I:1:1-6) are unassigned.

TEST_F(TransformationOperationTest, MirrorInPlaceMakesTheRaid0ARaid10OnTheNewDrives)
{
    const std::string outcome = performOn(MOVES, {MIRROR, "array:0",
                                                  {{"ATTR_NAME_MIRROR_TYPE", "ATTR_VALUE_MIRROR_TYPE_EXPAND_EXISTING"},
                                                   {"ATTR_NAME_UNIQUE_ID", "drive:8"},
                                                   {"ATTR_NAME_UNIQUE_ID", "drive:9"}}});
    EXPECT_EQ(outcome, SUCCESS);
    // One write: the drive keeps its two data drives, so its 514,112 blocks
    // per drive and offset 0 stay; level and drive set change.
    EXPECT_EQ(writes(), (std::vector<std::string>{"0x54@0x0000"}));
    capture();
    EXPECT_EQ(m_arrayDrives["A"], "1I:1:1, 1I:1:2, 2I:1:1, 2I:1:2");
    EXPECT_NE(logicalDrive("1").find("RAID= 10|"), std::string::npos) << logicalDrive("1");
    EXPECT_NE(logicalDrive("1").find("; SizeBlocks= 1028160|"), std::string::npos) << logicalDrive("1");
}

TEST_F(TransformationOperationTest, MovingTheLastLogicalDriveToAnotherArrayLeavesTheSourceUnwritten)
{
    const std::string outcome =
        performOn(MOVES, {MOVE_LOGICAL_DRIVE, "logical:2",
                          {{"ATTR_NAME_MOVE_TYPE", "ATTR_VALUE_MOVE_TYPE_EXISTING_ARRAY"}, {"ATTR_NAME_UNIQUE_ID", "array:5"}}});
    EXPECT_EQ(outcome, SUCCESS);
    // Placed behind C's logical drive, at 514,112; B's first drive stays put.
    EXPECT_EQ(writes(), (std::vector<std::string>{"0x54@0x0002"}));
    capture();
    EXPECT_EQ(arrayDrivesOf("2"), "1I:1:3, 1I:1:4, 1I:1:5");
    EXPECT_EQ(arrayDrivesOf("3"), "1I:1:6, 1I:1:7, 1I:1:8");
    EXPECT_EQ(arrayDrivesOf("4"), "1I:1:6, 1I:1:7, 1I:1:8");
    EXPECT_NE(logicalDrive("3").find("; SizeBlocks= 1028160|"), std::string::npos) << logicalDrive("3");
    EXPECT_NE(program_test::readFile(m_shared.file("state.json")).find("\"data_offset\": 514112"), std::string::npos);
}

TEST_F(TransformationOperationTest, MovingTheFirstLogicalDriveToANewArrayClosesTheGapBehindIt)
{
    const std::string outcome = performOn(MOVES, {MOVE_LOGICAL_DRIVE, "logical:1",
                                                  {{"ATTR_NAME_MOVE_TYPE", "ATTR_VALUE_MOVE_TYPE_NEW_ARRAY"},
                                                   {"ATTR_NAME_UNIQUE_ID", "drive:10"},
                                                   {"ATTR_NAME_UNIQUE_ID", "drive:11"},
                                                   {"ATTR_NAME_UNIQUE_ID", "drive:12"}}});
    EXPECT_EQ(outcome, SUCCESS);
    // The target first, then B's second drive down from 514,112 to 0.
    EXPECT_EQ(writes(), (std::vector<std::string>{"0x54@0x0001", "0x54@0x0002"}));
    capture();
    EXPECT_EQ(arrayDrivesOf("2"), "2I:1:3, 2I:1:4, 2I:1:5");
    EXPECT_EQ(arrayDrivesOf("3"), "1I:1:3, 1I:1:4, 1I:1:5");
    const std::string state = program_test::readFile(m_shared.file("state.json"));
    EXPECT_EQ(state.find("\"data_offset\": 514112"), std::string::npos) << state;
}

TEST_F(TransformationOperationTest, ReplacingAnArrayMovesBothLogicalDrivesInTheirOrder)
{
    const std::string outcome = performOn(MOVES, {REPLACE, "array:2",
                                                  {{"ATTR_NAME_REPLACE_TYPE", "ATTR_VALUE_REPLACE_TYPE_NEW_ARRAY"},
                                                   {"ATTR_NAME_UNIQUE_ID", "drive:10"},
                                                   {"ATTR_NAME_UNIQUE_ID", "drive:11"},
                                                   {"ATTR_NAME_UNIQUE_ID", "drive:12"}}});
    EXPECT_EQ(outcome, SUCCESS);
    EXPECT_EQ(writes(), (std::vector<std::string>{"0x54@0x0001", "0x54@0x0002"}));
    capture();
    // B's drives are free again; both logical drives, back to back, on the
    // new drives.
    EXPECT_EQ(arrayDrivesOf("2"), "2I:1:3, 2I:1:4, 2I:1:5");
    EXPECT_EQ(arrayDrivesOf("3"), "2I:1:3, 2I:1:4, 2I:1:5");
    for (const auto& [letter, drives] : m_arrayDrives)
        EXPECT_EQ(drives.find("1I:1:3"), std::string::npos) << letter;
    const std::string state = program_test::readFile(m_shared.file("state.json"));
    EXPECT_NE(state.find("\"data_offset\": 514112"), std::string::npos) << state;
}

// Requests refused before any command: drives and targets the operation
// would not offer, and modes it does not know.
TEST_F(TransformationOperationTest, RequestsOutsideTheOfferedChoicesWriteNothing)
{
    const std::string invalid = "ATTR_VALUE_STATUS_ARGUMENT_INVALID ATTR_NAME_UNIQUE_ID";
    struct Row {
        const char* name;
        Request request;
        std::string outcome;
    };
    const Row rows[] = {
        {"mirror onto another array's drives",
         {MIRROR, "array:0",
          {{"ATTR_NAME_MIRROR_TYPE", "ATTR_VALUE_MIRROR_TYPE_EXPAND_EXISTING"},
           {"ATTR_NAME_UNIQUE_ID", "drive:5"},
           {"ATTR_NAME_UNIQUE_ID", "drive:6"}}},
         invalid},
        {"move onto an array of another drive count",
         {MOVE_LOGICAL_DRIVE, "logical:3",
          {{"ATTR_NAME_MOVE_TYPE", "ATTR_VALUE_MOVE_TYPE_EXISTING_ARRAY"}, {"ATTR_NAME_UNIQUE_ID", "array:0"}}},
         invalid},
        {"move onto a device that is no array",
         {MOVE_LOGICAL_DRIVE, "logical:3",
          {{"ATTR_NAME_MOVE_TYPE", "ATTR_VALUE_MOVE_TYPE_EXISTING_ARRAY"}, {"ATTR_NAME_UNIQUE_ID", "drive:9"}}},
         invalid},
        {"move with a mode of no name",
         {MOVE_LOGICAL_DRIVE, "logical:3",
          {{"ATTR_NAME_MOVE_TYPE", "SIDEWAYS"}, {"ATTR_NAME_UNIQUE_ID", "array:2"}}},
         "ATTR_VALUE_STATUS_ARGUMENT_INVALID ATTR_NAME_MOVE_TYPE"},
        {"new array for a move on another array's drive",
         {MOVE_LOGICAL_DRIVE, "logical:3",
          {{"ATTR_NAME_MOVE_TYPE", "ATTR_VALUE_MOVE_TYPE_NEW_ARRAY"},
           {"ATTR_NAME_UNIQUE_ID", "drive:0"},
           {"ATTR_NAME_UNIQUE_ID", "drive:10"},
           {"ATTR_NAME_UNIQUE_ID", "drive:11"}}},
         invalid},
        {"replace onto the source itself",
         {REPLACE, "array:2",
          {{"ATTR_NAME_REPLACE_TYPE", "ATTR_VALUE_REPLACE_TYPE_EXISTING_ARRAY"}, {"ATTR_NAME_UNIQUE_ID", "array:2"}}},
         "ATTR_VALUE_STATUS_ARGUMENT_INVALID ATTR_NAME_REPLACE_TYPE"},
        {"replace onto an array that holds logical drives",
         {REPLACE, "array:2",
          {{"ATTR_NAME_REPLACE_TYPE", "ATTR_VALUE_REPLACE_TYPE_NEW_ARRAY"},
           {"ATTR_NAME_UNIQUE_ID", "drive:5"},
           {"ATTR_NAME_UNIQUE_ID", "drive:6"},
           {"ATTR_NAME_UNIQUE_ID", "drive:7"}}},
         invalid},
        {"replace with one drive too few",
         {REPLACE, "array:2",
          {{"ATTR_NAME_REPLACE_TYPE", "ATTR_VALUE_REPLACE_TYPE_NEW_ARRAY"},
           {"ATTR_NAME_UNIQUE_ID", "drive:10"},
           {"ATTR_NAME_UNIQUE_ID", "drive:11"}}},
         invalid},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ::unlink(m_shared.file("commands.log").c_str());
        EXPECT_EQ(performOn(MOVES, row.request), row.outcome);
        EXPECT_TRUE(writes().empty());
        EXPECT_FALSE(program_test::fileExists(m_shared.file("state.json")));
    }
}

// The trees the operations offer, in copies of the fixture in which drive 13
// has failed and drive 12 has 1,060,992 blocks (1,028,224 usable: exactly
// what B's two logical drives take on each drive, 514,112 twice) or one
// block fewer. The mirror of A asks for drives of A's 4,194,304 blocks; C
// has room for one of B's logical drives; no array is empty.
TEST_F(TransformationOperationTest, TheOfferedChoicesAreTheOnesWorkedOutByHand)
{
    const auto copyWithDrive12Of = [&](const std::string& blocks) {
        std::string fixture = program_test::readFile(program_test::fixturePath(MOVES));
        const auto change = [&](const char* serial, const std::string& from, const std::string& to) {
            const auto drive = fixture.rfind("\"index\"", fixture.find(serial));
            fixture.replace(fixture.find(from, drive), from.size(), to);
        };
        change("KT1A0012", "\"blocks\": 4194304", "\"blocks\": " + blocks);
        change("KT1A0013", "\"bDeviceFlags\": 1", "\"bDeviceFlags\": 0");
        const std::string path = m_shared.file("fixture-" + blocks + ".json");
        program_test::writeFile(path, fixture);
        return path;
    };
    const std::string mirror = "/ATTR_NAME_MIRROR_TYPE=ATTR_VALUE_MIRROR_TYPE_EXPAND_EXISTING default\n"
                               "/ATTR_NAME_MIRROR_TYPE=ATTR_VALUE_MIRROR_TYPE_TEMP_REMIRROR\n"
                               "/ATTR_NAME_UNIQUE_ID 2 2\n";
    const std::string existing = "/ATTR_NAME_MOVE_TYPE=ATTR_VALUE_MOVE_TYPE_EXISTING_ARRAY default\n"
                                 "/ATTR_NAME_MOVE_TYPE=ATTR_VALUE_MOVE_TYPE_EXISTING_ARRAY/ATTR_NAME_UNIQUE_ID=array:5\n"
                                 "/ATTR_NAME_MOVE_TYPE=ATTR_VALUE_MOVE_TYPE_NEW_ARRAY\n";
    const std::string moveSas = "/ATTR_NAME_MOVE_TYPE=ATTR_VALUE_MOVE_TYPE_NEW_ARRAY/ATTR_NAME_INTERFACE=ATTR_VALUE_INTERFACE_SAS";
    const std::string replaceSas =
        "/ATTR_NAME_REPLACE_TYPE=ATTR_VALUE_REPLACE_TYPE_NEW_ARRAY/ATTR_NAME_INTERFACE=ATTR_VALUE_INTERFACE_SAS";
    const auto drives = [](const std::string& path, std::initializer_list<int> indexes) {
        std::string lines = path + "/ATTR_NAME_UNIQUE_ID 3 3\n";
        for (const int index : indexes)
            lines += path + "/ATTR_NAME_UNIQUE_ID=drive:" + std::to_string(index) + "\n";
        return lines;
    };
    struct Row {
        const char* name;
        std::string blocks;
        Request request;
        std::string tree;
    };
    const Row rows[] = {
        {"mirror of A: no drive smaller than A's, none failed",
         "1060992",
         {MIRROR, "array:0", {}},
         mirror + "/ATTR_NAME_UNIQUE_ID=drive:8\n/ATTR_NAME_UNIQUE_ID=drive:9\n/ATTR_NAME_UNIQUE_ID=drive:10\n"
                  "/ATTR_NAME_UNIQUE_ID=drive:11\n"},
        {"move of B's first logical drive: C, or a new array of 514,112 blocks a drive",
         "1060992",
         {MOVE_LOGICAL_DRIVE, "logical:1", {}},
         existing + moveSas + " default\n" + drives(moveSas, {8, 9, 10, 11, 12})},
        {"replace of B: drive 12 just large enough",
         "1060992",
         {REPLACE, "array:2", {}},
         "/ATTR_NAME_REPLACE_TYPE=ATTR_VALUE_REPLACE_TYPE_NEW_ARRAY default\n" + replaceSas + " default\n" +
             drives(replaceSas, {8, 9, 10, 11, 12})},
        {"mirror of B, whose logical drives are RAID 5",
         "1060992",
         {MIRROR, "array:2", {}},
         "unavailable ATTR_VALUE_UNAVAILABLE_REASON_LOGICAL_DRIVE_NOT_RAID_0"},
        {"replace of B: drive 12 one block short",
         "1060991",
         {REPLACE, "array:2", {}},
         "/ATTR_NAME_REPLACE_TYPE=ATTR_VALUE_REPLACE_TYPE_NEW_ARRAY default\n" + replaceSas + " default\n" +
             drives(replaceSas, {8, 9, 10, 11})},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(performOn(copyWithDrive12Of(row.blocks).c_str(), row.request), row.tree);
    }
}

TEST_F(TransformationOperationTest, ARefusedJoinRetiresTheTemporaryLogicalDrive)
{
    // Logical drives 0 to 3 are in use: the copy of A's drive is made at 4,
    // hidden, on the new drives, then joined into drive 0. The join refused,
    // drive 4 is sensed and written back without drives; drive 0 stays a
    // RAID 0 on its two drives.
    ::setenv("KRNVXM_FAULTS", R"([{"opcode": "0x5E", "command_status": 4}])", 1);
    const std::string outcome = performOn(MOVES, {MIRROR, "array:0",
                                                  {{"ATTR_NAME_MIRROR_TYPE", "ATTR_VALUE_MIRROR_TYPE_TEMP_REMIRROR"},
                                                   {"ATTR_NAME_UNIQUE_ID", "drive:8"},
                                                   {"ATTR_NAME_UNIQUE_ID", "drive:9"}}});
    ::unsetenv("KRNVXM_FAULTS");
    EXPECT_EQ(outcome.rfind("ATTR_VALUE_STATUS_FAILURE", 0), 0u) << outcome;
    std::vector<std::string> remirror;
    for (const std::string& command : commands())
        if (command.substr(5) == "0x0000" || command.substr(5) == "0x0004")
            remirror.push_back(command);
    ASSERT_GE(remirror.size(), 6u);
    EXPECT_EQ(std::vector<std::string>(remirror.end() - 6, remirror.end()),
              (std::vector<std::string>{"0x50@0x0000", "0x50@0x0004", "0x51@0x0004", "0x5E@0x0000", "0x50@0x0004",
                                        "0x51@0x0004"}));
    capture();
    EXPECT_EQ(m_arrayDrives["A"], "1I:1:1, 1I:1:2");
    EXPECT_NE(logicalDrive("1").find("RAID= 0|"), std::string::npos) << logicalDrive("1");
    EXPECT_EQ(logicalDrive("5"), "");
}

// B made of two RAID 0 logical drives back to back on drives 2-4 (342,784
// blocks per drive each, at 0 and 342,784) re-mirrored onto drives 8-10 (2I:1:1-3).
// Logical drives 0 to 3 are in use, so each copy is made at 4, hidden, and
// joined into its logical drive, which frees 4 again for the next copy.
TEST_F(TransformationOperationTest, ARemirrorJoinsEachCopyAndReusesItsNumber)
{
    std::string fixture = program_test::readFile(program_test::fixturePath(MOVES));
    const auto arrayB = fixture.find("\"id\": \"B\"");
    const auto arrayC = fixture.find("\"id\": \"C\"");
    for (const char* number : {"\"number\": 1,", "\"number\": 2,"}) {
        const auto entry = fixture.find(number, arrayB);
        ASSERT_LT(entry, arrayC);
        fixture.replace(fixture.find("\"raid\": \"5\"", entry), 11, "\"raid\": \"0\"");
        const std::string perDrive = "\"blocks_per_drive\": 514112";
        fixture.replace(fixture.find(perDrive, entry), perDrive.size(), "\"blocks_per_drive\": 342784");
    }
    const std::string offset = "\"data_offset\": 514112";
    fixture.replace(fixture.find(offset, arrayB), offset.size(), "\"data_offset\": 342784");
    const std::string path = m_shared.file("raid0-pair.json");
    program_test::writeFile(path, fixture);

    const std::string outcome = performOn(path.c_str(), {MIRROR, "array:2",
                                                         {{"ATTR_NAME_MIRROR_TYPE", "ATTR_VALUE_MIRROR_TYPE_TEMP_REMIRROR"},
                                                          {"ATTR_NAME_UNIQUE_ID", "drive:8"},
                                                          {"ATTR_NAME_UNIQUE_ID", "drive:9"},
                                                          {"ATTR_NAME_UNIQUE_ID", "drive:10"}}});
    EXPECT_EQ(outcome, SUCCESS);
    EXPECT_EQ(writes(), (std::vector<std::string>{"0x51@0x0004", "0x5E@0x0001", "0x51@0x0004", "0x5E@0x0002"}));
    std::vector<std::string> copies;
    for (const std::string& command : commands())
        if (command.substr(5) == "0x0004")
            copies.push_back(command.substr(0, 4));
    ASSERT_GE(copies.size(), 4u);
    EXPECT_EQ(std::vector<std::string>(copies.end() - 4, copies.end()),
              (std::vector<std::string>{"0x50", "0x51", "0x50", "0x51"}));
    capture();
    EXPECT_EQ(arrayDrivesOf("2"), "1I:1:3, 1I:1:4, 1I:1:5, 2I:1:1, 2I:1:2, 2I:1:3");
    EXPECT_EQ(arrayDrivesOf("3"), "1I:1:3, 1I:1:4, 1I:1:5, 2I:1:1, 2I:1:2, 2I:1:3");
    for (const char* number : {"2", "3"}) {
        EXPECT_NE(logicalDrive(number).find("RAID= 10|"), std::string::npos) << logicalDrive(number);
        EXPECT_NE(logicalDrive(number).find("; SizeBlocks= 1028160|"), std::string::npos) << logicalDrive(number);
    }
    // No copy is left behind; each logical drive kept its extent.
    EXPECT_EQ(logicalDrive("5"), "");
    const std::string state = program_test::readFile(m_shared.file("state.json"));
    EXPECT_NE(state.find("\"data_offset\": 342784"), std::string::npos) << state;
    EXPECT_EQ(state.find("\"number\": 4"), std::string::npos) << state;
}

// Heal on transformations.json: D, a RAID 5 on drives 12-14 (2I:1:5-7)
// degraded by failed drive 14, takes unassigned drive 15 (2I:1:8).
TEST_F(TransformationOperationTest, HealReplacesTheFailedDriveAsTheNextCaptureShows)
{
    const std::string outcome =
        performOn("transformations.json", {"OPERATION_WRITE_HEAL_ARRAY", "array:12", {{"ATTR_NAME_UNIQUE_ID", "drive:15"}}});
    EXPECT_EQ(outcome, SUCCESS);
    // The status before the write; a degraded drive is changed, not set.
    std::vector<std::string> healing;
    for (const std::string& command : commands())
        if (command.substr(5) == "0x0004")
            healing.push_back(command.substr(0, 4));
    ASSERT_GE(healing.size(), 3u);
    EXPECT_EQ(std::vector<std::string>(healing.end() - 3, healing.end()),
              (std::vector<std::string>{"0x50", "0x12", "0x54"}));
    EXPECT_EQ(writes(), (std::vector<std::string>{"0x54@0x0004"}));
    capture();
    EXPECT_EQ(m_arrayDrives["D"], "2I:1:5, 2I:1:6, 2I:1:8");
    EXPECT_NE(logicalDrive("5").find("; SizeBlocks= 1028160|"), std::string::npos) << logicalDrive("5");
}

#endif

}  // namespace

}  // namespace transformation_reconfigure_test
