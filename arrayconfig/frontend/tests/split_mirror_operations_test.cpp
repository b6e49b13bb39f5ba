// The split-mirror operations no script reaches, and the refusals a script
// cannot provoke, performed by name in-process on the tree the program's own
// discovery builds from the stand-in's split_mirrors.json (test start-up
// list, offline). Each scenario runs in a fresh process: the driver library
// binds once per process. The stand-in's command log and state are the
// oracle: which commands went out, which bytes each write changed.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "core/device_factory.h"
#include "core/device_finder.h"
#include "script/capture_model.h"
#include "script/error_collector.h"
#include "frontend/test_startup/test_startup.h"
#include "operations/split_mirror/write_join_array.h"
#include "operations/split_mirror/write_manage_split_mirror_backup.h"
#include "operations/split_mirror/write_split_array.h"
#include "schema/array.h"
#include "schema/logical_drive.h"
#include "schema/mod_root.h"
#include "testing/registration_test_support.h"
#include "script_process.h"

#ifdef KRNVXM_DIRECTORY
#define KRNVXM_FIXTURE_DIRECTORY ARRAYCONFIG_SOURCE_DIR "/simulator/fixtures"
#include "testing/test_support.h"
#endif

namespace split_mirror_operations_test {

namespace {

#ifdef KRNVXM_DIRECTORY

using DevicePtr = Common::shared_ptr<Core::Device>;

// The program's tree of the machine, discovered offline with the test-only
// operations enabled.
DevicePtr discover(const std::string& errorFile)
{
    Schema::installRootMaker();
    TestStartup::install();
    CError errors(errorFile);
    // A capture's discovery: the full set-up, so the root takes the offline
    // switch before the walk.
    ConfigCapture discovery(errorFile + ".capture.ini", true, false, false, errors, true);
    return Core::DeviceFactory().getRoot();
}

DevicePtr arrayLabelled(const DevicePtr& root, const char* label)
{
    Core::DeviceFinder finder(root);
    finder.addCriterion(Core::AttributePair("ATTR_NAME_TYPE", Core::AttributeValue("ATTR_VALUE_TYPE_ARRAY")));
    finder.addCriterion(Core::AttributePair("ATTR_NAME_ARRAY_LABEL", Core::AttributeValue(label)));
    return finder.findFirst(Core::DeviceFinder::SEARCH_DOWN);
}

void setArgument(Core::DeviceOperation& operation, const char* name, const Common::string& value)
{
    operation.setArgument(Core::DeviceOperation::Argument(Core::DeviceOperation::eActionApply,
                                                          Core::AttributePair(name, Core::AttributeValue(value))));
}

std::string outcomeOf(const Core::OperationReturn& result)
{
    std::string outcome = result.getValueString("ATTR_NAME_STATUS").c_str();
    for (const char* detail : {"ATTR_NAME_ARGUMENT_NAME", "ATTR_NAME_OPERATION_FAILURE_REASON"})
        if (result.hasAttribute(detail))
            outcome += std::string(" ") + result.getValueString(detail).c_str();
    return outcome;
}

// "<status> <argument name> <failure reason>" of the operation performed by
// name, or "unavailable <reason>" when the device does not offer it.
std::string performByName(const DevicePtr& device, const char* name,
                          const std::vector<std::pair<const char*, Common::string>>& arguments)
{
    if (!device)
        return "no device";
    if (!device->hasOperation(name)) {
        const auto record = device->getUnavailableOperation(name);
        return std::string("unavailable ") + (record ? record->getValueString("ATTR_NAME_UNAVAILABLE_REASON").c_str() : "");
    }
    const Common::shared_ptr<Core::DeviceOperation> operation = device->getOperation(name);
    for (const auto& [argument, value] : arguments)
        setArgument(*operation, argument, value);
    return outcomeOf(device->performOperation(operation));
}

Common::string driveId(const DevicePtr& root, std::uint16_t index)
{
    return Operations::WriteSplitArray::getPhysicalDriveUniqueId(root, index);
}

class SplitMirrorOperationsTest : public program_test::StandInTest {
protected:
    void SetUp() override
    {
        program_test::StandInTest::SetUp();
        if (IsSkipped())
            return;
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        program_test::useFixture("split_mirrors.json");
        ::setenv("KRNVXM_STATE", m_folder.file("state.json").c_str(), 1);
        ::setenv("KRNVXM_LOG", m_folder.file("commands.log").c_str(), 1);
    }

    // Runs the scenario in a re-executed child on the state as earlier steps
    // left it; its outcome text.
    std::string inChild(const std::function<std::string(const DevicePtr&)>& scenario)
    {
        const std::string file = m_folder.file("outcome.txt");
        const std::string errors = m_folder.file("errors.ini");
        EXPECT_EXIT(
            {
                program_test::writeFile(file, scenario(discover(errors)));
                std::fflush(nullptr);
                // The discovered tree is never taken apart here.
                std::_Exit(0);
            },
            ::testing::ExitedWithCode(0), "");
        return program_test::readFile(file);
    }

    // The configuration writes of the log since the last call, as opcode,
    // unit and changed bytes.
    std::vector<std::string> newWrites()
    {
        static const std::regex FIELDS(" opcode=(0x[0-9A-F]+) .*unit=0x([0-9a-f]+).* changed=([^ ]+)");
        const std::string log = program_test::readFile(m_folder.file("commands.log"));
        std::vector<std::string> sent;
        std::istringstream lines(log.substr(std::min(m_seen, log.size())));
        m_seen = log.size();
        for (std::string line; std::getline(lines, line);) {
            std::smatch match;
            if (line.find(" dir=out") != std::string::npos && std::regex_search(line, match, FIELDS))
                sent.push_back(match[1].str() + "@" + std::to_string(std::stoul(match[2].str(), nullptr, 16)) + " " +
                               (match[1].str() == "0x5E" ? program_test::withWholeSplitSignature(match[3].str())
                                                         : match[3].str()));
        }
        return sent;
    }

    // A capture of the test build on the named state file (the fixture
    // itself when there is none), date masked. Taken after the scenarios
    // only: a re-executed child runs the test body up to its own scenario.
    std::string capture(const std::string& state)
    {
        const std::string file = m_folder.file("capture.ini");
        ::unlink(file.c_str());
        ::setenv("KRNVXM_STATE", m_folder.file(state).c_str(), 1);
        const program_test::Outcome outcome =
            program_test::runProgram({"-c", file}, m_folder.file("."), "", false, program_test::TEST_BUILD_PATH);
        ::setenv("KRNVXM_STATE", m_folder.file("state.json").c_str(), 1);
        EXPECT_TRUE(outcome.exited);
        EXPECT_EQ(outcome.status, 0);
        return program_test::maskDate(program_test::readFile(file));
    }

    // B split into a backup (B keeps 1I:1:3-4), then the backup managed by
    // the action; opcode and unit of each write the action sent.
    std::vector<std::string> undoBackup(const std::string& action)
    {
        EXPECT_EQ(inChild([](const DevicePtr& root) {
                      return performByName(arrayLabelled(root, "B"), "OPERATION_WRITE_CREATE_SPLIT_MIRROR_BACKUP",
                                           {{"ATTR_NAME_UNIQUE_ID", driveId(root, 2)},
                                            {"ATTR_NAME_UNIQUE_ID", driveId(root, 3)}});
                  }),
                  "ATTR_VALUE_STATUS_SUCCESS");
        newWrites();
        EXPECT_EQ(inChild([&action](const DevicePtr& root) {
                      return performByName(arrayLabelled(root, "B"), "OPERATION_WRITE_MANAGE_SPLIT_MIRROR_BACKUP",
                                           {{"ATTR_NAME_SPLIT_MIRROR_ACTION", action.c_str()}});
                  }),
                  "ATTR_VALUE_STATUS_SUCCESS");
        std::vector<std::string> sent;
        for (const std::string& write : newWrites())
            sent.push_back(write.substr(0, write.find(' ')));
        return sent;
    }

    // One folder for the test and the children it re-executes.
    ::StandInTest::SharedScratchDirectory m_folder;
    std::size_t m_seen = 0;
};

TEST_F(SplitMirrorOperationsTest, ABackupIsHiddenAndMarkedThenActivated)
{
    // The default choice of each pair of B: 1I:1:3 and 1I:1:4 (drives 2, 3).
    EXPECT_EQ(inChild([](const DevicePtr& root) {
                  return performByName(arrayLabelled(root, "B"), "OPERATION_WRITE_CREATE_SPLIT_MIRROR_BACKUP",
                                       {{"ATTR_NAME_UNIQUE_ID", driveId(root, 2)}, {"ATTR_NAME_UNIQUE_ID", driveId(root, 3)}});
              }),
              "ATTR_VALUE_STATUS_SUCCESS");
    // Each split asks to hide the other half (byte 73); each new half is
    // then written with the backup mark (87) and the time of the split
    // (89-92) besides the version the program stamps (82, 86).
    const std::vector<std::string> sent = newWrites();
    ASSERT_EQ(sent.size(), 4u);
    EXPECT_EQ(sent[0], "0x5E@1 10,12,46,56,58-61,73,98,232");
    EXPECT_EQ(sent[1].substr(0, 16), "0x51@5 82,86-87,");
    EXPECT_EQ(sent[2], "0x5E@2 10,12,46,56,58-61,73,98,232");
    EXPECT_EQ(sent[3].substr(0, 16), "0x51@6 82,86-87,");

    // B is the primary now, E its backup. Activation clears the backup's
    // marks: other signature, hidden bit, backup mark, backup time.
    EXPECT_EQ(inChild([](const DevicePtr& root) {
                  return performByName(arrayLabelled(root, "B"), "OPERATION_WRITE_MANAGE_SPLIT_MIRROR_BACKUP",
                                       {{"ATTR_NAME_SPLIT_MIRROR_ACTION", "ATTR_VALUE_SPLIT_MIRROR_ACTION_ACTIVATE_BACKUP"}});
              }),
              "ATTR_VALUE_STATUS_SUCCESS");
    const std::vector<std::string> activated = newWrites();
    ASSERT_EQ(activated.size(), 2u);
    EXPECT_EQ(activated[0].substr(0, 7), "0x51@5 ");
    EXPECT_EQ(activated[1].substr(0, 7), "0x51@6 ");
    EXPECT_NE(activated[0].find(",73,"), std::string::npos) << activated[0];
    EXPECT_NE(activated[0].find(",87,"), std::string::npos) << activated[0];
}

// The logical drive of a pair with the given number, below the root.
DevicePtr logicalDriveNumbered(const DevicePtr& root, std::uint16_t number)
{
    Core::DeviceFinder finder(root);
    finder.addCriterion(Core::AttributePair("ATTR_NAME_TYPE", Core::AttributeValue("ATTR_VALUE_TYPE_LOGICAL_DRIVE")));
    Common::list<DevicePtr> drives;
    finder.findAll(drives, Core::DeviceFinder::SEARCH_DOWN);
    for (const DevicePtr& drive : drives)
        if (Schema::LogicalDrive::getDriveNumber(*drive) == number)
            return drive;
    return DevicePtr();
}

TEST_F(SplitMirrorOperationsTest, AnExposedJoinUnhidesTheBlockTheControllerReportsAfterIt)
{
    // B split into a backup: B keeps 1I:1:3-4 (logical drives 1, 2), E the
    // hidden halves 5 and 6 on 1I:2:1-2.
    ASSERT_EQ(inChild([](const DevicePtr& root) {
                  return performByName(arrayLabelled(root, "B"), "OPERATION_WRITE_CREATE_SPLIT_MIRROR_BACKUP",
                                       {{"ATTR_NAME_UNIQUE_ID", driveId(root, 2)}, {"ATTR_NAME_UNIQUE_ID", driveId(root, 3)}});
              }),
              "ATTR_VALUE_STATUS_SUCCESS");
    newWrites();
    // E joined with B into the hidden halves, exposed. The filter offers no
    // join of a backup, so the operation is taken itself.
    EXPECT_EQ(inChild([](const DevicePtr& root) {
                  Operations::WriteJoinArray join;
                  setArgument(join, "ATTR_NAME_UNIQUE_ID", arrayLabelled(root, "B")->getValueString("ATTR_NAME_UNIQUE_ID"));
                  for (const std::uint16_t number : {5, 6})
                      setArgument(join, "ATTR_NAME_UNIQUE_ID",
                                  logicalDriveNumbered(root, number)->getValueString("ATTR_NAME_UNIQUE_ID"));
                  setArgument(join, "ATTR_NAME_EXPOSE_JOIN_VOLUME", "ATTR_VALUE_EXPOSE_JOIN_VOLUME_TRUE");
                  return outcomeOf(join.visit(dynamic_cast<Schema::Array&>(*arrayLabelled(root, "E"))));
              }),
              "ATTR_VALUE_STATUS_SUCCESS");
    // After each join the block is read again and only its hidden bit
    // (byte 73) cleared: the block sent with the join, written back, would
    // change the drives and level again.
    const std::vector<std::string> sent = newWrites();
    ASSERT_EQ(sent.size(), 4u);
    EXPECT_EQ(sent[0].substr(0, 7), "0x5E@5 ");
    EXPECT_EQ(sent[1], "0x54@5 73");
    EXPECT_EQ(sent[2].substr(0, 7), "0x5E@6 ");
    EXPECT_EQ(sent[3], "0x54@6 73");
    const std::string state = program_test::readFile(m_folder.file("state.json"));
    EXPECT_EQ(state.find("\"bBIOSDisableFlag\""), std::string::npos) << state;
    EXPECT_EQ(state.find("\"number\": 1,"), std::string::npos) << state;
}

// A backup of B undone both ways: a re-mirror joins each backup half into
// the primary's logical drive (1, 2), a rollback each primary half into the
// backup's (5, 6). Either way B is again RAID 1+0 on 1I:1:3-4 and 1I:2:1-2,
// nothing hidden, exactly as the untouched fixture captures; a rollback
// leaves the backup's numbers (captured as 6 and 7), so B comes last.
TEST_F(SplitMirrorOperationsTest, ARemirrorJoinsTheBackupIntoThePrimary)
{
    EXPECT_EQ(undoBackup("ATTR_VALUE_SPLIT_MIRROR_ACTION_REMIRROR"), (std::vector<std::string>{"0x5E@1", "0x5E@2"}));
    EXPECT_EQ(capture("state.json"), capture("untouched.json"));
}

// A capture with B's section moved to the end and its logical drives
// renumbered 6 and 7, the arrays lettered again in their new order: the
// program letters arrays in the order of their lowest logical-drive number.
std::string withBAsBackupNumbers(const std::string& capture)
{
    const std::string marker = "\n; Array Specifications\n";
    std::vector<std::string> sections;
    std::size_t start = 0;
    for (std::size_t at = capture.find(marker); at != std::string::npos; at = capture.find(marker, at + 1)) {
        sections.push_back(capture.substr(start, at - start));
        start = at;
    }
    sections.push_back(capture.substr(start));
    std::string backup = sections.at(2);
    for (const auto& [from, to] : {std::pair<std::string, std::string>{"LogicalDrive= 2\n", "LogicalDrive= 6\n"},
                                   {"LogicalDrive= 3\n", "LogicalDrive= 7\n"}})
        backup.replace(backup.find(from), from.size(), to);
    sections.erase(sections.begin() + 2);
    sections.push_back(backup);
    std::string text = sections.front();
    for (std::size_t i = 1; i < sections.size(); ++i) {
        std::string section = sections[i];
        const std::size_t letter = section.find("Array= ") + 7;
        section[letter] = static_cast<char>('A' + i - 1);
        text += section;
    }
    return text;
}

TEST_F(SplitMirrorOperationsTest, ARollbackJoinsThePrimaryIntoTheBackup)
{
    EXPECT_EQ(undoBackup("ATTR_VALUE_SPLIT_MIRROR_ACTION_ROLLBACK"), (std::vector<std::string>{"0x5E@5", "0x5E@6"}));
    EXPECT_EQ(capture("state.json"), withBAsBackupNumbers(capture("untouched.json")));
}

TEST_F(SplitMirrorOperationsTest, ABackupWhoseSecondPairNoLongerMatchesIsNeitherRemirroredNorRolledBack)
{
    EXPECT_EQ(inChild([](const DevicePtr& root) {
                  return performByName(arrayLabelled(root, "B"), "OPERATION_WRITE_CREATE_SPLIT_MIRROR_BACKUP",
                                       {{"ATTR_NAME_UNIQUE_ID", driveId(root, 2)}, {"ATTR_NAME_UNIQUE_ID", driveId(root, 3)}});
              }),
              "ATTR_VALUE_STATUS_SUCCESS");
    // The backup's second logical drive (6) stops answering to the primary's
    // cross-link; the first pair still matches. A join is final once sent,
    // so neither action may join the first pair and then find the second.
    const std::string statePath = m_folder.file("state.json");
    static const std::regex SIGNATURE_OF_6("(\"number\": 6,(?:(?!\"number\")[\\s\\S])*?\"signature\": )\\d+");
    std::string state = program_test::readFile(statePath);
    std::smatch signature;
    ASSERT_TRUE(std::regex_search(state, signature, SIGNATURE_OF_6));
    state.replace(static_cast<std::size_t>(signature.position(0)), static_cast<std::size_t>(signature.length(0)),
                  signature[1].str() + "7");
    program_test::writeFile(statePath, state);
    newWrites();
    const std::size_t logBefore = program_test::readFile(m_folder.file("commands.log")).size();
    for (const char* action : {"ATTR_VALUE_SPLIT_MIRROR_ACTION_REMIRROR", "ATTR_VALUE_SPLIT_MIRROR_ACTION_ROLLBACK"}) {
        SCOPED_TRACE(action);
        // The filter no longer offers the action; taken itself, as a caller
        // holding it from before would, the operation finds no backup whose
        // every pair matches and names the action it cannot take.
        EXPECT_EQ(inChild([action](const DevicePtr& root) {
                      Operations::WriteManageSplitMirrorBackup manage;
                      setArgument(manage, "ATTR_NAME_SPLIT_MIRROR_ACTION", action);
                      return outcomeOf(manage.visit(dynamic_cast<Schema::Array&>(*arrayLabelled(root, "B"))));
                  }),
                  "ATTR_VALUE_STATUS_ARGUMENT_INVALID ATTR_NAME_SPLIT_MIRROR_ACTION");
        EXPECT_EQ(newWrites(), std::vector<std::string>());
    }
    // Not even the pause: the refusal comes before every command.
    const std::string log = program_test::readFile(m_folder.file("commands.log")).substr(logBefore);
    EXPECT_EQ(log.find("opcode=0x98"), std::string::npos);
    EXPECT_EQ(log.find("opcode=0x5E"), std::string::npos);
}

TEST_F(SplitMirrorOperationsTest, SplitsWithoutOneDriveOfEveryPairSendNothing)
{
    const std::string outcomes = inChild([](const DevicePtr& root) {
        const DevicePtr array = arrayLabelled(root, "B");
        const std::vector<std::vector<std::pair<const char*, Common::string>>> requests = {
            {},
            {{"ATTR_NAME_UNIQUE_ID", driveId(root, 2)}},
            {{"ATTR_NAME_UNIQUE_ID", driveId(root, 2)}, {"ATTR_NAME_UNIQUE_ID", driveId(root, 4)}},
            {{"ATTR_NAME_UNIQUE_ID", driveId(root, 2)}, {"ATTR_NAME_UNIQUE_ID", driveId(root, 3)},
             {"ATTR_NAME_UNIQUE_ID", driveId(root, 0)}},
        };
        std::string text;
        for (const auto& request : requests)
            text += performByName(array, "OPERATION_WRITE_SPLIT_ARRAY", request) + "\n";
        return text;
    });
    // No drive; one pair only; both drives of a pair; a drive of another
    // array beside one of every pair.
    EXPECT_EQ(outcomes, "ATTR_VALUE_STATUS_ARGUMENT_MISSING ATTR_NAME_UNIQUE_ID\n"
                        "ATTR_VALUE_STATUS_ARGUMENT_INVALID ATTR_NAME_UNIQUE_ID\n"
                        "ATTR_VALUE_STATUS_ARGUMENT_INVALID ATTR_NAME_UNIQUE_ID\n"
                        "ATTR_VALUE_STATUS_ARGUMENT_INVALID ATTR_NAME_UNIQUE_ID\n");
    EXPECT_TRUE(newWrites().empty());
}

TEST_F(SplitMirrorOperationsTest, AJoinOfHalvesThatDoNotPairSendsNothing)
{
    // B's two logical drives and A's one were never split from each other:
    // the counts and the signatures differ. The join is taken by the
    // operation itself, as a caller naming A would; the capabilities offer
    // no partner.
    EXPECT_EQ(inChild([](const DevicePtr& root) {
                  Operations::WriteJoinArray join;
                  setArgument(join, "ATTR_NAME_UNIQUE_ID", arrayLabelled(root, "A")->getValueString("ATTR_NAME_UNIQUE_ID"));
                  setArgument(join, "ATTR_NAME_EXPOSE_JOIN_VOLUME", "ATTR_VALUE_EXPOSE_JOIN_VOLUME_TRUE");
                  return outcomeOf(join.visit(dynamic_cast<Schema::Array&>(*arrayLabelled(root, "B"))));
              }),
              "ATTR_VALUE_STATUS_FAILED ATTR_VALUE_OPERATION_FAILURE_REASON_NO_SIGNATURE_MATCH");
    // Not even the pause: the refusal comes before every command.
    const std::string log = program_test::readFile(m_folder.file("commands.log"));
    EXPECT_EQ(log.find("opcode=0x98"), std::string::npos);
    EXPECT_EQ(log.find("opcode=0x5E"), std::string::npos);
}

TEST_F(SplitMirrorOperationsTest, ASplitWithoutANumberForEveryHalfSendsNothing)
{
    // A controller of six logical drives holds 0 to 4: B's two logical drives
    // would need 5 and 6, and 6 is beyond it. The second split would fail
    // after the first had been split for good; nothing is sent instead. The
    // filter refuses such an array too, so the operation is taken itself.
    std::string fixture = program_test::readFile(program_test::fixturePath("split_mirrors.json"));
    const std::string identify = "\"identify_controller\": {";
    fixture.replace(fixture.find(identify), identify.size(), identify + "\"wMaximumLogicalDevicesSupported\": 6,");
    program_test::writeFile(m_folder.file("six.json"), fixture);
    ::setenv("KRNVXM_FIXTURE", m_folder.file("six.json").c_str(), 1);
    EXPECT_EQ(inChild([](const DevicePtr& root) {
                  Operations::WriteSplitArray split;
                  setArgument(split, "ATTR_NAME_UNIQUE_ID", driveId(root, 2));
                  setArgument(split, "ATTR_NAME_UNIQUE_ID", driveId(root, 3));
                  return outcomeOf(split.visit(dynamic_cast<Schema::Array&>(*arrayLabelled(root, "B"))));
              }),
              "ATTR_VALUE_STATUS_FAILED ATTR_VALUE_OPERATION_FAILURE_REASON_VOLUME_COUNT_TOO_BIG");
    EXPECT_TRUE(newWrites().empty());
}

#endif

}  // namespace

}  // namespace split_mirror_operations_test
