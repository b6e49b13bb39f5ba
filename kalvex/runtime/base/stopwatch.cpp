/*
 * Reads the clocks and memory figures of a POSIX system and turns times into console text. Elapsed
 * wall time is the difference of two kmb_TIM_now stamps, and the lap printers and kmb_Stopwatch
 * build on it. The stopwatch needs a start before each stop, and every such pair adds to its two
 * totals. The stamps follow the system clock, so setting that clock during a run shifts the
 * figures.
 */
#include "kalvex/runtime/base/stopwatch.h"

#include <sys/time.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>

#include "kalvex/runtime/base/console.h"
#include "kalvex/runtime/base/exceptions.h"

namespace {

constexpr std::int64_t microseconds_per_second = 1000000;
constexpr double seconds_per_microsecond = 0.000001;
constexpr double seconds_per_hour = 3600;

// Leaves headroom below 2^63 so that callers may add margins to the figure.
constexpr std::uint64_t available_memory_cap = 0x6FFFFFFFFFFFFFF9ull;

// ctime_r needs at least 26 bytes.
constexpr std::size_t date_buffer_bytes = 64;

template <typename Text>
void date_text(Text& text) {
    std::time_t now = std::time(nullptr);
    // Zero-filled, so the loop below meets an end and gives an empty text if ctime_r writes
    // nothing.
    char buffer[date_buffer_bytes] = {};
    ctime_r(&now, buffer);
    text.clear();
    // The text ends at its newline, the first character below a space.
    for (const char* p = buffer; static_cast<unsigned char>(*p) >= 32; p++) {
        text += static_cast<typename Text::value_type>(*p);
    }
}

std::uint64_t pages_to_bytes(long pages, long page_size) {
    // sysconf returns -1 for a figure it cannot give; the test turns that into 0 before the casts
    // could make it a huge unsigned number.
    if (pages <= 0 || page_size <= 0) return 0;
    return static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(page_size);
}

}  // namespace

kmb_TIM_Stamp kmb_TIM_now() {
    timeval now;
    if (gettimeofday(&now, nullptr) != 0) {
        kmb_CON_wprint(L"\n");
        kmb_CON_wprint(L"Unable to access clock.");
        kmb_CON_wprint(L"\n");
        std::exit(1);
    }
    return kmb_TIM_Stamp{now.tv_sec, now.tv_usec};
}

double kmb_TIM_seconds_between(kmb_TIM_Stamp start, kmb_TIM_Stamp end) {
    std::int64_t seconds = end.seconds - start.seconds;
    std::int64_t microseconds = end.microseconds - start.microseconds;
    // Both parts are below one million, so one borrow is enough. From 5 s 900,000 to 7 s 100,000
    // the differences are 2 and -800,000, which become 1 and 200,000: 1.2 seconds. An end before
    // the start gives a negative result.
    if (microseconds < 0) {
        seconds -= 1;
        microseconds += microseconds_per_second;
    }
    return static_cast<double>(seconds) + static_cast<double>(microseconds) * seconds_per_microsecond;
}

double kmb_TIM_elapsed(kmb_TIM_Stamp start) { return kmb_TIM_seconds_between(start, kmb_TIM_now()); }

void kmb_TIM_print_seconds(double seconds) {
    kmb_CON_print_f3(seconds);
    kmb_CON_print(" ");
    kmb_CON_print("seconds");
    kmb_CON_print("  ( ");
    kmb_CON_print_f3(seconds / seconds_per_hour);
    kmb_CON_print(" ");
    kmb_CON_print("hours");
    kmb_CON_print(" )");
}

void kmb_TIM_date_text(std::wstring& text) { date_text(text); }

void kmb_TIM_date_text_a(std::string& text) { date_text(text); }

void kmb_TIM_print_lap(const char* label, kmb_TIM_Stamp start) {
    kmb_CON_print("\n");
    kmb_CON_green();
    kmb_CON_print(label);
    kmb_CON_print(":  ");
    kmb_CON_yellow();
    kmb_TIM_print_seconds(kmb_TIM_elapsed(start));
    kmb_CON_wprint(L"\n");
    kmb_CON_white();
}

void kmb_TIM_print_lap_w(const wchar_t* label, kmb_TIM_Stamp start) {
    kmb_CON_wprint(L"\n");
    kmb_CON_green();
    kmb_CON_wprint(label);
    kmb_CON_wprint(L":  ");
    kmb_CON_yellow();
    kmb_TIM_print_seconds(kmb_TIM_elapsed(start));
    kmb_CON_wprint(L"\n");
    kmb_CON_white();
}

double kmb_TIM_processor_seconds() {
    // POSIX fixes CLOCKS_PER_SEC at one million.
    return static_cast<double>(std::clock()) * seconds_per_microsecond;
}

// A start while already running replaces both readings, so the time since the earlier start is not
// counted. The totals are left as they are.
void kmb_Stopwatch::start() {
    wall_start = kmb_TIM_now();
    cpu_start = kmb_TIM_processor_seconds();
    running = true;
}

void kmb_Stopwatch::stop() {
    if (!running) kmb_ERR_fatal("Stopwatch is not running.");
    m_bench_wall_time += kmb_TIM_elapsed(wall_start);
    running = false;
    m_bench_cpu_time += kmb_TIM_processor_seconds() - cpu_start;
}

std::uint64_t kmb_SYS_available_memory() {
    long pages = sysconf(_SC_AVPHYS_PAGES);
    long page_size = sysconf(_SC_PAGESIZE);
    if (pages <= 0 || page_size <= 0) return 0;
    // The product is formed in 128 bits so that it cannot wrap before it is compared with the cap:
    // 2,000,000 pages of 4,096 bytes give 8,192,000,000, far below it.
    unsigned __int128 bytes = static_cast<unsigned __int128>(pages) * static_cast<unsigned __int128>(page_size);
    return bytes < available_memory_cap ? static_cast<std::uint64_t>(bytes) : available_memory_cap;
}

std::uint64_t kmb_SYS_physical_memory() { return pages_to_bytes(sysconf(_SC_PHYS_PAGES), sysconf(_SC_PAGESIZE)); }
