// The test build runs with the command cache switched on. Its capture must be
// the shipped build's, byte for byte, with fewer reads reaching the library;
// the shipped build leaves the cache off and so never touches the library's
// bus-rescan option.
#include <gtest/gtest.h>

#include <regex>
#include <sstream>
#include <string>
#include <vector>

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

// Data-in control calls that ask a target again for what it already
// answered (the same request, line for line up to the reply) with no other
// control call to that target in between: reads a cache would answer.
std::vector<std::string> readsRepeatedWithNothingBetween(const std::string& log)
{
    static const std::regex CALL("^pid=[0-9]+ seq=[0-9]+ (entry=control target=([^ ]+) .*?) cmdstatus=");
    static const std::regex READ(" dir=in(-ext)? ");
    struct Call {
        std::string target;
        std::string request;
        bool read;
    };
    std::vector<Call> calls;
    std::istringstream lines(log);
    for (std::string line; std::getline(lines, line);) {
        std::smatch what;
        if (std::regex_search(line, what, CALL))
            calls.push_back({what[2].str(), what[1].str(), std::regex_search(line, READ)});
    }
    std::vector<std::string> repeated;
    for (std::size_t n = 0; n < calls.size(); ++n) {
        if (!calls[n].read)
            continue;
        // The latest earlier call to the same target decides: the same read
        // again, or anything else that may have changed what it reads.
        for (std::size_t before = n; before-- > 0;) {
            if (calls[before].target != calls[n].target)
                continue;
            if (!calls[before].read)
                break;
            if (calls[before].request == calls[n].request) {
                repeated.push_back(calls[n].request);
                break;
            }
        }
    }
    return repeated;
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
    // The shipped build passes every read on, repeats included; the test
    // build asks a target again only after another command reached it.
    EXPECT_FALSE(readsRepeatedWithNothingBetween(plain.log).empty());
    const std::vector<std::string> repeated = readsRepeatedWithNothingBetween(withCache.log);
    EXPECT_TRUE(repeated.empty()) << repeated.size() << " repeated, the first: " << repeated.front();
    EXPECT_EQ(plain.log.find("entry=option"), std::string::npos) << "the shipped build switched the cache";
    EXPECT_NE(withCache.log.find("entry=option option=1 set=1 value=0"), std::string::npos)
        << "the first discovery with the cache ends with the bus rescan off";
}

#endif

}  // namespace

}  // namespace command_cache_capture_test
