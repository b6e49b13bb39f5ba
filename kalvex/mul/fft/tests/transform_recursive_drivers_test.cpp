// The power-of-two drivers from 16 up to 4096 points: the leaves' order rule
// holds at every length, and the products are exact.
#include "kalvex/mul/fft/tests/transform_support.h"

namespace km_FFTv2::testing {
namespace {

constexpr std::int32_t largest_log = 12;

const TwiddleTable& drivers_table() {
    // A twisted transform of 2^12 points has its exponents modulo 2^13, so the factor-1 set goes
    // one level past largest_log; raising the constant deepens the table with it.
    static const TwiddleTable t(largest_log + 1, 4, 4);
    return t;
}

Members driver(std::int32_t n, bool twisted) {
    const twiddle_set* t = drivers_table().table();
    const std::size_t count = std::size_t{1} << n;
    // Worked at n = 4: the plain order is 2P(8) followed by U(8), so position 8 holds exponent 1
    // and position 12 holds 15. The twisted order counts modulo 32.
    Members m{(twisted ? "twisted" : "plain") + std::to_string(count), count, twisted,
              pow2_order(static_cast<std::int64_t>(count), twisted), {}, {}, {}, {}};
    if (twisted) {
        m.forward = [=](pair_t* p) { forward_twisted(p, n, t); };
        m.inverse = [=](pair_t* p) { inverse_twisted(p, n, t); };
        m.square_inverse = [=](pair_t* p) { square_inverse_twisted(p, n, t); };
        m.multiply_inverse = [=](pair_t* p, const pair_t* o) { multiply_inverse_twisted(p, o, n, t); };
    } else {
        m.forward = [=](pair_t* p) { forward_plain(p, n, t); };
        m.inverse = [=](pair_t* p) { inverse_plain(p, n, t); };
        m.square_inverse = [=](pair_t* p) { square_inverse_plain(p, n, t); };
        m.multiply_inverse = [=](pair_t* p, const pair_t* o) { multiply_inverse_plain(p, o, n, t); };
    }
    return m;
}

std::vector<Members> all_drivers() {
    std::vector<Members> out;
    // Nine lengths of both kinds. The direct transform and the two convolutions in check_members
    // are quadratic, about 16.8 million terms each at 4096 points, so one more length would cost
    // four times the last.
    for (std::int32_t n = 4; n <= largest_log; ++n) {
        out.push_back(driver(n, false));
        out.push_back(driver(n, true));
    }
    return out;
}

class RecursiveDrivers : public ::testing::TestWithParam<Members> {};

TEST_P(RecursiveDrivers, TransformInvertAndConvolve) {
    check_members(GetParam());
}

INSTANTIATE_TEST_SUITE_P(EveryLength, RecursiveDrivers, ::testing::ValuesIn(all_drivers()), printable);

TEST(RecursiveDrivers, LeafLengthsAreTheLeavesThemselves) {
    std::mt19937_64 rng(7);
    struct Case {
        std::int32_t n;
        // A leaf has its length built in, while a member takes n; both signatures must match
        // exactly, as these are plain function pointers.
        void (*leaf)(pair_t*, const twiddle_set*);
        void (*member)(pair_t*, std::int32_t, const twiddle_set*);
    };
    const Case cases[] = {{4, forward_plain16, forward_plain},     {5, forward_plain32, forward_plain},
                          {6, forward_plain64, forward_plain},     {4, forward_twisted16, forward_twisted},
                          {5, forward_twisted32, forward_twisted}, {6, forward_twisted64, forward_twisted}};
    for (const Case& c : cases) {
        // Fresh points for each case, with b copied from a before either call overwrites them.
        std::vector<pair_t> a = random_points(std::size_t{1} << c.n, rng), b = a;
        c.leaf(a.data(), drivers_table().table());
        c.member(b.data(), c.n, drivers_table().table());
        EXPECT_TRUE(same_bits(a, b)) << c.n;
    }
}

}  // namespace
}  // namespace km_FFTv2::testing
