// The boundary passes and the sub-transforms between them: a first pass
// followed by the last pass (with the factor the sub-transforms would add),
// and the full forward and inverse transforms around a pointwise product by
// one, must give back the fields normalised modulo 2^(c b) + 1, as GMP
// reduces them.
#include <gmp.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <random>
#include <vector>

#include "kalvex/mul/fftv3/fftv3.h"
#include "kalvex/mul/fftv3/tests/shared_table.h"

namespace {

using fftv3_test::shared_tables;
using fields_t = std::vector<int64_t>;

struct shape_t {
    int32_t family, shift, bits;
    km_u64 points() const { return static_cast<km_u64>(family) << shift; }
};

const km_FFTv3::table_t& table() { return *static_cast<const km_FFTv3::table_t*>(shared_tables().fft_table); }

// Fields (signed, any size the passes accept) as the number sum f_i 2^(b i),
// reduced into 0 .. 2^(c b): the c normalised fields and the top word.
std::pair<fields_t, km_u32> gmp_normalised(const fields_t& f, int32_t bits) {
    mpz_t value, term, modulus;
    mpz_inits(value, term, modulus, nullptr);
    for (std::size_t i = f.size(); i-- > 0;) {
        mpz_mul_2exp(value, value, static_cast<mp_bitcnt_t>(bits));
        if (f[i] >= 0) {
            mpz_add_ui(value, value, static_cast<unsigned long>(f[i]));
        } else {
            mpz_sub_ui(value, value, static_cast<unsigned long>(-f[i]));
        }
    }
    mpz_setbit(modulus, static_cast<mp_bitcnt_t>(bits) * f.size());
    mpz_add_ui(modulus, modulus, 1);
    mpz_mod(value, value, modulus);
    fields_t out(f.size());
    for (std::size_t i = 0; i < f.size(); ++i) {
        mpz_tdiv_r_2exp(term, value, static_cast<mp_bitcnt_t>(bits));
        out[i] = static_cast<int64_t>(mpz_get_ui(term));
        mpz_tdiv_q_2exp(value, value, static_cast<mp_bitcnt_t>(bits));
    }
    const km_u32 top = static_cast<km_u32>(mpz_get_ui(value));
    mpz_clears(value, term, modulus, nullptr);
    return {out, top};
}

std::vector<int32_t> to_staging(const fields_t& f) {
    std::vector<int32_t> s(f.size());
    for (std::size_t i = 0; i < f.size(); ++i) s[km_FFTv3::staging_index(i, f.size() / 2)] = static_cast<int32_t>(f[i]);
    return s;
}

fields_t from_staging(const std::vector<int32_t>& s) {
    fields_t f(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) f[i] = s[km_FFTv3::staging_index(i, s.size() / 2)];
    return f;
}

// The sub-transforms of the point buffer: the whole buffer, or each half in
// the 128-bit build.
void for_each_part(const shape_t& s, double* T, const std::function<void(double*, std::size_t)>& run) {
    const std::size_t parts = km_FFTv3::split_halves ? 2 : 1;
    const std::size_t part_doubles = s.points() / parts;
    for (std::size_t p = 0; p < parts; ++p) run(T + p * part_doubles, p * part_doubles);
}

enum class route { boundary_only, full_transform };

std::pair<fields_t, km_u32> through_passes(const shape_t& s, const fields_t& f, route how) {
    const km_FFTv3::boundary_t& pass = table().boundary(s.family);
    std::vector<int32_t> staging = to_staging(f);
    std::vector<double> T(s.points());
    km_FFTv3::first_forward_pass(pass, T.data(), staging.data(), s.family, s.shift);
    const int32_t level = s.shift - 3;
    if (how == route::boundary_only) {
        // What the unscaled sub-transforms would add: their length.
        const double length = static_cast<double>(s.points() / 8);
        for (double& x : T) x *= length;
    } else {
        // Pointwise product by one: real parts 1, imaginary parts 0.
        std::vector<double> one(s.points(), 0.0);
        for (std::size_t i = 0; i < one.size(); i += 2 * km_FFTv3::lanes) {
            for (int l = 0; l < km_FFTv3::lanes; ++l) one[i + static_cast<std::size_t>(l)] = 1.0;
        }
        for_each_part(s, T.data(), [&](double* part, std::size_t offset) {
            km_FFTv3::forward_transform(table(), s.family, part, level);
            km_FFTv3::inverse_mul_transform(table(), s.family, part, one.data() + offset, level);
        });
    }
    const km_u32 top = km_FFTv3::last_inverse_pass(pass, T.data(), staging.data(), s.family, s.shift, s.bits);
    return {from_staging(staging), top};
}

struct field_case {
    const char* name;
    std::function<void(fields_t&, int32_t)> set;
};

TEST(Fftv3Transforms, FieldsComeBackNormalisedModuloTheLength) {
    const shape_t shapes[] = {{1, 7, 16}, {3, 7, 20}, {5, 8, 12}, {1, 9, 9}, {3, 10, 14}, {5, 11, 13}};
    std::mt19937_64 random(99);
    const field_case cases[] = {
        {"random fields", [&](fields_t& f, int32_t b) {
             for (int64_t& x : f) x = static_cast<int64_t>(random() >> (64 - b));
         }},
        {"exactly 2^(c b)", [](fields_t& f, int32_t b) {
             for (int64_t& x : f) x = (int64_t{1} << b) - 1;
             f[0] += 1;
         }},
        {"minus one", [](fields_t& f, int32_t) { f[0] = -1; }},
        {"carry out of the top field wraps", [](fields_t& f, int32_t b) {
             f.back() = int64_t{1} << b;
             f[0] = 5;
         }},
        {"large negative fields borrow upward", [&](fields_t& f, int32_t b) {
             for (std::size_t i = 0; i < f.size(); i += 3) f[i] = -3 * (int64_t{1} << b) + 7;
             f[1] = (int64_t{1} << b) - 1;
         }},
    };
    for (const shape_t& s : shapes) {
        for (const field_case& c : cases) {
            fields_t f(s.points(), 0);
            c.set(f, s.bits);
            const auto expected = gmp_normalised(f, s.bits);
            for (route how : {route::boundary_only, route::full_transform}) {
                const auto got = through_passes(s, f, how);
                EXPECT_EQ(got.first, expected.first) << c.name << " f=" << s.family << " k=" << s.shift
                                                     << (how == route::boundary_only ? " boundary" : " full");
                EXPECT_EQ(got.second, expected.second) << c.name << " f=" << s.family << " k=" << s.shift;
            }
        }
    }
}

}  // namespace

namespace {

// A shift below 5 leaves fewer than one group of four positions per quarter:
// the first pass stops (status 1; standard input empty, so the pause ends),
// and so does the last, rather than read past a quarter narrower than a
// vector of positions.
TEST(Fftv3TransformsDeathTest, FirstPassNeedsShiftFive) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    km_FFTv3::boundary_t pass;
    pass.family = 1;
    pass.max_shift = 7;
    std::vector<double> T(64);
    std::vector<int32_t> S(32);
    EXPECT_EXIT(
        {
            std::freopen("/dev/null", "r", stdin);
            std::freopen("/dev/null", "w", stdout);
            km_FFTv3::first_forward_pass(pass, T.data(), S.data(), 1, 4);
        },
        ::testing::ExitedWithCode(1), "");
    EXPECT_EXIT(
        {
            std::freopen("/dev/null", "r", stdin);
            std::freopen("/dev/null", "w", stdout);
            km_FFTv3::last_inverse_pass(pass, T.data(), S.data(), 1, 4, 12);
        },
        ::testing::ExitedWithCode(1), "");
}

}  // namespace
