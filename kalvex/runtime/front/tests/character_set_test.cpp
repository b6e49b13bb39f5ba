// Answers typed in the user's character set, through the real executable in a
// UTF-8 environment: a folder with a letter outside ASCII takes the digits,
// and bytes that are no text at a prompt are refused by that prompt while the
// program goes on.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "kalvex/testing/child_process.h"
#include "kalvex/testing/digit_oracle.h"
#include "kalvex/testing/program_runner.h"

namespace {

namespace fs = std::filesystem;
using kalvex_test::count_of;
using kalvex_test::Oracle;
using kalvex_test::oracle_digits;
using kalvex_test::ProgramRun;
using kalvex_test::read_file;
using kalvex_test::ScratchDirectory;
using kalvex_test::sse3_build;

constexpr std::uint64_t digits = 10'000;

// One variable of the environment the program starts with, put back after.
class EnvironmentVariable {
public:
    EnvironmentVariable(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        if (value != nullptr) {
            setenv(name, value, 1);
        } else {
            unsetenv(name);
        }
    }
    ~EnvironmentVariable() {
        if (old_) {
            setenv(name_, old_->c_str(), 1);
        } else {
            unsetenv(name_);
        }
    }
    EnvironmentVariable(const EnvironmentVariable&) = delete;
    EnvironmentVariable& operator=(const EnvironmentVariable&) = delete;

private:
    const char* name_;
    std::optional<std::string> old_;
};

// A user whose language settings say UTF-8, as most do.
class Utf8User : public ::testing::Test {
protected:
    ProgramRun run(const std::string& answers) {
        return kalvex_test::run_program(sse3_build, kalvex_test::answers_for(sse3_build, answers), directory_.path(),
                                        {}, std::chrono::seconds(120));
    }
    EnvironmentVariable all_{"LC_ALL", nullptr};
    EnvironmentVariable type_{"LC_CTYPE", nullptr};
    EnvironmentVariable language_{"LANG", "C.UTF-8"};
    ScratchDirectory directory_;
};

// Entry 3, Pi by its default algorithm, the digits, then the output folder.
// A Latin-1 "é" is no text in UTF-8: at the main menu it gets the range, at
// the path prompt the path's own error, and each question is asked again.
TEST_F(Utf8User, FolderNamedInUtf8TakesTheDigitsAndBytesThatAreNoTextAreRefused) {
    const fs::path folder = directory_.path() / "caf\xc3\xa9";
    fs::create_directory(folder);
    const std::string not_text = "caf\xe9";
    const std::string answers = "\xff\n3\n1\n3\n3\n" + std::to_string(digits) + "\n6\n" + (directory_.path() / not_text).string() +
                                "\n" + folder.string() + "\n0\n";
    const ProgramRun run = this->run(answers);
    ASSERT_EQ(run.exit_status, 0) << run.shown;
    EXPECT_EQ(run.shown.find("Standard input cannot be read."), std::string::npos);
    EXPECT_NE(run.shown.find("Error: Please enter a number from 0 to 7.\noption: "), std::string::npos) << run.shown;
    EXPECT_EQ(count_of(run.shown, "Error: Unable to write to path.\nPath: "), 1u) << run.shown;
    EXPECT_FALSE(fs::exists(directory_.path() / not_text));

    const std::string expected = oracle_digits(Oracle::pi, 0, 10, digits);
    EXPECT_TRUE(read_file(folder / "Pi - Dec - Chudnovsky.txt") == expected) << "decimal file differs";
    EXPECT_FALSE(fs::exists(directory_.path() / "Pi - Dec - Chudnovsky.txt"));
    EXPECT_NE(run.shown.find(expected.substr(expected.size() - 10) + "  :  10,000\n"), std::string::npos) << run.shown;
}

}  // namespace
