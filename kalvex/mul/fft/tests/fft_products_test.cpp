// FFT products end to end, against GMP: through the build's tables, through
// the algorithm object at every size code the tests can afford, and modulo
// 2^n + 1 through the one-call slots.
#include <gmp.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "kalvex/bignum/algorithm_tables.h"
#include "kalvex/mul/fft/algorithm.h"
#include "kalvex/mul/fft/drivers.h"
#include "kalvex/mul/fft/fft_parameters.h"
#include "kalvex/mul/fft/parameters.h"
#include "kalvex/mul/fft/twiddle_table.h"
#include "kalvex/testing/child_process.h"

namespace {

// 16-byte aligned memory of a given number of bytes.
class Aligned {
public:
    explicit Aligned(km_u64 bytes) : storage(bytes / 8 + 4) {
        const auto address = reinterpret_cast<std::uintptr_t>(storage.data());
        start = reinterpret_cast<unsigned char*>((address + 15) & ~std::uintptr_t{15});
    }
    void* get() const { return start; }

private:
    std::vector<std::uint64_t> storage;
    unsigned char* start;
};

// A twiddle table of its own, planned for bits.
struct OwnTables {
    explicit OwnTables(km_u64 bits) : memory(plan_bytes(bits)) {
        tables.fft_table = memory.get();
        km_FFTv2::table_d plan;
        plan.plan(bits);
        plan.build(memory.get());
    }
    static km_u64 plan_bytes(km_u64 bits) {
        km_FFTv2::table_d plan;
        plan.plan(bits);
        return plan.table_bytes;
    }
    Aligned memory;
    km_MULv3::TwiddleTables tables{};
};

std::vector<km_u32> random_words(std::size_t n, std::uint64_t seed) {
    std::mt19937_64 random(seed);
    std::vector<km_u32> words(n);
    for (auto& w : words) w = static_cast<km_u32>(random());
    return words;
}

// GMP's product of two 32-bit word arrays, as 32-bit words.
std::vector<km_u32> gmp_product(const std::vector<km_u32>& a, const std::vector<km_u32>& b) {
    auto limbs = [](const std::vector<km_u32>& words) {
        std::vector<mp_limb_t> out((words.size() + 1) / 2, 0);
        std::memcpy(out.data(), words.data(), words.size() * sizeof(km_u32));
        return out;
    };
    const auto x = limbs(a);
    const auto y = limbs(b);
    std::vector<mp_limb_t> p(x.size() + y.size());
    if (x.size() >= y.size()) {
        mpn_mul(p.data(), x.data(), static_cast<mp_size_t>(x.size()), y.data(), static_cast<mp_size_t>(y.size()));
    } else {
        mpn_mul(p.data(), y.data(), static_cast<mp_size_t>(y.size()), x.data(), static_cast<mp_size_t>(x.size()));
    }
    std::vector<km_u32> words(a.size() + b.size());
    std::memcpy(words.data(), p.data(), words.size() * sizeof(km_u32));
    return words;
}

// First differing word, or -1.
long first_difference(const km_u32* a, const km_u32* b, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
        if (a[i] != b[i]) return static_cast<long>(i);
    }
    return -1;
}

const km_FFTv2::algorithm<unsigned int> fft_c32(km_u64{1} << 34, "FFT");

// One product through a parameter object: A * B, or A^2 when B is null.
std::vector<km_u32> fft_product(const km_MULv3::TwiddleTables* tables, const std::vector<km_u32>& a,
                                const std::vector<km_u32>* b) {
    const km_u64 L = a.size() + (b ? b->size() : a.size());
    Aligned work(fft_c32.get_memory(L, 1));
    alignas(16) unsigned char storage[km_MULv3::btp_storage_bytes];
    const km_MULv3::abstract_btp* p = fft_c32.make_parameters(tables, storage, L, 1);
    std::vector<km_u32> out(L);
    if (b) {
        p->mul_c32(out.data(), a.data(), a.size(), b->data(), b->size(), work.get());
    } else {
        p->sqr_c32(out.data(), a.data(), a.size(), work.get());
    }
    return out;
}

// The largest product length in words that a size-table row carries, and
// the size codes the tests run (every row whose capacity is at most this).
constexpr km_u64 largest_tested_capacity = km_u64{1} << 22;
// Above it, a few rows stand for the rest.
constexpr km_u64 sampled_rows_capacity = km_u64{1} << 24;

TEST(FftProducts, EverySizeCodeAgreesWithGmp) {
    const OwnTables own(sampled_rows_capacity);
    for (const auto& row : km_FFTv2::size_table) {
        const km_u64 capacity = static_cast<km_u64>(row.bits);
        if (capacity > sampled_rows_capacity) break;
        if (capacity > largest_tested_capacity && row.code % 4 != 0) continue;
        const std::size_t L = capacity / 32;
        SCOPED_TRACE("code " + std::to_string(row.code) + ", " + std::to_string(L) + " words");
        // The worst case for rounding: all-ones operands filling the capacity.
        const std::vector<km_u32> ones(L / 2, 0xFFFFFFFFu);
        EXPECT_EQ(first_difference(fft_product(&own.tables, ones, nullptr).data(), gmp_product(ones, ones).data(),
                                   L / 2 * 2),
                  -1)
            << "all-ones square";
        // Random operands of unequal lengths.
        const auto a = random_words(L / 2 + L / 5, capacity);
        const auto b = random_words(L - a.size(), capacity + 1);
        EXPECT_EQ(first_difference(fft_product(&own.tables, a, &b).data(), gmp_product(a, b).data(), L), -1)
            << "random product";
    }
}

TEST(FftProducts, ShortOperandsTakeTheHalfForwardPass) {
    const OwnTables own(km_u64{1} << 16);
    // 64 points of 21 bits: an operand below 32 points uses the half pass.
    for (std::size_t n : {1u, 3u, 20u, 21u, 22u}) {
        const auto a = random_words(n, n);
        const auto b = random_words(42 - n, n + 100);
        EXPECT_EQ(first_difference(fft_product(&own.tables, a, &b).data(), gmp_product(a, b).data(), 42), -1) << n;
    }
}

TEST(FftProducts, WindowsOfAProduct) {
    const OwnTables own(km_u64{1} << 16);
    const auto a = random_words(700, 1);
    const auto b = random_words(900, 2);
    const auto expected = gmp_product(a, b);
    Aligned work(fft_c32.get_memory(1600, 1));
    alignas(16) unsigned char storage[km_MULv3::btp_storage_bytes];
    const km_MULv3::abstract_btp* p = fft_c32.make_parameters(&own.tables, storage, 1600, 1);
    for (auto [start, end] : {std::pair<km_u64, km_u64>{0, 1600}, {1, 1600}, {800, 1200}, {1599, 1600}}) {
        std::vector<km_u32> out(end - start + 1, 0xABCDABCDu);
        p->mul_c32_range(out.data(), start, end, a.data(), a.size(), b.data(), b.size(), work.get());
        EXPECT_EQ(first_difference(out.data(), expected.data() + start, end - start), -1) << start << ".." << end;
        EXPECT_EQ(out[end - start], 0xABCDABCDu) << "written past the window";
    }
}

// Lengths in words of the FFT rows of the linked build's tables: both ends and
// a few between, for 32-bit and 64-bit words.
#if defined(KALVEX_LEVEL_avx)
constexpr km_u64 fft_row_lengths_c32[] = {118, 200, 1001, 4096, 20'482};
constexpr km_u64 fft_row_lengths_c64[] = {60, 1000, 10'241};
#else
constexpr km_u64 fft_row_lengths_c32[] = {110, 200, 1001, 4096, 34'818};
constexpr km_u64 fft_row_lengths_c64[] = {55, 1000, 17'409};
#endif

TEST(FftProducts, TheBuildsTablesMultiplyThroughTheFftRows) {
    // The tables come with no twiddle table of their own.
    for (km_u64 L : fft_row_lengths_c32) {
        const auto& algorithm = km_MULv3::select_c32(L);
        ASSERT_STREQ(algorithm.name, "FFT") << L;
        const auto a = random_words(L / 2, L);
        const auto b = random_words(L - L / 2, L + 1);
        Aligned work(algorithm.get_memory(L, 1));
        std::vector<km_u32> out(L);
        algorithm.mul(nullptr, out.data(), a.data(), a.size(), b.data(), b.size(), work.get(), 1);
        EXPECT_EQ(first_difference(out.data(), gmp_product(a, b).data(), L), -1) << "c32 " << L;
    }
    for (km_u64 L : fft_row_lengths_c64) {
        const auto& algorithm = km_MULv3::select_c64(L);
        ASSERT_STREQ(algorithm.name, "FFT") << L;
        const auto a32 = random_words(L, 3 * L);  // L/2 64-bit words
        std::vector<unsigned long> a(L / 2);
        std::memcpy(a.data(), a32.data(), a.size() * 8);
        Aligned work(algorithm.get_memory(L, 1));
        std::vector<unsigned long> out(L);
        algorithm.sqr(nullptr, out.data(), a.data(), a.size(), work.get(), 1);
        const std::vector<km_u32> a_words(a32.begin(), a32.begin() + static_cast<long>(a.size() * 2));
        const auto expected = gmp_product(a_words, a_words);
        EXPECT_EQ(first_difference(reinterpret_cast<const km_u32*>(out.data()), expected.data(), 2 * a.size() * 2), -1)
            << "c64 square " << L;
    }
}

// x^2 or x * y modulo 2^(32 n) + 1 by GMP: n words and the top bit.
std::pair<std::vector<km_u32>, km_u32> gmp_modular(const std::vector<km_u32>& x, const std::vector<km_u32>& y) {
    mpz_t a, b, m;
    mpz_inits(a, b, m, nullptr);
    mpz_import(a, x.size(), -1, 4, 0, 0, x.data());
    mpz_import(b, y.size(), -1, 4, 0, 0, y.data());
    mpz_ui_pow_ui(m, 2, 32 * x.size());
    mpz_add_ui(m, m, 1);
    mpz_mul(a, a, b);
    mpz_mod(a, a, m);
    std::vector<km_u32> words(x.size() + 1, 0);
    mpz_export(words.data(), nullptr, -1, 4, 0, 0, a);
    const km_u32 top = words[x.size()];
    words.resize(x.size());
    mpz_clears(a, b, m, nullptr);
    return {words, top};
}

TEST(FftModularProducts, SquaresAndProductsModuloTwoToTheNPlusOne) {
    const OwnTables own(km_u64{1} << 20);
    // The first rows of each family in either set's tables and some larger
    // ones; a total the linked set's exact table lacks is left out.
    const km_u64 totals[] = {448, 1344, 1408, 1728, 2240, 2688, 4096, 4480, 5760, 12'288, 65'536, 1 << 18};
    for (km_u64 total : totals) {
        if (km_FFTv2::exact_row_for(total) < 0) continue;
        const km_FFTv2::btp_t p = km_FFTv2::btp_t::init_exact(total, &own.tables);
        const std::size_t n = total / 32;
        SCOPED_TRACE("total " + std::to_string(total) + ", code " + std::to_string(p.size_code));
        Aligned work(p.point_bytes + 2 * p.transform_bytes);
        const std::vector<km_u32> cases[][2] = {
            {random_words(n, total), random_words(n, total + 1)},
            {std::vector<km_u32>(n, 0xFFFFFFFFu), std::vector<km_u32>(n, 0xFFFFFFFFu)},
        };
        for (const auto& c : cases) {
            auto x = c[0];
            const auto [expected_sqr, top_sqr] = gmp_modular(c[0], c[0]);
            EXPECT_EQ(p.sqr_c32_fused(x.data(), n, work.get()), top_sqr);
            EXPECT_EQ(x, expected_sqr);
            x = c[0];
            const auto [expected_mul, top_mul] = gmp_modular(c[0], c[1]);
            EXPECT_EQ(p.mul_c32_fused(x.data(), c[1].data(), n, work.get()), top_mul);
            EXPECT_EQ(x, expected_mul);
        }
        // 2^(32n/2) squares to -1: the residue 2^(32n), all words zero.
        std::vector<km_u32> half(n, 0);
        half[n / 2] = 1;
        EXPECT_EQ(p.sqr_c32_fused(half.data(), n, work.get()), 1u);
        EXPECT_EQ(half, std::vector<km_u32>(n, 0));
    }
}

// Driver-level cases on a code of each family.
class FftDrivers : public testing::TestWithParam<int> {
protected:
    static inline OwnTables own{km_u64{1} << 18};
    const km_FFTv2::btp_t p = km_FFTv2::btp_t::init_code(&own.tables, GetParam(), 12);
    Aligned points_memory{4 * p.length};
    Aligned spectrum_memory{8 * p.length};
    Aligned other_memory{8 * p.length};
    std::int32_t* points() { return static_cast<std::int32_t*>(points_memory.get()); }
    double* spectrum() { return static_cast<double*>(spectrum_memory.get()); }
    double* other() { return static_cast<double*>(other_memory.get()); }
    const void* table() const { return own.tables.fft_table; }
};

TEST_P(FftDrivers, ForwardThenInverseReturnsThePoints) {
    std::mt19937 random(static_cast<unsigned>(GetParam()));
    std::vector<std::int32_t> input(p.length);
    for (auto& point : input) point = static_cast<std::int32_t>(random() & 0xFFF);
    std::memcpy(points(), input.data(), input.size() * 4);
    km_FFTv2::forward(points(), spectrum(), p.size_code, table());
    km_FFTv2::inverse(points(), spectrum(), p.size_code, 12, table());
    EXPECT_EQ(std::vector<std::int32_t>(points(), points() + p.length), input);
    std::memcpy(points(), input.data(), input.size() * 4);
    km_FFTv2::forward(points(), spectrum(), p.size_code, table());
    EXPECT_EQ(km_FFTv2::inverse_fused(points(), spectrum(), p.size_code, 12, table()), 0u);
    EXPECT_EQ(std::vector<std::int32_t>(points(), points() + p.length), input);
}

TEST_P(FftDrivers, HalfForwardEqualsForwardOnAZeroUpperHalf) {
    std::mt19937 random(static_cast<unsigned>(GetParam()) + 7);
    for (km_u64 i = 0; i < p.length; ++i) {
        points()[i] = i < p.length / 2 ? static_cast<std::int32_t>(random() & 0xFFF) : 0;
    }
    km_FFTv2::forward(points(), spectrum(), p.size_code, table());
    km_FFTv2::forward_half(points(), other(), p.size_code, table());
    EXPECT_EQ(std::memcmp(spectrum(), other(), 8 * p.length), 0);
}

TEST_P(FftDrivers, SquaringOneGivesOne) {
    std::memset(points(), 0, 4 * p.length);
    points()[0] = 1;
    km_FFTv2::forward(points(), spectrum(), p.size_code, table());
    km_FFTv2::square_inverse(points(), spectrum(), p.size_code, 12, table());
    std::vector<std::int32_t> expected(p.length, 0);
    expected[0] = 1;
    EXPECT_EQ(std::vector<std::int32_t>(points(), points() + p.length), expected);
}

TEST_P(FftDrivers, NegacyclicConvolutionOfRandomDigits) {
    // Points of 8 bits give coefficients far below 2^52: the inverse gives the
    // exact negacyclic convolution, compared after the carries with a schoolbook
    // convolution folded the same way.
    constexpr int b = 8;
    std::mt19937 random(static_cast<unsigned>(GetParam()) + 11);
    const km_u64 N = p.length;
    std::vector<std::int64_t> x(N), y(N);
    for (auto& v : x) v = random() & 0xFF;
    for (auto& v : y) v = random() & 0xFF;
    std::vector<std::int32_t> xp(x.begin(), x.end()), yp(y.begin(), y.end());
    std::memcpy(points(), xp.data(), 4 * N);
    km_FFTv2::forward(points(), spectrum(), p.size_code, table());
    std::memcpy(points(), yp.data(), 4 * N);
    km_FFTv2::forward(points(), other(), p.size_code, table());
    const km_u32 top = km_FFTv2::multiply_inverse_fused(points(), spectrum(), other(), p.size_code, b, table());

    // Schoolbook negacyclic convolution, then the residue modulo 2^(N b) + 1.
    std::vector<std::int64_t> c(N, 0);
    for (km_u64 i = 0; i < N; ++i) {
        for (km_u64 j = 0; j < N; ++j) {
            if (i + j < N) c[i + j] += x[i] * y[j];
            else c[i + j - N] -= x[i] * y[j];
        }
    }
    mpz_t value, term, modulus;
    mpz_inits(value, term, modulus, nullptr);
    for (km_u64 i = N; i-- > 0;) {
        mpz_mul_2exp(value, value, b);
        mpz_set_si(term, c[i]);
        mpz_add(value, value, term);
    }
    mpz_ui_pow_ui(modulus, 2, N * b);
    mpz_add_ui(modulus, modulus, 1);
    mpz_mod(value, value, modulus);
    std::vector<std::int32_t> expected(N, 0);
    const km_u32 expected_top = mpz_cmp(value, modulus) == 0 || mpz_sizeinbase(value, 2) > N * b ? 1 : 0;
    for (km_u64 i = 0; i < N; ++i) {
        expected[i] = static_cast<std::int32_t>(mpz_fdiv_ui(value, 256));
        mpz_fdiv_q_2exp(value, value, b);
    }
    mpz_clears(value, term, modulus, nullptr);
    EXPECT_EQ(top, expected_top);
    EXPECT_EQ(std::vector<std::int32_t>(points(), points() + N), expected);
}

// A code below its family's smallest, a code of the factor-7 family, or a
// table planned for less than the code needs: the parameter stop, status 1.
TEST(FftDriverChecks, ImpossibleParametersStopTheProgram) {
    const OwnTables small(1344);  // deep enough for code 24 only
    struct Case {
        const char* name;
        int code;
    };
    for (const Case& c : {Case{"power-of-two family below 64", 20}, Case{"factor 3 below 192", 26},
                          Case{"factor 5 below 320", 29}, Case{"factor 7", 35}, Case{"table too shallow", 28}}) {
        const auto run = kalvex_test::run_in_child("\n", [&] {
            Aligned points(4 * 2048);
            Aligned spectrum(8 * 2048);
            km_FFTv2::forward(static_cast<const std::int32_t*>(points.get()), static_cast<double*>(spectrum.get()),
                              c.code, small.tables.fft_table);
            return std::string("returned");
        });
        EXPECT_EQ(run.exit_status, 1) << c.name;
        EXPECT_NE(run.output.find("Invalid Function Parameters:   "), std::string::npos) << c.name;
        EXPECT_EQ(run.result, "") << c.name;
    }
}

// The smallest lengths of each family and the next ones (the general radix-3
// step starts above 192), as far as the linked kernel set's tables hold them.
std::vector<int> driver_codes_of_this_set() {
    std::vector<int> codes;
    for (int code : {24, 28, 30, 33, 34, 37, 38, 42}) {
        for (const auto& row : km_FFTv2::exact_table) {
            if (row.code == code) {
                codes.push_back(code);
                break;
            }
        }
    }
    return codes;
}

INSTANTIATE_TEST_SUITE_P(Families, FftDrivers, testing::ValuesIn(driver_codes_of_this_set()),
                         [](const testing::TestParamInfo<int>& info) {
                             return "code" + std::to_string(info.param);
                         });

}  // namespace
