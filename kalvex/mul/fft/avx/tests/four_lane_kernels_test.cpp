// The four-lane leaves, drivers and odd-radix passes against a direct
// transform and convolution in long double: forward outputs in the order the
// kernels promise, inverse(forward(x)) = n x, and the square and multiply
// kernels giving n times the cyclic or negacyclic convolution while leaving
// the second operand untouched.
#include <cstring>
#include <functional>
#include <string>

#include "kalvex/mul/fft/avx/tests/four_lane_support.h"

namespace km_FFTv2::four_lane_testing {
namespace {

using Transform = std::function<void(double*)>;
using Product = std::function<void(double*, const double*)>;

// One kernel family at one length, wrapped as four calls so that the same tests can run leaves,
// drivers and odd passes alike. A buffer holds n complex points in 2n doubles. The forward and
// inverse calls work in place. The square and multiply calls expect operands that forward has
// already transformed and include the inverse, so they leave n times the convolution in natural
// order.
struct KernelRow {
    std::string name;
    std::size_t n;
    // True when products wrap round with a minus sign. It only steers the oracle, so a wrong flag
    // fails the forward and convolution tests but not the round trip.
    bool negacyclic;
    // Entry p is the frequency K that forward leaves at position p; it must have n entries,
    // because the direct transform reads one for each output.
    std::vector<std::int64_t> order;
    Transform forward;
    Transform inverse;
    Transform square;
    Product multiply;
};

// The pointer leads into a function-local static table that lives until the program ends, so the
// row lambdas may keep a copy of it.
const twiddle_set* kernel_table() { return shared_four_lane_table().table(); }

// The leaves have their length built into the kernel, so these lambdas pass no L as the driver
// rows do.
std::vector<KernelRow> leaf_rows() {
    const twiddle_set* t = kernel_table();
    return {
        {"leaf16_cyclic", 16, false, cyclic_order(16), [t](double* p) { kmh_FFTv2_fwd16_cyc_AVX(p, t); },
         [t](double* p) { kmh_FFTv2_inv16_cyc_AVX(p, t); }, [t](double* p) { kmh_FFTv2_sqr16_cyc_AVX(p, t); },
         [t](double* p, const double* o) { kmh_FFTv2_mul16_cyc_AVX(p, o, t); }},
        {"leaf16_negacyclic", 16, true, negacyclic_order(16), [t](double* p) { kmh_FFTv2_fwd16_neg_AVX(p, t); },
         [t](double* p) { kmh_FFTv2_inv16_neg_AVX(p, t); }, [t](double* p) { kmh_FFTv2_sqr16_neg_AVX(p, t); },
         [t](double* p, const double* o) { kmh_FFTv2_mul16_neg_AVX(p, o, t); }},
        {"leaf32_cyclic", 32, false, cyclic_order(32), [t](double* p) { kmh_FFTv2_fwd32_cyc_AVX(p, t); },
         [t](double* p) { kmh_FFTv2_inv32_cyc_AVX(p, t); }, [t](double* p) { kmh_FFTv2_sqr32_cyc_AVX(p, t); },
         [t](double* p, const double* o) { kmh_FFTv2_mul32_cyc_AVX(p, o, t); }},
        {"leaf32_negacyclic", 32, true, negacyclic_order(32), [t](double* p) { kmh_FFTv2_fwd32_neg_AVX(p, t); },
         [t](double* p) { kmh_FFTv2_inv32_neg_AVX(p, t); }, [t](double* p) { kmh_FFTv2_sqr32_neg_AVX(p, t); },
         [t](double* p, const double* o) { kmh_FFTv2_mul32_neg_AVX(p, o, t); }},
    };
}

// Drivers of 2^L points, L = first .. last.
std::vector<KernelRow> driver_rows(std::int32_t first, std::int32_t last) {
    const twiddle_set* t = kernel_table();
    std::vector<KernelRow> rows;
    // L = 4 gives 16 points and L = 9 gives 512. The lambdas capture L by value, since they run
    // long after this loop has ended.
    for (std::int32_t L = first; L <= last; ++L) {
        const std::size_t n = std::size_t{1} << L;
        rows.push_back({"driver_cyclic_L" + std::to_string(L), n, false, cyclic_order(static_cast<std::int64_t>(n)),
                        [t, L](double* p) { kmh_FFTv2_fwd_cyc_AVX(p, L, t); },
                        [t, L](double* p) { kmh_FFTv2_inv_cyc_AVX(p, L, t); },
                        [t, L](double* p) { kmh_FFTv2_sqr_cyc_AVX(p, L, t); },
                        [t, L](double* p, const double* o) { kmh_FFTv2_mul_cyc_AVX(p, o, L, t); }});
        rows.push_back({"driver_negacyclic_L" + std::to_string(L), n, true,
                        negacyclic_order(static_cast<std::int64_t>(n)),
                        [t, L](double* p) { kmh_FFTv2_fwd_neg_AVX(p, L, t); },
                        [t, L](double* p) { kmh_FFTv2_inv_neg_AVX(p, L, t); },
                        [t, L](double* p) { kmh_FFTv2_sqr_neg_AVX(p, L, t); },
                        [t, L](double* p, const double* o) { kmh_FFTv2_mul_neg_AVX(p, o, L, t); }});
    }
    return rows;
}

// Odd passes of R * 2^L points, L = 5 .. 7, and the cyclic radix-3 pass of
// the entry points with its drivers.
std::vector<KernelRow> odd_rows() {
    const twiddle_set* t = kernel_table();
    // The odd passes need two tables: family 3 or 5 for the odd step, and family 1 for the
    // power-of-two transforms of the parts.
    const twiddle_set* f3 = shared_four_lane_table().family3();
    const twiddle_set* f5 = shared_four_lane_table().family5();
    std::vector<KernelRow> rows;
    for (std::int32_t L = 5; L <= 7; ++L) {
        const std::int64_t m = std::int64_t{1} << L;
        const std::string suffix = "_L" + std::to_string(L);
        // The order is built from cyclic orders of the parts even when the whole pass is
        // negacyclic. With m = 32 there are 96 points, and part 1 holds K = 3k + 1 for k in the
        // 32-point cyclic order.
        rows.push_back({"radix3_negacyclic" + suffix, static_cast<std::size_t>(3 * m), true, odd_pass_order(3, m),
                        [=](double* p) { kmh_FFTv2_fwd_r3neg_AVX(p, L, t, f3); },
                        [=](double* p) { kmh_FFTv2_inv_r3neg_AVX(p, L, t, f3); },
                        [=](double* p) { kmh_FFTv2_sqr_r3neg_AVX(p, L, t, f3); },
                        [=](double* p, const double* o) { kmh_FFTv2_mul_r3neg_AVX(p, o, L, t, f3); }});
        rows.push_back({"radix5_cyclic" + suffix, static_cast<std::size_t>(5 * m), false, odd_pass_order(5, m),
                        [=](double* p) { kmh_FFTv2_fwd_r5cyc_AVX(p, L, t, f5); },
                        [=](double* p) { kmh_FFTv2_inv_r5cyc_AVX(p, L, t, f5); },
                        [=](double* p) { kmh_FFTv2_sqr_r5cyc_AVX(p, L, t, f5); },
                        [=](double* p, const double* o) { kmh_FFTv2_mul_r5cyc_AVX(p, o, L, t, f5); }});
        rows.push_back({"radix5_negacyclic" + suffix, static_cast<std::size_t>(5 * m), true, odd_pass_order(5, m),
                        [=](double* p) { kmh_FFTv2_fwd_r5neg_AVX(p, L, t, f5); },
                        [=](double* p) { kmh_FFTv2_inv_r5neg_AVX(p, L, t, f5); },
                        [=](double* p) { kmh_FFTv2_sqr_r5neg_AVX(p, L, t, f5); },
                        [=](double* p, const double* o) { kmh_FFTv2_mul_r5neg_AVX(p, o, L, t, f5); }});
        // A point takes two doubles, so for L = 5 a third of 32 points spans 64 doubles and part q
        // starts at p + 64q.
        const std::size_t part = std::size_t{2} << L;  // doubles of one third
        rows.push_back({"radix3_cyclic" + suffix, static_cast<std::size_t>(3 * m), false, odd_pass_order(3, m),
                        [=](double* p) {
                            // The odd pass must come first: it splits the 3m points into three
                            // independent parts, each of which then takes an ordinary cyclic
                            // transform.
                            kmh_FFTv2_r3cyc_forward_pass_AVX(p, L, f3);
                            for (int q = 0; q < 3; ++q) kmh_FFTv2_fwd_cyc_AVX(p + q * part, L, t);
                        },
                        [=](double* p) {
                            // The inverse undoes the steps in reverse order, parts first. Each
                            // part gains a factor m and the pass a factor 3, which gives the n =
                            // 3m the tests expect.
                            for (int q = 0; q < 3; ++q) kmh_FFTv2_inv_cyc_AVX(p + q * part, L, t);
                            kmh_FFTv2_r3cyc_inverse_pass_AVX(p, L, f3);
                        },
                        [=](double* p) {
                            // The square driver already includes the inverse of its part, so only
                            // the odd pass remains to be undone; calling the inverse driver here
                            // as well would transform each part twice.
                            for (int q = 0; q < 3; ++q) kmh_FFTv2_sqr_cyc_AVX(p + q * part, L, t);
                            kmh_FFTv2_r3cyc_inverse_pass_AVX(p, L, f3);
                        },
                        [=](double* p, const double* o) {
                            // Both operands advance by the same part offset, because the products
                            // pair equal positions of two spectra in the same order.
                            for (int q = 0; q < 3; ++q) kmh_FFTv2_mul_cyc_AVX(p + q * part, o + q * part, L, t);
                            kmh_FFTv2_r3cyc_inverse_pass_AVX(p, L, f3);
                        }});
    }
    return rows;
}

// The direct transform and convolution cost n^2: drivers above 2^9 points
// (the largest odd pass has 640) are checked by their round trip only.
constexpr std::int32_t largest_directly_checked_driver = 9;
// The shared table is built with depth 14 for family 1, so look at that depth before raising this
// limit.
constexpr std::int32_t largest_driver = 12;

// Rounding of the transforms grows like log n; these bounds sit far above it
// and far below any wrong twiddle or order.
long double transform_tolerance(std::size_t n) { return 1e-12L * static_cast<long double>(n); }

// The seed depends only on the length, so a failure repeats exactly. The points are copied out
// first because both transforms overwrite x. The result is compared with n times the original, so
// for 4096 points the bound of about 4.1e-9 is 1e-12 relative to that scale.
void expect_inverse_undoes_forward(const KernelRow& row) {
    AlignedDoubles x(2 * row.n);
    fill_random(x.get(), row.n, row.n + 1);
    const auto original = points_of(x.get(), row.n);
    row.forward(x.get());
    row.inverse(x.get());
    EXPECT_LT(largest_gap(x.get(), original, static_cast<long double>(row.n)), transform_tolerance(row.n));
}

class FourLaneKernels : public ::testing::TestWithParam<KernelRow> {};

// The long drivers, whose direct transform would take too long.
class FourLaneLongDrivers : public ::testing::TestWithParam<KernelRow> {};

TEST_P(FourLaneKernels, InverseUndoesForwardTimesLength) { expect_inverse_undoes_forward(GetParam()); }

TEST_P(FourLaneLongDrivers, InverseUndoesForwardTimesLength) { expect_inverse_undoes_forward(GetParam()); }

TEST_P(FourLaneKernels, ForwardMatchesTheDirectTransformInItsOrder) {
    const KernelRow& row = GetParam();
    AlignedDoubles x(2 * row.n);
    fill_random(x.get(), row.n, 3 * row.n);
    // The oracle has to read x before forward overwrites it in place.
    const auto expected = direct_transform(x.get(), row.n, row.negacyclic, row.order);
    row.forward(x.get());
    EXPECT_LT(largest_gap(x.get(), expected, 1), transform_tolerance(row.n));
}

TEST_P(FourLaneKernels, SquareAndMultiplyGiveTheConvolution) {
    const KernelRow& row = GetParam();
    AlignedDoubles x(2 * row.n), y(2 * row.n), other(2 * row.n);
    fill_random(x.get(), row.n, 5 * row.n);
    fill_random(y.get(), row.n, 7 * row.n);
    const long double n = static_cast<long double>(row.n);

    // The oracle runs on x itself, which stays untouched in this test; the kernels only get
    // copies, so the product below can start from the same points.
    const auto square = direct_convolution(x.get(), x.get(), row.n, row.negacyclic);
    AlignedDoubles work(2 * row.n);
    // 16 bytes for each point: a real and an imaginary double.
    std::memcpy(work.get(), x.get(), 16 * row.n);
    row.forward(work.get());
    row.square(work.get());
    // The result carries a factor n, so the bound is scaled by n too: for 16 points it is 1.6e-11
    // * 16 = 2.56e-10.
    EXPECT_LT(largest_gap(work.get(), square, n), transform_tolerance(row.n) * n) << "square";

    const auto product = direct_convolution(x.get(), y.get(), row.n, row.negacyclic);
    std::memcpy(work.get(), x.get(), 16 * row.n);
    std::memcpy(other.get(), y.get(), 16 * row.n);
    row.forward(work.get());
    row.forward(other.get());
    // The snapshot is taken after forward, which does change the operand; only the multiply must
    // leave it alone.
    std::vector<double> other_before(other.get(), other.get() + 2 * row.n);
    row.multiply(work.get(), other.get());
    EXPECT_LT(largest_gap(work.get(), product, n), transform_tolerance(row.n) * n) << "product";
    // Comparing bytes rather than values also catches a write that merely turns 0.0 into -0.0.
    EXPECT_EQ(std::memcmp(other_before.data(), other.get(), 16 * row.n), 0) << "the second operand was written";
}

// The test framework wants names that are unique within an instantiation and made of letters,
// digits and underscores, so new rows must keep to that.
std::string kernel_row_name(const ::testing::TestParamInfo<KernelRow>& info) { return info.param.name; }

INSTANTIATE_TEST_SUITE_P(Leaves, FourLaneKernels, ::testing::ValuesIn(leaf_rows()), kernel_row_name);
INSTANTIATE_TEST_SUITE_P(Drivers, FourLaneKernels,
                         ::testing::ValuesIn(driver_rows(4, largest_directly_checked_driver)), kernel_row_name);
// The prefix may repeat the one above because the suite differs. These rows cover L = 10 to 12,
// which is 1024 to 4096 points.
INSTANTIATE_TEST_SUITE_P(Drivers, FourLaneLongDrivers,
                         ::testing::ValuesIn(driver_rows(largest_directly_checked_driver + 1, largest_driver)),
                         kernel_row_name);
INSTANTIATE_TEST_SUITE_P(OddPasses, FourLaneKernels, ::testing::ValuesIn(odd_rows()), kernel_row_name);

}  // namespace
}  // namespace km_FFTv2::four_lane_testing
