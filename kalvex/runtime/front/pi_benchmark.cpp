/*
 * Runs a Pi computation of a chosen size and judges it by comparing its last ten digits with a
 * built-in table. The menu function settles the thread count, lists the sizes with their memory
 * needs, and passes digits, threads and the expected value to the run function. The settings
 * object filled for the menu serves the memory estimates alone; the run builds its own from the
 * three arguments. The expected values are held as integers, so the computed digits are turned
 * into an integer too before the comparison.
 */
#include "kalvex/runtime/front/pi_benchmark.h"

#include <cstring>
#include <limits>

#include "kalvex/constants/catalogue.h"
#include "kalvex/constants/computation.h"
#include "kalvex/runtime/base/console.h"
#include "kalvex/runtime/base/exceptions.h"
#include "kalvex/runtime/base/number_format.h"
#include "kalvex/runtime/base/stopwatch.h"
#include "kalvex/runtime/base/threads.h"
#include "kalvex/runtime/front/compute_driver.h"
#include "kalvex/runtime/front/top_level.h"

namespace {

struct KnownResult {
    std::uint64_t digits;
    std::uint64_t last_ten;
};

// The last ten digits of Pi to each size, leading zeros dropped.
constexpr KnownResult named_sizes[] = {
    {25'000'000, 6191884322},          {50'000'000, 7945652654},
    {100'000'000, 187751592},          {250'000'000, 3452027780},
    {500'000'000, 3293261427},         {1'000'000'000, 5275045519},
    {2'500'000'000, 7255998083},       {5'000'000'000, 5440797257},
    {10'000'000'000, 4758821220},      {25'000'000'000, 9913806533},
    {50'000'000'000, 7510930042},      {100'000'000'000, 191295669},
    {250'000'000'000, 2295830629},     {500'000'000'000, 9054201320},
    {1'000'000'000'000, 6680122702},
};

// Sizes 2^j for j from first_power on.
constexpr unsigned first_power = 20;
// Entry i belongs to 2^(first_power + i), so the order matters and there can be no gaps: index 0
// is 2^20, index 17 is 2^37.
constexpr std::uint64_t power_sizes[] = {
    1637429204, 3664312379, 638311120,  6340425119, 5273188571, 5226097306,
    6223409803, 5448946822, 804962812,  7422375529, 6495505184, 913685104,
    2422262299, 5603066578, 4654009194, 8765781155, 9247382865, 4195937134,
};
// Taken from the table, so that the listing loop and the prompt's upper bound follow when an entry
// is appended.
constexpr unsigned power_count = sizeof power_sizes / sizeof power_sizes[0];

// Indexed by the exponent's last digit, while unit_texts takes its tens: 2^27 gives entry 7,
// "128", and unit 2, "M". The padding to three characters keeps the column aligned.
const char* const magnitude_texts[] = {"  1", "  2", "  4", "  8", " 16", " 32", " 64", "128", "256", "512"};
const char* const unit_texts[] = {" ", "K", "M", "G", "T"};

// Prints nothing when available is the largest 64-bit value, which the menu sets when the system
// reports 0.
void print_available(std::uint64_t available) {
    if (available == std::numeric_limits<std::uint64_t>::max()) return;
    kmb_CON_wprint(L"Available Memory:   ");
    kmb_CON_yellow();
    kmb_CON_print_bytes(available, 0);
    kmb_CON_white();
    kmb_CON_wprint(L"\n\n");
}

// Total need of a run: the working memory plus the two extra areas, held at the largest value
// instead of wrapping.
std::uint64_t computation_memory(const kxr_ComputeParameters& settings) {
    // An unsizable computation (all-ones working memory) stays the largest value.
    const std::uint64_t overhead = settings.memTW + settings.memIO;
    const std::uint64_t largest = std::numeric_limits<std::uint64_t>::max();
    // Comparing with largest - overhead avoids forming a sum that could wrap. With ML all ones and
    // an overhead of 1, a plain addition would give 0 and the size would seem to fit.
    return settings.ML > largest - overhead ? largest : settings.ML + overhead;
}

// The settings of a Pi run: every error here is a fatal stop.
void prepare(kxr_ComputeParameters& settings, std::uint64_t threads) {
    settings.init();
    if (const char* error = settings.set_constant(kxr_constant_id_pi, 0)) kmb_ERR_fatal(error);
    if (const char* error = settings.set_algorithm(0)) kmb_ERR_fatal(error);
    if (threads < 1 || threads > kxr_largest_thread_count) kmb_ERR_fatal("# of threads is out of range");
    settings.tds = threads;
    settings.update_requirements();
}

}  // namespace

// Reads at most the last ten characters as a decimal number; a shorter string is read whole and an
// empty one gives 0. The characters must all be digits, since nothing else is filtered out.
// Leading zeros vanish as they do in the tables: "0187751592" becomes 187751592. Ten digits can
// exceed 32 bits, hence the 64-bit value.
std::uint64_t kxr_last_ten_digits(const char* digits) {
    const std::size_t length = std::strlen(digits);
    const std::size_t from = length > 10 ? length - 10 : 0;
    std::uint64_t value = 0;
    for (std::size_t i = from; i < length; i++) value = 10 * value + static_cast<std::uint64_t>(digits[i] - '0');
    return value;
}

// Repeats the steps of prepare and adds the digit count, so it depends on nothing the menu has set
// up. The expected value must belong to exactly this digit count, or a correct computation is
// reported as failed.
void kxr_run_benchmark(std::uint64_t digits, std::uint64_t threads, std::uint64_t expected) {
    kxr_ComputeParameters settings;
    settings.init();
    if (const char* error = settings.set_constant(kxr_constant_id_pi, 0)) kmb_ERR_fatal(error);
    if (const char* error = settings.set_algorithm(0)) kmb_ERR_fatal(error);
    if (const char* error = settings.set_decimal_digits_checked(digits)) kmb_ERR_fatal(error);
    if (threads < 1 || threads > kxr_largest_thread_count) kmb_ERR_fatal("# of threads is out of range");
    settings.tds = threads;
    settings.hex = 0;
    settings.update_requirements();

    // Room for 100 characters and a terminating zero; the zero fill ends the string for strlen
    // whenever fewer are written.
    char last_digits[101] = {};
    kxr_compute(settings, last_digits);
    const std::uint64_t value = kxr_last_ten_digits(last_digits);
    kmb_CON_print("\n");
    if (value != expected) {
        kmb_CON_warning("Benchmark Failed. The digits are not correct. Please check your hardware.");
        kmb_CON_white();
        // A wrong result is a failed run: the program's status says so.
        kxr_report_failure();
        return;
    }
    kmb_CON_print("\n");
    kmb_CON_green();
    kmb_CON_wprint(L"Benchmark Successful. The digits appear to be OK.");
    kmb_CON_white();
}

void kxr_benchmark_pi() {
    kmb_CON_purple();
    kmb_CON_wprint(L"Benchmark Pi:");
    kmb_CON_white();
    kmb_CON_print("\n\n");

    const std::uint64_t processors = kmb_SYS_processor_count();
    // With one processor the question is skipped and this value stands. A count of 0 skips it too
    // and is then stopped by the range check in prepare.
    std::uint64_t threads = processors;
    if (processors > 1) {
        kmb_CON_wprint(L"Select a Benchmark Type:");
        kmb_CON_print("\n\n");
        kmb_CON_print("  0     ");
        kmb_CON_green();
        kmb_CON_wprint(L"Single-Threaded");
        kmb_CON_white();
        kmb_CON_print("\n");
        kmb_CON_print("  1     ");
        kmb_CON_green();
        kmb_CON_wprint(L"Multi-Threaded");
        kmb_CON_white();
        kmb_CON_print("\n\n");
        threads = kmb_CON_prompt_number(L"option: ", 0, 1) == 1 ? processors : 1;
        kmb_CON_print("\n");
    }
    kmb_CON_wprint(L"Select a Benchmark Size:");
    kmb_CON_print("\n\n");

    kxr_ComputeParameters settings;
    prepare(settings, threads);

    std::uint64_t available = kmb_SYS_available_memory();
    // A report of 0 is taken as unknown, not as no memory; otherwise no size would count as
    // fitting.
    if (available == 0) available = std::numeric_limits<std::uint64_t>::max();
    print_available(available);
    kmb_CON_wprint(L"Option      Decimal Digits          Approx. Memory Needed");
    kmb_CON_wprint(L"\n\n");

    // Counts the rows from 1, because 0 is kept for the power-of-two list. After the loop it
    // equals the number of rows and becomes the prompt's upper bound.
    std::uint64_t option = 0;
    for (const KnownResult& size : named_sizes) {
        option++;
        settings.set_decimal_digits_checked(size.digits);
        const std::uint64_t memory = computation_memory(settings);
        // This affects the row's colours alone; a size that does not fit can still be chosen. The
        // strict comparison keeps an unsizable computation, at the largest value, from fitting
        // even when the available memory is unknown.
        const bool fits = memory < available;
        kmb_CON_print_u64_commas(option, 3);
        kmb_CON_green(fits);
        kmb_CON_print_u64_commas(size.digits, 23);
        kmb_CON_print("                ");
        kmb_CON_yellow(fits);
        kmb_CON_print_bytes(memory, 0);
        kmb_CON_white();
        kmb_CON_print("\n");
    }
    kmb_CON_print("\n");
    kmb_CON_print("  0     ");
    kmb_CON_teal();
    kmb_CON_wprint(L"I prefer SuperPi sizes... (1M, 2M, 4M...)");
    kmb_CON_white();
    kmb_CON_print("\n\n");

    const std::uint64_t choice = kmb_CON_prompt_number(L"option: ", 0, option);
    if (choice != 0) {
        // Option 3 reads entry 2: 100,000,000 digits with the expected value 187751592.
        const KnownResult& size = named_sizes[choice - 1];
        kxr_run_benchmark(size.digits, threads, size.last_ten);
        return;
    }

    print_available(available);
    kmb_CON_wprint(L"Option      Decimal Digits          Approx. Memory Needed");
    kmb_CON_print("\n\n");
    for (unsigned j = first_power; j < first_power + power_count; j++) {
        // The 64-bit one is needed because the exponents reach 37, beyond the width of a 32-bit
        // integer.
        const std::uint64_t digits = std::uint64_t{1} << j;
        settings.set_decimal_digits_checked(digits);
        const std::uint64_t memory = computation_memory(settings);
        const bool fits = memory < available;
        kmb_CON_print_u64_commas(j, 3);
        kmb_CON_green(fits);
        kmb_CON_wprint(L"    ");
        kmb_CON_print(magnitude_texts[j % 10]);
        kmb_CON_wprint(L" ");
        kmb_CON_print(unit_texts[j / 10]);
        kmb_CON_wprint(L"   - ");
        kmb_CON_print_u64_commas(digits, 17);
        kmb_CON_print("            ");
        kmb_CON_yellow(fits);
        kmb_CON_print_bytes(memory, 0);
        kmb_CON_white();
        kmb_CON_wprint(L"\n");
    }
    kmb_CON_wprint(L"\n\n");
    // In this list the option number is the exponent itself, so the valid range is 20 to 37.
    // Answering 25 runs 33,554,432 digits against power_sizes[5], which is 5226097306.
    const std::uint64_t power = kmb_CON_prompt_number(L"option: ", first_power, first_power + power_count - 1);
    kxr_run_benchmark(std::uint64_t{1} << power, threads, power_sizes[power - first_power]);
}
