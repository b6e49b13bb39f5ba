// The test build runs with the command cache switched on. Its capture must be
// the shipped build's, byte for byte, with fewer reads reaching the library;
// the shipped build leaves the cache off and so never touches the library's
// bus-rescan option.
#include <gtest/gtest.h>

#include <regex>
#include <sstream>
#include <string>

#include "script_process.h"

namespace command_cache_capture_test {

namespace {

#ifdef KRNVXM_DIRECTORY

using program_test::maskDate;
using program_test::readFile;
using program_test::ScriptRun;
using program_test::TemporaryDirectory;

// Data-in control calls: reads a cache could answer.
std::size_t readsReachingTheLibrary(const std::string& log)
{
    static const std::regex READ("entry=control .* dir=in ");
    std::size_t reads = 0;
    std::istringstream lines(log);
    for (std::string line; std::getline(lines, line);)
        reads += std::regex_search(line, READ) ? 1 : 0;
    return reads;
}

class CommandCacheCapture : public program_test::StandInTest {};

TEST_F(CommandCacheCapture, TheTestBuildCapturesTheSameFileWithFewerReads)
{
    // The library keeps the caller's sense length on good replies, as the
    // cache needs to answer a read again.
    ::setenv("KRNVXM_KEEP_SENSE_LENGTH", "1", 1);
    TemporaryDirectory shipped;
    TemporaryDirectory cached;
    const ScriptRun plain = program_test::runOnFixture(shipped, "capture_arrays_and_spares.json", {"-c", "out.ini"});
    const ScriptRun withCache = program_test::runOnFixture(cached, "capture_arrays_and_spares.json", {"-c", "out.ini"},
                                                           program_test::TEST_BUILD_PATH);
    ::unsetenv("KRNVXM_KEEP_SENSE_LENGTH");
    ASSERT_EQ(plain.status, 0) << plain.errors;
    ASSERT_EQ(withCache.status, 0) << withCache.errors;
    EXPECT_EQ(maskDate(readFile(cached.file("out.ini"))), maskDate(readFile(shipped.file("out.ini"))));
    EXPECT_LT(readsReachingTheLibrary(withCache.log), readsReachingTheLibrary(plain.log));
    EXPECT_EQ(plain.log.find("entry=option"), std::string::npos) << "the shipped build switched the cache";
    EXPECT_NE(withCache.log.find("entry=option option=1 set=1 value=0"), std::string::npos)
        << "the first discovery with the cache ends with the bus rescan off";
}

#endif

}  // namespace

}  // namespace command_cache_capture_test
