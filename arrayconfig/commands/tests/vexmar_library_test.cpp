// The binding against the stand-in library and its test variants. The
// binding is process-wide and binds once, so every scenario runs in a fresh
// child (the "threadsafe" death-test style re-executes this binary) whose
// LD_LIBRARY_PATH names the library to be found.
#include "commands/vexmar_library.h"

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <string>
#include <utility>

#include "commands/vexmar_requests.h"
#include "testing/test_support.h"

namespace vexmar_library_test {

using StandInTest::ChildChecks;

namespace {

constexpr std::uint32_t NOT_BOUND = 0x80000004;
constexpr std::uint32_t NOT_LOADED = 0x80000003;

std::string hex(std::uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", value);
    return text;
}

// Every forwarding operation but load and getVersion answers one status when
// its entry is unbound; `expected` is that status, or 0 for "bound".
void expectForwarders(ChildChecks& checks, std::uint32_t expected, bool controlBound) {
    void* handle = reinterpret_cast<void*>(0x77);
    std::uint32_t length = 0;
    auto unbound = [&](std::uint32_t status, const char* name) {
        if (expected == NOT_BOUND) checks.expect(status == NOT_BOUND, std::string(name) + " gave " + hex(status));
    };
    unbound(VexmarLibrary::openObject(nullptr, 0x4002, &handle, 0, 0), "openObject");
    unbound(VexmarLibrary::closeObject(handle), "closeObject");
    unbound(VexmarLibrary::enumObject(handle, 0x8000, 0, &handle, 0, 0), "enumObject");
    unbound(VexmarLibrary::getObjectInfo(handle, 1, 0, &length, &length), "getObjectInfo");
    unbound(VexmarLibrary::setObjectInfo(handle, 0x6001, 0, &length, &length), "setObjectInfo");
    unbound(VexmarLibrary::unregisterObject(nullptr, nullptr), "unregisterObject");
    unbound(VexmarLibrary::registerObject(nullptr, nullptr, nullptr, nullptr), "registerObject");
    unbound(VexmarLibrary::lockObject(nullptr, nullptr, nullptr), "lockObject");
    if (!controlBound) {
        VexmarBmicRequest request{};
        request.scsiStatus = 0xEE;
        std::uint32_t requestLength = sizeof request;
        const auto status =
            VexmarLibrary::controlObject(handle, VexmarControl::BMIC, VexmarControl::MODE_READ, &request, &requestLength,
                                         nullptr, 0);
        checks.expect(status == NOT_BOUND, "controlObject gave " + hex(status));
        checks.expect(request.scsiStatus == 0xEE, "an unbound control call touched its request");
        checks.expect(VexmarLibrary::unlockObject(nullptr, nullptr, nullptr) == NOT_BOUND, "unlockObject");
    }
    checks.expect(handle == reinterpret_cast<void*>(0x77), "an unbound call touched its output");
}

void expectNoOptionalEntries(ChildChecks& checks) {
    char version[32] = {};
    checks.expect(!VexmarLibrary::getVersion(version, sizeof version), "getVersion without its entry");
    std::uint32_t value = 9;
    checks.expect(VexmarLibrary::option(1, &value, 0) == NOT_BOUND, "option without its entry");
    checks.expect(value == 9, "option touched its value");
    checks.expect(VexmarLibrary::supportsEVs() == NOT_BOUND, "supportsEVs without its entry");
}

[[noreturn]] void fullLibrary() {
    ChildChecks checks;
    checks.expect(VexmarLibrary::load() == 0, "load");
    checks.expect(VexmarLibrary::isBound(), "bound");
    char version[32];
    std::memset(version, 'x', sizeof version);
    checks.expect(VexmarLibrary::getVersion(version, sizeof version), "getVersion");
    checks.expect(std::strcmp(version, "8.70.12.0") == 0, std::string("version ") + version);
    std::uint32_t value = 0;
    checks.expect(VexmarLibrary::option(1, &value, 0) == 0 && value == 1, "option 1 reads 1");
    value = 0;
    checks.expect(VexmarLibrary::option(1, &value, 1) == 0, "option 1 set to 0");
    checks.expect(VexmarLibrary::supportsEVs() == 0, "supportsEVs");
    void* root = nullptr;
    checks.expect(VexmarLibrary::openObject(nullptr, 0x4002, &root, 0, 0) == 0, "open root");
    void* controller = nullptr;
    checks.expect(VexmarLibrary::enumObject(root, 0x8000, 0, &controller, 0, 0) == 0, "enumerate");
    void* past = nullptr;
    checks.expect(VexmarLibrary::enumObject(root, 0x8000, 1, &past, 0, 0) == VexmarLibrary::STATUS_NO_SUCH_OBJECT,
                  "end of the list");
    std::uint8_t host[624] = {};
    std::uint32_t length = sizeof host;
    checks.expect(VexmarLibrary::getObjectInfo(controller, 1, 0, host, &length) == 0, "host-device record");
    checks.expect(host[8] == 3, "slot 3");
    std::uint8_t rescan[10] = {};
    std::uint32_t rescanLength = sizeof rescan;
    checks.expect(VexmarLibrary::setObjectInfo(controller, 0x6001, 0, rescan, &rescanLength) == 0, "rescan");
    checks.expect(VexmarLibrary::closeObject(root) == 0, "close root");
    checks.expect(VexmarLibrary::registerObject(nullptr, nullptr, nullptr, nullptr) == 0, "register");
    checks.expect(VexmarLibrary::unregisterObject(nullptr, nullptr) == 0, "unregister");
    checks.expect(VexmarLibrary::lockObject(nullptr, nullptr, nullptr) == 0, "lock");
    checks.expect(VexmarLibrary::unlockObject(nullptr, nullptr, nullptr) == 0, "unlock");
    checks.expect(VexmarLibrary::load() == 0, "second load");
    checks.finish();
}

[[noreturn]] void missingRequiredEntry() {
    ChildChecks checks;
    // The initialisation result comes back although a required entry is missing.
    checks.expect(VexmarLibrary::load() == 0, "load");
    checks.expect(!VexmarLibrary::isBound(), "not bound");
    // Not even the entries that the library has are called.
    expectForwarders(checks, NOT_BOUND, false);
    expectNoOptionalEntries(checks);
    checks.expect(VexmarLibrary::load() == 0, "second load");
    checks.expect(!VexmarLibrary::isBound(), "still not bound");
    checks.finish();
}

[[noreturn]] void noOptionalEntries() {
    ChildChecks checks;
    checks.expect(VexmarLibrary::load() == 0, "load");
    checks.expect(VexmarLibrary::isBound(), "bound");
    expectNoOptionalEntries(checks);
    void* root = nullptr;
    checks.expect(VexmarLibrary::openObject(nullptr, 0x4001, &root, 0, 0) == 0, "required entries work");
    checks.finish();
}

[[noreturn]] void noLibrary() {
    ChildChecks checks;
    checks.expect(VexmarLibrary::load() == NOT_LOADED, "load");
    checks.expect(VexmarLibrary::load() == NOT_LOADED, "second load");
    checks.expect(!VexmarLibrary::isBound(), "not bound");
    expectForwarders(checks, NOT_BOUND, false);
    expectNoOptionalEntries(checks);
    checks.finish();
}

[[noreturn]] void failsToInitialise() {
    ChildChecks checks;
    checks.expect(VexmarLibrary::load() == NOT_LOADED, "load answers the initialisation status");
    checks.expect(VexmarLibrary::isBound(), "the entries are bound all the same");
    checks.finish();
}

[[noreturn]] void callsBeforeLoad() {
    ChildChecks checks;
    void* handle = nullptr;
    checks.expect(VexmarLibrary::openObject(nullptr, 0x4002, &handle, 0, 0) == NOT_BOUND, "open before load");
    checks.expect(VexmarLibrary::closeObject(handle) == NOT_BOUND, "close before load");
    checks.expect(handle == nullptr, "nothing opened");
    checks.finish();
}

// A refused request is kept until it is forgotten, the first of each span:
// a listing refused after a description still names the description.
[[noreturn]] void refusedRequests() {
    ChildChecks checks;
    checks.expect(VexmarLibrary::load() == 0, "load");
    checks.expect(VexmarLibrary::firstRefusedRequest().empty(), "nothing refused yet");
    void* root = nullptr;
    VexmarLibrary::openObject(nullptr, 0x4002, &root, 0, 0);
    std::uint32_t record[64] = {};
    std::uint32_t length = sizeof record;
    VexmarLibrary::getObjectInfo(root, 1, 0, record, &length);
    void* child = nullptr;
    VexmarLibrary::enumObject(root, 0x8000, 0, &child, 0, 0);
    // The root has no description of class 1 to give, with or without the fault.
    checks.expect(VexmarLibrary::firstRefusedRequest().rfind("a request for information: information class 0x01, "
                                                             "status 0x",
                                                             0) == 0,
                  "the description: " + VexmarLibrary::firstRefusedRequest());
    VexmarLibrary::forgetRefusedRequests();
    checks.expect(VexmarLibrary::firstRefusedRequest().empty(), "forgotten");
    VexmarLibrary::enumObject(root, 0x8000, 0, &child, 0, 0);
    checks.expect(VexmarLibrary::firstRefusedRequest() == "an enumeration of objects of type 0x8000, status 0x00000007",
                  "the listing: " + VexmarLibrary::firstRefusedRequest());
    checks.finish();
}

class VexmarLibraryBinding : public ::testing::Test {
protected:
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }

    void environment(const std::string& libraryDirectory,
                     std::initializer_list<std::pair<const char*, std::string>> values = {}) {
        for (const char* name : {"KRNVXM_FIXTURE", "KRNVXM_STATE", "KRNVXM_LOG", "KRNVXM_FAULTS", "KRNVXM_INIT_STATUS",
                                 "KRNVXM_TEST_CRASH_BEFORE_RENAME"})
            unsetenv(name);
        setenv("LD_LIBRARY_PATH", libraryDirectory.c_str(), 1);
        setenv("KRNVXM_FIXTURE", StandInTest::fixturePath("raid_levels.json").c_str(), 1);
        setenv("KRNVXM_LOG", log().c_str(), 1);
        for (const auto& [name, value] : values) setenv(name, value.c_str(), 1);
    }
    std::string log() const { return m_directory.file("commands.log"); }
    std::vector<StandInTest::LogFields> logged(const std::string& entry) const {
        return StandInTest::logEntries(StandInTest::readLog(log()), entry);
    }

    StandInTest::SharedScratchDirectory m_directory;
};

TEST_F(VexmarLibraryBinding, AFullLibraryBindsEveryEntryAndInitialisesOnEachLoad) {
    environment(KRNVXM_DIRECTORY);
    EXPECT_EXIT(fullLibrary(), ::testing::ExitedWithCode(0), "");
    EXPECT_EQ(logged("init").size(), 2u);
    for (const char* entry : {"register", "unregister", "lock", "unlock", "version", "option", "supportsevs"})
        EXPECT_EQ(logged(entry).empty(), false) << entry;
}

TEST_F(VexmarLibraryBinding, ALibraryWithoutARequiredEntryIsNotBound) {
    environment(std::string(KRNVXM_VARIANTS_DIRECTORY) + "/missing-entry");
    EXPECT_EXIT(missingRequiredEntry(), ::testing::ExitedWithCode(0), "");
    // The second load looked the entries up again and initialised again.
    EXPECT_EQ(logged("init").size(), 2u);
    const auto lines = StandInTest::readLog(log());
    EXPECT_EQ(lines.size(), 2u) << "only the two initialisations reached the library";
}

TEST_F(VexmarLibraryBinding, ALibraryWithoutOptionalEntries) {
    environment(std::string(KRNVXM_VARIANTS_DIRECTORY) + "/no-optional");
    EXPECT_EXIT(noOptionalEntries(), ::testing::ExitedWithCode(0), "");
}

TEST_F(VexmarLibraryBinding, NoLibraryAtAll) {
    environment(m_directory.file(""));
    EXPECT_EXIT(noLibrary(), ::testing::ExitedWithCode(0), "");
}

TEST_F(VexmarLibraryBinding, ALibraryThatFailsToInitialise) {
    environment(KRNVXM_DIRECTORY, {{"KRNVXM_INIT_STATUS", "0x80000003"}});
    EXPECT_EXIT(failsToInitialise(), ::testing::ExitedWithCode(0), "");
}

TEST_F(VexmarLibraryBinding, TheFirstRefusedRequestIsKeptUntilForgotten) {
    environment(KRNVXM_DIRECTORY, {{"KRNVXM_FAULTS", R"([{"entry": "enum", "status": 7, "count": 0}])"}});
    EXPECT_EXIT(refusedRequests(), ::testing::ExitedWithCode(0), "");
}

TEST_F(VexmarLibraryBinding, CallsBeforeTheFirstLoadReachNothing) {
    environment(KRNVXM_DIRECTORY);
    EXPECT_EXIT(callsBeforeLoad(), ::testing::ExitedWithCode(0), "");
    EXPECT_TRUE(StandInTest::readLog(log()).empty());
}

}  // namespace

}  // namespace vexmar_library_test
