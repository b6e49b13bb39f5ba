// The SSE4.1 and AVX executables, whose products, digit conversions and digit
// files run on kernels of their own (vector conversion kernels in both, the
// four-lane FFT in the AVX build), run the way a user runs them: the Pi
// benchmark of the menu, and custom computes whose digit files are compared
// whole with MPFR's digits (text files) and byte for byte with the SSE3
// build's (compressed files, themselves read back and compared with MPFR's).
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "kalvex/digits/compressed_reader.h"
#include "kalvex/testing/child_process.h"
#include "kalvex/testing/digit_oracle.h"
#include "kalvex/testing/program_runner.h"

namespace vector_builds_test {

namespace {

namespace fs = std::filesystem;
using kalvex_test::Build;
using kalvex_test::Oracle;
using kalvex_test::ScratchDirectory;

const Build* const vector_builds[] = {&kalvex_test::builds[1], &kalvex_test::builds[2]};

// A limit only against a run that hangs: on an idle machine every run here
// takes a few seconds.
constexpr auto vector_run_limit = std::chrono::seconds(300);

// 1,300,000 digits: the least round count whose hexadecimal digits
// (0.83 per decimal digit) also exceed the 1,048,575 below which the menu
// offers no compressed output. At this size the products of each of the
// three constants run through FFT size codes of every odd factor the AVX
// tables hold, 1, 3 and 5 (codes 32 to 61 by a count of the entry points'
// calls), and the largest products through the hybrid NTT, whose block
// products run on the same kernels.
constexpr std::uint64_t vector_digits = 1'300'000;
constexpr std::uint64_t vector_hex_digits = 1'079'627;  // floor(1,300,000 x log(10)/log(16)) + 1

bool optimised_build() {
#if !defined(NDEBUG) || defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    return false;
#else
    return true;
#endif
}

struct VectorConstantRow {
    const char* label;
    int menu_id;
    Oracle oracle;
    const char* dec_stem;
    const char* hex_stem;
};

const VectorConstantRow vector_constant_rows[] = {
    {"Pi", 3, Oracle::pi, "Pi - Dec - Chudnovsky", "Pi - Hex - Chudnovsky"},
    {"E", 2, Oracle::e, "e - Dec - exp(1)", "e - Hex - exp(1)"},
    {"Zeta3", 6, Oracle::zeta3, "Zeta(3) - Dec - Amdeberhan-Zeiberger 2",
     "Zeta(3) - Hex - Amdeberhan-Zeiberger 2"},
};

// Entry 3 with the first algorithm, the digits, two threads and, when asked,
// one compressed file per radix.
std::string vector_compute_answers(const Build& build, const VectorConstantRow& row, bool compressed) {
    std::string input = "3\n1\n" + std::to_string(row.menu_id) + "\n2\n0\n3\n" + std::to_string(vector_digits) +
                        "\n5\n2\n";
    if (compressed) input += "7\n1\n";
    input += "0\n";
    return kalvex_test::answers_for(build, input);
}

// The run's decimal and hexadecimal files, each whole.
struct VectorDigitFiles {
    std::string dec;
    std::string hex;
};

VectorDigitFiles vector_compute(const Build& build, const VectorConstantRow& row, bool compressed) {
    ScratchDirectory folder;
    const kalvex_test::ProgramRun run = kalvex_test::run_program(build, vector_compute_answers(build, row, compressed),
                                                                 folder.path(), {}, vector_run_limit);
    EXPECT_EQ(run.exit_status, 0) << run.shown;
    const char* extension = compressed ? " - 0.kxd" : ".txt";
    return {kalvex_test::read_file(folder.path() / (std::string(row.dec_stem) + extension)),
            kalvex_test::read_file(folder.path() / (std::string(row.hex_stem) + extension))};
}

// The digits a compressed file holds, as "I.FFFF...", read by the test's own
// reader (the SSE3 build's kernels).
std::string vector_kxd_digits(const std::string& bytes, std::uint64_t count) {
    ScratchDirectory folder;
    const fs::path path = folder.path() / "read - 0.kxd";
    kalvex_test::write_file(path, bytes);
    KXDFile file(path.wstring());
    const std::string head = file.first_digits();
    std::string fraction(count, '\0');
    std::vector<std::uint64_t> buffer(1 << 16);
    file.read_chars(0, fraction.data(), count, buffer.data(), buffer.size(),
                    file.radix() == 10 ? kmh_CVN_u64_to_str_dec : kmh_CVN_u64_to_str_hex);
    return head.substr(0, head.find('.') + 1) + fraction;
}

class VectorBuildDigits : public ::testing::TestWithParam<VectorConstantRow> {};

TEST_P(VectorBuildDigits, TextFilesMatchMpfrAndCompressedFilesMatchTheSse3Build) {
    if (!optimised_build()) GTEST_SKIP() << "only in an optimised, uninstrumented build";
    __builtin_cpu_init();
    const VectorConstantRow& row = GetParam();
    kalvex_test::OracleTextsMeanwhile oracle(row.oracle, 0, vector_digits, vector_hex_digits);
    const VectorDigitFiles reference = vector_compute(kalvex_test::sse3_build, row, true);
    const kalvex_test::OracleTexts expected = oracle.texts();
    const std::string& expected_dec = expected.dec;
    const std::string& expected_hex = expected.hex;
    ASSERT_FALSE(reference.dec.empty() || reference.hex.empty()) << "the SSE3 build wrote no compressed files";
    EXPECT_TRUE(vector_kxd_digits(reference.dec, vector_digits) == expected_dec) << "SSE3 decimal .kxd differs";
    EXPECT_TRUE(vector_kxd_digits(reference.hex, vector_hex_digits) == expected_hex) << "SSE3 hexadecimal .kxd differs";

    bool ran = false;
    for (const Build* build : vector_builds) {
        if (!build->machine_has_features()) continue;
        SCOPED_TRACE(build->executable);
        ran = true;
        const VectorDigitFiles text = vector_compute(*build, row, false);
        EXPECT_TRUE(text.dec == expected_dec) << "decimal text file differs; sizes " << text.dec.size() << " and "
                                              << expected_dec.size();
        EXPECT_TRUE(text.hex == expected_hex) << "hexadecimal text file differs; sizes " << text.hex.size()
                                              << " and " << expected_hex.size();
        const VectorDigitFiles compressed = vector_compute(*build, row, true);
        EXPECT_TRUE(compressed.dec == reference.dec) << "decimal .kxd differs from the SSE3 build's";
        EXPECT_TRUE(compressed.hex == reference.hex) << "hexadecimal .kxd differs from the SSE3 build's";
    }
    if (!ran) GTEST_SKIP() << "this machine runs neither vector build";
}

INSTANTIATE_TEST_SUITE_P(Constants, VectorBuildDigits, ::testing::ValuesIn(vector_constant_rows),
                         [](const ::testing::TestParamInfo<VectorConstantRow>& info) { return info.param.label; });

class VectorBuildBenchmark : public ::testing::TestWithParam<const Build*> {};

// The menu's power-of-two size 20: 1,048,576 digits.
TEST_P(VectorBuildBenchmark, PiAtTwoToTheTwentySucceeds) {
    if (!optimised_build()) GTEST_SKIP() << "only in an optimised, uninstrumented build";
    __builtin_cpu_init();
    const Build& build = *GetParam();
    if (!build.machine_has_features()) GTEST_SKIP() << "this machine cannot run " << build.executable;
    const bool several_processors = sysconf(_SC_NPROCESSORS_ONLN) > 1;
    const std::string answers = std::string("0\n") + (several_processors ? "1\n" : "") + "0\n20\n";
    ScratchDirectory folder;
    const kalvex_test::ProgramRun run =
        kalvex_test::run_program(build, kalvex_test::answers_for(build, answers), folder.path(), {}, vector_run_limit);
    EXPECT_EQ(run.exit_status, 0) << run.shown;
    EXPECT_NE(run.shown.find("Benchmark Successful. The digits appear to be OK."), std::string::npos) << run.shown;
    EXPECT_TRUE(fs::exists(folder.path() / "Validation - Pi - 1,048,576.txt"));
}

INSTANTIATE_TEST_SUITE_P(Builds, VectorBuildBenchmark, ::testing::ValuesIn(vector_builds),
                         [](const ::testing::TestParamInfo<const Build*>& info) {
                             return std::string(info.param == vector_builds[0] ? "Sse41" : "Avx");
                         });

}  // namespace

}  // namespace vector_builds_test
