// The command cache with the stand-in behind it: which calls reach the
// library (its command log is the oracle) when the cache answers repeated
// reads, when writes make them stale, and when callers bypass it; and the
// settings routines' answers.
#include "commands/command_cache.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "commands/vexmar_requests.h"
#include "testing/stand_in_handles.h"
#include "testing/stand_in_run.h"

namespace command_cache_test {

namespace {

using StandInTest::ChildChecks;

constexpr std::uint8_t CC_IDENTIFY_CONTROLLER = 0x11;
constexpr std::uint8_t CC_PAUSE_BACKGROUND_ACTIVITY = 0x98;
constexpr std::uint32_t CC_ROOT_TYPE = 0x4002;
constexpr std::uint32_t CC_CONTROLLER_TYPE = 0x8000;
constexpr std::uint8_t CC_ON = 2;
constexpr std::uint8_t CC_OFF = 1;

// One step of a scenario, sent to the fixture's first controller.
enum class CcStep {
    READ,               // IDENTIFY CONTROLLER, 512 bytes
    READ_LONGER,        // the same with 1024 bytes
    READ_BYPASSING,     // with the flag that skips the lookup
    READ_NOT_STORED,    // with the flag that skips the store
    NO_DATA_COMMAND,    // pause background activity
    INQUIRY,            // SCSI INQUIRY, 36 bytes
    INFO,               // object information class 1
    SET_INFO,           // object information write, class 0x6001
    SWITCH_OFF,         // the controller's device cache off
};

std::uint32_t ccBmic(void* handle, std::uint8_t opcode, std::uint32_t mode, std::uint32_t dataLength, std::uint32_t flags)
{
    std::vector<std::uint8_t> data(dataLength, 0);
    std::uint8_t sense[32] = {};
    VexmarBmicRequest request{};
    request.opcode = opcode;
    request.dataBuffer = dataLength != 0 ? data.data() : nullptr;
    request.dataLength = dataLength;
    request.senseBuffer = sense;
    request.senseLength = sizeof sense;
    std::uint32_t length = sizeof request;
    return CacheMod::controlObject(handle, VexmarControl::BMIC, mode, flags, &request, &length, 0, 0);
}

std::uint32_t ccInquiry(void* handle)
{
    const std::uint8_t cdb[6] = {0x12, 0, 0, 0, 36, 0};
    std::uint8_t data[36] = {};
    std::uint8_t sense[32] = {};
    VexmarScsiRequest request{};
    request.cdb = cdb;
    request.cdbLength = sizeof cdb;
    request.dataBuffer = data;
    request.dataLength = sizeof data;
    request.senseBuffer = sense;
    request.senseLength = sizeof sense;
    std::uint32_t length = sizeof request;
    return CacheMod::controlObject(handle, VexmarControl::SCSI, VexmarControl::MODE_READ, 0, &request, &length, 0, 0);
}

// Switches the cache on as the program's start-up would, finds the first
// controller through the layer and runs the steps; every call must be
// answered.
[[noreturn]] void ccRunScenario(bool cacheOn, const std::vector<CcStep>& steps)
{
    ChildChecks checks;
    checks.expect(VexmarLibrary::load() == 0, "load the stand-in");
    CacheMod::CacheModuleSettings module{static_cast<std::uint8_t>(cacheOn ? CC_ON : CC_OFF), CC_OFF, CC_ON, CC_ON};
    checks.expect(CacheMod::moduleSettings(&module) == 0, "switch the cache");
    void* root = nullptr;
    void* controller = nullptr;
    checks.expect(CacheMod::openObject(nullptr, CC_ROOT_TYPE, &root, 0, 0) == 0, "open the root");
    checks.expect(CacheMod::enumObject(root, CC_CONTROLLER_TYPE, 0, &controller, 0, 0) == 0, "find the controller");
    for (const CcStep step : steps) {
        std::uint32_t status = 0;
        switch (step) {
        case CcStep::READ: status = ccBmic(controller, CC_IDENTIFY_CONTROLLER, VexmarControl::MODE_READ, 512, 0); break;
        case CcStep::READ_LONGER: status = ccBmic(controller, CC_IDENTIFY_CONTROLLER, VexmarControl::MODE_READ, 1024, 0); break;
        case CcStep::READ_BYPASSING:
            status = ccBmic(controller, CC_IDENTIFY_CONTROLLER, VexmarControl::MODE_READ, 512, CacheMod::FLAG_BYPASS_LOOKUP);
            break;
        case CcStep::READ_NOT_STORED:
            status = ccBmic(controller, CC_IDENTIFY_CONTROLLER, VexmarControl::MODE_READ, 512, CacheMod::FLAG_BYPASS_STORE);
            break;
        case CcStep::NO_DATA_COMMAND:
            status = ccBmic(controller, CC_PAUSE_BACKGROUND_ACTIVITY, VexmarControl::MODE_NO_DATA, 0, 0);
            break;
        case CcStep::INQUIRY: status = ccInquiry(controller); break;
        case CcStep::INFO: {
            std::uint8_t record[1024] = {};
            std::uint32_t length = 624;
            status = CacheMod::getObjectInfo(controller, 1, 0, record, &length);
            break;
        }
        case CcStep::SET_INFO: {
            std::uint32_t length = 0;
            status = CacheMod::setObjectInfo(controller, 0x6001, 0, nullptr, &length);
            break;
        }
        case CcStep::SWITCH_OFF: {
            CacheMod::DeviceCacheSettings settings{controller, CC_OFF, 0, 0};
            status = CacheMod::deviceCacheSettings(&settings);
            break;
        }
        }
        checks.expect(status == 0, "a step was not answered");
    }
    checks.finish();
}

// The scenarios ask the stand-in to keep the caller's sense length; the
// variable must not reach the tests that run after them.
class CommandCache : public StandInRun {
protected:
    void TearDown() override { ::unsetenv("KRNVXM_KEEP_SENSE_LENGTH"); }
};

// What reached the library after the start: each control call as its opcode
// or CDB byte 0, each information call as its entry.
std::vector<std::string> ccLibraryCalls(const std::vector<StandInTest::LogFields>& log)
{
    std::vector<std::string> calls;
    for (const auto& line : log) {
        const std::string entry = line.at("entry");
        if (entry == "control")
            calls.push_back(line.count("opcode") ? line.at("opcode") + "/" + line.at("dlen") : line.at("cdb").substr(0, 2));
        else if (entry == "getinfo" || entry == "setinfo")
            calls.push_back(entry);
    }
    return calls;
}

TEST_F(CommandCache, RepeatedReadsReachTheLibraryOnlyWhenNothingValidIsKept)
{
    struct Row {
        const char* name;
        bool cacheOn;
        std::vector<CcStep> steps;
        std::vector<std::string> reached;
        const char* faults;
    };
    const Row rows[] = {
        {"read, read: one read", true, {CcStep::READ, CcStep::READ}, {"0x11/512"}, ""},
        {"cache off: every read", false, {CcStep::READ, CcStep::READ}, {"0x11/512", "0x11/512"}, ""},
        {"read, command, read: the command makes it stale", true, {CcStep::READ, CcStep::NO_DATA_COMMAND, CcStep::READ},
         {"0x11/512", "0x98/0", "0x11/512"}, ""},
        {"a read that skips the lookup", true, {CcStep::READ, CcStep::READ_BYPASSING}, {"0x11/512", "0x11/512"}, ""},
        {"a read that is not stored", true, {CcStep::READ_NOT_STORED, CcStep::READ, CcStep::READ}, {"0x11/512", "0x11/512"}, ""},
        {"a longer read goes out and answers shorter ones", true, {CcStep::READ, CcStep::READ_LONGER, CcStep::READ},
         {"0x11/512", "0x11/1024"}, ""},
        {"a refused reply is not kept", true, {CcStep::READ, CcStep::READ}, {"0x11/512", "0x11/512"},
         R"([{"opcode": "0x11", "sense_key": 2, "asc": 4}])"},
        {"a controller whose cache is off", true, {CcStep::SWITCH_OFF, CcStep::READ, CcStep::READ}, {"0x11/512", "0x11/512"}, ""},
        {"SCSI reads", true, {CcStep::INQUIRY, CcStep::INQUIRY}, {"12"}, ""},
        {"SCSI reads after a command", true, {CcStep::INQUIRY, CcStep::NO_DATA_COMMAND, CcStep::INQUIRY}, {"12", "0x98/0", "12"}, ""},
        {"information, twice", true, {CcStep::INFO, CcStep::INFO}, {"getinfo"}, ""},
        {"information after a write of information", true, {CcStep::INFO, CcStep::SET_INFO, CcStep::INFO},
         {"getinfo", "setinfo", "getinfo"}, ""},
    };
    for (const Row& row : rows) {
        environment("bmic_pages.json", row.faults, {{"KRNVXM_KEEP_SENSE_LENGTH", "1"}});
        ::unlink(log().c_str());
        EXPECT_CHILD_PASSES(ccRunScenario(row.cacheOn, row.steps)) << row.name;
        std::vector<std::string> reached = ccLibraryCalls(StandInTest::readLog(log()));
        // The controller's own discovery calls come first; only the steps count.
        std::vector<std::string> steps;
        bool started = false;
        for (const auto& call : reached) {
            started = started || call.rfind("0x", 0) == 0 || call == "12" || call == "getinfo" || call == "setinfo";
            if (started)
                steps.push_back(call);
        }
        EXPECT_EQ(steps, row.reached) << row.name;
    }
}

TEST_F(CommandCache, RootOpensAskForARescanOnceUntilAWriteEmptiesTheCaches)
{
    environment("bmic_pages.json");
    EXPECT_CHILD_PASSES(([] {
        ChildChecks checks;
        checks.expect(VexmarLibrary::load() == 0, "load");
        CacheMod::CacheModuleSettings module{CC_ON, CC_OFF, CC_ON, CC_ON};
        CacheMod::moduleSettings(&module);
        void* root = nullptr;
        void* controller = nullptr;
        CacheMod::openObject(nullptr, 0x4001, &root, 0, 0);
        CacheMod::openObject(nullptr, 0x4001, &root, 0, 0);
        CacheMod::openObject(nullptr, CC_ROOT_TYPE, &root, 0, 0);
        CacheMod::enumObject(root, CC_CONTROLLER_TYPE, 0, &controller, 0, 0);
        ccBmic(controller, CC_PAUSE_BACKGROUND_ACTIVITY, VexmarControl::MODE_NO_DATA, 0, 0);
        CacheMod::openObject(nullptr, 0x4001, &root, 0, 0);
        checks.finish();
    }()));
    std::vector<std::string> types;
    for (const auto& line : logged("open"))
        types.push_back(line.at("type"));
    const std::vector<std::string> expected = {"0x4001", "0x0001", "0x4002", "0x4001"};
    EXPECT_EQ(types, expected);
}

TEST(CommandCacheSettings, AnswersAndSwitchesAsAskedAndDropsEverythingWhenSwitched)
{
    CacheMod::CacheModuleSettings ask{0, 0, 0, 0};
    ASSERT_EQ(CacheMod::moduleSettings(&ask), 0u);
    EXPECT_EQ(ask.cacheMod, CC_OFF);
    EXPECT_EQ(ask.virtualState, CC_OFF);
    // The other switches stay off while the cache is.
    CacheMod::CacheModuleSettings virtualOnly{0, CC_ON, CC_ON, CC_ON};
    CacheMod::moduleSettings(&virtualOnly);
    CacheMod::CacheModuleSettings again{0, 0, 0, 0};
    CacheMod::moduleSettings(&again);
    EXPECT_EQ(again.virtualState, CC_OFF);
    EXPECT_EQ(again.deviceCacheDefault, CC_OFF);
    EXPECT_EQ(CacheMod::moduleSettings(nullptr), CacheMod::CACHE_STATUS_BAD_ARGUMENT);

    CacheMod::DeviceCacheSettings unknown{reinterpret_cast<void*>(0x1234), 0, 0, 0};
    EXPECT_EQ(CacheMod::deviceCacheSettings(&unknown), CacheMod::CACHE_STATUS_NO_STATE);
    EXPECT_EQ(CacheMod::deviceCacheSettings(nullptr), CacheMod::CACHE_STATUS_BAD_ARGUMENT);
    std::uint16_t unsaved = 7;
    // A handle the layer holds no state for is answered as such, whatever
    // the virtual state.
    EXPECT_EQ(CacheMod::hasUnsavedCommands(nullptr, &unsaved, nullptr), CacheMod::CACHE_STATUS_NO_STATE);
    EXPECT_EQ(unsaved, 7);
}

}  // namespace

}  // namespace command_cache_test
