// The radix-5 members of 5 * 2^n points and their 80-point passes.
#include "kalvex/mul/fft/tests/transform_support.h"

namespace km_FFTv2::testing {
namespace {

// Members here draw on the factor-1 and factor-5 sets. The largest twisted length is 5 * 2^8 =
// 1280 points with modulus 2560 = 5 * 2^9, and the factor-5 set reaches one level further, 5 *
// 2^10.
const TwiddleTable& radix5_table() {
    static const TwiddleTable t(9, 4, 10);
    return t;
}

// Fifths carry the signed classes 0, 1, 2, -2, -1 (twisted: 1, 3, 5, -3, -1
// of twice the length).
BinOrder fifths_order(std::int64_t fifth, bool twisted) {
    // The classes are distinct modulo 5, so the five parts together hit each bin once. With fifth
    // = 16, part 3 starts at position 48: plain class -2 gives exponent 78 of 80, twisted class -3
    // gives 157 of 160.
    return split_order(5, fifth, twisted, twisted ? std::vector<std::int64_t>{1, 3, 5, -3, -1}
                                                  : std::vector<std::int64_t>{0, 1, 2, -2, -1});
}

Members radix5(std::int32_t n, bool twisted) {
    const twiddle_set* t = radix5_table().table();
    const twiddle_set* s5 = radix5_table().set5();
    const std::int64_t fifth = std::int64_t{1} << n;
    // The name becomes the suffix of the test's name through printable, so it must be unique
    // within the suite and made of letters and digits: n = 4 gives plain80 and twisted80.
    Members m{(twisted ? "twisted" : "plain") + std::to_string(5 * fifth), static_cast<std::size_t>(5 * fifth),
              twisted, fifths_order(fifth, twisted), {}, {}, {}, {}};
    // m starts with four empty function objects; calling one left empty would throw, so both
    // branches must set all four.
    if (twisted) {
        m.forward = [=](pair_t* p) { forward_twisted_radix5(p, n, t, s5); };
        m.inverse = [=](pair_t* p) { inverse_twisted_radix5(p, n, t, s5); };
        m.square_inverse = [=](pair_t* p) { square_inverse_twisted_radix5(p, n, t, s5); };
        m.multiply_inverse = [=](pair_t* p, const pair_t* o) { multiply_inverse_twisted_radix5(p, o, n, t, s5); };
    } else {
        m.forward = [=](pair_t* p) { forward_plain_radix5(p, n, t, s5); };
        m.inverse = [=](pair_t* p) { inverse_plain_radix5(p, n, t, s5); };
        m.square_inverse = [=](pair_t* p) { square_inverse_plain_radix5(p, n, t, s5); };
        m.multiply_inverse = [=](pair_t* p, const pair_t* o) { multiply_inverse_plain_radix5(p, o, n, t, s5); };
    }
    return m;
}

std::vector<Members> all_members() {
    std::vector<Members> out;
    // From 80 to 1280 points. check_members takes 12-bit integers up to 1024 points and 10-bit
    // ones above, so n = 8 alone runs with the smaller inputs.
    for (std::int32_t n = 4; n <= 8; ++n) {
        out.push_back(radix5(n, false));
        out.push_back(radix5(n, true));
    }
    return out;
}

class Radix5Members : public ::testing::TestWithParam<Members> {};

TEST_P(Radix5Members, TransformInvertAndConvolve) {
    check_members(GetParam());
}

INSTANTIATE_TEST_SUITE_P(EveryLength, Radix5Members, ::testing::ValuesIn(all_members()), printable);

TEST(Radix5Members, EightyPointPassesAreTheMembersAtFour) {
    const twiddle_set* t = radix5_table().table();
    const twiddle_set* s5 = radix5_table().set5();
    std::mt19937_64 rng(5);
    // Random points also serve as the spectra of the inverse cases: this test asks for equal bits,
    // not for a right result, which the checks of the n = 4 members cover.
    const std::vector<pair_t> input = random_points(80, rng), other = random_points(80, rng);
    using one = std::function<void(pair_t*)>;
    struct Case {
        const char* name;
        one pass;
        one member;
    };
    const Case cases[] = {
        {"forward plain", [&](pair_t* p) { forward_plain80(p, t, s5); },
         [&](pair_t* p) { forward_plain_radix5(p, 4, t, s5); }},
        {"forward twisted", [&](pair_t* p) { forward_twisted80(p, t, s5); },
         [&](pair_t* p) { forward_twisted_radix5(p, 4, t, s5); }},
        {"inverse plain", [&](pair_t* p) { inverse_plain80(p, t, s5); },
         [&](pair_t* p) { inverse_plain_radix5(p, 4, t, s5); }},
        {"inverse twisted", [&](pair_t* p) { inverse_twisted80(p, t, s5); },
         [&](pair_t* p) { inverse_twisted_radix5(p, 4, t, s5); }},
        {"square plain", [&](pair_t* p) { square_inverse_plain80(p, t, s5); },
         [&](pair_t* p) { square_inverse_plain_radix5(p, 4, t, s5); }},
        {"square twisted", [&](pair_t* p) { square_inverse_twisted80(p, t, s5); },
         [&](pair_t* p) { square_inverse_twisted_radix5(p, 4, t, s5); }},
        {"multiply plain", [&](pair_t* p) { multiply_inverse_plain80(p, other.data(), t, s5); },
         [&](pair_t* p) { multiply_inverse_plain_radix5(p, other.data(), 4, t, s5); }},
        {"multiply twisted", [&](pair_t* p) { multiply_inverse_twisted80(p, other.data(), t, s5); },
         [&](pair_t* p) { multiply_inverse_twisted_radix5(p, other.data(), 4, t, s5); }},
    };
    for (const Case& c : cases) {
        // Both calls work in place, so each gets its own copy and the shared input survives for
        // the next case.
        std::vector<pair_t> a = input, b = input;
        c.pass(a.data());
        c.member(b.data());
        EXPECT_TRUE(same_bits(a, b)) << c.name;
    }
}

}  // namespace
}  // namespace km_FFTv2::testing
