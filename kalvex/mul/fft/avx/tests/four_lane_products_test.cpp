// The AVX build's entry points end to end: products modulo B^N + 1 at every
// size code of its exact table within test sizes against GMP, the integer
// points bit for bit against the two-lane set (linked under another
// namespace), its size tables, and the parameter stop for codes it cannot run.
#include <gmp.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "kalvex/mul/fft/avx/tests/two_lane_renamed.h"
#include "kalvex/mul/fft/drivers.h"
#include "kalvex/mul/fft/fft_parameters.h"
#include "kalvex/mul/fft/twiddle_table.h"
#include "kalvex/testing/child_process.h"

namespace {

// 32-byte aligned bytes, zeroed.
class AvxBuffer {
public:
    // The size is rounded up to a multiple of 32, as aligned_alloc asks for a multiple of the
    // alignment: 100 bytes become 128. The clearing covers the rounded size as well.
    explicit AvxBuffer(std::size_t bytes)
        : data_(static_cast<unsigned char*>(std::aligned_alloc(32, (bytes + 31) / 32 * 32))) {
        std::memset(data_, 0, (bytes + 31) / 32 * 32);
    }
    ~AvxBuffer() { std::free(data_); }
    // The buffer owns its memory, so a copy would free the same block twice.
    AvxBuffer(const AvxBuffer&) = delete;
    AvxBuffer& operator=(const AvxBuffer&) = delete;
    // The accessors are const yet hand out writable pointers, which lets a const table pair still
    // pass its table to the entry points.
    std::int32_t* points() const { return reinterpret_cast<std::int32_t*>(data_); }
    double* doubles() const { return reinterpret_cast<double*>(data_); }
    void* get() const { return data_; }

private:
    unsigned char* data_;
};

// The table of this set planned for a largest code, and the same depths built
// by the two-lane set's builders for the comparison.
struct AvxTablePair {
    // The order matters: planning the code sets table_bytes, which sizes both buffers, and only
    // then can the builders fill them. Both sets are built from the one plan, so their depths
    // agree.
    explicit AvxTablePair(int largest_code) {
        plan.plan_code(largest_code);
        four_lane = std::make_unique<AvxBuffer>(plan.table_bytes);
        plan.build(four_lane->get());
        two_lane = std::make_unique<AvxBuffer>(plan.table_bytes);
        km_FFTv2_two_lane::build_two_lane_table(two_lane->get(), plan);
    }
    km_FFTv2::table_d plan;
    std::unique_ptr<AvxBuffer> four_lane;
    std::unique_ptr<AvxBuffer> two_lane;
};

// x y modulo 2^(bits) + 1 by GMP, as N points of b bits and the top bit.
std::pair<std::vector<std::int32_t>, std::uint32_t> avx_gmp_residue(const std::vector<std::int32_t>& x,
                                                                    const std::vector<std::int32_t>& y, int b) {
    // Horner's scheme from the highest point down: shift by b bits, then add the next point.
    // Points must not be negative, because the cast to unsigned long would turn them into huge
    // values.
    auto to_mpz = [b](mpz_t out, const std::vector<std::int32_t>& points) {
        mpz_set_ui(out, 0);
        for (std::size_t i = points.size(); i-- > 0;) {
            mpz_mul_2exp(out, out, static_cast<mp_bitcnt_t>(b));
            mpz_add_ui(out, out, static_cast<unsigned long>(points[i]));
        }
    };
    mpz_t a, c, m;
    // The null pointer ends the variable argument list; the clearing call below needs it too.
    mpz_inits(a, c, m, nullptr);
    to_mpz(a, x);
    to_mpz(c, y);
    mpz_ui_pow_ui(m, 2, x.size() * static_cast<std::size_t>(b));
    mpz_add_ui(m, m, 1);
    mpz_mul(a, a, c);
    mpz_mod(a, a, m);
    // The residue lies between 0 and 2^(Nb). Only the upper end needs Nb + 1 bits, so the flag
    // means exactly the value 2^(Nb), which is -1 modulo the modulus.
    const std::uint32_t top = mpz_sizeinbase(a, 2) > x.size() * static_cast<std::size_t>(b) ? 1 : 0;
    std::vector<std::int32_t> out(x.size());
    for (auto& point : out) {
        // Takes the lowest b bits as the next point, then shifts them out, so the points come out
        // lowest first, matching the order the conversion above reads.
        point = static_cast<std::int32_t>(mpz_fdiv_ui(a, 1ul << b));
        mpz_fdiv_q_2exp(a, a, static_cast<mp_bitcnt_t>(b));
    }
    if (top) std::fill(out.begin(), out.end(), 0);
    mpz_clears(a, c, m, nullptr);
    return {out, top};
}

// The widest exact row of every code with at most this many points: the
// codes cost N^(1+) each, so this keeps the whole walk well under a second.
constexpr km_u64 avx_largest_walked_points = 1 << 13;

std::map<int, km_FFTv2::TableRow> avx_widest_rows() {
    std::map<int, km_FFTv2::TableRow> rows;
    for (const auto& row : km_FFTv2::exact_table) {
        // A limit of 8192 points; longer codes are skipped before the map makes an entry for them.
        if (km_FFTv2::code_length(static_cast<int>(row.code)) > avx_largest_walked_points) continue;
        // A code seen for the first time gets a value-initialized row with zero point bits, so its
        // first real row replaces it. Later rows win only if they are wider.
        auto& kept = rows[static_cast<int>(row.code)];
        if (row.point_bits > kept.point_bits) kept = row;
    }
    return rows;
}

TEST(FourLaneEntryPoints, FusedProductsAtEveryCodeMatchGmpAndTheTwoLaneSet) {
    const auto rows = avx_widest_rows();
    // This has to stop the test here, since the next line reads the last entry of the map.
    ASSERT_FALSE(rows.empty());
    // The map is sorted by code, so its last key is the largest. One table planned for that code
    // serves the smaller codes as well.
    const AvxTablePair tables(rows.rbegin()->first);
    for (const auto& [code, row] : rows) {
        const int b = static_cast<int>(row.point_bits);
        const std::size_t N = km_FFTv2::code_length(code);
        SCOPED_TRACE("code " + std::to_string(code) + ", b " + std::to_string(b));
        const std::int32_t mask = (std::int32_t{1} << b) - 1;
        // Seeding with the code makes the operands repeatable and independent of which other codes
        // are walked.
        std::mt19937 random(static_cast<unsigned>(code));
        std::vector<std::int32_t> x(N), y(N);
        for (auto& v : x) v = static_cast<std::int32_t>(random()) & mask;
        for (auto& v : y) v = static_cast<std::int32_t>(random()) & mask;
        // The operand is 2^(Nb) - 1, which is -2 modulo 2^(Nb) + 1, so its square is 4. Every
        // point has its largest value, which drives the convolution sums to their greatest size
        // and leaves rounding the least room.
        const std::vector<std::int32_t> ones(N, mask);
        // B^(N/2) squares to B^N = -1: all points 0 and the flag set.
        std::vector<std::int32_t> half_power(N, 0);
        half_power[N / 2] = 1;

        struct Operands {
            const char* name;
            const std::vector<std::int32_t>* a;
            const std::vector<std::int32_t>* c;
        };
        for (const Operands& o : {Operands{"random", &x, &y}, Operands{"all ones", &ones, &ones},
                                  Operands{"B^(N/2) squared", &half_power, &half_power}}) {
            const auto [expected, expected_top] = avx_gmp_residue(*o.a, *o.c, b);
            // N integer points take 4N bytes, and their transform takes N doubles, 8N bytes. The
            // lane2 buffers keep the results of the two sets apart.
            AvxBuffer points(4 * N), A(8 * N), B(8 * N), lane2_points(4 * N), lane2_A(8 * N), lane2_B(8 * N);
            // The second operand is transformed first, so that the integer buffer can then be
            // reused for the first one.
            std::memcpy(points.points(), o.c->data(), 4 * N);
            km_FFTv2::forward(points.points(), B.doubles(), code, tables.four_lane->get());
            // Reads the same integer points as the call above, so the comparison relies on forward
            // leaving its input unchanged.
            km_FFTv2_two_lane::forward(points.points(), lane2_B.doubles(), code, tables.two_lane->get());
            std::memcpy(points.points(), o.a->data(), 4 * N);
            km_FFTv2::forward(points.points(), A.doubles(), code, tables.four_lane->get());
            km_FFTv2_two_lane::forward(points.points(), lane2_A.doubles(), code, tables.two_lane->get());
            std::vector<double> B_before(B.doubles(), B.doubles() + N);
            // The integer buffer now serves as output. It still holds the first operand here while
            // the two-lane buffer holds zeros, so equal results also show that the old contents do
            // not matter.
            const std::uint32_t top =
                km_FFTv2::multiply_inverse_fused(points.points(), A.doubles(), B.doubles(), code, b,
                                                 tables.four_lane->get());
            const std::uint32_t lane2_top = km_FFTv2_two_lane::multiply_inverse_fused(
                lane2_points.points(), lane2_A.doubles(), lane2_B.doubles(), code, b, tables.two_lane->get());
            EXPECT_EQ(top, expected_top) << o.name;
            EXPECT_EQ(std::vector<std::int32_t>(points.points(), points.points() + N), expected) << o.name;
            EXPECT_EQ(top, lane2_top) << o.name << " against the two-lane set";
            // Checked apart from the GMP result, so a failure shows whether the sets differ from
            // each other or only from the expected value.
            EXPECT_EQ(std::memcmp(points.points(), lane2_points.points(), 4 * N), 0)
                << o.name << " against the two-lane set";
            EXPECT_EQ(std::memcmp(B_before.data(), B.doubles(), 8 * N), 0) << o.name << ": second transform written";

            // Compares pointers, so the random pair stops here and only the operands multiplied by
            // themselves go on to the squaring entry point.
            if (o.a != o.c) continue;
            const auto [square, square_top] = avx_gmp_residue(*o.a, *o.a, b);
            std::memcpy(points.points(), o.a->data(), 4 * N);
            // The transform is made afresh, because only the second operand is checked to survive
            // the product above.
            km_FFTv2::forward(points.points(), A.doubles(), code, tables.four_lane->get());
            EXPECT_EQ(km_FFTv2::square_inverse_fused(points.points(), A.doubles(), code, b, tables.four_lane->get()),
                      square_top)
                << o.name;
            EXPECT_EQ(std::vector<std::int32_t>(points.points(), points.points() + N), square) << o.name;
        }
    }
}

TEST(FourLaneEntryPoints, PlainSquaresOfTheSmallestCodesAgreeWithTheTwoLaneSet) {
    // 64, 384 and 640 points: square_inverse of N/2 random 16-bit points
    // gives the N points of their square in base 2^16 in both sets.
    const AvxTablePair tables(37);
    for (int code : {24, 34, 37}) {
        const std::size_t N = km_FFTv2::code_length(code);
        std::mt19937 random(static_cast<unsigned>(code) + 1);
        AvxBuffer points(4 * N), spectrum(8 * N), lane2_points(4 * N), lane2_spectrum(8 * N);
        std::vector<std::int32_t> x(N, 0);
        // Only the lower half is filled, so the square cannot wrap: for N = 64, 32 points make 512
        // bits, and the square has at most 1024 bits, exactly 64 points of 16.
        for (std::size_t i = 0; i < N / 2; ++i) x[i] = static_cast<std::int32_t>(random() & 0xFFFF);
        std::memcpy(points.points(), x.data(), 4 * N);
        km_FFTv2::forward(points.points(), spectrum.doubles(), code, tables.four_lane->get());
        km_FFTv2::square_inverse(points.points(), spectrum.doubles(), code, 16, tables.four_lane->get());
        std::memcpy(lane2_points.points(), x.data(), 4 * N);
        km_FFTv2_two_lane::forward(lane2_points.points(), lane2_spectrum.doubles(), code, tables.two_lane->get());
        km_FFTv2_two_lane::square_inverse(lane2_points.points(), lane2_spectrum.doubles(), code, 16,
                                          tables.two_lane->get());
        const auto [expected, top] = avx_gmp_residue(x, x, 16);
        // The square stays below 2^(16N), so the residue is the plain product and the flag must be
        // clear.
        EXPECT_EQ(top, 0u);
        EXPECT_EQ(std::vector<std::int32_t>(points.points(), points.points() + N), expected) << code;
        EXPECT_EQ(std::memcmp(points.points(), lane2_points.points(), 4 * N), 0) << code;
    }
}

TEST(FourLaneSizeTables, LeaveOutTheCodesTheOddPassesCannotRun) {
    // The exact counts catch a row that is added or dropped by accident; a deliberate change to
    // the tables has to update them.
    EXPECT_EQ(km_FFTv2::size_table.size(), 71u);
    EXPECT_EQ(km_FFTv2::exact_table.size(), 372u);
    for (const auto& table : {km_FFTv2::size_table, km_FFTv2::exact_table}) {
        for (const auto& row : table) {
            EXPECT_NE(row.code, 30);
            EXPECT_NE(row.code, 33);
            // A remainder of 3 marks the lengths with a factor 7, such as code 35, which this set
            // refuses below.
            EXPECT_NE(row.code % 4, 3);
        }
    }
    // The totals that codes 30 and 33 carried in the two-lane set move to
    // longer lengths with narrower points.
    const km_FFTv2::TableRow moved[] = {{2688, 34, 7},  {3072, 32, 12}, {3456, 34, 9}, {3840, 32, 15},
                                        {4480, 37, 7},  {5120, 36, 10}, {5760, 34, 15}};
    for (const auto& row : moved) {
        const int found = km_FFTv2::exact_row_for(static_cast<km_u64>(row.bits));
        // A negative index means no row was found, so the test must stop before using it as an
        // array index.
        ASSERT_GE(found, 0) << row.bits;
        EXPECT_EQ(km_FFTv2::exact_table[static_cast<std::size_t>(found)].code, row.code) << row.bits;
        EXPECT_EQ(km_FFTv2::exact_table[static_cast<std::size_t>(found)].point_bits, row.point_bits) << row.bits;
    }
    // Products of 3840 and 6400 bits, which codes 30 and 33 carried, take the
    // next rows of enough capacity: 256 points of 20 bits, 384 of 20.
    EXPECT_EQ(km_FFTv2::size_table[static_cast<std::size_t>(km_FFTv2::size_row_for(3840))].code, 32);
    // The 256-point row holds 256 * 20 = 5120 bits, too few for 6400, while 384 * 20 = 7680 is
    // enough.
    EXPECT_EQ(km_FFTv2::size_table[static_cast<std::size_t>(km_FFTv2::size_row_for(6400))].code, 34);
}

// Codes this set cannot run stop with the parameter report, status 1.
TEST(FourLaneEntryPoints, ImpossibleParametersStopTheProgram) {
    struct Case {
        const char* name;
        int code;
        int table_code;
    };
    // The first four cases use a table planned for the larger code 40, so the code itself has to
    // be refused. The last one reverses this: code 40 is valid, but its table was planned for code
    // 24.
    const Case cases[] = {
        {"power of two below 64 points", 20, 40},
        {"factor 3 at 192 points", 30, 40},
        {"factor 5 at 320 points", 33, 40},
        {"factor 7", 35, 40},
        {"table too shallow for the code", 40, 24},
    };
    for (const Case& c : cases) {
        // Each case runs in a child process, because the stop ends the process and would take the
        // remaining cases with it.
        const auto run = kalvex_test::run_in_child("\n", [&] {
            const AvxTablePair tables(c.table_code);
            // Room for 4096 points, more than any code in the list needs; code 40, the largest,
            // has 1024.
            AvxBuffer points(4 * 4096), spectrum(8 * 4096);
            km_FFTv2::forward(points.points(), spectrum.doubles(), c.code, tables.four_lane->get());
            return std::string("returned");
        });
        EXPECT_EQ(run.exit_status, 1) << c.name;
        EXPECT_NE(run.output.find("Invalid Function Parameters:   "), std::string::npos) << c.name;
        // The lambda's string arrives only if forward returns, so an empty result shows that the
        // call never came back.
        EXPECT_EQ(run.result, "") << c.name;
    }
}

}  // namespace
