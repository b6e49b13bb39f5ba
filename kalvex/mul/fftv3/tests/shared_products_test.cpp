// Products on several threads against GMP: shapes of every family large
// enough that each pass is shared (the first and last passes in ranges of
// positions, the top radix steps in shares, the sub-transforms taken whole,
// the last pass's carry chains cut into ranges and mended), both word sizes,
// whole products, squares and windows, and the transforms' bytes against those
// of one thread.
#include <gmp.h>
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "kalvex/mul/fftv3/fftv3.h"
#include "kalvex/mul/fftv3/tests/shared_table.h"

namespace shared_products_test {

using fftv3_test::shared_tables;
using fftv3_test::work_area;

constexpr km_u64 thread_counts[] = {1, 2, 3, 8};

// Shapes (family, shift, bits) from the general table, each of at least the
// fields from which products share their passes: every family, each with
// more positions than the last pass cuts its chains into.
struct shape_case {
    int32_t family;
    int32_t shift;
    int32_t bits;
};
constexpr shape_case shapes[] = {{1, 19, 11}, {3, 18, 13}, {5, 17, 13}};

km_u64 length_bits(const shape_case& s) { return (static_cast<km_u64>(s.family) << s.shift) * s.bits; }

template <typename W>
std::vector<W> gmp_product(const std::vector<W>& a, const std::vector<W>& b) {
    mpz_t x, y, p;
    mpz_inits(x, y, p, nullptr);
    mpz_import(x, a.size(), -1, sizeof(W), 0, 0, a.data());
    mpz_import(y, b.size(), -1, sizeof(W), 0, 0, b.data());
    mpz_mul(p, x, y);
    std::vector<W> out(a.size() + b.size() + (mpz_sizeinbase(p, 2) + 8 * sizeof(W) - 1) / (8 * sizeof(W)), 0);
    mpz_export(out.data(), nullptr, -1, sizeof(W), 0, 0, p);
    out.resize(a.size() + b.size());
    mpz_clears(x, y, p, nullptr);
    return out;
}

template <typename W>
std::vector<W> random_words(std::mt19937_64& random, std::size_t n) {
    std::vector<W> w(n);
    for (W& x : w) x = static_cast<W>(random());
    return w;
}

// Every slot of the algorithm of word type W at the full length of shape s,
// on each thread count, against GMP.
template <typename W>
void every_slot_on_threads(const shape_case& s, std::mt19937_64& random) {
    const km_FFTv3::algorithm<W> fft(0, "FFT");
    const km_MULv3::TwiddleTables* tables = &shared_tables();
    const km_u64 L = length_bits(s) / km_MULv3::word_bits<W>;
    const std::size_t na = L * 3 / 5;
    const std::size_t nb = L - na;
    const std::vector<W> a = random_words<W>(random, na);
    const std::vector<W> b = random_words<W>(random, nb);
    const std::vector<W> half = random_words<W>(random, L / 2);
    // All ones: the largest convolution values, and carries that run through
    // every range of the last pass.
    const std::vector<W> ones(L / 2, ~W{0});
    // A long operand by a few words: most of the second transform is zero.
    const std::vector<W> longest = random_words<W>(random, L - 5);
    const std::vector<W> few = random_words<W>(random, 5);
    const std::vector<W> product = gmp_product(a, b);
    const std::vector<W> lopsided = gmp_product(longest, few);
    const std::vector<W> square = gmp_product(half, half);
    const std::vector<W> ones_square = gmp_product(ones, ones);
    const km_pL start = L / 3;
    const km_pL end = L - L / 7;
    const std::string where = "family " + std::to_string(s.family) + ", shift " + std::to_string(s.shift) +
                              ", word bits " + std::to_string(km_MULv3::word_bits<W>);
    for (const km_u64 threads : thread_counts) {
        SCOPED_TRACE(where + ", threads " + std::to_string(threads));
        void* const work = work_area(fft.get_memory(L, threads));
        std::vector<W> out(L);
        fft.mul(tables, out.data(), a.data(), na, b.data(), nb, work, threads);
        EXPECT_EQ(out, product) << "product";
        fft.mul(tables, out.data(), longest.data(), L - 5, few.data(), few.size(), work, threads);
        EXPECT_EQ(out, lopsided) << "product by a few words";
        fft.sqr(tables, out.data(), half.data(), L / 2, work, threads);
        EXPECT_EQ(out, square) << "square";
        fft.sqr(tables, out.data(), ones.data(), L / 2, work, threads);
        EXPECT_EQ(out, ones_square) << "square of all ones";

        std::vector<W> window(end - start + 1, W{0x5A});
        fft.mul_range(tables, window.data(), start, end, a.data(), na, b.data(), nb, work, threads);
        EXPECT_TRUE(std::equal(window.begin(), window.end() - 1, product.begin() + start)) << "product window";
        EXPECT_EQ(window.back(), W{0x5A}) << "written past the product window";
        fft.sqr_range(tables, window.data(), start, end, half.data(), L / 2, work, threads);
        EXPECT_TRUE(std::equal(window.begin(), window.end() - 1, square.begin() + start)) << "square window";
        EXPECT_EQ(window.back(), W{0x5A}) << "written past the square window";
    }
}

TEST(SharedProducts, EveryFamilyAndSlotGivesGmpsProductOnOneTwoThreeAndEightThreads) {
    std::mt19937_64 random(4242);
    for (const shape_case& s : shapes) {
        every_slot_on_threads<unsigned int>(s, random);
        every_slot_on_threads<unsigned long>(s, random);
    }
}

// The forward transform is the same doubles on every thread count, and so is
// the staging form the inverse leaves (what the words are read from).
TEST(SharedProducts, TransformsAreTheSameBytesOnEveryThreadCount) {
    const km_FFTv3::algorithm<unsigned int> fft(0, "FFT");
    std::mt19937_64 random(99);
    for (const shape_case& s : shapes) {
        const km_u64 L = length_bits(s) / 32;
        const std::vector<km_u32> a = random_words<km_u32>(random, L / 2);
        const std::vector<km_u32> b = random_words<km_u32>(random, L / 2);
        std::vector<unsigned char> first_points;
        std::vector<unsigned char> first_staging;
        for (const km_u64 threads : thread_counts) {
            alignas(16) unsigned char storage[km_MULv3::btp_storage_bytes];
            const auto* p = static_cast<const km_FFTv3::btp_t*>(
                fft.make_parameters(&shared_tables(), storage, L, threads));
            auto* work = static_cast<unsigned char*>(work_area(2 * p->transform_bytes + p->scratch_bytes));
            unsigned char* const t1 = work;
            unsigned char* const t2 = work + p->transform_bytes;
            unsigned char* const staging = work + 2 * p->transform_bytes;
            p->forward_c32(t1, a.data(), a.size(), staging);
            const std::vector<unsigned char> points(t1, t1 + p->transform_bytes);
            p->forward_c32(t2, b.data(), b.size(), staging);
            std::vector<km_u32> out(L);
            p->inverse_mul_c32(t1, t2, out.data(), 0, L, staging);
            const std::vector<unsigned char> fields(staging, staging + p->scratch_bytes);
            if (threads == 1) {
                first_points = points;
                first_staging = fields;
                continue;
            }
            EXPECT_TRUE(points == first_points) << "family " << s.family << ", threads " << threads;
            EXPECT_TRUE(fields == first_staging) << "family " << s.family << ", threads " << threads;
        }
    }
}

}  // namespace shared_products_test
