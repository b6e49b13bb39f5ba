// The convolution algorithm tables of every build. Each test program links
// one build that this processor can run (its tables come through the seam,
// as in that executable) and carries the tuning values of the builds no test
// program links, so that all five printouts are checked.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "kalvex/mul/kernel_products.h"
#include "kalvex/mul/tables/build_tables.h"
#include "kalvex/runtime/base/exceptions.h"
#include "kalvex/testing/child_process.h"

namespace {

// Unrounded, because the digit counts come from multiplying this by lengths of up to 14 digits;
// the printed heading shows only 9.633.
constexpr double digits_per_word_c32 = 9.632959861247398;  // 32 log10 2
constexpr double digits_per_word_c64 = 19.265919722494797;  // 64 log10 2

// The digits per word come in as text, already rounded as the heading shows them. The rows bring
// their own final newline, so the two added here leave two blank lines at the end.
std::string table_text(const char* title, const char* digits, const char* rows) {
    return std::string("Convolution Algorithm Table (") + title + ")\n\nDecimal Digits/word: " + digits +
           "\n\n   Maximum Convolution Length  (words/digits)  -  Algorithm\n" + rows + "\n\n";
}

// What one build must show: its two printouts in full, and the lengths and limits at which the
// 64-bit table is probed. Row lengths are in 64-bit words, the two limits in bits.
struct BuildCase {
    const char* rows_c32;
    const char* rows_c64;
    km_u64 fft_to_ntt_c64;  // last length of the FFT row
    km_u64 ntt_to_vst_c64;  // last length of the hybrid NTT row
    km_u64 basecase_limit_c64;
    km_u64 fft_limit;
};

// The printed tables, digit counts worked out as length x digits per word
// truncated (the last row capped at 9,342,922,766,896 or 18,685,845,533,793).
const std::map<std::string, BuildCase>& builds() {
    // The keys are the names that the tests look up. Truncation example: 142 words of 32 bits are
    // 1,367.88 digits and print as 1,367, while 72 words of 64 bits are 1,387.1 and print as
    // 1,387. That is why the two basecase rows of sse41 differ in digits, where the other builds
    // show the same count twice.
    static const std::map<std::string, BuildCase> cases = {
        {"sse3",
         {"                 108  -                 1,040  -  BKT    (Basecase/Karatsuba)\n"
          "              34,818  -               335,400  -  FFT    (Floating-Point FFT)\n"
          "       8,589,934,592  -        82,746,495,135  -  HNT    (Hybrid NTT)\n"
          "  18,685,845,533,793  -   180,000,000,000,496  -  VST    (VST Algorithm)\n",
          "                  54  -                 1,040  -  BKT    (Basecase/Karatsuba)\n"
          "              17,409  -               335,400  -  FFT    (Floating-Point FFT)\n"
          "       4,294,967,296  -        82,746,495,135  -  HNT    (Hybrid NTT)\n"
          "   9,342,922,766,896  -   180,000,000,000,487  -  VST    (VST Algorithm)\n",
          17'409, 4'294'967'296, 27'648, km_u64{1} << 34}},
        {"sse41",
         {"                 142  -                 1,367  -  BKT    (Basecase/Karatsuba)\n"
          "              20,482  -               197,302  -  FFT    (Floating-Point FFT)\n"
          "       8,589,934,592  -        82,746,495,135  -  HNT    (Hybrid NTT)\n"
          "  18,685,845,533,793  -   180,000,000,000,496  -  VST    (VST Algorithm)\n",
          "                  72  -                 1,387  -  BKT    (Basecase/Karatsuba)\n"
          "              10,241  -               197,302  -  FFT    (Floating-Point FFT)\n"
          "       4,294,967,296  -        82,746,495,135  -  HNT    (Hybrid NTT)\n"
          "   9,342,922,766,896  -   180,000,000,000,487  -  VST    (VST Algorithm)\n",
          10'241, 4'294'967'296, 36'864, km_u64{1} << 34}},
        {"avx",
         {"                 116  -                 1,117  -  BKT    (Basecase/Karatsuba)\n"
          "              20,482  -               197,302  -  FFT    (Floating-Point FFT)\n"
          "       8,589,934,592  -        82,746,495,135  -  HNT    (Hybrid NTT)\n"
          "  18,685,845,533,793  -   180,000,000,000,496  -  VST    (VST Algorithm)\n",
          "                  58  -                 1,117  -  BKT    (Basecase/Karatsuba)\n"
          "              10,241  -               197,302  -  FFT    (Floating-Point FFT)\n"
          "       4,294,967,296  -        82,746,495,135  -  HNT    (Hybrid NTT)\n"
          "   9,342,922,766,896  -   180,000,000,000,487  -  VST    (VST Algorithm)\n",
          10'241, 4'294'967'296, 29'696, km_u64{1} << 34}},
        {"avx2",
         {"                 116  -                 1,117  -  BKT    (Basecase/Karatsuba)\n"
          "              20,482  -               197,302  -  FFT    (Floating-Point FFT)\n"
          "          31,250,000  -           301,029,995  -  HNT    (Hybrid NTT)\n"
          "  18,685,845,533,793  -   180,000,000,000,496  -  VST    (VST Algorithm)\n",
          "                  58  -                 1,117  -  BKT    (Basecase/Karatsuba)\n"
          "              10,241  -               197,302  -  FFT    (Floating-Point FFT)\n"
          "          15,625,000  -           301,029,995  -  HNT    (Hybrid NTT)\n"
          "   9,342,922,766,896  -   180,000,000,000,487  -  VST    (VST Algorithm)\n",
          10'241, 15'625'000, 29'696, km_u64{3} << 25}},
        {"xop",
         {"                 116  -                 1,117  -  BKT    (Basecase/Karatsuba)\n"
          "              20,482  -               197,302  -  FFT    (Floating-Point FFT)\n"
          "       8,589,934,592  -        82,746,495,135  -  HNT    (Hybrid NTT)\n"
          "  18,685,845,533,793  -   180,000,000,000,496  -  VST    (VST Algorithm)\n",
          "                  58  -                 1,117  -  BKT    (Basecase/Karatsuba)\n"
          "              10,241  -               197,302  -  FFT    (Floating-Point FFT)\n"
          "       4,294,967,296  -        82,746,495,135  -  HNT    (Hybrid NTT)\n"
          "   9,342,922,766,896  -   180,000,000,000,487  -  VST    (VST Algorithm)\n",
          10'241, 4'294'967'296, 29'696, km_u64{3} << 25}},
    };
    return cases;
}

// The table prints to the console instead of returning text, so it runs in a child process whose
// output is captured. Colour codes are stripped because the expected text is plain. The string
// returned by the lambda is not looked at.
std::string printed(const km_MULv3::AlgorithmTable& table, const char* title, double digits_per_word, km_u64 cap) {
    const auto run = kalvex_test::run_in_child("", [&] {
        table.print(title, digits_per_word, cap);
        return std::string("done");
    });
    return kalvex_test::strip_colours(run.output);
}

// Compares the whole text, so spacing, separators and row order count as well as the numbers. The
// cap passed in shortens the length shown in the last row.
void expect_printout(const km_MULv3::AlgorithmTables& tables, const BuildCase& build) {
    EXPECT_EQ(printed(tables.multiply_c32, "32-bit Word", digits_per_word_c32, km_MULv3::printed_length_cap_c32),
              table_text("32-bit Word", "9.633", build.rows_c32));
    EXPECT_EQ(printed(tables.multiply_c64, "64-bit Word", digits_per_word_c64, km_MULv3::printed_length_cap_c64),
              table_text("64-bit Word", "19.266", build.rows_c64));
}

// Probes both sides of each switch after the basecase row. A row's length is inclusive: with
// 10,241 as the last FFT length, 10,241 words must still select the FFT and 10,242 the hybrid NTT.
void expect_switches(const km_MULv3::AlgorithmTables& tables, const BuildCase& build) {
    const km_MULv3::AlgorithmTable& c64 = tables.multiply_c64;
    EXPECT_STREQ(c64.select(build.fft_to_ntt_c64).algorithm->name, "FFT");
    EXPECT_STREQ(c64.select(build.fft_to_ntt_c64 + 1).algorithm->name, "HNT");
    EXPECT_STREQ(c64.select(build.ntt_to_vst_c64).algorithm->name, "HNT");
    // Compared by long name, because both versions of the Vector Transform have the short name
    // VST. The multiplication table must end in version 2, whose long name is "VST Algorithm".
    EXPECT_STREQ(c64.select(build.ntt_to_vst_c64 + 1).algorithm->long_name, "VST Algorithm");
    // One word more than the last row's 9,895,604,649,984. Selection has to reach that true
    // maximum and not stop at the printed cap of 9,342,922,766,896, which affects the printout
    // alone.
    EXPECT_THROW(c64.select(9'895'604'649'985), km_exception);
    // The std::string on the right makes this a comparison of contents; EXPECT_EQ on two C strings
    // would compare their addresses. The forward table changes algorithm at the same length as the
    // multiplication table, but to version 1.
    EXPECT_EQ(tables.forward_c64.select(build.ntt_to_vst_c64).algorithm->long_name, std::string("Hybrid NTT"));
    EXPECT_EQ(tables.forward_c64.select(build.ntt_to_vst_c64 + 1).algorithm->long_name,
              std::string("Vector Transform"));
    // Rows 0 and 1 are the basecase and the FFT, in the order BuildTables lists them. An object's
    // limit is separate from its row's length and can be far larger: for sse3 the 64-bit basecase
    // row ends at 54 words, or 3,456 bits, while the limit is 27,648 bits.
    EXPECT_EQ(c64.rows[0].algorithm->limit, build.basecase_limit_c64);
    EXPECT_EQ(c64.rows[1].algorithm->limit, build.fft_limit);
    // The 32-bit FFT object has the same limit as the 64-bit one, because limits are counted in
    // bits and not in words.
    EXPECT_EQ(tables.multiply_c32.rows[1].algorithm->limit, build.fft_limit);
}

// The suite is named after the linked build (KALVEX_TEST_SUITE); the extra
// step lets the macro expand before TEST pastes it into a class name.
#define LEVEL_TEST(suite, name) TEST(suite, name)

// Takes the tables through convolution_tables(), so this also covers how the linked build makes
// its FFT objects. An unknown level name makes at() throw, which fails the test.
LEVEL_TEST(KALVEX_TEST_SUITE, ThisExecutablesBuild) {
    const BuildCase& build = builds().at(KALVEX_TEST_LEVEL);
    expect_printout(km_MULv3::convolution_tables(), build);
    expect_switches(km_MULv3::convolution_tables(), build);
}

// Builds the tables straight from the tuning values, without convolution_tables(), which exists
// once per program and gives the linked build only.
LEVEL_TEST(KALVEX_TEST_SUITE, BuildsNoTestProgramRuns) {
    const std::pair<const char*, const km_MULv3::TableValues*> others[] = {
        {"sse41", &km_MULv3::table_values_sse41},
        {"avx", &km_MULv3::table_values_avx},
        {"xop", &km_MULv3::table_values_xop},
    };
    for (const auto& [name, values] : others) {
        // Adds the build's name to each failure message below, since the same checks run for every
        // entry.
        SCOPED_TRACE(name);
        // The rows need the FFT's names and limit only; no product runs, so
        // the Karatsuba kernels stand in for the other build's FFT.
        const km_MULv3::kernel_products<unsigned int, km_MULv3::algorithm_p<unsigned int>> fft_c32(
            values->fft_limit_bits, "FFT", "Floating-Point FFT", "FFT", "Floating-Point FFT");
        const km_MULv3::kernel_products<unsigned long, km_MULv3::algorithm_p<unsigned long>> fft_c64(
            values->fft_limit_bits, "FFT", "Floating-Point FFT", "FFT", "Floating-Point FFT");
        // Declared after the two FFT objects and so destroyed before them, as the tables keep
        // references to both.
        const km_MULv3::BuildTables tables(*values, km_MULv3::FftAlgorithms{fft_c32, fft_c64});
        expect_printout(tables, builds().at(name));
        expect_switches(tables, builds().at(name));
    }
}

}  // namespace
