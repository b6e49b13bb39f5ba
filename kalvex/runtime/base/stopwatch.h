#pragma once

#include <cstdint>
#include <string>

// Wall-clock stamps, elapsed times, the printed form of seconds, date texts, the
// stopwatch of a computation and the physical-memory queries.

struct kmb_TIM_Stamp {
    std::int64_t seconds;
    std::int64_t microseconds;  // 0 to 999,999
};

// The wall clock. When it cannot be read the program prints "Unable to access
// clock." and exits with status 1 at once: no time of the run could be trusted.
kmb_TIM_Stamp kmb_TIM_now();

// Seconds from start to end; the microseconds borrow from the seconds.
double kmb_TIM_seconds_between(kmb_TIM_Stamp start, kmb_TIM_Stamp end);
// Seconds from the stamp to now.
double kmb_TIM_elapsed(kmb_TIM_Stamp start);

// "7200.000 seconds  ( 2.000 hours )" in the current colour, no newline.
void kmb_TIM_print_seconds(double seconds);

// The current local time as in "Wed Dec 16 09:05:00 2026" (no newline).
void kmb_TIM_date_text(std::wstring& text);
void kmb_TIM_date_text_a(std::string& text);

// "\n", the label in bright green, ":  ", the time since the stamp in bright
// yellow, a newline, white. How run operations report the time of a phase.
void kmb_TIM_print_lap(const char* label, kmb_TIM_Stamp start);
void kmb_TIM_print_lap_w(const wchar_t* label, kmb_TIM_Stamp start);

// Processor time of the whole process (all threads), in seconds.
double kmb_TIM_processor_seconds();

// Sums wall and processor time over the intervals in which it runs; the run
// operations stop it around their output phases, so the totals measure the
// computation alone. The totals are restored from a checkpoint on resume.
struct kmb_Stopwatch {
    bool running = false;
    kmb_TIM_Stamp wall_start{};
    double cpu_start = 0;
    double m_bench_wall_time = 0;
    double m_bench_cpu_time = 0;

    void start();
    // Stopping a stopwatch that is not running is the fatal stop "Stopwatch is
    // not running.".
    void stop();
};

// Available and total physical memory in bytes; 0 when unknown, which every
// caller takes as "skip the memory warning".
std::uint64_t kmb_SYS_available_memory();
std::uint64_t kmb_SYS_physical_memory();
