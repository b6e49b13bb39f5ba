// The free-standing 48-bit word kernels against GMP: the read kernel's
// fields are the operand's bits, and the carry then write kernels keep the
// value of a block of signed fields (words plus the record left over), for
// every N and every block length; and the code-path lines.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "kalvex/mul/vst/v2/tests/test_numbers.h"
#include "kalvex/mul/vst/v2/rw48.h"
#include "kalvex/testing/child_process.h"

namespace v2_rw48_test {

namespace {

using vstv2_test::import_words;
using vstv2_test::Mpz;

// Adds value * 2^shift to sum. The shift is an exact multiplication, so a negative value borrows
// from the bits above it just as a signed field does.
void add_shifted(mpz_t sum, std::int64_t value, std::uint64_t shift) {
    Mpz term;
    mpz_set_si(term.v, value);
    mpz_mul_2exp(term.v, term.v, shift);
    mpz_add(sum, sum, term.v);
}

// Each length is a multiple of 16 and a point has 24 (N - 1) bits, so a block fills a whole number
// of 32-bit words: 32 points of 72 bits (N = 4) are 72 words. A length that broke this would make
// c0 * B / 32 round down and the end checks meaningless.
constexpr std::uint64_t block_lengths[] = {32, 48, 80, 112};

// Cuts the same random operand with GMP and compares every field. A point has B bits: for N = 4
// that is 72, giving one field of 48 and one of 24; for N = 5 it is 96, giving two full fields.
template <int N, class Kernel>
void check_read(const Kernel& kernel) {
    constexpr int B = 24 * (N - 1);
    constexpr int field_count = (B + 47) / 48;
    std::mt19937_64 random(N);
    for (const std::uint64_t c0 : block_lengths) {
        SCOPED_TRACE(c0);
        std::vector<km_u32> words(c0 * B / 32);
        for (km_u32& w : words) w = static_cast<km_u32>(random());
        words.back() |= 0x8000'0000u;  // the top bit of the last point
        Mpz X, field;
        import_words(X.v, words);
        // The all-ones fill is wider than any 48-bit field, so an entry the kernel skips cannot
        // pass by chance.
        std::vector<std::uint64_t> fields(field_count * c0, ~std::uint64_t{0});
        // The same kernel object also serves the write test; the pointer types of destination and
        // source choose the direction, hence the cast to const.
        const auto ends = kernel(c0, fields.data(), static_cast<const km_u32*>(words.data()));
        EXPECT_EQ(ends.destination, fields.data() + fields.size());
        EXPECT_EQ(ends.source, words.data() + words.size());
        for (std::uint64_t i = 0; i < c0; ++i) {
            for (int f = 0; f < field_count; ++f) {
                const int width = (f == field_count - 1 && N % 2 == 0) ? 24 : 48;
                mpz_tdiv_q_2exp(field.v, X.v, i * B + 48 * f);
                mpz_fdiv_r_2exp(field.v, field.v, width);
                // Fields lie in rows of c0: field f of every point comes before field f + 1 of the
                // first.
                ASSERT_EQ(fields[f * c0 + i], mpz_get_ui(field.v)) << "point " << i << " field " << f;
            }
        }
    }
}

// Compares one big integer before and after. Before, it is the record plus N signed fields per
// point; after, it is the written words plus the new record placed above them. Fields of
// neighbouring points overlap, as N * 48 bits exceed the B bits between points.
template <int N, class Kernel>
void check_carry_and_write(const Kernel& kernel) {
    constexpr int B = 24 * (N - 1);
    constexpr int S = N / 2 + 1;
    std::mt19937_64 random(100 + N);
    // Signed fields as the output converter leaves them (magnitudes well
    // above 48 bits) and a signed record from an earlier block.
    const auto signed_bits = [&random](int bits) {
        // Uniform in [-2^(bits-1), 2^(bits-1)): 52 bits give -2^51 up to 2^51 - 1.
        return static_cast<std::int64_t>(random() >> (64 - bits)) - (std::int64_t{1} << (bits - 1));
    };
    for (const std::uint64_t c0 : block_lengths) {
        SCOPED_TRACE(c0);
        std::vector<std::int64_t> fields(N * c0);
        for (std::int64_t& f : fields) f = signed_bits(52);
        std::int64_t record[S];
        for (std::int64_t& r : record) r = signed_bits(40);
        Mpz before, after;
        // The sum has to be taken before the carry runs, since that call rewrites the record in
        // place and may rewrite the fields.
        for (int m = 0; m < S; ++m) add_shifted(before.v, record[m], 48 * m);
        for (std::uint64_t i = 0; i < c0; ++i) {
            for (int m = 0; m < N; ++m) add_shifted(before.v, fields[m * c0 + i], i * B + 48 * m);
        }

        // The carry folds N rows into the first N / 2, the only ones the write kernel then reads;
        // for N = 9 that is 4 rows of 48 bits, exactly the 192 bits of a point.
        EXPECT_EQ(kmi_VSTv2_rw48_carry<N>(c0, fields.data(), record), fields.data() + (N / 2) * c0);
        std::vector<km_u32> words(c0 * B / 32, 0xDEAD'BEEFu);
        const auto ends = kernel(c0, words.data(), static_cast<const std::int64_t*>(fields.data()));
        EXPECT_EQ(ends.destination, words.data() + words.size());
        EXPECT_EQ(ends.source, fields.data() + (N / 2) * c0);

        // The block's words, with what the record carries on above them.
        import_words(after.v, words);
        for (int m = 0; m < S; ++m) add_shifted(after.v, record[m], c0 * B + 48 * m);
        EXPECT_EQ(mpz_cmp(before.v, after.v), 0);
    }
}

struct KernelRow {
    const char* name;
    void (*read)();
    void (*carry_and_write)();
};

// Captureless lambdas turn each template instance into a plain function pointer, so kernels of
// different N and type fit one table.
const KernelRow kernel_rows[] = {
    {"f4", [] { check_read<4>(kmi_VSTv2_rw48_f4); }, [] { check_carry_and_write<4>(kmi_VSTv2_rw48_f4); }},
    {"f5", [] { check_read<5>(kmi_VSTv2_rw48_f5); }, [] { check_carry_and_write<5>(kmi_VSTv2_rw48_f5); }},
    {"f6", [] { check_read<6>(kmi_VSTv2_rw48_f6); }, [] { check_carry_and_write<6>(kmi_VSTv2_rw48_f6); }},
    {"f7", [] { check_read<7>(kmi_VSTv2_rw48_f7); }, [] { check_carry_and_write<7>(kmi_VSTv2_rw48_f7); }},
    {"f8", [] { check_read<8>(kmi_VSTv2_rw48_f8); }, [] { check_carry_and_write<8>(kmi_VSTv2_rw48_f8); }},
    {"f9", [] { check_read<9>(kmi_VSTv2_rw48_f9); }, [] { check_carry_and_write<9>(kmi_VSTv2_rw48_f9); }},
};

TEST(Vstv2Rw48Kernels, ReadKernelsGiveTheOperandBits) {
    for (const KernelRow& row : kernel_rows) {
        SCOPED_TRACE(row.name);
        row.read();
    }
}

TEST(Vstv2Rw48Kernels, CarryThenWriteKeepsTheBlockValue) {
    for (const KernelRow& row : kernel_rows) {
        SCOPED_TRACE(row.name);
        row.carry_and_write();
    }
}

TEST(Vstv2Rw48Kernels, CodePathLines) {
    testing::internal::CaptureStdout();
    spb_t::print_code_path();
    km_VSTv2::print_rw48_code_path();
    const std::string printed = kalvex_test::strip_colours(testing::internal::GetCapturedStdout());
    // Every label padded to column 40.
    const std::string pad19(19, ' '), pad16(16, ' ');
    // The whole text is compared, so the order and number of the lines matter as well as the
    // padding: 4 spaces, a 17-character label and 19 more spaces make 40.
    EXPECT_EQ(printed,
              "    spb_t::compress  " + pad19 + "SSE2\n"
              "    spb_t::decompress" + pad19 + "SSE2\n"
              "    kmi_VSTv2_rw48_carry" + pad16 + "v0_Default\n"
              "    kmi_VSTv2_rw48_f4" + pad19 + "v1_SSE2\n"
              "    kmi_VSTv2_rw48_f5" + pad19 + "v1_SSE2\n"
              "    kmi_VSTv2_rw48_f6" + pad19 + "v1_SSE2\n"
              "    kmi_VSTv2_rw48_f7" + pad19 + "v1_SSE2\n"
              "    kmi_VSTv2_rw48_f8" + pad19 + "v1_SSE2\n"
              "    kmi_VSTv2_rw48_f9" + pad19 + "v1_SSE2\n");
}

}  // namespace

}  // namespace v2_rw48_test
