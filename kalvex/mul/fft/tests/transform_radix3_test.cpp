// The radix-3 members: the 48-point kernels of both kinds, and the twisted
// driver of 3 * 2^n points.
#include "kalvex/mul/fft/tests/transform_support.h"

namespace km_FFTv2::testing {
namespace {

// Built on first use and handed out by reference, because the sets hold pointers into the table's
// own memory. The deepest factor-3 level is for 3 * 2^8 = 768 roots, the modulus 2N of the largest
// twisted length tested here, 384 points.
const TwiddleTable& radix3_table() {
    static const TwiddleTable t(8, 8, 4);
    return t;
}

// Thirds carry the classes 0, 1, -1 (twisted: 1, 3, -1 of twice the length).
BinOrder thirds_order(std::int64_t third, bool twisted) {
    // Each twisted class is 2c + 1 of the plain class c in the same place, so -1 stays -1. With
    // third = 16, position 32 opens the last part: exponent 47 of 48 when plain, 95 of 96 when
    // twisted.
    return split_order(3, third, twisted, twisted ? std::vector<std::int64_t>{1, 3, -1}
                                                  : std::vector<std::int64_t>{0, 1, -1});
}

Members kernels48(bool twisted) {
    const twiddle_set* t = radix3_table().table();
    const twiddle_set* s3 = radix3_table().set3();
    Members m{twisted ? "twisted48" : "plain48", 48, twisted, thirds_order(16, twisted), {}, {}, {}, {}};
    if (twisted) {
        // The lambdas copy two pointers into the static table, so they stay valid for as long as
        // the test parameters that hold them.
        m.forward = [=](pair_t* p) { forward_twisted48(p, t, s3); };
        m.inverse = [=](pair_t* p) { inverse_twisted48(p, t, s3); };
        m.square_inverse = [=](pair_t* p) { square_inverse_twisted48(p, t, s3); };
        m.multiply_inverse = [=](pair_t* p, const pair_t* o) { multiply_inverse_twisted48(p, o, t, s3); };
    } else {
        m.forward = [=](pair_t* p) { forward_plain48(p, t, s3); };
        m.inverse = [=](pair_t* p) { inverse_plain48(p, t, s3); };
        m.square_inverse = [=](pair_t* p) { square_inverse_plain48(p, t, s3); };
        m.multiply_inverse = [=](pair_t* p, const pair_t* o) { multiply_inverse_plain48(p, o, t, s3); };
    }
    return m;
}

class Radix3Kernels : public ::testing::TestWithParam<Members> {};

TEST_P(Radix3Kernels, TransformInvertAndConvolve) {
    check_members(GetParam());
}

INSTANTIATE_TEST_SUITE_P(FortyEightPoints, Radix3Kernels, ::testing::Values(kernels48(false), kernels48(true)),
                         printable);

TEST(Radix3Kernels, TwistedDriverIsTheTwistedTransform) {
    std::mt19937_64 rng(3);
    for (std::int32_t n = 4; n <= 7; ++n) {
        const std::int64_t third = std::int64_t{1} << n;
        const std::vector<pair_t> input = random_points(static_cast<std::size_t>(3 * third), rng);
        std::vector<pair_t> output = input;
        forward_twisted_radix3(output.data(), n, radix3_table().table(), radix3_table().set3());
        // The bound grows with the length, from 4.8e-12 at 48 points to 3.84e-11 at 384.
        EXPECT_LT(forward_error(input, output, thirds_order(third, true)), 1e-13L * 3 * third) << n;
    }
}

TEST(Radix3Kernels, TwistedDriverAtFortyEightIsTheKernel) {
    std::mt19937_64 rng(4);
    std::vector<pair_t> a = random_points(48, rng), b = a;
    forward_twisted_radix3(a.data(), 4, radix3_table().table(), radix3_table().set3());
    forward_twisted48(b.data(), radix3_table().table(), radix3_table().set3());
    // The comparison is on bits, so even 0.0 against -0.0 would fail.
    EXPECT_TRUE(same_bits(a, b));
}

}  // namespace
}  // namespace km_FFTv2::testing
