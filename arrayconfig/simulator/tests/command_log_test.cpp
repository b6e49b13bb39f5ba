/*
 * Exercises the command log through real files in a scratch directory. Each log that is read back
 * is written inside an inner scope, so its object is destroyed before the file is examined and the
 * checks do not depend on when lines are flushed.
 */
#include "command_log.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "testing/test_support.h"

namespace command_log_test {

using namespace StandIn;

namespace {

TEST(CommandLog, WritesOneParsableLinePerCall) {
    StandInTest::ScratchDirectory directory;
    const std::string path = directory.file("commands.log");
    {
        CommandLog log;
        ASSERT_TRUE(log.open(path));
        LogLine first("control");
        first.text("target", "slot 3\tx").hex("code", 0x8001, 4).number("dlen", 512);
        log.write(first);
        log.write(LogLine("init"));
    }
    const auto lines = StandInTest::readLog(path);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].at("pid"), std::to_string(getpid()));
    EXPECT_EQ(lines[0].at("seq"), "1");
    EXPECT_EQ(lines[0].at("entry"), "control");
    EXPECT_EQ(lines[0].at("target"), "slot_3_x");  // blanks never split a value
    EXPECT_EQ(lines[0].at("code"), "0x8001");
    EXPECT_EQ(lines[0].at("dlen"), "512");
    EXPECT_EQ(lines[1].at("seq"), "2");
    EXPECT_EQ(lines[1].at("entry"), "init");
}

TEST(CommandLog, AppendsToAnExistingLogAndKeepsNoneWithoutAPath) {
    StandInTest::ScratchDirectory directory;
    const std::string path = directory.file("commands.log");
    StandInTest::writeFile(path, "earlier line\n");
    {
        CommandLog log;
        ASSERT_TRUE(log.open(path));
        log.write(LogLine("close"));
    }
    // rfind limited to position 0 matches only at the start of the file, so the old line must
    // survive and the new one must follow its newline directly.
    EXPECT_EQ(StandInTest::readFile(path).rfind("earlier line\npid=", 0), 0u);
    CommandLog none;
    EXPECT_TRUE(none.open(""));
    none.write(LogLine("close"));
    CommandLog broken;
    // The parent directory does not exist, which makes the path impossible to open.
    EXPECT_FALSE(broken.open(directory.file("missing/commands.log")));
}

}  // namespace

}  // namespace command_log_test
