/*
 * Checks the text of the Advanced Options menu, its entries and above all the compilation-options
 * screen. Some tests call a screen function directly in a child process, feed it typed input and
 * compare what it printed; others start a finished executable and reach the same screens through
 * its menus. Text is mostly compared after the colours are stripped, and the raw output is used
 * where the colour itself is under test. The later part holds the expected text for five builds,
 * assembled from shared fragments and matched against the output of each executable in turn.
 */
#include "kalvex/runtime/front/advanced_options.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "kalvex/bignum/mulb_switch_points.h"
#include "kalvex/testing/child_process.h"
#include "kalvex/testing/program_runner.h"

namespace {

using kalvex_test::count_of;
using kalvex_test::run_in_child;
using kalvex_test::strip_colours;

// The input must hold every answer the screen will ask for, each ended by a newline. The status
// check is an EXPECT, so a wrong exit status is recorded but the caller still gets the text and
// its own checks run. A lambda can be passed as screen only if it captures nothing, because the
// parameter is a plain function pointer.
std::string shown_in_child(const std::string& input, void (*screen)(), int expected_status = 0) {
    const auto run = run_in_child(input, [&] {
        screen();
        return std::string();
    });
    EXPECT_EQ(run.exit_status, expected_status) << strip_colours(run.output);
    return strip_colours(run.output);
}

// ---- The menu -------------------------------------------------------------

const std::string advanced_menu =
    "Advanced Options\n\n"
    "  0         Log(n) Formula Generator\n"
    "  1         Hardware Features\n"
    "  2         Compilation Options\n"
    "\n\n";

// The entries are 0 to 2, so 3 is the first number past the end and 7 lies well beyond it. Both
// have to be refused before 1 is accepted, which takes three prompts in all.
TEST(AdvancedOptionsMenu, RefusesNumbersPastTheLastEntryThenRunsTheChosenOne) {
    const std::string shown = shown_in_child("3\n7\n1\n", kxr_menu_advanced);
    // The typed answers are not part of the output, so the three prompts stand side by side. This
    // also proves that a refusal prints no text of its own and does not show the menu again.
    EXPECT_TRUE(shown.starts_with(advanced_menu + "option: option: option: \n\n")) << shown;
    EXPECT_EQ(count_of(shown, "option: "), 3u);
    // Entry 1 is the hardware screen.
    EXPECT_NE(shown.find("CPU Vendor:\n"), std::string::npos);
    EXPECT_NE(shown.find("SIMD: 256-bit\n"), std::string::npos);
}

// The position in the list is the number the user types, so changing the order of the entries
// changes what each number runs.
TEST(AdvancedOptionsMenu, EntriesInOrderNoneHighlighted) {
    const auto options = kxr_advanced_options();
    // This has to be fatal: the loop below indexes texts by the size of options, and a fourth
    // entry would read past the end of that array.
    ASSERT_EQ(options.size(), 3u);
    const char* texts[] = {"Log(n) Formula Generator", "Hardware Features", "Compilation Options"};
    for (std::size_t i = 0; i < options.size(); i++) {
        EXPECT_STREQ(options[i].text, texts[i]);
        EXPECT_FALSE(options[i].highlight);
        EXPECT_NE(options[i].handler, nullptr);
    }
    // Ties number 2 to the same function that the screen tests below call directly.
    EXPECT_EQ(options[2].handler, kxr_print_compilation_options);
    // Bright teal numbers for entries that are not highlighted.
    const auto run = run_in_child("1\n", [] {
        kxr_menu_advanced();
        return std::string();
    });
    // Uses run.output and not the stripped text, since the escape sequence right before the entry
    // number is what is being checked.
    EXPECT_NE(run.output.find("\x1b[01;36m  0         Log(n) Formula Generator\n"), std::string::npos);
}

// Runs the whole AVX2 program, so the way from the main menu is covered too: 5 opens Advanced
// Options, 0 picks the generator and 10 answers its "n = " prompt, which is why the formulas below
// are for Log[10].
TEST(AdvancedOptionsMenu, FirstEntryIsTheLogFormulaGenerator) {
    kalvex_test::ScratchDirectory directory;
    const auto run = kalvex_test::run_program(kalvex_test::avx2_build,
                                              kalvex_test::answers_for(kalvex_test::avx2_build, "5\n0\n10\n1000\n"),
                                              directory.path());
    EXPECT_EQ(run.exit_status, 0) << run.shown;
    EXPECT_NE(run.shown.find("option: \n\nLog(n) Formula Generator\n\n\nLog(n)\nn = "), std::string::npos) << run.shown;
    const std::size_t primary = run.shown.find("Primary Formula:\n\n        Log[10] = ");
    ASSERT_NE(primary, std::string::npos) << run.shown;
    // The search starts at the primary formula, so a secondary formula printed before it would not
    // count.
    EXPECT_NE(run.shown.find("Secondary Formula:\n\n        Log[10] = ", primary), std::string::npos);
}

// ---- The compilation-options screen ----------------------------------------

const std::string introduction =
    "Like any other program, kalvex is highly configurable at compile-time.\n"
    "Below is a partial list of compilation options used for this binary.\n\n";

// With empty input the pause finds no ENTER and the child ends with status 1, hence the expected
// status in the first call. The second call supplies exactly one ENTER, so a second pause anywhere
// in the screen would end that run with a failure.
TEST(CompilationOptions, StopsOnceAfterTheIntroductionUntilEnter) {
    // Without an ENTER the screen gets no further than its pause.
    const std::string stopped = shown_in_child("", kxr_print_compilation_options, 1);
    EXPECT_TRUE(stopped.starts_with(introduction + "Press ENTER to continue . . .")) << stopped;
    EXPECT_EQ(stopped.find("Global Feature Controls"), std::string::npos);

    const std::string shown = shown_in_child("\n", kxr_print_compilation_options);
    EXPECT_TRUE(shown.starts_with(introduction + "Press ENTER to continue . . .\n"
                                                 "================================================================\n"
                                                 "Global Feature Controls\n\n"))
        << shown;
    EXPECT_EQ(count_of(shown, "Press ENTER"), 1u);
    const std::vector<std::string> sections = {"Global Feature Controls\n", "kalvex Top Level\n", "Objects Library\n",
                                               "Modules Library\n", "MULv2:\n",
                                               "Convolution Algorithm Table (32-bit Word)",
                                               "Convolution Algorithm Table (64-bit Word)"};
    // Zero works as the starting point because the introduction comes before the first heading, so
    // even the first position found is greater than 0.
    std::size_t previous = 0;
    for (const std::string& section : sections) {
        SCOPED_TRACE(section);
        const std::size_t at = shown.find(section);
        // Must stop the test here: npos is the largest size_t value, so a missing heading would
        // pass the order check on the next line.
        ASSERT_NE(at, std::string::npos);
        EXPECT_GT(at, previous);
        previous = at;
    }
}

// The top-level section as the test program (the SSE3 build) prints it. The
// compiler version and date vary; they are matched by form.
TEST(CompilationOptions, TopLevelSectionIsTheBuildsConfiguration) {
    const std::string shown = shown_in_child("", kxr_print_top_level);
    // Taken from the compiler that builds this test, so the screen and the test have to be
    // compiled with the same major and minor GCC version.
    const std::string version = std::to_string(__GNUC__) + "." + std::to_string(__GNUC_MINOR__);
    // The day may be padded with a space, as __DATE__ does for days 1 to 9. The pattern includes
    // the newline, so date.str() brings its own line end into the expected text.
    const std::regex date_line("Compilation Date:   [A-Z][a-z][a-z] [ 0-9][0-9] [0-9]{4}\n");
    std::smatch date;
    // Fatal because the matched text becomes part of expected. The match refers into shown, which
    // therefore has to stay alive and unchanged until date.str() has been called.
    ASSERT_TRUE(std::regex_search(shown, date, date_line)) << shown;
    const std::string expected =
        "================================================================\n"
        "kalvex Top Level\n\n"
        "Build Version:      1.0.0 Build 1001\n"
        "Target Machine:     x64 SSE3 - Linux ~ Pelrix\n"
        "Compiler:           GCC\n"
        "Version:            " + version + "\n" + date.str() +
        "\n"
        "Compilation Mode:\tSingle Module\n"
        "Modules Library:\tStatically Linked\n"
        "\n"
        "InvSqrt Caching:           \tEnabled\n"
        "InvSqrt Purturb:           \tEnabled\n"
        "Reciprocal Purturb:        \tEnabled\n"
        "\ne - Taylor\n    BSR Memory Overhead:\t4 words\n    BSR End Threshold:  \t16 words\n"
        "\nPi - Chudnovsky\n    BSR Memory Overhead:\t17 words\n    BSR End Threshold:  \t8 words\n"
        "\nPi - Ramanujan\n    BSR Memory Overhead:\t17 words\n    BSR End Threshold:  \t12 words\n"
        "\nArcCoth - Binary Splitting\n    BSR Memory Overhead:\t9 words\n"
        "\nLog - Formula Generator\n    Division Cost:      \t0.7813 \n"
        "\nZeta(3) - Amdeberhan-Zeiberger 2\n    BSR Memory Overhead:\t35 words\n    BSR End Threshold:  \t6 words\n"
        "\nZeta(3) - Amdeberhan-Zeiberger 1\n    BSR Memory Overhead:\t22 words\n    BSR End Threshold:  \t12 words\n"
        "\nArcSinlemn - Binary Splitting\n    BSR Memory Overhead:\t13 words\n    BSR End Threshold:  \t8 words\n"
        "\nCatalan - Lupas\n    BSR Memory Overhead:\t19 words\n    BSR End Threshold:  \t10 words\n"
        "\nCatalan - Huvent\n    BSR Memory Overhead:\t58 words\n"
        "\nEulerGamma - Brent-McMillan\n"
        "    AB BSR Memory Overhead:\t16 words\n"
        "    C  BSR Memory Overhead:\t15 words\n"
        "    C  BSR End Threshold:  \t8 words\n"
        "\n";
    // Compares the whole section, so an added, dropped or reordered line fails as surely as a
    // changed value.
    EXPECT_EQ(shown, expected);
}

// The switch points shown are the ones the kernels run with at that moment,
// not a fixed copy.
TEST(CompilationOptions, MulV2ShowsTheSwitchPointsInForce) {
    const std::string shown = shown_in_child("", [] {
        // Four different values, so that two swapped lines or a 32-bit value shown for a 64-bit
        // one would be noticed. The call is made in the child, so the changed switch points do not
        // reach the other tests.
        kmi_MULB_select_switch_points({21, 22, 23, 24});
        kxr_print_mulv2();
    });
    EXPECT_TRUE(shown.starts_with("MULv2:\n"
                                  "    c32i_sqr: Basecase - Karatsuba:\t21 words\n"
                                  "    c32i_mul: Basecase - Karatsuba:\t22 words\n"
                                  "\n"
                                  "    c64i_sqr: Basecase - Karatsuba:\t23 words\n"
                                  "    c64i_mul: Basecase - Karatsuba:\t24 words\n"
                                  "\n\n"
                                  "Convolution Algorithm Table (32-bit Word)\n"))
        << shown;
}

// ---- Every executable's screen -----------------------------------------------

struct BuildScreen {
    // One expected screen per executable. The build pointer says which program to run, and
    // switch_points selects the values its MULv2 section has to show.
    const kalvex_test::Build* build;
    kmi_MULB_Build switch_points;
    std::string code_paths;  // digit conversion, then (after the carry and basecase lines) the transforms
    std::string transforms;
    std::string fft_colour;  // escape of the FFT label's colour
    std::string table_rows_c32;
    std::string table_rows_c64;
};

// Stops right after the "ADD_ci:" label, so the value there and the lines up to the transforms are
// not compared.
const std::string cvn_sse3 =
    "CVN_u64_forward:\tSSE2\n"
    "    kmh_CVN_str_to_raw_SSE2\n"
    "    kmh_CVN_raw_to_str_SSE2\n"
    "    kmh_CVN_raw_to_u64_SSE2\n"
    "    kmh_CVN_u64_to_raw_Default\n"
    "    kmh_CVN_u64_to_str_Default\n"
    "\n"
    "CVN_cdi_reverse:\tDefault\n"
    "    kmh_CVN_cdi_to_raw_Default\n"
    "\n"
    "ADD_ci:\t";
// Shared by the four builds from SSE4.1 upwards. The names here end in ".h" while those of the
// SSE3 build do not, so the two texts can't be merged by replacing the instruction set.
const std::string cvn_sse41 =
    "CVN_u64_forward:\tSSE4.1\n"
    "    kmh_CVN_str_to_raw_SSE2.h\n"
    "    kmh_CVN_raw_to_str_SSE2.h\n"
    "    kmh_CVN_raw_to_u64_SSE41.h\n"
    "    kmh_CVN_u64_to_raw_SSE41.h\n"
    "    kmh_CVN_u64_to_str_SSE41.h\n"
    "\n"
    "CVN_cdi_reverse:\tSSE4.1\n"
    "    kmh_CVN_cdi_to_raw_SSE41.h\n"
    "\n"
    "ADD_ci:\t";

// Runs from the blank line before "FFT:" to the "MULv2:" heading, so a line slipped in between the
// transforms and that section breaks the match.
std::string transforms(const char* fft, const char* hnt_path, const char* hnt_macros, const char* vst) {
    return std::string("\n\nFFT: \t") + fft + "\n\nHNT Code Path:\t" + hnt_path + "\nHNT Macros:   \t" + hnt_macros +
           "\n\nVST: \t" + vst + "\n\nMULv2:\n";
}

// Rows of the convolution tables: maximum length and its decimal digits
// (length x 32 log10 2 or 64 log10 2, truncated), computed by hand.
// The hybrid NTT hands over at 2^38 bits, in the AVX2 build at 10^9 bits.
const std::string vst_row_c32 = "  18,685,845,533,793  -   180,000,000,000,496  -  VST    (VST Algorithm)\n";
// The 32-bit maximum is not exactly twice this one: 2 x 9,342,922,766,896 is 18,685,845,533,792,
// and the 32-bit row has one word more. That word is worth about 9.6 digits, which is why its
// digit count ends in 496 and not 487.
const std::string vst_row_c64 = "   9,342,922,766,896  -   180,000,000,000,487  -  VST    (VST Algorithm)\n";
const std::string hnt_and_vst_rows_c32 =
    "       8,589,934,592  -        82,746,495,135  -  HNT    (Hybrid NTT)\n" + vst_row_c32;
// 4,294,967,296 words of 64 bits are 2^38 bits, the same size as 8,589,934,592 words of 32 bits,
// so both tables give the same digit count in this row.
const std::string hnt_and_vst_rows_c64 =
    "       4,294,967,296  -        82,746,495,135  -  HNT    (Hybrid NTT)\n" + vst_row_c64;
// 31,250,000 x 32 is 10^9 bits, or 301,029,995.66 digits, printed without the fraction.
const std::string hnt_and_vst_rows_c32_avx2 =
    "          31,250,000  -           301,029,995  -  HNT    (Hybrid NTT)\n" + vst_row_c32;
const std::string hnt_and_vst_rows_c64_avx2 =
    "          15,625,000  -           301,029,995  -  HNT    (Hybrid NTT)\n" + vst_row_c64;

// Example for the first row: 108 x 9.63296 is 1,040.36, shown as 1,040. The 64-bit table reaches
// the same figure with 54 x 19.26592.
const std::string rows_c32_sse3 =
    "                 108  -                 1,040  -  BKT    (Basecase/Karatsuba)\n"
    "              34,818  -               335,400  -  FFT    (Floating-Point FFT)\n" + hnt_and_vst_rows_c32;
const std::string rows_c64_sse3 =
    "                  54  -                 1,040  -  BKT    (Basecase/Karatsuba)\n"
    "              17,409  -               335,400  -  FFT    (Floating-Point FFT)\n" + hnt_and_vst_rows_c64;
const std::string rows_c32_sse41 =
    "                 142  -                 1,367  -  BKT    (Basecase/Karatsuba)\n"
    "              20,482  -               197,302  -  FFT    (Floating-Point FFT)\n" + hnt_and_vst_rows_c32;
// The BKT limit is not half of the 32-bit one here: 72 words give 1,387 digits, while 142 words of
// 32 bits give 1,367. The two tables have to be kept separately.
const std::string rows_c64_sse41 =
    "                  72  -                 1,387  -  BKT    (Basecase/Karatsuba)\n"
    "              10,241  -               197,302  -  FFT    (Floating-Point FFT)\n" + hnt_and_vst_rows_c64;
// Used by both the AVX and the XOP build.
const std::string rows_c32_256bit =
    "                 116  -                 1,117  -  BKT    (Basecase/Karatsuba)\n"
    "              20,482  -               197,302  -  FFT    (Floating-Point FFT)\n" + hnt_and_vst_rows_c32;
const std::string rows_c64_256bit =
    "                  58  -                 1,117  -  BKT    (Basecase/Karatsuba)\n"
    "              10,241  -               197,302  -  FFT    (Floating-Point FFT)\n" + hnt_and_vst_rows_c64;
// Differs from the other 256-bit rows only in the lower hybrid NTT limit.
const std::string rows_c32_avx2 =
    "                 116  -                 1,117  -  BKT    (Basecase/Karatsuba)\n"
    "              20,482  -               197,302  -  FFT    (Floating-Point FFT)\n" + hnt_and_vst_rows_c32_avx2;
const std::string rows_c64_avx2 =
    "                  58  -                 1,117  -  BKT    (Basecase/Karatsuba)\n"
    "              10,241  -               197,302  -  FFT    (Floating-Point FFT)\n" + hnt_and_vst_rows_c64_avx2;

const std::string yellow = "\x1b[01;33m";
const std::string purple = "\x1b[01;35m";

// Copies the strings defined above while the program starts. Objects in one source file are
// initialised in the order of their definition, so the fragments have to stay above the rows built
// from them, and the rows above this table.
const BuildScreen build_screens[] = {
    {&kalvex_test::builds[0], kmi_MULB_Build::sse3, cvn_sse3,
     transforms("f64v1_SSE3", "v1_SSE3", "f64v1_SSE3", "f64v1_SSE3"), yellow, rows_c32_sse3, rows_c64_sse3},
    {&kalvex_test::builds[1], kmi_MULB_Build::sse41, cvn_sse41,
     transforms("f64v1_SSE3", "v1_SSE3", "f64v1_SSE41", "f64v1_SSE41"), yellow, rows_c32_sse41, rows_c64_sse41},
    {&kalvex_test::builds[2], kmi_MULB_Build::avx, cvn_sse41,
     transforms("f64v2_AVX", "v2_AVX", "f64v2_AVX", "f64v2_AVX"), yellow, rows_c32_256bit, rows_c64_256bit},
    {&kalvex_test::builds[3], kmi_MULB_Build::avx2, cvn_sse41,
     transforms("f64v2_AVX2", "v2_AVX", "f64v2_AVX2", "f64v2_AVX2"), purple, rows_c32_avx2, rows_c64_avx2},
    {&kalvex_test::builds[4], kmi_MULB_Build::xop, cvn_sse41,
     transforms("f64v1_FMA4", "v1_AVX", "f64v1_FMA4", "f64v1_XOP"), purple, rows_c32_256bit, rows_c64_256bit},
};

// The rows already end in a newline, so the two added here leave two blank lines after the table.
std::string table_text(const char* title, const char* digits_per_word, const std::string& rows) {
    return std::string("Convolution Algorithm Table (") + title + ")\n\nDecimal Digits/word: " + digits_per_word +
           "\n\n   Maximum Convolution Length  (words/digits)  -  Algorithm\n" + rows + "\n\n";
}

// Must follow the screen's order, squaring before multiplication and 32-bit before 64-bit, because
// the result is compared as one piece of text.
std::string mulv2_text(const kmi_MULB_SwitchPoints& points) {
    const auto line = [](const char* label, km_pL words) {
        return std::string("    ") + label + ": Basecase - Karatsuba:\t" + std::to_string(words) + " words\n";
    };
    return "MULv2:\n" + line("c32i_sqr", points.c32_sqr) + line("c32i_mul", points.c32_mul) + "\n" +
           line("c64i_sqr", points.c64_sqr) + line("c64i_mul", points.c64_mul) + "\n\n";
}

// The XOP build runs here too when the machine lacks XOP: the screen uses no
// XOP instruction, only the products would.
TEST(CompilationOptionsOfEveryBuild, CodePathsSwitchPointsAndTablesAreTheBuildsOwn) {
    kalvex_test::ScratchDirectory directory;
    for (const BuildScreen& screen : build_screens) {
        SCOPED_TRACE(screen.build->executable);
        // 5 opens Advanced Options, 2 picks the compilation options, and the empty line is the
        // ENTER that the pause after the introduction waits for.
        const auto run = kalvex_test::run_program(*screen.build, kalvex_test::answers_for(*screen.build, "5\n2\n\n"),
                                                  directory.path());
        // Fatal, so the first build that fails to run ends the test and the builds after it are
        // not tried.
        ASSERT_EQ(run.exit_status, 0) << run.shown;
        const std::string& shown = run.shown;
        // The label stands once in the top-level section, and the second count comes from
        // elsewhere in the same run.
        EXPECT_EQ(count_of(shown, std::string("Target Machine:     ") + screen.build->label + "\n"), 2u);
        EXPECT_NE(shown.find(screen.code_paths), std::string::npos) << shown;
        EXPECT_NE(shown.find(screen.transforms), std::string::npos) << shown;
        // Needs the raw output: the colour escape has to follow the tab directly, and it is yellow
        // or purple depending on the build.
        EXPECT_NE(run.output.find("FFT: \t" + screen.fft_colour), std::string::npos);
        // The switch points the kernels of this build use.
        const std::string tables = mulv2_text(kmi_MULB_switch_points_of(screen.switch_points)) +
                                   table_text("32-bit Word", "9.633", screen.table_rows_c32) +
                                   table_text("64-bit Word", "19.266", screen.table_rows_c64);
        // Matching at the end proves that the tables are the last thing printed and that no row
        // follows the expected ones. On failure only the text from the last "MULv2:" is shown, to
        // keep the message short.
        EXPECT_TRUE(shown.ends_with(tables + "\n\n")) << shown.substr(shown.rfind("MULv2:"));
    }
}

TEST(CompilationOptionsOfEveryBuild, HardwareFeaturesEntry) {
    kalvex_test::ScratchDirectory directory;
    const auto run = kalvex_test::run_program(kalvex_test::avx2_build,
                                              kalvex_test::answers_for(kalvex_test::avx2_build, "5\n1\n"),
                                              directory.path());
    EXPECT_EQ(run.exit_status, 0);
    // After 5 at the main menu the submenu has to follow the prompt, and the next check expects
    // the hardware screen after the submenu's own prompt.
    EXPECT_NE(run.shown.find("option: \nAdvanced Options\n\n"), std::string::npos) << run.shown;
    EXPECT_NE(run.shown.find("option: \n\nCPU Vendor:\n"), std::string::npos) << run.shown;
    // Only the label is compared, so the test passes with either answer for AVX2.
    EXPECT_NE(run.shown.find("  * AVX2        = "), std::string::npos);
}

}  // namespace
