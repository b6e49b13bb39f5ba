// The stand-in as the program meets it: a shared library found by its bare
// file name through LD_LIBRARY_PATH, loaded with dlopen into a fresh process.
// Each scenario runs in a child that the test framework starts anew (the
// "threadsafe" death-test style re-executes this binary), so every child
// reads the environment that the parent set just before.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <initializer_list>
#include <set>
#include <utility>

#include "json_values.h"
#include "testing/test_support.h"

namespace entry_points_test {

using StandInTest::get;
using StandInTest::put;
using StandInTest::putPointer;

namespace {

using Init = std::uint32_t (*)();
using Open = std::uint32_t (*)(void*, std::uint32_t, void**, std::uint32_t, std::uint32_t);
using Close = std::uint32_t (*)(void*);
using Enum = std::uint32_t (*)(void*, std::uint32_t, std::uint32_t, void**, std::uint32_t, std::uint32_t);
using GetInfo = std::uint32_t (*)(void*, std::uint32_t, std::uint32_t, void*, std::uint32_t*);
using Control = std::uint32_t (*)(void*, std::uint32_t, std::uint32_t, void*, std::uint32_t*, void*, std::uint32_t);

using StandInTest::ChildChecks;

// The typed entry points of the loaded library. Nothing here unloads it, so the pointers stay
// valid until the child exits.
struct LoadedStandIn {
    void* library = nullptr;
    Init init = nullptr;
    Open open = nullptr;
    Close close = nullptr;
    Enum enumerate = nullptr;
    GetInfo getInfo = nullptr;
    Control control = nullptr;

    // dlsym yields an untyped address, so nothing checks that Entry fits the function: each alias
    // above has to agree with the library's own signature, or the call passes its arguments
    // wrongly.
    template <typename Entry>
    Entry entry(const char* name) {
        return reinterpret_cast<Entry>(dlsym(library, name));
    }
};

// Loads the library and looks up its entry points, without initialising it; that is left to the
// caller so that a failing initialisation can be tested as well. When loading fails, the child
// reports the loader's message and ends here, because a null handle would make the lookups below
// meaningless.
LoadedStandIn loadStandIn(ChildChecks& checks) {
    LoadedStandIn standIn;
    // RTLD_NOW resolves every undefined function at load time, so a missing dependency fails here
    // and not in the middle of a scenario.
    standIn.library = dlopen("libkrnvxm-x86_64.so", RTLD_NOW);
    if (standIn.library == nullptr) {
        checks.expect(false, std::string("dlopen: ") + dlerror());
        checks.finish();
    }
    standIn.init = standIn.entry<Init>("VexmarInitStatus");
    standIn.open = standIn.entry<Open>("VexmarOpenObject");
    standIn.close = standIn.entry<Close>("VexmarCloseObject");
    standIn.enumerate = standIn.entry<Enum>("VexmarEnumObject");
    standIn.getInfo = standIn.entry<GetInfo>("VexmarGetObjectInfo");
    standIn.control = standIn.entry<Control>("VexmarControlObject");
    return standIn;
}

// Initialises the library and walks from the root to the first controller. The root is closed
// before returning, so callers rely on the controller handle outliving it. Since initialisation
// happens here, a child that uses this helper should not call init itself; the log test expects
// exactly one such entry.
void* arrayController(LoadedStandIn& standIn, ChildChecks& checks) {
    checks.expect(standIn.init() == 0, "initialisation");
    void* root = nullptr;
    checks.expect(standIn.open(nullptr, 0x4002, &root, 0, 0) == 0, "open root");
    void* controller = nullptr;
    checks.expect(standIn.enumerate(root, 0x8000, 0, &controller, 0, 0) == 0, "first controller");
    standIn.close(root);
    return controller;
}

// Sends one controller command through a 56-byte record that serves as request and reply. The
// return value only tells whether the command was delivered; its outcome is read from the record
// afterwards, with the SCSI status at byte 44 and the command status at byte 46. Both record and
// sense are bare pointers, so the caller must provide 56 and 32 bytes.
std::uint32_t bmic(LoadedStandIn& standIn, void* controller, std::uint8_t opcode, std::uint32_t mode,
                   std::vector<std::uint8_t>& data, std::uint8_t* record, std::uint8_t* sense) {
    // Callers reuse one record for several commands, so the previous reply has to be cleared
    // before it is sent again as a request. The fields not set below go out as zero.
    std::memset(record, 0, 56);
    record[0] = opcode;
    putPointer(record, 16, data.data());
    put(record, 24, 4, data.size());
    putPointer(record, 32, sense);
    // This field works in both directions: it carries the room for sense data out and the length
    // of the sense data back.
    put(record, 40, 4, 32);
    std::uint32_t length = 56;
    return standIn.control(controller, 0x8001, mode, record, &length, nullptr, 0);
}

// Reads a ROM variable with mode 1 or writes it with mode 2. The call takes a null handle because
// these variables belong to no controller, and the 24-byte record holds two pointers and a size.
std::uint32_t romVariable(LoadedStandIn& standIn, const char* name, std::uint8_t* data, std::uint32_t size,
                          std::uint32_t mode) {
    std::uint8_t record[24] = {};
    putPointer(record, 0, name);
    putPointer(record, 8, data);
    put(record, 16, 4, size);
    std::uint32_t length = sizeof record;
    return standIn.control(nullptr, 0x8003, mode, record, &length, nullptr, 0);
}

// Child: changes the boot order and the access identifier.
[[noreturn]] void changeConfiguration(const char* order, const char* accessId) {
    ChildChecks checks;
    LoadedStandIn standIn = loadStandIn(checks);
    void* controller = arrayController(standIn, checks);
    std::uint8_t bytes[4];
    // The order is raw bytes and not text: one of the orders used below contains a zero byte, so
    // the length is fixed at 4 and not taken from strlen.
    std::memcpy(bytes, order, 4);
    checks.expect(romVariable(standIn, "KRHIPL", bytes, 4, 2) == 0, "write KRHIPL");
    std::vector<std::uint8_t> parameters(512, 0);
    std::uint8_t record[56];
    std::uint8_t sense[32];
    // The whole block is read first and sent back with one field changed, so that the other
    // parameters are written with the values they already had.
    checks.expect(bmic(standIn, controller, 0x64, 1, parameters, record, sense) == 0, "sense parameters");
    // Clearing all 16 bytes first keeps the tail of a longer old identifier from surviving behind
    // a shorter new one: FIRST-RUN fills 9 bytes and leaves 7 zeros. The copy below is not
    // bounded, so identifiers may have at most 16 characters.
    std::memset(parameters.data() + 140, 0, 16);
    std::memcpy(parameters.data() + 140, accessId, std::strlen(accessId));
    checks.expect(bmic(standIn, controller, 0x63, 2, parameters, record, sense) == 0, "set parameters");
    // A delivered command can still have been refused, hence this second check on the command
    // status.
    checks.expect(get(record, 46, 2) == 0, "set parameters completed");
    checks.finish();
}

// Child: reads both back and compares.
[[noreturn]] void expectConfiguration(const char* order, const char* accessId) {
    ChildChecks checks;
    LoadedStandIn standIn = loadStandIn(checks);
    void* controller = arrayController(standIn, checks);
    // Starts as zeros, so a read that succeeds without filling the buffer cannot match an order
    // ending in 0xFF.
    std::uint8_t bytes[4] = {};
    checks.expect(romVariable(standIn, "KRHIPL", bytes, 4, 1) == 0, "read KRHIPL");
    checks.expect(std::memcmp(bytes, order, 4) == 0, "KRHIPL kept");
    std::vector<std::uint8_t> parameters(512, 0);
    std::uint8_t record[56];
    std::uint8_t sense[32];
    checks.expect(bmic(standIn, controller, 0x64, 1, parameters, record, sense) == 0, "sense parameters");
    checks.expect(StandInTest::text(parameters.data(), 140, 16) == accessId,
                  "access identifier kept: " + StandInTest::text(parameters.data(), 140, 16));
    checks.finish();
}

// Prepares the environment that the child processes inherit. In the threadsafe style a child runs
// the test body again from its start up to its own EXPECT_EXIT, passing over the earlier ones, so
// whatever stands before such a statement must be harmless to repeat.
class StandInProcess : public ::testing::Test {
protected:
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }

    // Sets the stand-in's variables for the children; the others are removed.
    void environment(std::initializer_list<std::pair<const char*, std::string>> values) {
        for (const char* name : {"KRNVXM_FIXTURE", "KRNVXM_STATE", "KRNVXM_LOG", "KRNVXM_FAULTS", "KRNVXM_INIT_STATUS",
                                 "KRNVXM_TEST_CRASH_BEFORE_RENAME"})
            unsetenv(name);
        // The dynamic loader reads this variable when a process starts, so setting it helps only
        // the children started afterwards and not a dlopen in this process.
        setenv("LD_LIBRARY_PATH", KRNVXM_DIRECTORY, 1);
        for (const auto& [name, value] : values) setenv(name, value.c_str(), 1);
    }

    // A child constructs this fixture again, so parent and child must arrive at the same directory
    // for the state and log paths to agree.
    StandInTest::SharedScratchDirectory m_directory;
};

TEST_F(StandInProcess, ConfigurationPersistsAcrossProcesses) {
    const std::string state = m_directory.file("state.json");
    const std::string log = m_directory.file("commands.log");
    environment({{"KRNVXM_FIXTURE", StandInTest::fixturePath("raid_levels.json")},
                 {"KRNVXM_STATE", state},
                 {"KRNVXM_LOG", log}});
    // The first child only writes and the second only reads, each with its own copy of the
    // library, so the values can pass between them only through the state file.
    EXPECT_EXIT(changeConfiguration("\x03\x02\x01\xFF", "FIRST-RUN"), ::testing::ExitedWithCode(0), "");
    EXPECT_EXIT(expectConfiguration("\x03\x02\x01\xFF", "FIRST-RUN"), ::testing::ExitedWithCode(0), "");
    const auto saved = ::StandIn::Json::parse(StandInTest::readFile(state));
    EXPECT_EQ(saved["rom_variables"]["KRHIPL"], "030201FF");
    EXPECT_EQ(saved["controllers"][0]["controller_parameters"]["sAccessID"], "FIRST-RUN");
    std::set<std::string> processes;
    for (const auto& line : StandInTest::readLog(log)) processes.insert(line.at("pid"));
    // Both children appended to the same log, so it has to show two distinct process identifiers.
    EXPECT_EQ(processes.size(), 2u);
}

TEST_F(StandInProcess, AProcessKilledWhileSavingLeavesThePreviousState) {
    const std::string state = m_directory.file("state.json");
    environment({{"KRNVXM_FIXTURE", StandInTest::fixturePath("raid_levels.json")}, {"KRNVXM_STATE", state}});
    EXPECT_EXIT(changeConfiguration("\x01\x00\x02\xFF", "KEPT"), ::testing::ExitedWithCode(0), "");
    // Taken after the first child has finished, as the exact bytes that the interrupted save must
    // leave alone.
    const std::string before = StandInTest::readFile(state);
    setenv("KRNVXM_TEST_CRASH_BEFORE_RENAME", "1", 1);
    // SIGKILL cannot be caught, so the child gets no chance to finish the save or tidy up on its
    // way out.
    EXPECT_EXIT(changeConfiguration("\x02\x00\x01\xFF", "LOST"), ::testing::KilledBySignal(SIGKILL), "");
    unsetenv("KRNVXM_TEST_CRASH_BEFORE_RENAME");
    EXPECT_EQ(StandInTest::readFile(state), before);
    EXPECT_NO_THROW(::StandIn::Json::parse(StandInTest::readFile(state)));
    // A further start must also load the kept state normally, whatever the killed process left
    // beside it.
    EXPECT_EXIT(expectConfiguration("\x01\x00\x02\xFF", "KEPT"), ::testing::ExitedWithCode(0), "");
}

// Child: one BMIC identify, one INQUIRY to a drive, one enumeration past the end.
[[noreturn]] void sendRequests() {
    ChildChecks checks;
    LoadedStandIn standIn = loadStandIn(checks);
    void* controller = arrayController(standIn, checks);
    std::vector<std::uint8_t> identify(512, 0);
    std::uint8_t record[56];
    std::uint8_t sense[32];
    record[8] = 0;
    checks.expect(bmic(standIn, controller, 0x11, 1, identify, record, sense) == 0, "identify");
    void* drive = nullptr;
    // Indexes count from zero, and the log names this drive slot3:pd4.
    checks.expect(standIn.enumerate(controller, 0x8005, 4, &drive, 0, 0) == 0, "fifth drive");
    // A standard INQUIRY asking for 36 bytes; as 36 is 0x24, the log shows these six bytes as
    // 120000002400.
    const std::uint8_t cdb[6] = {0x12, 0, 0, 0, 36, 0};
    std::vector<std::uint8_t> inquiry(36, 0);
    // The SCSI record is as long as the BMIC one but laid out differently: the command block and
    // its length come first, then the data, the timeout of 15 at byte 32, and the sense buffer
    // with its length at byte 48.
    std::uint8_t scsi[56] = {};
    putPointer(scsi, 0, cdb);
    scsi[8] = sizeof cdb;
    putPointer(scsi, 16, inquiry.data());
    put(scsi, 24, 4, inquiry.size());
    put(scsi, 32, 4, 15);
    putPointer(scsi, 40, sense);
    put(scsi, 48, 4, 32);
    std::uint32_t length = 56;
    checks.expect(standIn.control(drive, 0x8002, 1, scsi, &length, nullptr, 0) == 0, "inquiry");
    // The product field of INQUIRY data has a fixed width of 16 bytes, so the 8-character name is
    // expected with 8 blanks behind it.
    checks.expect(StandInTest::text(inquiry.data(), 16, 16) == "VXD1000S        ", "inquiry product");
    void* none = nullptr;
    // Status 3 marks the end of a listing. This must remain the last enumeration here, because the
    // log test examines the last enum entry.
    checks.expect(standIn.enumerate(controller, 0x8005, 12, &none, 0, 0) == 3, "end of the drives");
    checks.finish();
}

TEST_F(StandInProcess, TheCommandLogRecordsWhatWasSent) {
    const std::string log = m_directory.file("commands.log");
    environment({{"KRNVXM_FIXTURE", StandInTest::fixturePath("raid_levels.json")}, {"KRNVXM_LOG", log}});
    EXPECT_EXIT(sendRequests(), ::testing::ExitedWithCode(0), "");
    const auto lines = StandInTest::readLog(log);
    const auto controls = StandInTest::logEntries(lines, "control");
    // Only the identify and the INQUIRY pass through the control entry point; opening and
    // enumerating are separate calls.
    ASSERT_EQ(controls.size(), 2u);
    // The zero values of param, unit and extra come from the record that the helper cleared, while
    // the direction follows from mode 1. The final fields describe the reply, so one line holds
    // both the request and its outcome.
    const StandInTest::LogFields expectedBmic = {
        {"entry", "control"}, {"target", "slot3"},        {"code", "0x8001"},   {"mode", "0x01"},
        {"dir", "in"},        {"rlen", "56"},             {"opcode", "0x11"},   {"param", "0x00000000"},
        {"unit", "0x0000"},   {"extra", "0x00000000"},    {"dlen", "512"},      {"timeout", "0"},
        {"cmdstatus", "0x0000"}, {"scsi", "0x00"},        {"senselen", "0"},    {"status", "0x00000000"}};
    for (const auto& [key, value] : expectedBmic) EXPECT_EQ(controls[0].at(key), value) << key;
    EXPECT_EQ(controls[1].at("target"), "slot3:pd4");
    EXPECT_EQ(controls[1].at("code"), "0x8002");
    EXPECT_EQ(controls[1].at("cdb"), "120000002400");
    EXPECT_EQ(controls[1].at("dlen"), "36");
    EXPECT_EQ(controls[1].at("timeout"), "15");
    EXPECT_EQ(controls[1].at("status"), "0x00000000");
    const auto enumerations = StandInTest::logEntries(lines, "enum");
    ASSERT_FALSE(enumerations.empty());
    // The failed enumeration must be logged like the successful ones before it, with its own
    // status.
    EXPECT_EQ(enumerations.back().at("parent"), "slot3");
    EXPECT_EQ(enumerations.back().at("type"), "0x8005");
    EXPECT_EQ(enumerations.back().at("index"), "12");
    EXPECT_EQ(enumerations.back().at("status"), "0x00000003");
    EXPECT_EQ(StandInTest::logEntries(lines, "init").size(), 1u);
}

// Child: the second identify meets the injected unit attention, the others do not.
[[noreturn]] void meetFaults() {
    ChildChecks checks;
    LoadedStandIn standIn = loadStandIn(checks);
    void* controller = arrayController(standIn, checks);
    // The rule names the second match, so attempts 1 and 3 show that the fault neither fires early
    // nor stays on.
    for (int attempt = 1; attempt <= 3; ++attempt) {
        std::vector<std::uint8_t> identify(512, 0);
        std::uint8_t record[56];
        std::uint8_t sense[32] = {};
        // The injected fault is part of the command's completion, so even the second attempt
        // counts as delivered.
        checks.expect(bmic(standIn, controller, 0x11, 1, identify, record, sense) == 0, "delivered");
        const bool faulted = attempt == 2;
        checks.expect(record[44] == (faulted ? 2 : 0), "SCSI status of attempt " + std::to_string(attempt));
        checks.expect((sense[2] == 6) == faulted, "sense key of attempt " + std::to_string(attempt));
        checks.expect(!faulted || sense[12] == 0x29, "ASC");
        // Each attempt has a fresh zeroed buffer, so a 4 in the first byte means that this very
        // command delivered data; the faulted one must not.
        checks.expect((identify[0] == 4) != faulted, "data of attempt " + std::to_string(attempt));
    }
    void* drive = nullptr;
    checks.expect(standIn.enumerate(controller, 0x8005, 0, &drive, 0, 0) == 0, "drive 0");
    // This rule has no nth and fires on its first match. It is bound to index 1, so the drives on
    // either side still enumerate.
    checks.expect(standIn.enumerate(controller, 0x8005, 1, &drive, 0, 0) == 5, "drive 1 fails");
    checks.expect(standIn.enumerate(controller, 0x8005, 2, &drive, 0, 0) == 0, "drive 2");
    checks.finish();
}

TEST_F(StandInProcess, FaultsFireOnTheNthMatchingCommand) {
    environment({{"KRNVXM_FIXTURE", StandInTest::fixturePath("raid_levels.json")},
                 {"KRNVXM_FAULTS", R"([{"opcode": "0x11", "nth": 2, "sense_key": 6, "asc": "0x29"},
                                       {"entry": "enum", "type": "0x8005", "index": 1, "status": 5}])"}});
    EXPECT_EXIT(meetFaults(), ::testing::ExitedWithCode(0), "");
}

// Child: a good identify, then one that meets an injected unit attention,
// each asked with room for 32 bytes of sense data; the sense length each
// request carries back.
[[noreturn]] void expectSenseLengths(std::uint32_t good, std::uint32_t checkCondition) {
    ChildChecks checks;
    LoadedStandIn standIn = loadStandIn(checks);
    void* controller = arrayController(standIn, checks);
    // The order is tied to the fault rule, which hits the second identify: the good reply has to
    // come first.
    const std::uint32_t expected[] = {good, checkCondition};
    for (const std::uint32_t length : expected) {
        std::vector<std::uint8_t> identify(512, 0);
        std::uint8_t record[56];
        std::uint8_t sense[32] = {};
        checks.expect(bmic(standIn, controller, 0x11, 1, identify, record, sense) == 0, "delivered");
        checks.expect(get(record, 40, 4) == length, "sense length " + std::to_string(get(record, 40, 4)));
    }
    checks.finish();
}

// The command cache answers a read again only from a request that matches
// the stored one, sense length included; the switch lets good replies keep
// the caller's. A CHECK CONDITION carries its fixed-format sense data of 18
// bytes either way.
TEST_F(StandInProcess, AGoodReplyKeepsTheCallersSenseLengthOnlyWithTheSwitch) {
    struct Row {
        const char* name;
        const char* keep;  // KRNVXM_KEEP_SENSE_LENGTH; null: unset
        std::uint32_t good;
    };
    // The last row shows that only the value 1 turns the switch on, not just any value that is
    // set.
    const Row rows[] = {{"unset", nullptr, 0}, {"switched on", "1", 32}, {"any other value", "yes", 0}};
    for (const Row& row : rows) {
        // Every row starts a new child, so the count of matching commands begins again and the
        // second identify meets the fault each time.
        environment({{"KRNVXM_FIXTURE", StandInTest::fixturePath("raid_levels.json")},
                     {"KRNVXM_FAULTS", R"([{"opcode": "0x11", "nth": 2, "sense_key": 6, "asc": "0x29"}])"}});
        if (row.keep != nullptr)
            setenv("KRNVXM_KEEP_SENSE_LENGTH", row.keep, 1);
        else
            unsetenv("KRNVXM_KEEP_SENSE_LENGTH");
        EXPECT_EXIT(expectSenseLengths(row.good, 18), ::testing::ExitedWithCode(0), "") << row.name;
    }
    // The environment helper does not clear this variable, so it is removed here to keep it from
    // the children of later tests.
    unsetenv("KRNVXM_KEEP_SENSE_LENGTH");
}

// Calls init directly, since the helper that finds the controller would report any status other
// than 0 as a failure.
[[noreturn]] void expectInitStatus(std::uint32_t expected) {
    ChildChecks checks;
    LoadedStandIn standIn = loadStandIn(checks);
    const std::uint32_t status = standIn.init();
    checks.expect(status == expected, "init status " + std::to_string(status));
    checks.finish();
}

TEST_F(StandInProcess, ALibraryThatFailsToInitialise) {
    environment({{"KRNVXM_FIXTURE", StandInTest::fixturePath("raid_levels.json")},
                 {"KRNVXM_INIT_STATUS", "0x80000003"}});
    EXPECT_EXIT(expectInitStatus(0x80000003), ::testing::ExitedWithCode(0), "");
    // Setting the environment again also removes the forced status, so the same code must now come
    // from the unreadable fixture alone.
    environment({{"KRNVXM_FIXTURE", m_directory.file("missing.json")}});
    // The last argument is matched against what the child wrote to standard error, so the message
    // is checked along with the status.
    EXPECT_EXIT(expectInitStatus(0x80000003), ::testing::ExitedWithCode(0), "krnvxm: cannot read the fixture");
}

}  // namespace

}  // namespace entry_points_test
