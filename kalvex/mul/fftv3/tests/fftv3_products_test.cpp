// Products and residues of the FFTv3 operations against GMP: every row of both
// length tables at its full length with all-ones operands (the largest
// convolution values, so the largest rounding errors), random operands of
// sampled lengths, word windows, and the parameter checks.
#include <gmp.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <vector>

#include "kalvex/mul/fftv3/fftv3.h"
#include "kalvex/mul/fftv3/tests/shared_table.h"

namespace {

using words = std::vector<km_u32>;
using fftv3_test::shared_tables;
using fftv3_test::work_area;

struct big {
    big() { mpz_init(z); }
    explicit big(const words& w) : big() { mpz_import(z, w.size(), -1, sizeof(km_u32), 0, 0, w.data()); }
    ~big() { mpz_clear(z); }
    big(const big&) = delete;
    big& operator=(const big&) = delete;
    words to_words(std::size_t count) const {
        words w(count + (mpz_sizeinbase(z, 2) + 31) / 32, 0);
        std::size_t written = 0;
        mpz_export(w.data(), &written, -1, sizeof(km_u32), 0, 0, z);
        w.resize(count);
        return w;
    }
    mpz_t z;
};

words gmp_product(const words& a, const words& b) {
    big x(a), y(b), p;
    mpz_mul(p.z, x.z, y.z);
    return p.to_words(a.size() + b.size());
}

// The n words and the top word of a * b modulo 2^(32 n) + 1.
words gmp_residue(const words& a, const words& b, std::size_t n) {
    big x(a), y(b), p, m;
    mpz_mul(p.z, x.z, y.z);
    mpz_setbit(m.z, 32 * n);
    mpz_add_ui(m.z, m.z, 1);
    mpz_mod(p.z, p.z, m.z);
    return p.to_words(n + 1);
}

words random_words(std::mt19937_64& random, std::size_t n) {
    words w(n);
    for (km_u32& x : w) x = static_cast<km_u32>(random());
    return w;
}

// Full square and product of two n-word operands through one shape, as the
// front end composes them (forward, forward, inverse).
words square_through(const km_FFTv3::btp_t& p, const words& a) {
    void* const work = work_area(p.transform_bytes + p.scratch_bytes);
    words out(2 * a.size());
    p.sqr_c32(out.data(), a.data(), a.size(), work);
    return out;
}

words product_through(const km_FFTv3::btp_t& p, const words& a, const words& b) {
    void* const work = work_area(2 * p.transform_bytes + p.scratch_bytes);
    words out(a.size() + b.size());
    p.mul_c32(out.data(), a.data(), a.size(), b.data(), b.size(), work);
    return out;
}

// (2^(32 m) - 1)^2 = 2^(64 m) - 2^(32 m + 1) + 1: words 1, 0 ... 0, then
// 0xFFFFFFFE, 0xFFFFFFFF ... 0xFFFFFFFF.
words square_of_all_ones(std::size_t m) {
    words w(2 * m, 0);
    w[0] = 1;
    w[m] = 0xFFFFFFFEu;
    for (std::size_t i = m + 1; i < 2 * m; ++i) w[i] = 0xFFFFFFFFu;
    return w;
}

TEST(Fftv3Products, EveryGeneralRowAtFullLengthWithAllOnes) {
    for (int row = 0; row < km_FFTv3::general_rows; ++row) {
        km_FFTv3::ctp_t shape{};
        km_FFTv3::ctp_t::from_row(shape, row);
        const auto p = km_FFTv3::btp_t::from_ctp(shape, &shared_tables());
        const std::size_t m = static_cast<std::size_t>(shape.length) / 64;
        const words ones(m, ~km_u32{0});
        EXPECT_EQ(square_through(p, ones), square_of_all_ones(m)) << "row " << row;
        // A product of two different operands goes through the multiply leaves.
        words almost = ones;
        almost[0] = 0xFFFF0000u;
        EXPECT_EQ(product_through(p, ones, almost), gmp_product(ones, almost)) << "row " << row;
    }
}

TEST(Fftv3Products, EveryExactRowGivesTheResidueWithAllOnes) {
    for (int row = 0; row < km_FFTv3::exact_rows; ++row) {
        const km_u64 bits = km_FFTv3::exact_table[row].length;
        auto p = km_FFTv3::btp_t::init_exact(bits);
        p.tables = &shared_tables();
        const std::size_t n = bits / 32;
        const words ones(n, ~km_u32{0});
        void* const work = work_area(20 * static_cast<std::size_t>(p.shape.points));

        // 2^(32 n) - 1 = -2 modulo 2^(32 n) + 1, so its square is 4.
        words x = ones;
        const km_u32 top = p.sqr_c32_fused(x.data(), n, work);
        x.push_back(top);
        words four(n + 1, 0);
        four[0] = 4;
        EXPECT_EQ(x, four) << "square, row " << row;

        // Products against GMP at a sample of rows (the GMP residue of the
        // largest rows costs more than the whole transform).
        if (row % 8 != 0 && row != km_FFTv3::exact_rows - 1) continue;
        words y = ones;
        words other = ones;
        other[n - 1] = 0x7FFFFFFFu;
        const km_u32 top2 = p.mul_c32_fused(y.data(), other.data(), n, work);
        y.push_back(top2);
        EXPECT_EQ(y, gmp_residue(ones, other, n)) << "product, row " << row;
    }
}

TEST(Fftv3Products, RandomOperandsThroughTheAlgorithm) {
    const km_FFTv3::algorithm<unsigned int> fft(0, "FFT");
    std::mt19937_64 random(2024);
    // Lengths of every family, just above and at row lengths, unequal operands.
    for (int row = 0; row < km_FFTv3::general_rows; row += 3) {
        const km_u64 product_words = km_FFTv3::general_table[row].length / 32;
        const std::size_t na = static_cast<std::size_t>(product_words * 3 / 5);
        const std::size_t nb = static_cast<std::size_t>(product_words) - na - (row % 2);
        const words a = random_words(random, na);
        const words b = random_words(random, nb);
        void* const work = work_area(fft.get_memory(na + nb, 1));
        words out(na + nb);
        fft.mul(&shared_tables(), out.data(), a.data(), na, b.data(), nb, work, 1);
        EXPECT_EQ(out, gmp_product(a, b)) << "row " << row;

        const std::size_t ns = static_cast<std::size_t>(product_words) / 2 - (row % 2);
        const words s = random_words(random, ns);
        words sq(2 * ns);
        void* const work2 = work_area(fft.get_memory(2 * ns, 1));
        fft.sqr(&shared_tables(), sq.data(), s.data(), ns, work2, 1);
        EXPECT_EQ(sq, gmp_product(s, s)) << "square, row " << row;
    }
}

TEST(Fftv3Products, WordWindowsHoldExactlyTheirWords) {
    const km_FFTv3::algorithm<unsigned int> fft(0, "FFT");
    std::mt19937_64 random(7);
    struct window_case {
        const char* name;
        std::size_t na, nb, start, end;
    };
    const window_case cases[] = {
        {"upper half of a product", 700, 500, 600, 1200},
        {"middle of a square", 3000, 3000, 1000, 4000},
        {"single top word", 64, 64, 127, 128},
        {"empty window", 100, 90, 50, 50},
    };
    for (const window_case& c : cases) {
        const words a = random_words(random, c.na);
        const words b = c.na == c.nb ? a : random_words(random, c.nb);
        const words full = gmp_product(a, b);
        void* const work = work_area(fft.get_memory(c.na + c.nb, 1));
        words out(c.end - c.start + 1, 0xDEADBEEFu);
        if (c.na == c.nb) {
            fft.sqr_range(&shared_tables(), out.data(), c.start, c.end, a.data(), c.na, work, 1);
        } else {
            fft.mul_range(&shared_tables(), out.data(), c.start, c.end, a.data(), c.na, b.data(), c.nb,
                          work, 1);
        }
        const words expected(full.begin() + static_cast<std::ptrdiff_t>(c.start),
                             full.begin() + static_cast<std::ptrdiff_t>(c.end));
        EXPECT_EQ(words(out.begin(), out.end() - 1), expected) << c.name;
        EXPECT_EQ(out.back(), 0xDEADBEEFu) << c.name << ": written past the window";
    }
}

TEST(Fftv3Products, InverseOfAPointwiseProductMadeByTheCaller) {
    // Two forward transforms multiplied point by point outside the module
    // (every double of a vector point pairs with the same double of the
    // other), then transform_points: the product, for every family.
    std::mt19937_64 random(31);
    for (km_u64 bits : {km_u64{20480}, km_u64{24576}, km_u64{81920}}) {
        const km_FFTv3::btp_t p(bits, &shared_tables());
        const std::size_t n = bits / 64;
        const words a = random_words(random, n);
        const words b = random_words(random, n);
        auto* work = static_cast<unsigned char*>(work_area(2 * p.transform_bytes + p.scratch_bytes));
        auto* t1 = reinterpret_cast<double*>(work);
        auto* t2 = reinterpret_cast<double*>(work + p.transform_bytes);
        void* staging = work + 2 * p.transform_bytes;
        p.forward_c32(t1, a.data(), n, staging);
        p.forward_c32(t2, b.data(), n, staging);
        const std::size_t lanes = km_FFTv3::lanes;
        for (std::size_t v = 0; v < p.transform_bytes / 8; v += 2 * lanes) {
            for (std::size_t l = 0; l < lanes; ++l) {
                const double re = t1[v + l] * t2[v + l] - t1[v + lanes + l] * t2[v + lanes + l];
                const double im = t1[v + l] * t2[v + lanes + l] + t1[v + lanes + l] * t2[v + l];
                t1[v + l] = re;
                t1[v + lanes + l] = im;
            }
        }
        words out(2 * n);
        p.transform_points(t1, out.data(), 0, 2 * n, staging);
        EXPECT_EQ(out, gmp_product(a, b)) << bits;
    }
}

TEST(Fftv3Products, ResidueTwoToTheLengthComesBackAsTopWord) {
    // (2^(16n))^2 = 2^(32n) = -1: all words zero and top word 1.
    for (km_u64 bits : {km_u64{1152}, km_u64{2560}, km_u64{3456}, km_u64{81920}}) {
        auto p = km_FFTv3::btp_t::init_exact(bits);
        p.tables = &shared_tables();
        const std::size_t n = bits / 32;
        words x(n, 0);
        x[n / 2] = 1;
        void* const work = work_area(20 * static_cast<std::size_t>(p.shape.points));
        EXPECT_EQ(p.sqr_c32_fused(x.data(), n, work), 1u) << bits;
        EXPECT_EQ(x, words(n, 0)) << bits;
    }
}

TEST(Fftv3Products, AlgorithmObjectEdges) {
    const km_FFTv3::algorithm<unsigned long> fft(0, "FFT");
    alignas(16) unsigned char storage[km_MULv3::btp_storage_bytes];
    EXPECT_EQ(fft.make_parameters(&shared_tables(), nullptr, 10, 1), nullptr);
    const auto* p = static_cast<const km_FFTv3::btp_t*>(fft.make_parameters(&shared_tables(), storage, 0, 1));
    EXPECT_EQ(p->shape.points, 128);
    EXPECT_EQ(p->shape.bits, 16);
    km_MULv3::TwiddleTables tables{};
    tables.fft_table = &tables;
    const void* size = fft.build_table(&tables, 50000, nullptr);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(size), fft.get_table_size(50000));
    EXPECT_EQ(tables.fft_table, nullptr);
    EXPECT_EQ(fft.get_memory(47, 1), km_FFTv3::memory_for_bits(47 * 64));
}

// Failed parameter checks stop the program (status 1). Standard input is
// empty, so the pause before the stop ends at once.
class Fftv3ProductsDeathTest : public ::testing::Test {
protected:
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

#define EXPECT_STOPS(statement)                     \
    EXPECT_EXIT(                                    \
        {                                           \
            std::freopen("/dev/null", "r", stdin);  \
            std::freopen("/dev/null", "w", stdout); \
            statement;                              \
        },                                          \
        ::testing::ExitedWithCode(1), "")

TEST_F(Fftv3ProductsDeathTest, FusedOperationsNeedTheExactLength) {
    // A table of its own, small: every death-test child builds it again.
    const km_FFTv3::algorithm<unsigned int> fft(0, "FFT");
    km_MULv3::TwiddleTables small{};
    std::vector<double> memory(fft.get_table_size(2560) / sizeof(double) + 1);
    fft.build_table(&small, 2560, memory.data());
    auto p = km_FFTv3::btp_t::init_exact(2560);
    p.tables = &small;
    const std::size_t n = 2560 / 32 - 1;
    words x(n, 1), y(n, 2);
    void* const work = work_area(20 * 128);
    EXPECT_STOPS(p.mul_c32_fused(x.data(), y.data(), n, work));
    EXPECT_STOPS(p.sqr_c32_fused(x.data(), n, work));
}

TEST_F(Fftv3ProductsDeathTest, ShapeBeyondThePlannedTableStops) {
    const km_FFTv3::algorithm<unsigned int> fft(0, "FFT");
    km_MULv3::TwiddleTables small{};
    // Apart from the shared working memory, which the products below reuse.
    std::vector<double> memory(fft.get_table_size(5000) / sizeof(double) + 1);
    fft.build_table(&small, 5000, memory.data());
    const km_FFTv3::btp_t p(100000, &small);
    const words a(1000, 5);
    EXPECT_STOPS(square_through(p, a));
    km_MULv3::TwiddleTables none{};
    const km_FFTv3::btp_t q(3000, &none);
    EXPECT_STOPS(square_through(q, words(40, 3)));
}

}  // namespace
