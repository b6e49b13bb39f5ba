/*
 * Shows a numbered menu of tools and runs the chosen one, and prints the build report that is one
 * of those tools. The menu is driven by a single table, in which an entry's position is both the
 * number shown and the index of its handler. The report pauses once, then prints its sections in a
 * fixed order, mixing constants kept here with values and print calls from the arithmetic modules.
 * Colour is console state, so code that sets one goes back to white before plain text follows.
 */
#include "kalvex/runtime/front/advanced_options.h"

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <limits>
#include <string>

#include "kalvex/bignum/algorithm_tables.h"
#include "kalvex/bignum/carry.h"
#include "kalvex/bignum/cvn_code_path.h"
#include "kalvex/bignum/mulb_info.h"
#include "kalvex/bignum/mulb_switch_points.h"
#include "kalvex/constants/logn_generator.h"
#include "kalvex/mul/fft/code_path.h"
#include "kalvex/mul/hnt/code_path.h"
#include "kalvex/mul/vst/code_path.h"
#include "kalvex/runtime/base/build_level.h"
#include "kalvex/runtime/base/console.h"
#include "kalvex/runtime/base/number_format.h"
#include "kalvex/runtime/front/information_screens.h"

namespace {

constexpr const char* program_version = kxr_program_version;
constexpr const char* rule = "================================================================\n";

// The menu numbers are right-aligned in this many columns, then this many
// spaces stand before the text.
constexpr std::uint64_t option_number_width = 3;
constexpr const char* option_gap = "         ";

// Position is the menu number: the loop prints the index and the choice indexes this same table,
// so "Compilation Options" is option 2. Inserting a row ahead of others renumbers them without
// further edits.
constexpr kxr_AdvancedOption advanced_options[] = {
    {"Log(n) Formula Generator", kxr_Log_formula_generator_tool, false},
    {"Hardware Features", kmb_CON_hardware_features, false},
    {"Compilation Options", kxr_print_compilation_options, false},
};

// Decimal digits per 32-bit word in the convolution tables: 32 log10 2.
constexpr double decimal_digits_per_c32_word = 9.632959861247398;

// Compile-time parameters of the series engine: words of memory overhead per
// term range, and the range length below which a merge is done directly.
struct SeriesParameters {
    // Carries its own line break, because print_series_blocks prints it as it stands.
    const char* title;
    std::uint64_t memory_overhead;
    std::uint64_t end_threshold;  // 0: the series has none
};

// Printed ahead of the Log(n) block, which has a division cost instead of these two values and so
// sits in neither table. Row order is screen order.
constexpr SeriesParameters series_before_log[] = {
    {"e - Taylor\n", 4, 16},
    {"Pi - Chudnovsky\n", 17, 8},
    {"Pi - Ramanujan\n", 17, 12},
    {"ArcCoth - Binary Splitting\n", 9, 0},
};
constexpr SeriesParameters series_after_log[] = {
    {"Zeta(3) - Amdeberhan-Zeiberger 2\n", 35, 6},
    {"Zeta(3) - Amdeberhan-Zeiberger 1\n", 22, 12},
    {"ArcSinlemn - Binary Splitting\n", 13, 8},
    {"Catalan - Lupas\n", 19, 10},
    {"Catalan - Huvent\n", 58, 0},
};

// Relative cost of a division in the cost model of the Log(n) formula search.
constexpr double log_division_cost = 0.7813;

// Brent-McMillan: the A and B series share one overhead; the C series has its own.
constexpr std::uint64_t euler_ab_memory_overhead = 16;
constexpr std::uint64_t euler_c_memory_overhead = 15;
constexpr std::uint64_t euler_c_end_threshold = 8;

// Each block opens with its own blank line, so a caller adds none before the first. A row with 58
// and 0 prints its title and 58 words of overhead but no threshold line, while one with 19 and 10
// prints both values.
void print_series_blocks(const SeriesParameters* blocks, std::size_t count) {
    for (std::size_t i = 0; i < count; i++) {
        kmb_CON_print("\n");
        kmb_CON_print(blocks[i].title);
        kmb_CON_print_setting_u64("    BSR Memory Overhead:\t", blocks[i].memory_overhead, "words", 'G');
        // Printing the zero would make a series without a threshold look as if it had one of 0
        // words.
        if (blocks[i].end_threshold != 0) {
            kmb_CON_print_setting_u64("    BSR End Threshold:  \t", blocks[i].end_threshold, "words", 'G');
        }
    }
}

// The heading has to bring its own line breaks. White comes last, since the yellow would otherwise
// carry over into the section's text.
void print_rule_and_heading(const char* heading) {
    kmb_CON_teal(true);
    kmb_CON_print(rule);
    kmb_CON_yellow(true);
    kmb_CON_print(heading);
    kmb_CON_white();
}

// The compiler's version as major.minor, e.g. "12.2".
std::string compiler_version() {
    // The macros are expanded when this file is compiled, so the result names the compiler that
    // built it, not one installed where the program runs.
    return std::to_string(__GNUC__) + "." + std::to_string(__GNUC_MINOR__);
}

// The five identity lines shared by the top-level and modules sections.
void print_build_identity() {
    kmb_CON_print_setting("Build Version:      ", program_version, 'G');
    kmb_CON_print_setting("Target Machine:     ", kxr_build_level().build_label, 'G');
    kmb_CON_print_setting("Compiler:           ", "GCC", 'T');
    kmb_CON_print_setting("Version:            ", compiler_version().c_str(), 'T');
    // __DATE__ is fixed when this source file is compiled; a build that recompiles only other
    // files keeps the earlier date.
    kmb_CON_print_setting("Compilation Date:   ", __DATE__, 'Y');
}

}  // namespace

// The span views a table with static storage, so callers may keep it, and its length follows the
// table's.
std::span<const kxr_AdvancedOption> kxr_advanced_options() {
    return advanced_options;
}

void kxr_menu_advanced() {
    kmb_CON_print("Advanced Options\n\n");
    const std::span<const kxr_AdvancedOption> options = kxr_advanced_options();
    for (std::size_t i = 0; i < options.size(); i++) {
        if (options[i].highlight) {
            kmb_CON_red(true);
        } else {
            kmb_CON_teal(true);
        }
        kmb_CON_print_u64_right(i, option_number_width);
        kmb_CON_print(option_gap);
        kmb_CON_print(options[i].text);
        kmb_CON_print("\n");
    }
    kmb_CON_print("\n\n");
    kmb_CON_white();
    // The bounds match the table: three entries give 0 to 2. The lookup below makes no check of
    // its own and depends on them. The table must not be empty, or the unsigned subtraction would
    // wrap to a huge upper bound.
    const std::uint64_t choice = kmb_CON_prompt_number(L"option: ", 0, options.size() - 1);
    kmb_CON_print("\n\n");
    options[choice].handler();
}

void kxr_print_compilation_options() {
    kmb_CON_green(true);
    kmb_CON_print("Like any other program, kalvex is highly configurable at compile-time.\n");
    kmb_CON_print("Below is a partial list of compilation options used for this binary.\n\n");
    kmb_CON_white();
    // Serves as the pause before the sections: the number read is discarded, so the widest range
    // is passed.
    kmb_CON_prompt_number(kmb_CON_press_enter, 0, std::numeric_limits<std::uint64_t>::max());
    kmb_CON_print("\n");

    kxr_print_feature_controls();
    kxr_print_top_level();
    kxr_print_objects_library();
    kxr_print_modules_library();
}

void kxr_print_top_level() {
    print_rule_and_heading("kalvex Top Level\n\n");
    print_build_identity();
    kmb_CON_print("\n");
    kmb_CON_print_setting("Compilation Mode:\t", "Single Module", 'G');
    kmb_CON_print_setting("Modules Library:\t", "Statically Linked", 'G');
    kmb_CON_print("\n");
    kmb_CON_print_setting("InvSqrt Caching:           \t", "Enabled", 'G');
    kmb_CON_print_setting("InvSqrt Purturb:           \t", "Enabled", 'G');
    kmb_CON_print_setting("Reciprocal Purturb:        \t", "Enabled", 'G');

    print_series_blocks(series_before_log, std::size(series_before_log));
    kmb_CON_print("\n");
    kmb_CON_print("Log - Formula Generator\n");
    kmb_CON_print_setting_g("    Division Cost:      \t", "", 'G', log_division_cost);
    print_series_blocks(series_after_log, std::size(series_after_log));

    kmb_CON_print("\n");
    kmb_CON_print("EulerGamma - Brent-McMillan\n");
    kmb_CON_print_setting_u64("    AB BSR Memory Overhead:\t", euler_ab_memory_overhead, "words", 'G');
    kmb_CON_print_setting_u64("    C  BSR Memory Overhead:\t", euler_c_memory_overhead, "words", 'G');
    kmb_CON_print_setting_u64("    C  BSR End Threshold:  \t", euler_c_end_threshold, "words", 'G');
    kmb_CON_print("\n");
}

void kxr_print_modules_library() {
    print_rule_and_heading("Modules Library\n\n");
    print_build_identity();
    kmb_CON_print("\n");
    // Computed for the target instead of written out: 8-byte pointers give 8 * 8 = 64 bits.
    kmb_CON_print_setting_commas("Pointer Size:  \t", 8 * sizeof(void*), "bits", 'G');
    kmb_CON_print_setting_commas("Index Size:    \t", 8 * sizeof(std::size_t), "bits", 'G');
    // This is the strictest alignment of the ordinary scalar types; vector types can ask for more.
    kmb_CON_print_setting_commas("Data Alignment:\t", alignof(std::max_align_t), "bytes", 'G');
    kmb_CON_print("\n");
    kxr_print_platform_io();
    kmb_CON_print_setting("RaidFile:  \t", "POSIX", 'G');
    kmb_CON_print("\n");

    kmh_CVN_print_forward();
    kmh_CVN_print_reverse();
    kmi_ADD_print_info();
    kmi_MULB_print_info();
    if (km_FFT_module() == km_FFT_Module::v3) {
        km_FFTv3_print_info();
    } else {
        // Any value other than v3 lands here, so a further module would need a branch of its own
        // to be shown under its own details.
        km_FFTv2_print_info();
    }
    km_HNT_print_info();
    km_VST_print_info();
    kxr_print_mulv2();
}

void kxr_print_mulv2() {
    // The switch points the kernels run with, not a copy of them: a retuned
    // table must never leave this screen showing stale values.
    const kmi_MULB_SwitchPoints& points = kmi_MULB_switch_points();
    kmb_CON_print("MULv2:\n");
    kmb_CON_print_setting_commas("    c32i_sqr: Basecase - Karatsuba:\t", points.c32_sqr, "words", 'G');
    kmb_CON_print_setting_commas("    c32i_mul: Basecase - Karatsuba:\t", points.c32_mul, "words", 'G');
    kmb_CON_print("\n");
    kmb_CON_print_setting_commas("    c64i_sqr: Basecase - Karatsuba:\t", points.c64_sqr, "words", 'G');
    kmb_CON_print_setting_commas("    c64i_mul: Basecase - Karatsuba:\t", points.c64_mul, "words", 'G');
    kmb_CON_print("\n\n");
    // The label, the table and the digits per word must belong to the same word size. At about
    // 9.633 digits per 32-bit word, 1,000 words stand for roughly 9,633 decimal digits.
    km_MULv3::AlgorithmTable::print_c32("32-bit Word", decimal_digits_per_c32_word);
    km_MULv3::AlgorithmTable::print_c64("64-bit Word", kmb_digits_per_word);
}
