// System-ROM variables through the driver library: the request record checked
// byte by byte against a hand-worked layout (a recording control entry stands
// in for the library), the support test, and the whole road through the
// binding to the stand-in, whose state file and log are the oracle there.
#include "commands/library_rom_variables.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "commands/vexmar_library.h"
#include "testing/test_support.h"

namespace library_rom_variables_test {

using StandInTest::ChildChecks;

namespace {

constexpr std::uint32_t ENTRY_NOT_BOUND = 0x80000004;

// What the recording control entry was handed, the request copied as bytes
// before the entry answers.
struct RecordedRomCall {
    void* handle = nullptr;
    std::uint32_t code = 0;
    std::uint32_t mode = 0;
    std::vector<std::uint8_t> request;
    std::uint32_t requestLength = 0;
    void* reserved1 = nullptr;
    std::uint32_t reserved2 = 0;
};

std::vector<RecordedRomCall> g_romCalls;
std::uint32_t g_romControlAnswer = 0;
std::uint32_t g_romSupportsAnswer = 0;

std::uint32_t recordRomControl(void* handle, std::uint32_t code, std::uint32_t mode, void* request,
                               std::uint32_t* requestLength, void* reserved1, std::uint32_t reserved2) {
    RecordedRomCall call;
    call.handle = handle;
    call.code = code;
    call.mode = mode;
    call.requestLength = *requestLength;
    call.request.assign(static_cast<const std::uint8_t*>(request),
                        static_cast<const std::uint8_t*>(request) + *requestLength);
    call.reserved1 = reserved1;
    call.reserved2 = reserved2;
    g_romCalls.push_back(call);
    // A library may write the length back; the caller's must not follow.
    *requestLength = 0;
    return g_romControlAnswer;
}

std::uint32_t answerRomSupport() { return g_romSupportsAnswer; }

// Eight bytes of a pointer, least significant first, worked out by shifting.
std::vector<std::uint8_t> pointerBytes(const void* pointer) {
    const auto value = reinterpret_cast<std::uintptr_t>(pointer);
    std::vector<std::uint8_t> bytes;
    for (int i = 0; i < 8; ++i) bytes.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    return bytes;
}

class RecordedRomStore : public ::testing::Test {
protected:
    void SetUp() override {
        g_romCalls.clear();
        g_romControlAnswer = 0;
        g_romSupportsAnswer = 0;
        Common::setRomVariableStore(&m_store);
    }
    void TearDown() override { Common::setRomVariableStore(nullptr); }

    LibraryRomVariables m_store{&answerRomSupport, &recordRomControl};
};

TEST_F(RecordedRomStore, EachAccessIsOneControlCallWithTheTwentyFourByteRecord) {
    static const char boardOrder[] = "KRHORD";
    static const char deviceOrder[] = "KRHIPL";
    static const char splitCache[] = "KRHRRAC";
    std::uint8_t records[256] = {};
    std::uint8_t order[16] = {1, 0, 2, 3};
    std::uint8_t cacheByte = 2;
    const struct {
        const char* row;
        const char* name;
        void* data;
        size_t length;
        bool write;
        std::uint32_t answer;
        std::uint8_t lengthBytes[4];  // the 32-bit length, least significant first
    } rows[] = {
        {"read of the boot records", boardOrder, records, sizeof records, false, 0, {0x00, 0x01, 0x00, 0x00}},
        {"write of the boot-device order", deviceOrder, order, sizeof order, true, 0, {0x10, 0x00, 0x00, 0x00}},
        {"one-byte write", splitCache, &cacheByte, 1, true, 0, {0x01, 0x00, 0x00, 0x00}},
        {"refused read", splitCache, &cacheByte, 1, false, 0x80000007, {0x01, 0x00, 0x00, 0x00}},
        {"refused write", boardOrder, records, 8, true, 0x80000006, {0x08, 0x00, 0x00, 0x00}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.row);
        g_romCalls.clear();
        g_romControlAnswer = row.answer;
        size_t length = row.length;
        const bool done = row.write ? Common::writeRomVariable(row.name, row.data, length)
                                    : Common::readRomVariable(row.name, row.data, length);
        EXPECT_EQ(done, row.answer == 0);
        EXPECT_EQ(length, row.length);
        ASSERT_EQ(g_romCalls.size(), 1u);
        const RecordedRomCall& call = g_romCalls[0];
        EXPECT_EQ(call.handle, nullptr);
        EXPECT_EQ(call.code, 0x8003u);
        EXPECT_EQ(call.mode, row.write ? 2u : 1u);
        EXPECT_EQ(call.requestLength, 24u);
        EXPECT_EQ(call.reserved1, nullptr);
        EXPECT_EQ(call.reserved2, 0u);
        std::vector<std::uint8_t> expected = pointerBytes(row.name);
        const auto data = pointerBytes(row.data);
        expected.insert(expected.end(), data.begin(), data.end());
        expected.insert(expected.end(), row.lengthBytes, row.lengthBytes + 4);
        expected.insert(expected.end(), 4, 0);
        EXPECT_EQ(call.request, expected);
    }
}

TEST_F(RecordedRomStore, OnlyTheUnboundAnswerMeansNoVariables) {
    const struct {
        const char* row;
        std::uint32_t answer;
        bool supported;
    } rows[] = {
        {"success", 0, true},
        {"another failure status", 0x80000008, true},
        {"any other number", 1, true},
        {"entry not bound", ENTRY_NOT_BOUND, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.row);
        g_romCalls.clear();
        g_romSupportsAnswer = row.answer;
        EXPECT_EQ(Common::romVariablesSupported(), row.supported);
        std::uint8_t byte = 0;
        size_t length = 1;
        EXPECT_EQ(Common::readRomVariable("KRHRRAC", &byte, length), row.supported);
        EXPECT_EQ(Common::writeRomVariable("KRHRRAC", &byte, length), row.supported);
        // Without the variables nothing reaches the control entry.
        EXPECT_EQ(g_romCalls.size(), row.supported ? 2u : 0u);
    }
}

TEST_F(RecordedRomStore, ALengthBeyondThirtyTwoBitsIsRefusedUnsent) {
    // The record's length field would have cut 4 GiB + 1 to one byte.
    std::uint8_t byte = 0;
    size_t length = size_t{1} << 32 | 1;
    EXPECT_FALSE(Common::readRomVariable("KRHORD", &byte, length));
    EXPECT_FALSE(Common::writeRomVariable("KRHORD", &byte, length));
    EXPECT_TRUE(g_romCalls.empty());
}

// ------------------------------------------- through the binding to the stand-in

// A read of the fixture's boot records and a write of the boot-device order;
// `supported` says what the library lets the program see.
[[noreturn]] void romThroughTheBinding(bool supported) {
    ChildChecks checks;
    checks.expect(VexmarLibrary::load() == 0, "load");
    installLibraryRomVariables();
    checks.expect(Common::romVariablesSupported() == supported, "support as the library says");
    std::uint8_t records[8] = {};
    size_t length = sizeof records;
    checks.expect(Common::readRomVariable("KRHORD", records, length) == supported, "read KRHORD");
    // The fixture's first record: subsystem id 0x15900103, slot 3, bus 5,
    // function 0, valid.
    const std::uint8_t first[8] = {0x15, 0x90, 0x01, 0x03, 0x03, 0x05, 0x00, 0x01};
    const std::uint8_t none[8] = {};
    checks.expect(std::memcmp(records, supported ? first : none, 8) == 0, "the first boot record");
    const std::uint8_t order[16] = {2, 0, 1, 3, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    size_t orderLength = sizeof order;
    checks.expect(Common::writeRomVariable("KRHIPL", order, orderLength) == supported, "write KRHIPL");
    checks.finish();
}

class RomThroughTheBinding : public ::testing::Test {
protected:
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }

    void run(const std::string& libraryDirectory, const std::string& fixture, bool supported) {
        for (const char* name : {"KRNVXM_FAULTS", "KRNVXM_INIT_STATUS", "KRNVXM_TEST_CRASH_BEFORE_RENAME"})
            unsetenv(name);
        setenv("LD_LIBRARY_PATH", libraryDirectory.c_str(), 1);
        setenv("KRNVXM_FIXTURE", fixture.c_str(), 1);
        setenv("KRNVXM_STATE", state().c_str(), 1);
        setenv("KRNVXM_LOG", m_directory.file("commands.log").c_str(), 1);
        EXPECT_EXIT(romThroughTheBinding(supported), ::testing::ExitedWithCode(0), "");
    }
    std::string state() const { return m_directory.file("state.json"); }
    std::vector<StandInTest::LogFields> logged(const std::string& entry) const {
        return StandInTest::logEntries(StandInTest::readLog(m_directory.file("commands.log")), entry);
    }
    bool stateWritten() const { return !StandInTest::readFile(state()).empty(); }

    StandInTest::SharedScratchDirectory m_directory;
};

TEST_F(RomThroughTheBinding, AVariableWrittenIsKeptInTheStandInsState) {
    run(KRNVXM_DIRECTORY, StandInTest::fixturePath("raid_levels.json"), true);
    const auto controls = logged("control");
    ASSERT_EQ(controls.size(), 2u);
    EXPECT_EQ(controls[0].at("variable"), "KRHORD");
    EXPECT_EQ(controls[0].at("dir"), "in");
    EXPECT_EQ(controls[0].at("dlen"), "8");
    EXPECT_EQ(controls[1].at("variable"), "KRHIPL");
    EXPECT_EQ(controls[1].at("dir"), "out");
    EXPECT_EQ(controls[1].at("rlen"), "24");
    std::string saved = StandInTest::readFile(state());
    saved.erase(std::remove_if(saved.begin(), saved.end(), [](char c) { return c == ' ' || c == '\n'; }), saved.end());
    EXPECT_NE(saved.find("\"KRHIPL\":\"02000103" + std::string(24, 'F') + "\""), std::string::npos) << saved;
}

TEST_F(RomThroughTheBinding, WithoutVariablesNothingIsSent) {
    // A library without the optional entry, and one whose entry answers that
    // the system has no variables.
    std::string fixture = StandInTest::readFile(StandInTest::fixturePath("raid_levels.json"));
    fixture.replace(fixture.find("\"init_status\": 0"), 16, "\"init_status\": 0, \"rom_variables_supported\": false");
    StandInTest::writeFile(m_directory.file("unsupported.json"), fixture);
    const struct {
        const char* row;
        std::string library;
        std::string fixture;
        size_t supportCalls;
    } rows[] = {
        {"no optional entry", std::string(KRNVXM_VARIANTS_DIRECTORY) + "/no-optional",
         StandInTest::fixturePath("raid_levels.json"), 0},
        {"the entry says unsupported", KRNVXM_DIRECTORY, m_directory.file("unsupported.json"), 3},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.row);
        ::unlink(m_directory.file("commands.log").c_str());
        run(row.library, row.fixture, false);
        EXPECT_TRUE(logged("control").empty());
        EXPECT_EQ(logged("supportsevs").size(), row.supportCalls);
        EXPECT_FALSE(stateWritten());
    }
}

}  // namespace

}  // namespace library_rom_variables_test
