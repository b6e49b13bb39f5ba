/*
 * Runs the interactive screen where a user sets up a computation and starts it. One settings
 * object lives for the whole loop: each round prints it, asks for an option number and passes the
 * object by reference to a sub-menu that edits it, after which the screen is drawn again from the
 * new values. Most edits go through setters of the settings object that return null when they
 * accept a value and an error text when they refuse it; the sub-menus that loop print that text
 * and ask again. Option 0 hands the object to kxr_compute and leaves the screen. A few small print
 * helpers here are shared with the compute driver.
 */
#include "kalvex/runtime/front/custom_compute.h"

#include <limits>
#include <optional>
#include <string>

#include "kalvex/constants/catalogue.h"
#include "kalvex/constants/constant.h"
#include "kalvex/runtime/base/console.h"
#include "kalvex/runtime/base/exceptions.h"
#include "kalvex/runtime/base/number_format.h"
#include "kalvex/runtime/base/parse_size.h"
#include "kalvex/runtime/base/stopwatch.h"
#include "kalvex/runtime/front/compute_driver.h"
#include "kalvex/runtime/front/main_menu.h"

namespace {

// Highest option numbers accepted in RAM mode and in swap mode. They must agree with the numbers
// print_menu writes as plain text and with the switch in kxr_menu_custom_compute; options 9 to 13
// exist in swap mode alone.
constexpr std::uint64_t largest_ram_option = 8;
constexpr std::uint64_t largest_swap_option = 13;
// Counts wide characters including the terminating zero, so 1,024 typed characters still fit.
constexpr std::size_t path_capacity = 1025;
// Said alone: the folder was never tried, so nothing is known of whether it
// may be written.
constexpr const char* path_too_long =
    "The path is too long: this question takes at most 1,024 characters. Give a\n"
    "shorter path to the folder (a link to it, for instance).";
// Digits of one compressed file: at least this many.
constexpr std::uint64_t smallest_digits_per_file = 1'000'000;

// Takes the error texts that the setters return. White is restored at the end because the prompts
// that follow do not all set a colour of their own.
void print_error(const char* error) {
    kmb_CON_yellow();
    kmb_CON_print("Error: ");
    kmb_CON_print(error);
    kmb_CON_print("\n");
    kmb_CON_white();
}

// The sum of two byte counts, held at the largest value instead of wrapping
// (an unsizable computation has an all-ones working memory).
std::uint64_t saturated_sum(std::uint64_t a, std::uint64_t b) {
    // Compares against the room left above b, since a + b itself could already have wrapped. With
    // a all ones and b = 1, the room is one less than a, so the largest value is returned instead
    // of 0.
    return a > std::numeric_limits<std::uint64_t>::max() - b ? std::numeric_limits<std::uint64_t>::max() : a + b;
}

void print_mode(std::int32_t mode) {
    kmb_CON_print(mode == 0 ? "Ram Only" : "Swap Mode");
}

// The "Bytes: " prompt of the size menus, asked again after every line that
// is not a byte count: taking such a line as 0 or as a wrapped value would
// set a size nobody typed.
std::uint64_t read_byte_count() {
    // Leaves only with a size that was read. The test is whether a size is present, not whether it
    // is nonzero, so callers must cope with small values themselves.
    for (;;) {
        kmb_CON_print("Bytes: ");
        if (const std::optional<std::uint64_t> size = kmb_STR_read_size()) return *size;
        print_error("Invalid size.");
    }
}

}  // namespace

void kxr_wait_for_enter() {
    // The range spans all 64-bit values and the number is dropped, so this prompt serves purely as
    // a pause.
    kmb_CON_prompt_number(kmb_CON_press_enter, 0, std::numeric_limits<std::uint64_t>::max());
}

// Sets no colour, so the figure appears in whatever colour the caller chose, and the caller has to
// restore white.
void kxr_print_byte_size(std::uint64_t bytes) {
    kmb_CON_print_bytes(bytes, 0);
}

// Needs settings.constant to be set already, as it is used without a check; the constant supplies
// its own colour.
void kxr_print_constant(const kxr_ComputeParameters& settings) {
    kmb_CON_set_colour(settings.constant->get_color());
    kmb_CON_print(settings.constant->get_name().c_str());
    kmb_CON_white();
}

void kxr_print_algorithm(const kxr_ComputeParameters& settings) {
    kmb_CON_yellow();
    const std::int32_t algorithm = static_cast<std::int32_t>(settings.algorithm);
    // The name is looked up with the precision as well as the index, so settings.p has to match
    // the current digit counts when this is printed.
    kmb_CON_print(settings.constant->get_algorithm_names(algorithm, settings.p).c_str());
    kmb_CON_white();
}

namespace {

// The settings screen; the lowest option that may be chosen (1 when the
// computation cannot start).
std::uint64_t print_menu(const kxr_ComputeParameters& settings) {
    kmb_CON_purple();
    kmb_CON_print("Custom Compute a Constant\n\n");
    kmb_CON_white();
    kmb_CON_print("Current Settings: (select option # to change setting)\n\n");

    kmb_CON_print("  1     Constant:    ");
    kxr_print_constant(settings);
    kmb_CON_print("\n");
    kmb_CON_print("  2     Algorithm:   ");
    kxr_print_algorithm(settings);
    kmb_CON_print("\n\n");

    kmb_CON_print("  3     Decimal Digits:        ");
    kmb_CON_green();
    kmb_CON_print_u64_commas(settings.dec, 0);
    kmb_CON_white();
    kmb_CON_print("\n");
    kmb_CON_print("  4     Hexadecimal Digits:    ");
    kmb_CON_green();
    if (settings.hex == 0) {
        kmb_CON_print("Disabled");
    } else {
        kmb_CON_print_u64_commas(settings.hex, 0);
    }
    kmb_CON_white();
    kmb_CON_print("\n\n");

    kmb_CON_print("  5     Multi-Threading:   ");
    kmb_CON_teal();
    kmb_CON_print_u64(settings.tds);
    kmb_CON_print(" thread");
    if (settings.tds > 1) kmb_CON_print("s");
    kmb_CON_white();
    kmb_CON_wprint(L"\n");

    kmb_CON_print("  6     Write Digits To:   ");
    kmb_CON_teal();
    // An empty path is the stored form of "no folder chosen" and is shown as the default.
    if (settings.path.empty()) {
        kmb_CON_print("Default Path");
    } else {
        kmb_CON_wprint(settings.path.c_str());
    }
    kmb_CON_white();
    kmb_CON_wprint(L"\n");

    kmb_CON_print("  7     Compress Output:   ");
    kmb_CON_teal();
    // One signed field holds three choices: 0 is a plain text file, a negative value is a single
    // compressed file, and a positive value is the number of digits in each compressed file.
    // menu_output_format writes exactly these forms, with -1 as the negative one.
    if (settings.digits_per_file == 0) {
        kmb_CON_print("No - Write digits to a text file.");
    } else if (settings.digits_per_file < 0) {
        kmb_CON_print("Yes - Compress digits into one .kxd file.");
    } else {
        kmb_CON_print("Yes - Compress digits and split them into multiple");
        kmb_CON_print("\n");
        kmb_CON_print("                           files with  ");
        kmb_CON_yellow();
        kmb_CON_print_u64_commas(static_cast<std::uint64_t>(settings.digits_per_file), 0);
        kmb_CON_teal();
        kmb_CON_print("  digits per file.");
    }
    kmb_CON_white();
    kmb_CON_wprint(L"\n\n");

    kmb_CON_print("  8     Computation Mode:  ");
    kmb_CON_teal();
    print_mode(settings.mode);
    kmb_CON_white();
    kmb_CON_print("\n\n");

    // Only swap mode gives the memory line a number, because the memory cap can be changed only
    // there. In RAM mode the same line is printed without one, and the highest option stays at 8.
    if (settings.mode != 0) {
        kmb_CON_print("  9     ");
        kmb_CON_green(false);
        kmb_CON_print("View Swap Configuration\n");
        kmb_CON_white();
        kmb_CON_print(" 10     ");
        kmb_CON_green(false);
        kmb_CON_print("Change Swap Configuration\n");
        kmb_CON_white();
        kmb_CON_print(" 11     ");
        kmb_CON_yellow();
        kmb_CON_print("Run I/O Benchmark   \n\n");
        kmb_CON_white();
        kmb_CON_print(" 12     Min I/O Size:      ");
        kmb_CON_green();
        kxr_print_byte_size(settings.minIO);
        kmb_CON_white();
        kmb_CON_print("  per smallest unit. ( ");
        kmb_CON_purple();
        kxr_print_byte_size(settings.swap_descriptor.io_size);
        kmb_CON_white();
        kmb_CON_print(" global )\n\n");
        kmb_CON_print(" 13     Memory Needed:     ");
        kmb_CON_yellow();
        // ML is the working memory in use and Msize the least the computation can work with; Osize
        // is added to both, so the two figures can be compared directly. menu_memory_cap measures
        // a typed cap against the second sum.
        kxr_print_byte_size(saturated_sum(settings.Osize, settings.ML));
        kmb_CON_white();
        kmb_CON_print("  ( Minimum = ");
        kmb_CON_yellow();
        kxr_print_byte_size(saturated_sum(settings.Osize, settings.Msize));
        kmb_CON_white();
        kmb_CON_print(" )\n");
    } else {
        kmb_CON_print("        Memory Needed:     ");
        kmb_CON_yellow();
        kxr_print_byte_size(saturated_sum(settings.Osize, settings.ML));
        kmb_CON_print("\n");
        kmb_CON_white();
    }

    // Fsize counts the swap files' own bytes; the folders also hold the
    // RAID-3 parity, and a user sizes the folders by this line.
    const std::uint64_t parity = settings.swap_descriptor.parity_bytes_for(settings.Fsize);
    kmb_CON_print("        Disk Needed:       ");
    kmb_CON_yellow(settings.mode != 0);
    kxr_print_byte_size(saturated_sum(settings.Fsize, parity));
    kmb_CON_white();
    kmb_CON_print("  +  ");
    kmb_CON_purple();
    // Compressed output packs two hexadecimal digits into a byte and 19 decimal digits into an
    // 8-byte word, which works because 10^19 is below 2^64. Text output takes one byte per digit.
    // With hex = 0 and dec = 1,900,000,000, that gives 100,000,000 words or 800,000,000 bytes
    // compressed, against 1,900,000,000 as text. The divisions round down, so this is an estimate.
    const std::uint64_t output_bytes = settings.digits_per_file != 0 ? settings.hex / 2 + (settings.dec / 19) * 8
                                                                      : settings.hex + settings.dec;
    kxr_print_byte_size(output_bytes);
    kmb_CON_white();
    kmb_CON_print(" for output\n");
    // Without parity the total above is the swap data alone, and a breakdown would only repeat it.
    if (parity != 0) {
        kmb_CON_print("                           ( ");
        kmb_CON_yellow(settings.mode != 0);
        kxr_print_byte_size(settings.Fsize);
        kmb_CON_white();
        kmb_CON_print(" of swap data  +  ");
        kmb_CON_yellow(settings.mode != 0);
        kxr_print_byte_size(parity);
        kmb_CON_white();
        kmb_CON_print(" of parity )\n");
    }
    kmb_CON_print("\n");

    kmb_CON_print("  0     ");
    // Tests the top bit: a working memory of 2^63 bytes or more reads as negative, including the
    // all-ones value of a computation that cannot be sized. Returning 1 raises the lowest option
    // the prompt accepts, which is what keeps option 0 from being chosen.
    if (static_cast<std::int64_t>(settings.ML) < 0) {
        kmb_CON_red();
        kmb_CON_print("Cannot Start: 64-bit is required to use more than 2GB of memory.\n\n");
        kmb_CON_white();
        return 1;
    }
    const std::uint64_t needed = saturated_sum(settings.Osize, settings.ML);
    const std::uint64_t physical = kmb_SYS_physical_memory();
    const std::uint64_t available = kmb_SYS_available_memory();
    kmb_CON_print("Start Computation!\n");
    // A figure of 0 means the amount is unknown and gives no warning. Installed memory is tested
    // first, so at most one warning appears: needing 20 GiB, a machine with 16 GiB installed gets
    // the first, and one with 32 GiB installed but 12 GiB free gets the second. Neither prevents
    // the start, since 0 is still returned.
    if (physical != 0 && physical < needed) {
        kmb_CON_red();
        kmb_CON_print("        Warning: There is insufficient physical memory.\n\n");
        kmb_CON_white();
    } else if (available != 0 && available < needed) {
        kmb_CON_red();
        kmb_CON_print("        Warning: There is insufficient available physical memory.\n\n");
        kmb_CON_white();
    }
    return 0;
}

void menu_constant(kxr_ComputeParameters& settings) {
    const kxr_ConstantChoice choice = kxr_menu_constant_choice();
    // Asked once, without a loop: a refused constant is reported and control goes back to the
    // settings screen, where the option can be picked again.
    if (const char* error = settings.set_constant(choice.id, choice.parameter)) kxr_menu_constant_error(error);
}

void menu_algorithm(kxr_ComputeParameters& settings) {
    kmb_CON_print("\n\nSelect the algorithm:\n\n");
    // The number shown beside each description is the index later passed to set_algorithm, so the
    // list must start at 0 and keep the constant's own order.
    for (std::int32_t i = 0; i < settings.constant->algorithm_count; i++) {
        kmb_CON_print_u64_commas(static_cast<std::uint64_t>(i), 4);
        kmb_CON_print("    ");
        kmb_CON_teal();
        kmb_CON_print(settings.constant->get_algorithm_descriptions(i, settings.p).c_str());
        kmb_CON_print("\n");
        kmb_CON_white();
    }
    kmb_CON_print("\n");
    for (;;) {
        // Needs a constant with at least one algorithm: a count of 0 would make the upper bound
        // -1, which the cast turns into a huge number.
        const std::uint64_t index = kmb_CON_prompt_choice(
            L"Algorithm: ", 0, static_cast<std::uint64_t>(settings.constant->algorithm_count - 1));
        kmb_CON_print("\n");
        // An index within the list can still be refused by the setter, hence the loop around the
        // prompt.
        const char* error = settings.set_algorithm(static_cast<std::uint32_t>(index));
        if (error == nullptr) return;
        print_error(error);
    }
}

void menu_decimal_digits(kxr_ComputeParameters& settings) {
    kmb_CON_print("Select the # of decimal digits to compute:\n");
    for (;;) {
        const std::optional<std::uint64_t> digits = kmb_CON_read_number(L"Digits: ");
        kmb_CON_print("\n");
        // A line that gives no number never reaches the setter; it is answered with the same
        // out-of-range text as a number that is too small or too large.
        const char* error = digits.has_value() ? settings.set_decimal_digits_checked(*digits) : kxr_digits_out_of_range;
        if (error == nullptr) return;
        print_error(error);
    }
}

void menu_hex_digits(kxr_ComputeParameters& settings) {
    kmb_CON_print("Select the # of hexadecimal digits to compute: (0 to disable)\n");
    for (;;) {
        const std::optional<std::uint64_t> digits = kmb_CON_read_number(L"Digits: ");
        kmb_CON_print("\n");
        // Zero is not treated specially here: it goes through the checked setter like other
        // counts, and a stored 0 is what the screens show as "Disabled".
        const char* error = digits.has_value() ? settings.set_hex_digits_checked(*digits) : kxr_digits_out_of_range;
        if (error == nullptr) return;
        print_error(error);
    }
}

void menu_threads(kxr_ComputeParameters& settings) {
    kmb_CON_print("Select the # of threads to use:\n");
    for (;;) {
        const std::optional<std::uint64_t> threads = kmb_CON_read_number(L"Threads: ");
        // The accepted count also steers the driver's start-up: from two threads on, it builds the
        // twiddle tables and measures the frequency on separate threads beside the heap commit,
        // while with one thread it does these steps in turn.
        const char* error = threads.has_value() ? settings.set_threads_checked(*threads) : kxr_threads_out_of_range;
        if (error == nullptr) break;
        kmb_CON_print("\n");
        print_error(error);
    }
    kmb_CON_print("\n");
}

void menu_path(kxr_ComputeParameters& settings) {
    kmb_CON_print("Enter the path to write the digits to. (e.g. \"C:\" or \"C:/temp\" )\n\n");
    for (;;) {
        kmb_CON_print("Path: ");
        // Declared inside the loop so that each try starts from a zeroed buffer, with nothing left
        // of a refused line. A returned length of 1,024 goes on to set_path; 1,025 or more is
        // refused as too long.
        wchar_t line[path_capacity] = {};
        // A cut path would name another folder, or none: it is refused whole.
        const char* error = kmb_CON_read_line(line, path_capacity) < path_capacity ? settings.set_path(line)
                                                                                  : path_too_long;
        if (error == nullptr) return;
        print_error(error);
    }
}

void menu_output_format(kxr_ComputeParameters& settings) {
    // Both outputs must be above the limit, as one format serves both. Disabled hexadecimal output
    // does not count, but a small nonzero hex count rules out compression however many decimal
    // digits there are.
    const bool large_enough = settings.dec > kxr_largest_uncompressed_digits &&
                              (settings.hex == 0 || settings.hex > kxr_largest_uncompressed_digits);
    if (!large_enough) {
        // Drops a compressed format chosen earlier, when the digit counts may have been larger;
        // otherwise it would stay in force after this message.
        settings.digits_per_file = 0;
        kmb_CON_print("Computation is too small for compression.\n\n");
        kxr_wait_for_enter();
        kmb_CON_print("\n");
        return;
    }
    kmb_CON_print("Select an Output Format:\n\n");
    kmb_CON_green();
    kmb_CON_print("  0     Write to a text file. Do not compress.\n");
    kmb_CON_print("  1     Compress digits into a single .kxd file.\n");
    kmb_CON_print("  2     Compress digits into multiple .kxd files with a user-specified\n");
    kmb_CON_print("        number of digits per file.\n\n");
    kmb_CON_white();
    const std::uint64_t option = kmb_CON_prompt_choice(L"option: ", 0, 2);
    if (option == 0) {
        settings.digits_per_file = 0;
    } else if (option == 1) {
        settings.digits_per_file = -1;
    } else {
        // One digit fewer than the whole output, so that a split always gives at least two files:
        // with hex = 0 and dec = 5,000,000,000 the largest answer is 4,999,999,999. When
        // hexadecimal output is on, its count sets the bound instead of the decimal one. The range
        // is never empty as long as kxr_largest_uncompressed_digits is at least
        // smallest_digits_per_file.
        const std::uint64_t largest = (settings.hex != 0 ? settings.hex : settings.dec) - 1;
        settings.digits_per_file = static_cast<std::int64_t>(
            kmb_CON_prompt_choice(L"Digits per file: ", smallest_digits_per_file, largest));
        kmb_CON_print("\n");
    }
}

void menu_mode(kxr_ComputeParameters& settings) {
    kmb_CON_print("Select a Mode:\n\n");
    kmb_CON_print("Option      Mode            Memory    Disk Memory\n\n");
    km_u64 ram_memory = 0;
    try {
        settings.constant->get_memory_B(static_cast<std::int32_t>(settings.algorithm), settings.p, settings.dec,
                                        settings.tds, ram_memory);
    } catch (const km_exception&) {
        // Beyond every multiplication of this build: shown as the largest size.
        ram_memory = std::numeric_limits<std::uint64_t>::max();
    }
    kmb_CON_green();
    kmb_CON_print(" 1      Ram Only            ");
    kmb_CON_yellow();
    // The twiddle tables are not part of the figure from get_memory_B and are added here. The sum
    // must saturate because the catch above may have left the largest value in ram_memory.
    kxr_print_byte_size(saturated_sum(settings.memTW, ram_memory));
    kmb_CON_print("\n");
    std::uint64_t options = 1;
    km_u64 memory = 0, disk = 0;
    bool sized = false;
    // The first call, with zeros for the sizes, only asks whether this algorithm has a swap mode
    // at all. The second call passes the real precision, digits, I/O size and threads and
    // overwrites both figures; sized becomes true only if it returns without throwing.
    if (settings.constant->get_memory_S(static_cast<std::int32_t>(settings.algorithm), 0, 0, 0, 0, 0, memory, disk)) {
        try {
            settings.constant->get_memory_S(static_cast<std::int32_t>(settings.algorithm), settings.p, settings.dec, 0,
                                            settings.swap_descriptor.io_size, settings.tds, memory, disk);
            sized = true;
        } catch (const km_exception&) {
            // No swap-mode multiplication of this build reaches this size:
            // swap mode is not offered rather than ending the program.
        }
    }
    if (sized) {
        kmb_CON_green();
        kmb_CON_print(" 2      Disk Swapping      >");
        kmb_CON_yellow();
        // Swap mode needs the I/O buffers and the twiddle tables on top of the algorithm's own
        // memory.
        kxr_print_byte_size(saturated_sum(settings.swap_descriptor.buffer_total + settings.memTW, memory));
        kmb_CON_print("    ");
        kmb_CON_teal();
        kxr_print_byte_size(saturated_sum(disk, settings.swap_descriptor.parity_bytes_for(disk)));
        // Widens the prompt below to two options. If swap mode is missing or cannot be sized, the
        // bound stays at 1 and RAM mode is the only answer accepted.
        options = 2;
    }
    kmb_CON_print("\n\n");
    for (;;) {
        kmb_CON_white();
        const std::uint64_t option = kmb_CON_prompt_choice(L"option: ", 1, options);
        // The screen counts from 1 but the stored mode from 0: option 1 becomes mode 0, RAM, and
        // option 2 becomes mode 1, swap.
        const char* error = settings.set_mode(static_cast<std::uint32_t>(option - 1));
        kmb_CON_print("\n");
        if (error == nullptr) return;
        print_error(error);
    }
}

void menu_min_io_size(kxr_ComputeParameters& settings) {
    kmb_CON_print("\n\n");
    kmb_CON_purple();
    kmb_CON_print("Advanced Swap I/O Blocksize:\n\n");
    kmb_CON_white();
    kmb_CON_print("This setting controls the minimum sequential access block when\n");
    kmb_CON_print("performing non-sequential access to disk.\n\n");
    kmb_CON_yellow();
    kmb_CON_print("  This setting is used to determine when the program should trade disk seeks\n");
    kmb_CON_print("for more I/Os. This setting only matters on extremely large computations\n");
    kmb_CON_print("where disk access becomes extremely non-sequential.\n\n");
    kmb_CON_white();
    kmb_CON_print("  Generally speaking, you want this value to be as small as possible without\n");
    kmb_CON_print("incurring significant seek penalty.\n\n");
    kmb_CON_print("  If you are using SSDs (Solid State Disks), feel free to decrease this\n");
    kmb_CON_print("value (to its minimum of 256KB). Note that the use of SSDs is not recommended\n");
    kmb_CON_print("due to the amount of write-wear that this program may subject them to.\n\n");
    kmb_CON_red();
    kmb_CON_print("  Unless you know what you are doing, it's best to leave this option at its\n");
    kmb_CON_print("default. Nevertheless, it can be tuned to increase performance.\n\n");
    kmb_CON_white();
    kmb_CON_print("Current Size: ");
    kmb_CON_yellow();
    kxr_print_byte_size(settings.minIO);
    kmb_CON_wprint(L"\n\n");
    kmb_CON_white();
    kmb_CON_print("Enter a minimum sequential access size: (e.g. 32MB, 64MB, etc...)\n");
    const std::uint64_t size = read_byte_count();
    kmb_CON_white();
    kmb_CON_wprint(L"\n\n");
    // An entry below the smallest size, 0 included, is raised without a message; the new value
    // shows on the settings screen in the next round.
    settings.set_min_io_size(size < kxr_smallest_min_io ? kxr_smallest_min_io : size);
}

void menu_memory_cap(kxr_ComputeParameters& settings) {
    kmb_CON_print("\n\nPlease Select a Memory Cap:\n\n");
    kmb_CON_print("Enter a memory limit: (e.g. 768MB, 2.5GB, etc...)\n");
    const std::uint64_t cap = read_byte_count();
    // Comes before the minimum is worked out, so that the comparison below uses Osize and Msize as
    // they stand after the cap was applied. The code below only reports: with Osize at 0.5 GiB and
    // Msize at 1 GiB, a cap of 1 GiB brings the message with 1.5 GiB.
    settings.set_memory_cap(cap);
    // A cap below what the computation needs cannot be kept; the user learns
    // what it became instead of finding the minimum in the menu unannounced.
    const std::uint64_t least = saturated_sum(settings.Osize, settings.Msize);
    if (cap < least) {
        kmb_CON_yellow();
        kmb_CON_print("The memory cap is below the minimum of this computation. It is raised to ");
        kxr_print_byte_size(least);
        kmb_CON_print(".\n");
        kmb_CON_white();
    }
    kmb_CON_print("\n");
}

// Options 9 to 11 of the settings menu in swap mode.
void view_swap_configuration(kxr_ComputeParameters& settings) {
    if (settings.swap_descriptor.is_valid()) {
        settings.swap_descriptor.print_settings(settings.Fsize);
    } else {
        // Having no configuration is a permitted state: kxr_compute takes the working folder as
        // the default path when the run starts.
        kmb_CON_red();
        kmb_CON_print("\n\nNo swap configuration set. Will use default path.\n\n");
        kmb_CON_white();
    }
    kxr_wait_for_enter();
}

void change_swap_configuration(kxr_ComputeParameters& settings) {
    if (settings.swap_descriptor.menu_configure(settings.Fsize) == nullptr) settings.swap_descriptor.ready = false;
    // The order matters: the descriptor's I/O size and the buffer memory are taken from the new
    // configuration first, and refit runs last, once both are current. The settings would
    // otherwise be fitted with the figures of the old configuration.
    settings.swap_descriptor.io_size = settings.swap_descriptor.io_size_for(settings.minIO);
    settings.memIO = settings.swap_descriptor.buffer_total;
    settings.refit();
}

void swap_io_benchmark(kxr_ComputeParameters& settings) {
    kmb_CON_print("\n\n");
    // Remembered before check_paths runs, because that call can make the descriptor valid.
    // Afterwards a temporary default could no longer be told from the user's own configuration,
    // and the clean-up below depends on the difference.
    const bool configured = settings.swap_descriptor.is_valid();
    // Without a configuration the benchmark runs on a temporary default one,
    // which is dropped again afterwards.
    if (!configured && settings.swap_descriptor.check_paths() == nullptr) settings.swap_descriptor.ready = false;
    // Tested again because check_paths may have refused the default path; the benchmark is then
    // skipped. The I/O size and the buffers are set up before benchmark_io is called.
    if (settings.swap_descriptor.is_valid()) {
        settings.swap_descriptor.io_size = settings.swap_descriptor.io_size_for(settings.minIO);
        settings.swap_descriptor.alloc_buffers(nullptr);
        settings.swap_descriptor.benchmark_io(2 * settings.ML, settings.ML, settings.tds);
    }
    if (!configured) {
        // Returns the descriptor to its unconfigured figures: groups released, buffer memory for a
        // single file, and an I/O size equal to the minimum setting. A configuration the user made
        // skips this block and stays in place.
        settings.swap_descriptor.release_groups();
        settings.swap_descriptor.ready = false;
        settings.swap_descriptor.buffer_total = km_R03_buffer_per_file;
        settings.swap_descriptor.io_size = settings.minIO;
    }
    kxr_wait_for_enter();
}

}  // namespace

void kxr_menu_custom_compute() {
    kxr_ComputeParameters settings;
    // Must come before the first print_menu, which already uses the constant and the sizes.
    settings.init();
    for (;;) {
        kmb_CON_print("\n\n");
        const std::uint64_t lowest = print_menu(settings);
        // Worked out anew each round, as option 8 can switch the mode and thereby add or remove
        // options 9 to 13.
        std::uint64_t highest = largest_ram_option;
        if (settings.mode != 0) {
            kmb_CON_print("\n");
            highest = largest_swap_option;
        } else {
            kmb_CON_print("\n\n\n");
        }
        const std::uint64_t option = kmb_CON_prompt_choice(L"option: ", lowest, highest);
        kmb_CON_print("\n");
        switch (option) {
            // Starts a new computation: no buffer is given for the last digits and no checkpoint
            // to resume from. The screen ends with it, so the settings are not kept for another
            // run, and an exception from the computation passes through to the caller.
            case 0: kxr_compute(settings, nullptr); return;
            case 1: menu_constant(settings); break;
            case 2: menu_algorithm(settings); break;
            case 3: menu_decimal_digits(settings); break;
            case 4: menu_hex_digits(settings); break;
            case 5: menu_threads(settings); break;
            case 6: menu_path(settings); break;
            case 7: menu_output_format(settings); break;
            case 8: menu_mode(settings); break;
            case 9: view_swap_configuration(settings); break;
            case 10: change_swap_configuration(settings); break;
            case 11: swap_io_benchmark(settings); break;
            case 12: menu_min_io_size(settings); break;
            // Stands for option 13 alone, which relies on the prompt keeping the answer between
            // lowest and highest. A further option needs its own case, a line in print_menu and a
            // higher limit; without the case it would land here.
            default: menu_memory_cap(settings); break;
        }
    }
}
