// Answers typed with something extra, through the real executable: one line
// is one answer. A line that is not a number in range shows the menu's error
// (for a menu's choice or count, its range) once and the question again; nothing of it answers a later menu, so no
// stray line can start work nobody asked for. Each run ends at the end of its
// input, which is a fatal stop once the refused line has been asked again.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "kalvex/testing/child_process.h"
#include "kalvex/testing/program_runner.h"

namespace stray_input_test {

namespace {

namespace fs = std::filesystem;
using kalvex_test::count_of;
using kalvex_test::ProgramRun;
using kalvex_test::sse3_build;

// The custom-compute menu in swap mode at its smallest size, then its memory
// cap prompt or its minimum I/O size prompt.
const std::string to_swap_mode = "3\n3\n1000000\n8\n2\n";
const std::string to_memory_cap = to_swap_mode + "13\n";
const std::string to_min_io_size = to_swap_mode + "12\n";

struct HostileLine {
    const char* name;
    std::string before;  // the answers that lead to the question
    std::string line;    // the hostile answer, with its newline
    const char* error;   // the refusal the menu shows; null: the question alone
    const char* question;
};

const std::string digits_menu = "3\n3\n";
const std::string hex_digits_menu = "3\n4\n";
const std::string threads_menu = "3\n5\n";

const HostileLine hostile_lines[] = {
    {"TextAtTheMainMenu", "", "abc\n", nullptr, "option: "},
    {"EmptyLineAtTheMainMenu", "", "\n", nullptr, "option: "},
    {"DigitsThenTextAtTheMainMenu", "", "6x\n", nullptr, "option: "},
    {"DigitsThenTextAtTheDigitsPrompt", digits_menu, "2000000abc\n", "Error: # of digits is out of range\n",
     "Digits: "},
    {"SpacesInsideTheDigits", digits_menu, "2 000 000\n", "Error: # of digits is out of range\n", "Digits: "},
    {"TextAtTheHexDigitsPrompt", hex_digits_menu, "abc\n", "Error: # of digits is out of range\n", "Digits: "},
    {"TextAtTheThreadsPrompt", threads_menu, "abc\n", "Error: # of threads is out of range\n", "Threads: "},
    // 2^64 + 1 would wrap to 1 thread.
    {"ThreadsPast64Bits", threads_menu, "18446744073709551617\n", "Error: # of threads is out of range\n",
     "Threads: "},
    {"TextAsMemoryCap", to_memory_cap, "abc\n", "Error: Invalid size.\n", "Bytes: "},
    {"MemoryCapAfterASpace", to_memory_cap, " 1G\n", "Error: Invalid size.\n", "Bytes: "},
    {"NegativeMemoryCap", to_memory_cap, "-1G\n", "Error: Invalid size.\n", "Bytes: "},
    // 16 << 60 is 2^64: it would wrap to 0.
    {"MemoryCapPast64Bits", to_memory_cap, "16E\n", "Error: Invalid size.\n", "Bytes: "},
    {"TextAfterTheMemoryCap", to_memory_cap, "1Gx\n", "Error: Invalid size.\n", "Bytes: "},
    {"TextAsMinimumIoSize", to_min_io_size, "abc\n", "Error: Invalid size.\n", "Bytes: "},
    // A number out of a menu's range is refused with the range.
    {"OptionPastTheMainMenu", "", "8\n", "Error: Please enter a number from 0 to 7.\n", "option: "},
    {"OptionPastTheSettingsMenu", "3\n", "9\n", "Error: Please enter a number from 0 to 8.\n", "option: "},
    {"OptionPastTheModeMenu", "3\n8\n", "3\n", "Error: Please enter a number from 1 to 2.\n", "option: "},
    {"OptionPastTheSwapMenu", to_swap_mode + "10\n", "7\n", "Error: Please enter a number from 1 to 6.\n",
     "option: "},
    {"RaidZeroDriveCountPastItsLimit", to_swap_mode + "10\n2\n", "99\n",
     "Error: Please enter a number from 1 to 64.\n", "Drives = "},
    {"RaidThreeDriveCountBelowItsLimit", to_swap_mode + "10\n3\n", "1\n",
     "Error: Please enter a number from 2 to 8.\n", "Drives = "},
    {"GroupChoicePastTheGroupMenu", to_swap_mode + "10\n4\n", "3\n", "Error: Please enter a number from 0 to 2.\n",
     "choice = "},
    // 2,000,000 decimal digits are 1,660,965 hexadecimal ones.
    {"TooFewDigitsPerFile", "3\n3\n2000000\n7\n2\n", "999\n",
     "Error: Please enter a number from 1,000,000 to 1,660,964.\n", "Digits per file: "},
    {"SquareRootOfOne", "3\n1\n0\n", "1\n", "Error: Please enter a number from 2 to 18,446,744,073,709,551,615.\n",
     "n = "},
    {"ArcCothPastItsLimit", "3\n1\n4\n", "4294967296\n", "Error: Please enter a number from 2 to 4,294,967,295.\n",
     "n = "},
    {"LogOfOne", "3\n1\n5\n", "1\n", "Error: Please enter a number from 2 to 2,147,483,647.\n", "n = "},
};

class MenuAnswers : public ::testing::Test {
protected:
    ProgramRun run(const std::string& answers) {
        return kalvex_test::run_program(sse3_build, kalvex_test::answers_for(sse3_build, answers), directory_.path());
    }
    std::vector<std::string> files_left() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(directory_.path())) {
            names.push_back(entry.path().filename().string());
        }
        return names;
    }
    kalvex_test::ScratchDirectory directory_;
};

class StrayInput : public MenuAnswers, public ::testing::WithParamInterface<HostileLine> {};

TEST_P(StrayInput, IsRefusedOnceAndAnswersNothingElse) {
    const HostileLine& c = GetParam();
    // Without the hostile line the input ends at the same question.
    const ProgramRun without = run(c.before);
    const ProgramRun with = run(c.before + c.line);
    EXPECT_EQ(with.exit_status, 1) << with.shown;
    EXPECT_NE(with.shown.find("End of input: no answer can be read any more."), std::string::npos) << with.shown;
    // The question is asked once more, after the error shown once.
    EXPECT_EQ(count_of(with.shown, c.question), count_of(without.shown, c.question) + 1) << with.shown;
    if (c.error != nullptr) {
        EXPECT_EQ(count_of(without.shown, c.error), 0u);
        EXPECT_EQ(count_of(with.shown, c.error), 1u) << with.shown;
        EXPECT_NE(with.shown.find(std::string(c.error) + c.question), std::string::npos) << with.shown;
    }
    // Nothing was started: no benchmark, no computation, no file.
    EXPECT_EQ(with.shown.find("Benchmark Pi:"), std::string::npos);
    EXPECT_EQ(with.shown.find("Begin Computation"), std::string::npos);
    EXPECT_EQ(files_left(), std::vector<std::string>{});
}

// A cap below the least memory the computation needs becomes that least,
// and the user is told so.
TEST_F(MenuAnswers, MemoryCapBelowTheMinimumIsRaisedWithAMessage) {
    const std::string raised = "The memory cap is below the minimum of this computation. It is raised to ";
    const ProgramRun low = run(to_memory_cap + "1\n");
    const std::size_t at = low.shown.find(raised);
    ASSERT_NE(at, std::string::npos) << low.shown;
    const std::size_t start = at + raised.size();
    const std::string least = low.shown.substr(start, low.shown.find(".\n", start) - start);
    // The menu shown next needs exactly that much, its minimum.
    EXPECT_NE(low.shown.find(" 13     Memory Needed:     " + least + "  ( Minimum = " + least + " )", start),
              std::string::npos)
        << low.shown;
    const ProgramRun enough = run(to_memory_cap + "4G\n");
    EXPECT_EQ(enough.shown.find(raised), std::string::npos) << enough.shown;
    EXPECT_NE(enough.shown.find(" 13     Memory Needed:     4.00 GiB"), std::string::npos) << enough.shown;
}

INSTANTIATE_TEST_SUITE_P(Lines, StrayInput, ::testing::ValuesIn(hostile_lines),
                         [](const ::testing::TestParamInfo<HostileLine>& info) { return info.param.name; });

}  // namespace

}  // namespace stray_input_test
