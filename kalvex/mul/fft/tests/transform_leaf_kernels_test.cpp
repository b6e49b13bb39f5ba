// The 16-, 32- and 64-point leaves against the direct transform and the
// exact convolution.
#include "kalvex/mul/fft/tests/transform_support.h"

namespace km_FFTv2::testing {
namespace {

// Built on the first call and kept until exit, because the callables made by leaf() hold a pointer
// into it.
const TwiddleTable& leaves_table() {
    static const TwiddleTable t(7, 4, 4);
    return t;
}

// Binds one kernel family to the shared table. The lambdas capture by value, since the function
// pointers are parameters that are gone once leaf() returns. The first three kernels have the same
// signature, so the compiler will not notice if two of them are swapped in a call.
Members leaf(std::string name, std::size_t count, bool twisted, void (*forward)(pair_t*, const twiddle_set*),
             void (*inverse)(pair_t*, const twiddle_set*), void (*square)(pair_t*, const twiddle_set*),
             void (*multiply)(pair_t*, const pair_t*, const twiddle_set*)) {
    const twiddle_set* t = leaves_table().table();
    return {std::move(name),
            count,
            twisted,
            pow2_order(static_cast<std::int64_t>(count), twisted),
            [=](pair_t* p) { forward(p, t); },
            [=](pair_t* p) { inverse(p, t); },
            [=](pair_t* p) { square(p, t); },
            [=](pair_t* p, const pair_t* o) { multiply(p, o, t); }};
}

// The leading :: matters: inside km_FFTv2::testing, a bare testing would name this namespace, not
// GoogleTest's.
class LeafKernels : public ::testing::TestWithParam<Members> {};

TEST_P(LeafKernels, TransformInvertAndConvolve) {
    check_members(GetParam());
}

// The flag must agree with the kernels named beside it, because leaf() derives the expected output
// order from it.
INSTANTIATE_TEST_SUITE_P(
    AllLeaves, LeafKernels,
    ::testing::Values(
        leaf("plain16", 16, false, forward_plain16, inverse_plain16, square_inverse_plain16, multiply_inverse_plain16),
        leaf("plain32", 32, false, forward_plain32, inverse_plain32, square_inverse_plain32, multiply_inverse_plain32),
        leaf("plain64", 64, false, forward_plain64, inverse_plain64, square_inverse_plain64, multiply_inverse_plain64),
        leaf("twisted16", 16, true, forward_twisted16, inverse_twisted16, square_inverse_twisted16,
             multiply_inverse_twisted16),
        leaf("twisted32", 32, true, forward_twisted32, inverse_twisted32, square_inverse_twisted32,
             multiply_inverse_twisted32),
        leaf("twisted64", 64, true, forward_twisted64, inverse_twisted64, square_inverse_twisted64,
             multiply_inverse_twisted64)),
    printable);

// An impulse at point 0 transforms to 1 everywhere, and all ones to 16 at frequency 0 and 0
// elsewhere. Two points share a pair_t, so 8 pairs hold 16. The comparison has no tolerance.
TEST(LeafKernels, PlainSixteenOfImpulseAndOfOnes) {
    std::vector<pair_t> impulse(8, pair_t{}), ones(8, pair_t{});
    put(impulse, 0, 1, 0);
    for (std::size_t n = 0; n < 16; ++n) {
        put(ones, n, 1, 0);
    }
    forward_plain16(impulse.data(), leaves_table().table());
    forward_plain16(ones.data(), leaves_table().table());
    for (std::size_t n = 0; n < 16; ++n) {
        EXPECT_EQ(get(impulse, n), complex(1)) << n;
        EXPECT_EQ(get(ones, n), complex(n == 0 ? 16 : 0)) << n;
    }
}

// With only point 1 set, output m is the root itself, which exposes the order and the sign of the
// exponent: plain[1] = 4 gives e^(2 pi i 4/16) = i. The twisted exponents are odd over 32, so
// those roots satisfy x^16 = -1, while the plain ones satisfy x^16 = 1.
TEST(LeafKernels, SecondPointLeavesTheListedRoots) {
    // The documented orders for 16 points, typed in.
    const std::int64_t plain[16] = {0, 4, 8, 12, 2, 14, 10, 6, 1, 5, 9, 13, 15, 3, 7, 11};
    const std::int64_t twisted[16] = {1, 9, 17, 25, 5, 29, 21, 13, 31, 7, 15, 23, 3, 27, 19, 11};
    std::vector<pair_t> p(8, pair_t{}), t(8, pair_t{});
    put(p, 1, 1, 0);
    put(t, 1, 1, 0);
    forward_plain16(p.data(), leaves_table().table());
    forward_twisted16(t.data(), leaves_table().table());
    const long double pi = 3.14159265358979323846264338327950288L;
    for (std::size_t m = 0; m < 16; ++m) {
        const complex want_p = std::polar(1.0L, 2 * pi * plain[m] / 16);
        const complex want_t = std::polar(1.0L, 2 * pi * twisted[m] / 32);
        EXPECT_LT(std::abs(get(p, m) - want_p), 1e-15L) << m;
        EXPECT_LT(std::abs(get(t, m) - want_t), 1e-15L) << m;
    }
}

}  // namespace
}  // namespace km_FFTv2::testing
