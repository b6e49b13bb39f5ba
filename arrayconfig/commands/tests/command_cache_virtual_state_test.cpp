// The command cache's virtual state against the stand-in: a configuration
// write made virtually in the cache must read back exactly as the stand-in reads it
// back once the save has really sent the write (the stand-in is the oracle);
// the save sends the queue in the order it was made and keeps what the
// controller did not take; transactions roll the caches back. The command
// log shows which calls reached the library.
#include "commands/command_cache.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "commands/vexmar_requests.h"
#include "testing/stand_in_handles.h"
#include "testing/stand_in_run.h"

namespace command_cache_virtual_state_test {

namespace {

using StandInTest::ChildChecks;
using VsBytes = std::vector<std::uint8_t>;

constexpr std::uint8_t VS_ON = 2;
constexpr std::uint32_t VS_READ = VexmarControl::MODE_READ;
constexpr std::uint32_t VS_WRITE = VexmarControl::MODE_WRITE;
constexpr std::uint32_t VS_NO_DATA = VexmarControl::MODE_NO_DATA;

struct VsCommand {
    std::uint8_t opcode;
    std::uint16_t unit;
    std::uint32_t mode;
    std::uint32_t length;
    std::uint32_t parameter = 0;
};

std::uint32_t vsSend(void* handle, const VsCommand& command, VsBytes& data, std::uint32_t flags = 0)
{
    data.resize(command.mode == VS_NO_DATA ? 0 : command.length);
    std::uint8_t sense[32] = {};
    VexmarBmicRequest request{};
    request.opcode = command.opcode;
    request.unit = command.unit;
    request.parameter = command.parameter;
    request.dataBuffer = data.empty() ? nullptr : data.data();
    request.dataLength = static_cast<std::uint32_t>(data.size());
    request.senseBuffer = sense;
    request.senseLength = sizeof sense;
    std::uint32_t length = sizeof request;
    const std::uint32_t status =
        CacheMod::controlObject(handle, VexmarControl::BMIC, command.mode, flags, &request, &length, 0, 0);
    if (status == 0 && command.mode == VS_READ && request.scsiStatus != 0)
        return 0xFFFF;
    return status;
}

VsBytes vsRead(void* handle, const VsCommand& command)
{
    VsBytes data;
    return vsSend(handle, command, data) == 0 ? data : VsBytes();
}

// The cache switched on with the virtual state, the fixture's first
// controller found through the layer so that it has a cache state.
void* vsStart(ChildChecks& checks)
{
    checks.expect(VexmarLibrary::load() == 0, "load the stand-in");
    CacheMod::CacheModuleSettings module{VS_ON, VS_ON, VS_ON, VS_ON};
    checks.expect(CacheMod::moduleSettings(&module) == 0, "switch the cache on");
    void* root = nullptr;
    void* controller = nullptr;
    checks.expect(CacheMod::openObject(nullptr, StandInHandles::ROOT_ARRAY_CONTROLLERS, &root, 0, 0) == 0, "root");
    checks.expect(CacheMod::enumObject(root, StandInHandles::HOST_DEVICE, 0, &controller, 0, 0) == 0, "controller");
    return controller;
}

bool vsUnsaved(void* handle)
{
    std::uint16_t unsaved = 0;
    return CacheMod::hasUnsavedCommands(handle, &unsaved, nullptr) == 0 && unsaved == 1;
}

std::string vsFirstDifference(const VsBytes& virtualBytes, const VsBytes& made, std::size_t skipFrom,
                              std::size_t skipTo)
{
    if (virtualBytes.size() != made.size())
        return "lengths " + std::to_string(virtualBytes.size()) + " and " + std::to_string(made.size());
    for (std::size_t i = 0; i < virtualBytes.size(); ++i)
        if ((i < skipFrom || i >= skipTo) && virtualBytes[i] != made[i])
            return "byte " + std::to_string(i) + ": virtual " + std::to_string(virtualBytes[i]) + ", made " +
                   std::to_string(made[i]);
    return "";
}

void vsPutLe(VsBytes& bytes, std::size_t offset, std::size_t width, std::uint64_t value)
{
    for (std::size_t i = 0; i < width; ++i, value >>= 8)
        bytes.at(offset + i) = static_cast<std::uint8_t>(value);
}

void vsPut16(VsBytes& bytes, std::size_t offset, std::uint16_t value)
{
    vsPutLe(bytes, offset, 2, value);
}

std::uint64_t vsGetLe(const VsBytes& bytes, std::size_t offset, std::size_t width)
{
    std::uint64_t value = 0;
    for (std::size_t i = width; i-- > 0;)
        value = (value << 8) | bytes.at(offset + i);
    return value;
}

// The opcodes and lengths of the BMIC commands that reached the library.
std::vector<std::string> vsReached(const std::vector<StandInTest::LogFields>& controls)
{
    std::vector<std::string> reached;
    for (const auto& line : controls)
        if (line.count("opcode"))
            reached.push_back(line.at("opcode") + "/" + line.at("dlen"));
    return reached;
}

// Cache hits need the stand-in to keep the caller's sense length on good
// replies; the variable must not reach the tests that run after these.
class CommandCacheVirtualState : public StandInRun {
protected:
    void SetUp() override
    {
        StandInRun::SetUp();
        ::setenv("KRNVXM_KEEP_SENSE_LENGTH", "1", 1);
    }
    void TearDown() override { ::unsetenv("KRNVXM_KEEP_SENSE_LENGTH"); }
};

struct VirtualWriteRow {
    const char* name;
    VsCommand mirror;
    VsCommand write;
    // The payload, from the mirror read's reply before the write.
    std::function<VsBytes(const VsBytes&)> payload;
    // Bytes the stand-in keeps as sent where a controller derives them;
    // checked against hand-worked values instead.
    std::size_t derivedFrom = 0;
    std::size_t derivedTo = 0;
    VsBytes derived = {};
    // A second write of the same opcode made virtually after the first, where there
    // is one: both must be saved, in the order made.
    VsCommand then = {};
    std::function<VsBytes(const VsBytes&)> thenPayload = {};
};

[[noreturn]] void vsVirtualWriteScenario(const VirtualWriteRow& row)
{
    ChildChecks checks;
    void* controller = vsStart(checks);
    const VsBytes before = vsRead(controller, row.mirror);
    checks.expect(!before.empty(), "the first read");
    VsBytes payload = row.payload(before);
    checks.expect(vsSend(controller, row.write, payload) == 0, "the write is made virtually");
    if (row.thenPayload) {
        VsBytes thenPayload = row.thenPayload(before);
        checks.expect(vsSend(controller, row.then, thenPayload) == 0, "the second write is made virtually");
    }
    checks.expect(vsUnsaved(controller), "the write is queued");
    const VsBytes virtualBytes = vsRead(controller, row.mirror);
    checks.expect(virtualBytes != before, "the virtual read shows the write");
    checks.expect(CacheMod::saveVirtualState(controller) == 0, "the save");
    checks.expect(!vsUnsaved(controller), "nothing queued after the save");
    const VsBytes made = vsRead(controller, row.mirror);
    const std::string difference = vsFirstDifference(virtualBytes, made, row.derivedFrom, row.derivedTo);
    checks.expect(difference.empty(), "virtual and made differ at " + difference);
    if (!row.derived.empty())
        checks.expect(VsBytes(virtualBytes.begin() + static_cast<long>(row.derivedFrom),
                              virtualBytes.begin() + static_cast<long>(row.derivedTo)) == row.derived,
                      "the derived bytes");
    checks.finish();
}

TEST_F(CommandCacheVirtualState, VirtualWritesReadBackAsTheControllerReadsThemOnceMade)
{
    const VirtualWriteRow rows[] = {
        {"controller parameters: queue depth 31 to 17", {0x64, 0, VS_READ, 512}, {0x63, 0, VS_WRITE, 512},
         [](const VsBytes& before) {
             VsBytes payload = before;
             vsPut16(payload, 6, 17);
             return payload;
         }},
        {"monitoring delay 10 to 25", {0x72, 0, VS_READ, 512}, {0x62, 0, VS_WRITE, 512},
         [](const VsBytes&) {
             VsBytes payload(512, 0);
             vsPut16(payload, 0, 25);
             return payload;
         }},
        {"surface-analysis delay 15 to 40", {0x70, 0, VS_READ, 1536}, {0x60, 0, VS_WRITE, 512},
         [](const VsBytes&) {
             VsBytes payload(512, 0);
             vsPut16(payload, 0, 40);
             return payload;
         }},
        {"server names", {0xD7, 0, VS_READ, 2048}, {0xD6, 0, VS_WRITE, 2048},
         [](const VsBytes& before) {
             VsBytes payload = before;
             std::memcpy(payload.data(), "HOSTA", 5);
             return payload;
         }},
        {"label of logical drive 0", {0x10, 0, VS_READ, 512}, {0x57, 0, VS_WRITE, 512},
         [](const VsBytes& identify) {
             VsBytes payload(512, 0);
             std::memcpy(payload.data(), identify.data() + 26, 4);
             std::memcpy(payload.data() + 4, "staged", 6);
             return payload;
         }},
        {"failed logical drive 0 re-enabled", {0x12, 0, VS_READ, 1536}, {0x52, 0, VS_NO_DATA, 0},
         [](const VsBytes&) { return VsBytes(); }},
        {"media exchange of logical drive 0 accepted", {0x12, 0, VS_READ, 1536}, {0xE0, 0, VS_NO_DATA, 0},
         [](const VsBytes&) { return VsBytes(); }},
        // 33 and 67 of 100 units: 33 % and 67 % reported to the nearest
        // multiple of 5, 35 and 65.
        {"cache sizes 33 and 67 of 100", {0xC1, 0, VS_READ, 512}, {0xC0, 0, VS_WRITE, 512},
         [](const VsBytes& before) {
             VsBytes payload = before;
             vsPut16(payload, 4, 33);
             vsPut16(payload, 6, 67);
             vsPut16(payload, 38, 100);
             payload.at(217) = 0;
             return payload;
         },
         224, 226, {35, 65}},
        // The whole status record (1536 bytes) and then the delay record
        // (512) go out under one opcode: the read shows the record as
        // written with the later delay, 40, in wSurfaceDelay (offset 100).
        {"surface-analysis status record, then its delay", {0x70, 0, VS_READ, 1536}, {0x60, 0, VS_WRITE, 1536},
         [](const VsBytes& before) {
             VsBytes payload = before;
             vsPut16(payload, 0, 3);       // wCurrentDrive
             vsPut16(payload, 98, 77);     // wTimerRemaining
             vsPut16(payload, 100, 9);     // wSurfaceDelay
             vsPut16(payload, 1390, 2);    // wCurrentVolume
             payload.at(1392) = 45;        // bInitializationPercentageComplete
             return payload;
         },
         0, 0, {}, {0x60, 0, VS_WRITE, 512},
         [](const VsBytes&) {
             VsBytes payload(512, 0);
             vsPut16(payload, 0, 40);
             return payload;
         }},
    };
    for (const VirtualWriteRow& row : rows) {
        environment("bmic_pages.json");
        ::unlink(log().c_str());
        EXPECT_CHILD_PASSES(vsVirtualWriteScenario(row)) << row.name;
        // The first read, the write only when saved, the read after it.
        auto entry = [](const VsCommand& command) {
            char opcode[8];
            std::snprintf(opcode, sizeof opcode, "0x%02X", command.opcode);
            return std::string(opcode) + "/" + std::to_string(command.mode == VS_NO_DATA ? 0 : command.length);
        };
        std::vector<std::string> expected = {entry(row.mirror), entry(row.write)};
        if (row.thenPayload)
            expected.push_back(entry(row.then));
        expected.push_back(entry(row.mirror));
        EXPECT_EQ(vsReached(logged("control")), expected) << row.name;
    }
}

enum class VsStep {
    QUEUE_PARAMETERS,  // 0x63, controller parameters as read
    QUEUE_MNP,         // 0x62, delay 25
    QUEUE_SURFACE,     // 0x60, delay 40
    CREATE,            // 0x51 on unit 5
    JOIN,              // 0x5E on unit 0
    STATISTICS,        // 0xF3, no handler and not on the pass list
    PAUSE,             // 0x98, on the pass list
    SAVE_FAILS,
    SAVE,
};

[[noreturn]] void vsStepScenario(const std::vector<VsStep>& steps, const std::vector<bool>& expectQueued)
{
    ChildChecks checks;
    void* controller = vsStart(checks);
    for (std::size_t n = 0; n < steps.size(); ++n) {
        VsBytes payload(512, 0);
        std::uint32_t status = 0;
        std::uint32_t expected = 0;
        switch (steps[n]) {
        case VsStep::QUEUE_PARAMETERS:
            payload = vsRead(controller, {0x64, 0, VS_READ, 512});
            status = vsSend(controller, {0x63, 0, VS_WRITE, 512}, payload);
            break;
        case VsStep::QUEUE_MNP:
            vsPut16(payload, 0, 25);
            status = vsSend(controller, {0x62, 0, VS_WRITE, 512}, payload);
            break;
        case VsStep::QUEUE_SURFACE:
            vsPut16(payload, 0, 40);
            status = vsSend(controller, {0x60, 0, VS_WRITE, 512}, payload);
            break;
        case VsStep::CREATE:
            status = vsSend(controller, {0x51, 5, VS_WRITE, 512}, payload);
            expected = CacheMod::CACHE_STATUS_REFUSED;
            break;
        case VsStep::JOIN:
            status = vsSend(controller, {0x5E, 0, VS_WRITE, 512}, payload);
            expected = CacheMod::CACHE_STATUS_REFUSED;
            break;
        case VsStep::STATISTICS:
            status = vsSend(controller, {0xF3, 0, VS_WRITE, 512}, payload);
            expected = CacheMod::CACHE_STATUS_REFUSED;
            break;
        case VsStep::PAUSE:
            status = vsSend(controller, {0x98, 0, VS_NO_DATA, 0}, payload);
            expected = vsUnsaved(controller) ? CacheMod::CACHE_STATUS_REFUSED : 0;
            break;
        case VsStep::SAVE_FAILS: checks.expect(CacheMod::saveVirtualState(controller) != 0, "the save fails"); break;
        case VsStep::SAVE: status = CacheMod::saveVirtualState(controller); break;
        }
        checks.expect(status == expected, "step " + std::to_string(n) + " answered " + std::to_string(status));
        checks.expect(vsUnsaved(controller) == expectQueued.at(n), "queue after step " + std::to_string(n));
    }
    checks.finish();
}

TEST_F(CommandCacheVirtualState, WritesAreQueuedRefusedOrPassedAndSavedInTheOrderMade)
{
    using S = VsStep;
    struct Row {
        const char* name;
        std::vector<VsStep> steps;
        std::vector<bool> queued;  // after each step
        const char* faults;
        std::vector<std::string> reached;  // writes and commands only
    };
    const Row rows[] = {
        {"saved in the order made, not by opcode", {S::QUEUE_PARAMETERS, S::QUEUE_MNP, S::QUEUE_SURFACE, S::SAVE},
         {true, true, true, false}, "", {"0x63/512", "0x62/512", "0x60/512"}},
        {"a rewrite keeps its place and sends the last payload once",
         {S::QUEUE_MNP, S::QUEUE_SURFACE, S::QUEUE_MNP, S::SAVE}, {true, true, true, false}, "",
         {"0x62/512", "0x60/512"}},
        {"creating and joining logical drives are refused, not lost", {S::CREATE, S::JOIN}, {false, false}, "", {}},
        {"a command with no virtual form is refused", {S::STATISTICS}, {false}, "", {}},
        {"a listed command goes out while nothing is queued", {S::PAUSE, S::QUEUE_MNP, S::PAUSE}, {false, true, true},
         "", {"0x98/0"}},
        {"an undelivered write and the ones after it stay queued",
         {S::QUEUE_PARAMETERS, S::QUEUE_MNP, S::QUEUE_SURFACE, S::SAVE_FAILS, S::SAVE}, {true, true, true, true, false},
         R"([{"opcode": "0x62", "status": "0x80000001"}])", {"0x63/512", "0x62/512", "0x62/512", "0x60/512"}},
        {"a write the controller refuses is a failed save",
         {S::QUEUE_PARAMETERS, S::QUEUE_MNP, S::SAVE_FAILS, S::SAVE}, {true, true, true, false},
         R"([{"opcode": "0x62", "sense_key": 5, "asc": "0x24"}])", {"0x63/512", "0x62/512", "0x62/512"}},
    };
    for (const Row& row : rows) {
        environment("bmic_pages.json", row.faults);
        ::unlink(log().c_str());
        EXPECT_CHILD_PASSES(vsStepScenario(row.steps, row.queued)) << row.name;
        std::vector<std::string> reached;
        for (const auto& call : vsReached(logged("control")))
            if (call.rfind("0x64/", 0) != 0)
                reached.push_back(call);
        EXPECT_EQ(reached, row.reached) << row.name;
    }
}

// Begin, write, begin, write, roll back twice: each read is answered from
// the cache as it stood at the matching begin, and nothing reaches the
// library but the first reads.
TEST_F(CommandCacheVirtualState, RollBacksRestoreTheCachesOfEachLevelAndASaveClosesThem)
{
    environment("bmic_pages.json");
    EXPECT_CHILD_PASSES(([] {
        ChildChecks checks;
        void* controller = vsStart(checks);
        const VsCommand parameters{0x64, 0, VS_READ, 512};
        const VsCommand mnp{0x72, 0, VS_READ, 512};
        const VsBytes parametersBefore = vsRead(controller, parameters);
        const VsBytes mnpBefore = vsRead(controller, mnp);
        std::uint32_t depth = 9;
        checks.expect(CacheMod::rollbackTransaction(controller) == CacheMod::CACHE_STATUS_TRANSACTION_REFUSED,
                      "no level yet");
        checks.expect(CacheMod::beginTransaction(controller) == 0, "first begin");
        VsBytes changed = parametersBefore;
        vsPut16(changed, 6, 17);
        checks.expect(vsSend(controller, {0x63, 0, VS_WRITE, 512}, changed) == 0, "parameters made virtually");
        checks.expect(CacheMod::beginTransaction(controller) == 0, "second begin");
        VsBytes delay(512, 0);
        vsPut16(delay, 0, 25);
        checks.expect(vsSend(controller, {0x62, 0, VS_WRITE, 512}, delay) == 0, "delay made virtually");
        checks.expect(CacheMod::getTransactionDepth(controller, &depth) == 0 && depth == 2, "two levels");
        checks.expect(CacheMod::rollbackTransaction(controller) == 0, "first roll-back");
        checks.expect(vsRead(controller, mnp) == mnpBefore, "the delay is rolled back");
        checks.expect(vsRead(controller, parameters) == changed, "the parameters stay virtual");
        checks.expect(CacheMod::rollbackTransaction(controller) == 0, "second roll-back");
        checks.expect(vsRead(controller, parameters) == parametersBefore, "the parameters are rolled back");
        checks.expect(!vsUnsaved(controller), "nothing queued");
        checks.expect(CacheMod::rollbackTransaction(controller) == CacheMod::CACHE_STATUS_TRANSACTION_REFUSED,
                      "no level left");
        // A level begun before a save cannot bring the saved write back to
        // be sent a second time.
        checks.expect(CacheMod::beginTransaction(controller) == 0, "begin before the save");
        checks.expect(vsSend(controller, {0x63, 0, VS_WRITE, 512}, changed) == 0, "made virtually again");
        checks.expect(CacheMod::saveVirtualState(controller) == 0, "save");
        checks.expect(CacheMod::getTransactionDepth(controller, &depth) == 0 && depth == 0, "the save closed the level");
        checks.expect(CacheMod::rollbackTransaction(controller) == CacheMod::CACHE_STATUS_TRANSACTION_REFUSED,
                      "nothing to roll back to");
        checks.expect(CacheMod::saveVirtualState(controller) == 0 && !vsUnsaved(controller), "nothing to send again");
        checks.finish();
    }()));
    const std::vector<std::string> expected = {"0x64/512", "0x72/512", "0x63/512"};
    EXPECT_EQ(vsReached(logged("control")), expected);
}

// Logical drive 0 (RAID 1 on drives 0 and 1 in the fixture) changed to
// RAID 5 with distributed parity on drives 0 to 2, stripe 128: two data
// drives. Sizes worked by hand:
// - by the 64-bit count, T = 1,000,100: T / 128 = 7813 is odd, so each
//   drive holds 128 x (T / 256 + 1) = 128 x 3907 = 500,096 blocks;
// - by the geometry 1000 x 16 x 63, T = 1,008,000: T / 128 = 7875 is odd,
//   128 x (1,008,000 / 256 + 1) = 128 x 3938 = 504,064 blocks.
TEST_F(CommandCacheVirtualState, AVirtualConfigurationChangeCarriesTheSizesAndRolesAControllerDerives)
{
    struct Row {
        const char* name;
        bool cached;  // the configuration was read before the change
        std::uint16_t cylinders;
        std::uint64_t bigBlocks;
        std::uint32_t blocksOnVolume;  // as derived
        std::uint64_t bigBlocksAfter;
        std::uint32_t blocksPerDrive;
        std::uint16_t stripe = 128;
        bool distributed = true;      // else parity in groups
        std::uint32_t sentPerDrive = 0;
    };
    const Row rows[] = {
        {"sized by the 64-bit count", true, 0xFFFF, 1000100, 0xFFFFFFFF, 1000100, 500096},
        {"sized by the geometry", true, 1000, 1000100, 1008000, 0, 504064},
        {"nothing cached: queued as sent", false, 1000, 1000100, 0, 1000100, 0},
        // Nothing to divide by: the per-drive size stays as the sender gave
        // it, the rest is derived as before.
        {"no stripe", true, 1000, 1000100, 1008000, 0, 4242, 0, true, 4242},
        {"parity in groups, but no group count", true, 1000, 1000100, 1008000, 0, 4242, 128, false, 4242},
    };
    for (const Row& row : rows) {
        environment("bmic_pages.json");
        EXPECT_CHILD_PASSES(([&row] {
            ChildChecks checks;
            void* controller = vsStart(checks);
            const VsCommand config{0x50, 0, VS_READ, 512};
            const VsCommand identify{0x10, 0, VS_READ, 512};
            const VsCommand drive2{0x15, 0, VS_READ, 2048, 0x02000000};
            VsBytes payload(512, 0);
            if (row.cached) {
                payload = vsRead(controller, config);
                checks.expect(!vsRead(controller, identify).empty(), "identify");
                checks.expect((vsRead(controller, drive2).at(104) & 0x60) == 0, "drive 2 has no role yet");
            }
            vsPutLe(payload, 6, 1, row.distributed ? 2 : 0);
            vsPutLe(payload, 29, 1, 0);      // no parity groups
            vsPutLe(payload, 10, 2, 3);      // three drives
            vsPutLe(payload, 12, 2, 3);      // RAID 5
            vsPutLe(payload, 16, 8, row.bigBlocks);
            vsPutLe(payload, 30, 2, row.cylinders);
            vsPutLe(payload, 32, 1, 16);     // heads
            vsPutLe(payload, 44, 1, 63);     // sectors
            vsPutLe(payload, 50, 2, row.stripe);
            vsPutLe(payload, 98, 16, 0x07);  // drives 0 to 2
            vsPutLe(payload, 114, 16, 0);
            vsPutLe(payload, 260, 2, 0);     // 128 drives
            vsPutLe(payload, 74, 4, 0);
            vsPutLe(payload, 78, 4, row.sentPerDrive);
            checks.expect(vsSend(controller, {0x54, 0, VS_WRITE, 512}, payload) == 0, "made virtually");
            checks.expect(vsUnsaved(controller), "queued");
            checks.expect(vsGetLe(payload, 74, 4) == row.blocksOnVolume, "blocks on volume");
            checks.expect(vsGetLe(payload, 16, 8) == row.bigBlocksAfter, "64-bit count");
            checks.expect(vsGetLe(payload, 78, 4) == row.blocksPerDrive,
                          "blocks per drive " + std::to_string(vsGetLe(payload, 78, 4)));
            if (row.cached) {
                checks.expect(vsRead(controller, config) == payload, "the configuration reads back as derived");
                const VsBytes virtualBytes = vsRead(controller, identify);
                checks.expect(vsGetLe(virtualBytes, 2, 4) == row.blocksOnVolume, "identify: blocks on volume");
                checks.expect(VsBytes(virtualBytes.begin() + 6, virtualBytes.begin() + 22) ==
                                  VsBytes(payload.begin() + 30, payload.begin() + 46),
                              "identify: parameter table");
                checks.expect(virtualBytes.at(22) == 3, "identify: fault tolerance");
                checks.expect(vsGetLe(virtualBytes, 94, 8) == row.bigBlocksAfter, "identify: 64-bit count");
                checks.expect((vsRead(controller, drive2).at(104) & 0x60) == 0x20, "drive 2 is a data drive");
            }
            checks.finish();
        }())) << row.name;
    }
}

// A record too short to hold the fields a controller derives describes no
// configuration: it is queued as sent, and the cached configuration and
// identity of the logical drive stay as the controller reported them.
TEST_F(CommandCacheVirtualState, AConfigurationRecordTooShortToDescribeLeavesTheCachedRepliesAlone)
{
    environment("bmic_pages.json");
    EXPECT_CHILD_PASSES(([] {
        ChildChecks checks;
        void* controller = vsStart(checks);
        // The configuration, then the identity of logical drive 0.
        const VsCommand kept[] = {{0x50, 0, VS_READ, 512}, {0x10, 0, VS_READ, 512}};
        std::vector<VsBytes> before;
        for (const VsCommand& read : kept)
            before.push_back(vsRead(controller, read));
        VsBytes shortRecord(before[0].begin(), before[0].begin() + 64);
        vsPutLe(shortRecord, 12, 2, 3);  // RAID 5
        const VsBytes sent = shortRecord;
        checks.expect(vsSend(controller, {0x54, 0, VS_WRITE, 64}, shortRecord) == 0 && vsUnsaved(controller),
                      "queued");
        checks.expect(shortRecord == sent, "the record is left as sent");
        for (std::size_t n = 0; n < before.size(); ++n)
            checks.expect(vsRead(controller, kept[n]) == before[n], "read " + std::to_string(n) + " as before");
        checks.finish();
    }()));
}

TEST_F(CommandCacheVirtualState, UnsavedCommandsAskTheHandleBeforeTheSwitch)
{
    environment("bmic_pages.json");
    EXPECT_CHILD_PASSES(([] {
        ChildChecks checks;
        void* controller = vsStart(checks);
        std::uint16_t unsaved = 7;
        checks.expect(CacheMod::hasUnsavedCommands(controller, nullptr, nullptr) == CacheMod::CACHE_STATUS_BAD_ARGUMENT,
                      "no flag");
        void* unknown = &unsaved;
        checks.expect(CacheMod::hasUnsavedCommands(unknown, &unsaved, nullptr) == CacheMod::CACHE_STATUS_NO_STATE,
                      "a handle without state");
        checks.expect(CacheMod::beginTransaction(unknown) == CacheMod::CACHE_STATUS_NO_STATE, "begin without state");
        CacheMod::CacheModuleSettings module{VS_ON, 1, 0, 0};
        CacheMod::moduleSettings(&module);
        checks.expect(CacheMod::hasUnsavedCommands(controller, &unsaved, nullptr) ==
                          CacheMod::CACHE_STATUS_VIRTUAL_STATE_OFF,
                      "virtual state off");
        checks.expect(CacheMod::hasUnsavedCommands(unknown, &unsaved, nullptr) == CacheMod::CACHE_STATUS_NO_STATE,
                      "a handle without state, virtual state off");
        checks.expect(unsaved == 7, "the flag untouched");
        checks.finish();
    }()));
}

}  // namespace

}  // namespace command_cache_virtual_state_test
