// The Pi benchmark: its verdict on the last ten digits (MPFR gives the known
// values for small sizes), the exit status of a failed verdict, and the
// smallest sizes of its menu run by the executable.
#include "kalvex/runtime/front/pi_benchmark.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "kalvex/digits/output_registration.h"
#include "kalvex/runtime/front/top_level.h"
#include "kalvex/testing/child_process.h"
#include "kalvex/testing/digit_oracle.h"
#include "kalvex/testing/program_runner.h"

namespace {

using kalvex_test::ChildRun;
using kalvex_test::run_in_child;
using kalvex_test::ScratchDirectory;
using kalvex_test::strip_colours;

TEST(LastTenDigits, ReadAsOneNumber) {
    const struct {
        const char* digits;
        std::uint64_t value;
    } rows[] = {
        {"31415926535897932384", 5897932384},
        {"990187751592", 187751592},
        {"0000000001", 1},
        {"42", 42},
    };
    for (const auto& row : rows) EXPECT_EQ(kxr_last_ten_digits(row.digits), row.value) << row.digits;
}

constexpr std::uint64_t small_size = 20'000;
std::uint64_t expected_value = 0;

std::uint64_t mpfr_last_ten(std::uint64_t digits) {
    const std::string text = kalvex_test::oracle_digits(kalvex_test::Oracle::pi, 0, 10, digits);
    return std::stoull(text.substr(text.size() - 10));
}

// The benchmark run in a child in its own folder, through the top level, so
// that the exit status is the one the program would end with.
ChildRun benchmark_in_child(const std::filesystem::path& folder, std::uint64_t expected) {
    expected_value = expected;
    return run_in_child("", [&] {
        if (chdir(folder.c_str()) != 0) return std::string("chdir failed");
        kxr_register_digit_output();
        const int status = kxr_run_top_level([] { kxr_run_benchmark(small_size, 1, expected_value); });
        return std::to_string(status);
    });
}

TEST(PiBenchmark, RightDigitsPass) {
    ScratchDirectory folder;
    const ChildRun run = benchmark_in_child(folder.path(), mpfr_last_ten(small_size));
    const std::string shown = strip_colours(run.output);
    EXPECT_EQ(run.result, "0") << shown;
    EXPECT_NE(shown.find("Benchmark Successful. The digits appear to be OK."), std::string::npos) << shown;
    EXPECT_NE(shown.find("Hexadecimal Digits:   Disabled"), std::string::npos);
    EXPECT_TRUE(std::filesystem::exists(folder.path() / "Validation - Pi - 20,000.txt"));
    EXPECT_FALSE(std::filesystem::exists(folder.path() / "Pi - Hex - Chudnovsky.txt"));
}

TEST(PiBenchmark, WrongDigitsFailWithStatusOne) {
    ScratchDirectory folder;
    const ChildRun run = benchmark_in_child(folder.path(), mpfr_last_ten(small_size) + 1);
    const std::string shown = strip_colours(run.output);
    EXPECT_EQ(run.result, "1") << shown;
    EXPECT_NE(shown.find("Benchmark Failed. The digits are not correct. Please check your hardware."),
              std::string::npos)
        << shown;
    EXPECT_EQ(shown.find("Benchmark Successful"), std::string::npos);
}

// The power-of-two list of the menu: its first two sizes run by the
// executable. Seconds each in an optimised build; an unoptimised or
// instrumented build would take minutes, so those builds leave it out.
TEST(PiBenchmarkMenu, SmallestPowerOfTwoSizesSucceed) {
#if !defined(NDEBUG) || defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "only in an optimised, uninstrumented build";
#endif
    __builtin_cpu_init();
    const bool several_processors = sysconf(_SC_NPROCESSORS_ONLN) > 1;
    for (const char* size : {"20", "21"}) {
        SCOPED_TRACE(size);
        ScratchDirectory folder;
        const std::string answers = std::string("0\n") + (several_processors ? "1\n" : "") + "0\n" + size + "\n";
        const kalvex_test::ProgramRun run = kalvex_test::run_program(
            kalvex_test::sse3_build, kalvex_test::answers_for(kalvex_test::sse3_build, answers), folder.path(), {},
            std::chrono::seconds(120));
        EXPECT_EQ(run.exit_status, 0) << run.shown;
        EXPECT_NE(run.shown.find("I prefer SuperPi sizes... (1M, 2M, 4M...)"), std::string::npos);
        EXPECT_NE(run.shown.find(" 37    128 G   -   137,438,953,472"), std::string::npos) << run.shown;
        EXPECT_NE(run.shown.find("Benchmark Successful. The digits appear to be OK."), std::string::npos)
            << run.shown;
    }
}

}  // namespace
