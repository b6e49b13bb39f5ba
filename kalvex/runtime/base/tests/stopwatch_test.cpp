/*
 * Checks clock stamps, their differences, the printed and textual forms of times, a stopwatch that
 * adds up wall and processor time, and the system memory figures. Table rows drive the interval
 * and seconds tests, and each row becomes a test of its own. Code that prints or ends the process
 * runs in a child, whose captured output, result and exit status are then compared. The stopwatch
 * must be started before each stop, and its totals carry over from one interval to the next.
 */
#include "kalvex/runtime/base/stopwatch.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <regex>
#include <string>

#include "kalvex/testing/child_process.h"

namespace {

using kalvex_test::count_of;
using kalvex_test::run_in_child;

struct IntervalCase {
    const char* name;
    kmb_TIM_Stamp start;
    kmb_TIM_Stamp end;
    double seconds;
};

// When the end has fewer microseconds than the start, a second is borrowed: {10, 900000} to {11,
// 100000} is 1 s minus 800000 us, or 0.2 s.
const IntervalCase interval_cases[] = {
    {"across_a_microsecond_wrap", {10, 900000}, {11, 100000}, 0.2},
    {"no_time", {5, 0}, {5, 0}, 0.0},
    {"whole_seconds", {100, 250000}, {103, 250000}, 3.0},
    {"one_microsecond_short_of_two_seconds", {1, 1}, {3, 0}, 1.999999},
    {"borrow_from_many_seconds", {1700000000, 999999}, {1700003600, 0}, 3599.000001},
};

class TimeIntervals : public ::testing::TestWithParam<IntervalCase> {};

TEST_P(TimeIntervals, BorrowMicrosecondsFromSeconds) {
    const IntervalCase& c = GetParam();
    // The tolerance absorbs floating-point rounding yet is far below a microsecond, so a result
    // off by a single microsecond still fails.
    EXPECT_NEAR(kmb_TIM_seconds_between(c.start, c.end), c.seconds, 1e-9);
}

// The row's name becomes part of the test's name, so it must be unique in its table and hold just
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Table, TimeIntervals, ::testing::ValuesIn(interval_cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(WallClock, StampsAreNormalised) {
    kmb_TIM_Stamp now = kmb_TIM_now();
    EXPECT_GT(now.seconds, 0);
    EXPECT_GE(now.microseconds, 0);
    EXPECT_LT(now.microseconds, 1000000);
}

struct SecondsCase {
    const char* name;
    double seconds;
    const char* expected;
};

const SecondsCase seconds_cases[] = {
    {"two_hours", 7200.0, "7200.000 seconds  ( 2.000 hours )"},
    {"zero", 0.0, "0.000 seconds  ( 0.000 hours )"},
    {"a_second_and_a_half", 1.5, "1.500 seconds  ( 0.000 hours )"},
    {"ninety_minutes", 5400.25, "5400.250 seconds  ( 1.500 hours )"},
};

class PrintedSeconds : public ::testing::TestWithParam<SecondsCase> {};

TEST_P(PrintedSeconds, ShowSecondsAndHours) {
    const SecondsCase& c = GetParam();
    auto run = run_in_child("", [&] {
        kmb_TIM_print_seconds(c.seconds);
        return std::string();
    });
    EXPECT_EQ(run.output, c.expected);
}

INSTANTIATE_TEST_SUITE_P(Table, PrintedSeconds, ::testing::ValuesIn(seconds_cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(LapLines, LabelInGreenAndTimeInYellow) {
    auto run = run_in_child("", [] {
        kmb_TIM_Stamp stamp = kmb_TIM_now();
        kmb_TIM_print_lap("Time to compute", stamp);
        kmb_TIM_print_lap_w(L"Time to write", stamp);
        return std::string();
    });
    // The %s is a placeholder replaced below, not a printf format. The digits are left open
    // because the elapsed time differs from run to run.
    const std::string lap = "\n\x1b\\[01;32m%s:  \x1b\\[01;33m[0-9]+\\.[0-9]{3} seconds  \\( [0-9]+\\.[0-9]{3} hours \\)\n\x1b\\[01;37m";
    std::string compute = lap;
    compute.replace(compute.find("%s"), 2, "Time to compute");
    std::string write = lap;
    write.replace(write.find("%s"), 2, "Time to write");
    // regex_match must consume the whole output, so stray text around or between the narrow and
    // wide laps fails, as does a swapped order.
    EXPECT_TRUE(std::regex_match(run.output, std::regex(compute + write))) << run.output;
}

TEST(DateText, ReadsLikeTheCLibraryClock) {
    std::wstring wide;
    std::string narrow;
    kmb_TIM_date_text(wide);
    kmb_TIM_date_text_a(narrow);
    // "Wed Dec 16 09:05:00 2026": no newline, nothing below a space.
    const std::regex form("[A-Z][a-z]{2} [A-Z][a-z]{2} [ 0-9][0-9] [0-9]{2}:[0-9]{2}:[0-9]{2} [0-9]{4}");
    EXPECT_TRUE(std::regex_match(narrow, form)) << narrow;
    std::string widened_back(wide.begin(), wide.end());
    EXPECT_TRUE(std::regex_match(widened_back, form)) << widened_back;
}

TEST(Stopwatch, SumsWallAndProcessorTimeOverItsIntervals) {
    kmb_Stopwatch stopwatch;
    // Totals restored from a checkpoint keep growing.
    stopwatch.m_bench_wall_time = 100.0;
    // Starting from nonzero totals exposes a start() that resets them: the difference taken after
    // the interval would then be negative.
    stopwatch.m_bench_cpu_time = 50.0;

    constexpr double busy_seconds = 0.02;
    // Being volatile keeps the compiler from dropping the increments of the busy loops.
    volatile std::uint64_t sink = 0;
    for (int interval = 1; interval <= 2; interval++) {
        double wall_before = stopwatch.m_bench_wall_time;
        double cpu_before = stopwatch.m_bench_cpu_time;
        stopwatch.start();
        EXPECT_TRUE(stopwatch.running);
        // Read after start(), with the loop finished before stop(), so the busy work lies wholly
        // inside the measured interval.
        double cpu_start = kmb_TIM_processor_seconds();
        while (kmb_TIM_processor_seconds() - cpu_start < busy_seconds) sink = sink + 1;
        stopwatch.stop();
        EXPECT_FALSE(stopwatch.running);
        // The interval did at least the busy work, which the wall clock also saw pass.
        EXPECT_GE(stopwatch.m_bench_cpu_time - cpu_before, busy_seconds) << interval;
        EXPECT_GT(stopwatch.m_bench_wall_time, wall_before) << interval;
    }

    // Time outside the intervals is not counted.
    double wall_stopped = stopwatch.m_bench_wall_time;
    double cpu_stopped = stopwatch.m_bench_cpu_time;
    double cpu_start = kmb_TIM_processor_seconds();
    while (kmb_TIM_processor_seconds() - cpu_start < busy_seconds) sink = sink + 1;
    // Exact equality suits these doubles, since nothing may touch the totals once the stopwatch
    // has stopped.
    EXPECT_EQ(stopwatch.m_bench_wall_time, wall_stopped);
    EXPECT_EQ(stopwatch.m_bench_cpu_time, cpu_stopped);
}

TEST(Stopwatch, StoppingTwiceIsAFatalStop) {
    auto run = run_in_child("\n", [] {
        kmb_Stopwatch stopwatch;
        stopwatch.start();
        stopwatch.stop();
        stopwatch.stop();
        return std::string("returned");
    });
    EXPECT_EQ(run.exit_status, 1);
    // An empty result shows that the second stop() never came back to the "returned" line.
    EXPECT_EQ(run.result, "");
    EXPECT_EQ(count_of(run.output, "Stopwatch is not running."), 1u) << run.output;
}

TEST(SystemMemory, IsKnownAndAvailableIsAtMostPhysical) {
    std::uint64_t physical = kmb_SYS_physical_memory();
    std::uint64_t available = kmb_SYS_available_memory();
    EXPECT_GT(physical, 0u);
    EXPECT_GT(available, 0u);
    EXPECT_LE(available, physical);
    EXPECT_LE(available, 0x6FFFFFFFFFFFFFF9u);
}

}  // namespace
