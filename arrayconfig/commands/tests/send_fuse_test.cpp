// The send fuse with the stand-in behind it: while a hold lives, every
// request that may change the controller is refused before the library sees
// it (the stand-in's command log is the oracle), whichever way its data flows
// and whichever library call carries it, while reads and rescans still go
// out; the hold counts what it refused; once it ends, writes go out again.
#include "commands/send_fuse.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "commands/command_cache.h"
#include "commands/library_rom_variables.h"
#include "commands/vexmar_requests.h"
#include "testing/stand_in_handles.h"
#include "testing/stand_in_run.h"

namespace send_fuse_test {

namespace {

using StandInTest::ChildChecks;

constexpr std::uint8_t FUSE_IDENTIFY_CONTROLLER = 0x11;
// A BMIC write: the controller parameters page.
constexpr std::uint8_t FUSE_SET_CONTROLLER_PARAMETERS = 0x95;
constexpr std::uint32_t FUSE_ROOT_TYPE = 0x4002;
constexpr std::uint32_t FUSE_CONTROLLER_TYPE = 0x8000;

std::uint32_t fuseBmic(void* handle, std::uint8_t opcode, std::uint32_t mode, std::uint32_t parameter = 0,
                       std::size_t size = 512)
{
    std::vector<std::uint8_t> data(size, 0);
    std::uint8_t sense[32] = {};
    VexmarBmicRequest request{};
    request.opcode = opcode;
    request.parameter = parameter;
    request.dataBuffer = data.data();
    request.dataLength = static_cast<std::uint32_t>(data.size());
    request.senseBuffer = sense;
    request.senseLength = sizeof sense;
    std::uint32_t length = sizeof request;
    return CacheMod::controlObject(handle, VexmarControl::BMIC, mode, 0, &request, &length, 0, 0);
}

// Under a hold: a write and an extended write refused, a read answered;
// after it a write goes out.
[[noreturn]] void fuseScenario()
{
    ChildChecks checks;
    checks.expect(VexmarLibrary::load() == 0, "load the stand-in");
    void* root = nullptr;
    void* controller = nullptr;
    checks.expect(CacheMod::openObject(nullptr, FUSE_ROOT_TYPE, &root, 0, 0) == 0, "open the root");
    checks.expect(CacheMod::enumObject(root, FUSE_CONTROLLER_TYPE, 0, &controller, 0, 0) == 0, "find the controller");
    {
        const SendFuse::Hold hold;
        checks.expect(SendFuse::held(), "the hold holds the fuse");
        checks.expect(fuseBmic(controller, FUSE_SET_CONTROLLER_PARAMETERS, VexmarControl::MODE_WRITE) ==
                          SendFuse::STATUS_REFUSED_BY_FUSE,
                      "a BMIC write under the hold is refused as the fuse's");
        checks.expect(fuseBmic(controller, FUSE_SET_CONTROLLER_PARAMETERS, VexmarControl::MODE_EXTENDED_WRITE) ==
                          SendFuse::STATUS_REFUSED_BY_FUSE,
                      "an extended write under the hold is refused");
        checks.expect(fuseBmic(controller, FUSE_IDENTIFY_CONTROLLER, VexmarControl::MODE_READ) == 0,
                      "a read under the hold is answered");
        checks.expect(hold.refusals() == 2, "the hold counts the two refusals");
    }
    checks.expect(!SendFuse::held(), "the fuse is released with its hold");
    checks.expect(fuseBmic(controller, FUSE_SET_CONTROLLER_PARAMETERS, VexmarControl::MODE_WRITE) !=
                      SendFuse::STATUS_REFUSED_BY_FUSE,
                  "a write after the hold goes out");
    checks.finish();
}

// A BMIC request without data, as the commands that pause, reset or switch
// the controller send it.
std::uint32_t fuseBmicNoData(void* handle, std::uint8_t opcode, std::uint32_t parameter = 0, std::uint16_t unit = 0)
{
    std::uint8_t sense[32] = {};
    VexmarBmicRequest request{};
    request.opcode = opcode;
    request.parameter = parameter;
    request.unit = unit;
    request.senseBuffer = sense;
    request.senseLength = sizeof sense;
    std::uint32_t length = sizeof request;
    return CacheMod::controlObject(handle, VexmarControl::BMIC, VexmarControl::MODE_NO_DATA, 0, &request, &length, 0,
                                   0);
}

std::uint32_t fuseScsi(void* handle, std::vector<std::uint8_t> cdb, std::uint32_t mode, std::uint32_t dataLength)
{
    std::vector<std::uint8_t> data(dataLength, 0);
    std::uint8_t sense[32] = {};
    VexmarScsiRequest request{};
    request.cdb = cdb.data();
    request.cdbLength = static_cast<std::uint8_t>(cdb.size());
    request.dataBuffer = data.empty() ? nullptr : data.data();
    request.dataLength = dataLength;
    request.senseBuffer = sense;
    request.senseLength = sizeof sense;
    std::uint32_t length = sizeof request;
    return CacheMod::controlObject(handle, VexmarControl::SCSI, mode, 0, &request, &length, 0, 0);
}

std::uint32_t fuseSetInfo(void* handle, std::uint32_t infoClass, std::uint32_t size)
{
    std::vector<std::uint8_t> value(size, 0);
    std::uint32_t length = size;
    return CacheMod::setObjectInfo(handle, infoClass, 0, value.data(), &length);
}

// One request sent under a hold: whether the fuse must refuse it, and the
// stand-in's log line it makes when it gets out (entry, then a field and the
// start of its value).
struct FuseRow {
    const char* name;
    bool refused;
    std::function<std::uint32_t(void*)> send;
    const char* entry;
    const char* field;
    const char* value;
};

const std::vector<FuseRow>& fuseRows()
{
    constexpr std::uint32_t OUT = VexmarControl::MODE_WRITE;
    constexpr std::uint32_t NONE = VexmarControl::MODE_NO_DATA;
    constexpr std::uint32_t OUT_EXTENDED = VexmarControl::MODE_EXTENDED_WRITE;
    static const std::vector<FuseRow> rows = {
        // Changes without data.
        {"pause background activity", true, [](void* c) { return fuseBmicNoData(c, 0x98, 1); }, "control", "opcode",
         "0x98"},
        {"resume background activity", true, [](void* c) { return fuseBmicNoData(c, 0x99, 1); }, "control", "opcode",
         "0x99"},
        {"soft reset", true, [](void* c) { return fuseBmicNoData(c, 0x40); }, "control", "opcode", "0x40"},
        {"toggle the active ROM", true, [](void* c) { return fuseBmicNoData(c, 0xFC); }, "control", "opcode", "0xFC"},
        {"commit the collected firmware", true, [](void* c) { return fuseBmicNoData(c, 0xF7, 2); }, "control",
         "opcode", "0xF7"},
        {"disable the other controller", true, [](void* c) { return fuseBmicNoData(c, 0x89); }, "control", "opcode",
         "0x89"},
        {"re-enable a logical drive: bypass its state", true, [](void* c) { return fuseBmicNoData(c, 0x52, 0, 0); },
         "control", "opcode", "0x52"},
        {"re-enable a logical drive: accept the media exchange", true,
         [](void* c) { return fuseBmicNoData(c, 0xE0, 0, 0); }, "control", "opcode", "0xE0"},
        {"a WRITE BUFFER of length 0 (activate deferred firmware)", true,
         [](void* c) { return fuseScsi(c, {0x3B, 0x0F, 0, 0, 0, 0, 0, 0, 0, 0}, NONE, 0); }, "control", "cdb",
         "3B0F"},
        {"a WRITE BUFFER with data", true,
         [](void* c) { return fuseScsi(c, {0x3B, 0x05, 0, 0, 0, 0, 0, 0, 0x10, 0}, OUT, 16); }, "control", "cdb",
         "3B05"},
        // Data in that changes: lock management takes or gives back the
        // configuration lock and brings in only the controller's answer.
        {"take the configuration lock", true,
         [](void* c) { return fuseBmic(c, 0xD4, VexmarControl::MODE_READ, 0x80002400, 4); }, "control", "param",
         "0x80002400"},
        {"give the configuration lock back", true,
         [](void* c) { return fuseBmic(c, 0xD4, VexmarControl::MODE_READ, 0x80000000, 4); }, "control", "param",
         "0x80000000"},
        // The deletion's notice that a logical drive retires.
        {"the retirement notice", true, [](void* c) { return fuseSetInfo(c, 0x6002, 2); }, "setinfo", "class",
         "0x6002"},
        // Reads, the readiness test and the rescan go out.
        {"a BMIC read", false,
         [](void* c) { return fuseBmic(c, 0x64, VexmarControl::MODE_READ); }, "control", "opcode", "0x64"},
        {"a SCSI read", false,
         [](void* c) { return fuseScsi(c, {0x12, 0, 0, 0, 36, 0}, VexmarControl::MODE_READ, 36); }, "control", "cdb",
         "12"},
        {"test unit ready", false, [](void* c) { return fuseScsi(c, {0x00, 0, 0, 0, 0, 0}, NONE, 0); }, "control",
         "cdb", "000000000000"},
        {"the driver's rescan request", false, [](void* c) { return fuseSetInfo(c, 0x6001, 10); }, "setinfo", "class",
         "0x6001"},
        {"the controller's scan after it", false,
         [](void* c) { return fuseScsi(c, {0x02, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, OUT_EXTENDED, 0); },
         "control", "cdb", "02"},
        // ROM variables: the write refused, the read sent.
        {"a ROM variable write", true,
         [](void*) {
             LibraryRomVariables store;
             const std::uint8_t value[4] = {1, 2, 3, 4};
             return store.write("FuseTestWritten", value, sizeof value) == Common::RomStatus::Failed
                        ? SendFuse::STATUS_REFUSED_BY_FUSE
                        : 0u;
         },
         "control", "variable", "FuseTestWritten"},
        // Whether the stand-in knows the variable does not matter: the log
        // shows the read reached it.
        {"a ROM variable read", false,
         [](void*) {
             LibraryRomVariables store;
             std::uint8_t value[4] = {};
             (void)store.read("FuseTestRead", value, sizeof value);
             return 0u;
         },
         "control", "variable", "FuseTestRead"},
    };
    return rows;
}

bool fuseLogged(const std::vector<StandInTest::LogFields>& log, const FuseRow& row)
{
    for (const auto& line : log) {
        const auto entry = line.find("entry");
        const auto field = line.find(row.field);
        if (entry != line.end() && entry->second == row.entry && field != line.end() &&
            field->second.rfind(row.value, 0) == 0)
            return true;
    }
    return false;
}

// Every row under one hold: a refused request gets the fuse's status, one
// that goes out any other.
[[noreturn]] void fuseRowsScenario()
{
    ChildChecks checks;
    void* controller = StandInHandles::controller();
    checks.expect(controller != nullptr, "find the controller");
    std::size_t refusals = 0;
    std::size_t expected = 0;
    {
        const SendFuse::Hold hold;
        for (const FuseRow& row : fuseRows()) {
            const bool refused = row.send(controller) == SendFuse::STATUS_REFUSED_BY_FUSE;
            checks.expect(refused == row.refused,
                          std::string(row.name) + (row.refused ? ": not refused" : ": refused"));
            expected += row.refused ? 1 : 0;
        }
        refusals = hold.refusals();
    }
    checks.expect(refusals == expected, "the hold counts " + std::to_string(refusals) + " refusals, not " +
                                             std::to_string(expected));
    checks.finish();
}

// A controller-parameters write held back in the virtual state, then saved
// under a hold: the save sends nothing and the write stays queued; saved
// again after the hold, it goes out.
[[noreturn]] void fuseSaveScenario()
{
    ChildChecks checks;
    checks.expect(VexmarLibrary::load() == 0, "load the stand-in");
    CacheMod::CacheModuleSettings module{2, 2, 2, 2};
    checks.expect(CacheMod::moduleSettings(&module) == 0, "switch the cache and its virtual state on");
    void* root = nullptr;
    void* controller = nullptr;
    checks.expect(CacheMod::openObject(nullptr, FUSE_ROOT_TYPE, &root, 0, 0) == 0, "open the root");
    checks.expect(CacheMod::enumObject(root, FUSE_CONTROLLER_TYPE, 0, &controller, 0, 0) == 0, "find the controller");
    checks.expect(fuseBmic(controller, 0x63, VexmarControl::MODE_WRITE) == 0, "the write is held back");
    std::uint16_t unsaved = 0;
    {
        const SendFuse::Hold hold;
        checks.expect(CacheMod::saveVirtualState(controller) == SendFuse::STATUS_REFUSED_BY_FUSE,
                      "the save under the hold is refused as the fuse's");
        checks.expect(hold.refusals() == 1, "the hold counts the queued write");
    }
    checks.expect(CacheMod::hasUnsavedCommands(controller, &unsaved, nullptr) == 0 && unsaved == 1,
                  "the write stays queued");
    checks.expect(CacheMod::saveVirtualState(controller) == 0, "the save after the hold");
    checks.finish();
}

class SendFuseRun : public StandInRun {};

TEST_F(SendFuseRun, WritesUnderAHoldNeverReachTheLibrary)
{
    environment("bmic_pages.json");
    EXPECT_CHILD_PASSES(fuseScenario());
    // Of the writes only the one after the hold reached the library; the
    // fuse's own statuses were checked in the child.
    std::size_t writes = 0;
    for (const auto& line : StandInTest::readLog(log()))
        writes += line.at("entry") == "control" && line.count("opcode") && line.at("opcode") == "0x95" ? 1 : 0;
    EXPECT_EQ(writes, 1u);
}

TEST_F(SendFuseRun, UnderAHoldOnlyReadsAndRescansReachTheLibrary)
{
    environment("bmic_pages.json");
    EXPECT_CHILD_PASSES(fuseRowsScenario());
    const auto lines = StandInTest::readLog(log());
    for (const FuseRow& row : fuseRows())
        EXPECT_EQ(fuseLogged(lines, row), !row.refused) << row.name;
}

TEST_F(SendFuseRun, ASaveOfTheVirtualStateUnderAHoldSendsNothing)
{
    environment("bmic_pages.json");
    EXPECT_CHILD_PASSES(fuseSaveScenario());
    // Only the save after the hold sent the write.
    std::size_t writes = 0;
    for (const std::string& opcode : bmicOpcodes())
        writes += opcode == "0x63" ? 1 : 0;
    EXPECT_EQ(writes, 1u);
}

}  // namespace

}  // namespace send_fuse_test
