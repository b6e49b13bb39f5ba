#include "script/replacement_file.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
#include <vector>

#include "testing/program_process.h"

namespace replacement_file_test {

namespace {

using program_test::readFile;
using program_test::TemporaryDirectory;
using program_test::writeFile;

class ReplacementFileTest : public ::testing::Test {
protected:
    std::string destination() const { return m_directory.file("capture.ini"); }

    TemporaryDirectory m_directory;
};

TEST_F(ReplacementFileTest, CommitPutsTheNewContentsInPlace)
{
    writeFile(destination(), "earlier\n");
    ReplacementFile file(destination());
    ASSERT_TRUE(file.open());
    std::fputs("new\n", file.stream());
    // Until the commit the destination is the earlier file.
    EXPECT_EQ(readFile(destination()), "earlier\n");
    EXPECT_EQ(m_directory.names().size(), 2u);
    EXPECT_TRUE(file.commit());
    EXPECT_EQ(readFile(destination()), "new\n");
    EXPECT_EQ(m_directory.names(), std::vector<std::string>{"capture.ini"});
}

TEST_F(ReplacementFileTest, UncommittedFileLeavesTheDestinationAlone)
{
    writeFile(destination(), "earlier\n");
    {
        ReplacementFile file(destination());
        ASSERT_TRUE(file.open());
        std::fputs("half written", file.stream());
    }
    EXPECT_EQ(readFile(destination()), "earlier\n");
    EXPECT_EQ(m_directory.names(), std::vector<std::string>{"capture.ini"});
}

TEST_F(ReplacementFileTest, LinkSomebodyElseOwnsIsReplacedNotFollowed)
{
    if (const std::string why = program_test::whyNobodyIsOutOfReach(); !why.empty())
        GTEST_SKIP() << why;
    const std::string victim = m_directory.file("victim");
    writeFile(victim, "precious\n");
    ASSERT_EQ(::symlink(victim.c_str(), destination().c_str()), 0);
    ASSERT_EQ(::lchown(destination().c_str(), program_test::NOBODY_USER, program_test::NOBODY_GROUP), 0);
    ReplacementFile file(destination());
    ASSERT_TRUE(file.open());
    std::fputs("capture\n", file.stream());
    ASSERT_TRUE(file.commit());
    EXPECT_EQ(readFile(victim), "precious\n");
    struct stat status {};
    ASSERT_EQ(::lstat(destination().c_str(), &status), 0);
    EXPECT_TRUE(S_ISREG(status.st_mode));
    EXPECT_EQ(readFile(destination()), "capture\n");
}

TEST_F(ReplacementFileTest, OwnLinkStaysAndTheFileItLeadsToKeepsItsMode)
{
    const std::string target = m_directory.file("target.ini");
    writeFile(target, "earlier\n");
    ASSERT_EQ(::chmod(target.c_str(), 0640), 0);
    ASSERT_EQ(::symlink("target.ini", destination().c_str()), 0);
    ReplacementFile file(destination());
    ASSERT_TRUE(file.open());
    // The temporary file lies beside the file it replaces.
    EXPECT_EQ(file.temporaryPath().rfind(target + ".", 0), 0u) << file.temporaryPath();
    std::fputs("capture\n", file.stream());
    ASSERT_TRUE(file.commit());
    EXPECT_EQ(readFile(target), "capture\n");
    struct stat status {};
    ASSERT_EQ(::lstat(destination().c_str(), &status), 0);
    EXPECT_TRUE(S_ISLNK(status.st_mode));
    ASSERT_EQ(::stat(target.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0640u);
    EXPECT_EQ(m_directory.names(), (std::vector<std::string>{"capture.ini", "target.ini"}));
}

TEST_F(ReplacementFileTest, NewFileGetsOrdinaryPermissions)
{
    const mode_t saved = ::umask(022);
    ReplacementFile file(destination());
    const bool opened = file.open();
    ::umask(saved);
    ASSERT_TRUE(opened);
    ASSERT_TRUE(file.commit());
    struct stat status {};
    ASSERT_EQ(::stat(destination().c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0644u);
}

TEST_F(ReplacementFileTest, MissingDirectoryCannotBeOpened)
{
    ReplacementFile file(m_directory.file("missing/capture.ini"));
    EXPECT_FALSE(file.open());
    EXPECT_EQ(file.stream(), nullptr);
    EXPECT_FALSE(file.commit());
}

TEST_F(ReplacementFileTest, FailedRenameKeepsTheDestinationAndRemovesTheTemporaryFile)
{
    // A directory cannot be replaced by a file.
    ASSERT_EQ(::mkdir(destination().c_str(), 0755), 0);
    ReplacementFile file(destination());
    ASSERT_TRUE(file.open());
    std::fputs("capture\n", file.stream());
    EXPECT_FALSE(file.commit());
    struct stat status {};
    ASSERT_EQ(::lstat(destination().c_str(), &status), 0);
    EXPECT_TRUE(S_ISDIR(status.st_mode));
    EXPECT_EQ(m_directory.names(), std::vector<std::string>{"capture.ini"});
}

}  // namespace

}  // namespace replacement_file_test
