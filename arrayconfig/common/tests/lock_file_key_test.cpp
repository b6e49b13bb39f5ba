#include "common/lock_file_key.h"

#include <gtest/gtest.h>

#include <sys/ipc.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace lock_file_key_test {

namespace {

// The directory is read once per process, so every case runs in a fresh
// process of its own: the death-test machinery re-runs this binary for each.
struct KeyCase {
    const char* name;
    const char* directorySuffix;  // appended to a fresh temporary directory; null: variable unset
    std::string lockName;         // "@" stands for the temporary directory
    const char* expectedFile;     // relative to the directory; null: the key is -1
};

std::string expand(const std::string& text, const std::string& directory)
{
    std::string result = text;
    const std::size_t at = result.find('@');
    if (at != std::string::npos)
        result.replace(at, 1, directory);
    return result;
}

void touch(const std::string& path)
{
    if (std::FILE* file = std::fopen(path.c_str(), "w"))
        std::fclose(file);
}

// Exit status 0 when lockFileKey gives what ftok gives for the expected file.
[[noreturn]] void checkInFreshProcess(const KeyCase& c, const std::vector<std::string>& files)
{
    char pattern[] = "/tmp/zrqkeyXXXXXX";
    const std::string directory = mkdtemp(pattern);
    for (const std::string& file : files)
        touch(directory + "/" + file);
    if (c.directorySuffix == nullptr)
        unsetenv(Common::LOCK_FILES_DIR_VARIABLE);
    else
        setenv(Common::LOCK_FILES_DIR_VARIABLE, (directory + c.directorySuffix).c_str(), 1);

    const key_t expected = c.expectedFile == nullptr ? -1 : ftok((directory + "/" + c.expectedFile).c_str(), 0);
    const std::string lockName = expand(c.lockName, directory);
    const key_t key = Common::lockFileKey(lockName.c_str());
    // The directory was taken on the first call: pointing the variable
    // elsewhere must not change the answer.
    setenv(Common::LOCK_FILES_DIR_VARIABLE, "/nonexistent-lock-dir/", 1);
    const key_t again = Common::lockFileKey(lockName.c_str());

    for (const std::string& file : files)
        std::remove((directory + "/" + file).c_str());
    rmdir(directory.c_str());
    const bool good = expected != -1 || c.expectedFile == nullptr;
    _exit(good && key == expected && again == key ? 0 : 1);
}

TEST(LockFileKeyDeathTest, HonoursTheDirectoryVariable)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The key path may hold 263 characters: "/tmp/zrqkeyXXXXXX/" is 18 of them.
    const std::string longest(263 - 18, 'n');
    const std::string tooLong(264 - 18, 'n');
    const std::vector<std::string> files = {"x", "prex", longest, tooLong};
    const KeyCase cases[] = {
        {"trailing slash names a file inside", "/", "x", "x"},
        {"no slash joins the texts", "/pre", "x", "prex"},
        {"missing file", "/", "absent", nullptr},
        {"unset variable uses the name alone", nullptr, "@/x", "x"},
        {"longest path", "/", longest, longest.c_str()},
        {"path one character too long", "/", tooLong, nullptr},
    };
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EXIT(checkInFreshProcess(c, files), ::testing::ExitedWithCode(0), "");
    }
}

TEST(LockFileKey, NullNameHasNoKey)
{
    EXPECT_EQ(Common::lockFileKey(nullptr), -1);
}

TEST(PathKey, IsTheKeyOfTheFileItself)
{
    char pattern[] = "/tmp/zrqpathXXXXXX";
    const std::string directory = mkdtemp(pattern);
    const std::string file = directory + "/lock";
    touch(file);
    EXPECT_EQ(Common::pathKey(file.c_str()), ftok(file.c_str(), 0));
    EXPECT_NE(Common::pathKey(file.c_str()), -1);
    EXPECT_EQ(Common::pathKey((directory + "/missing").c_str()), -1);
    EXPECT_EQ(Common::pathKey(nullptr), -1);
    std::remove(file.c_str());
    rmdir(directory.c_str());
}

}  // namespace

}  // namespace lock_file_key_test
