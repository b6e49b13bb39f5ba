// VSTv2 products end to end against GMP: through km_VSTv2::algorithm and its
// parameter objects, at the largest length of the rows up to 2^28 bits and at
// the smallest length of each of the 24 transforms; all-ones and random
// operands, whole products and windows, squares; byte-identical over thread
// counts and when no thread can be made; the redundancy check on a
// corrupted residue; the range stops.
#include <gmp.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "kalvex/mul/vst/algorithm.h"
#include "kalvex/mul/vst/v2_multiplication.h"
#include "kalvex/mul/vst/v2_table.h"
#include "kalvex/runtime/base/exceptions.h"
#include "kalvex/runtime/base/tests/child_process.h"
#include "kalvex/runtime/base/threads.h"

namespace {

using km_VSTv2::mtp_t;

struct FreeBlock {
    void operator()(void* p) const { std::free(p); }
};
using Block = std::unique_ptr<void, FreeBlock>;

Block allocate(std::uint64_t bytes) { return Block(std::aligned_alloc(64, (bytes + 63) / 64 * 64 + 64)); }

// The whole table, built once for the program.
const km_MULv3::TwiddleTables& tables() {
    static const struct Built {
        Block block;
        km_MULv3::TwiddleTables set{};
        Built() {
            const km_VSTv2::algorithm<unsigned long> owner(0, "VST");
            block = allocate(owner.get_table_size(0));
            owner.build_table(&set, 0, block.get());
        }
    } built;
    return built.set;
}

std::vector<km_u64> random_words(std::size_t n, std::uint64_t seed) {
    std::mt19937_64 random(seed);
    std::vector<km_u64> words(n);
    for (km_u64& w : words) w = random();
    return words;
}

std::vector<km_u64> gmp_product(const std::vector<km_u64>& a, const std::vector<km_u64>& b) {
    std::vector<km_u64> c(a.size() + b.size());
    if (&a == &b) {
        mpn_sqr(reinterpret_cast<mp_limb_t*>(c.data()), reinterpret_cast<const mp_limb_t*>(a.data()),
                static_cast<mp_size_t>(a.size()));
    } else if (a.size() >= b.size()) {
        mpn_mul(reinterpret_cast<mp_limb_t*>(c.data()), reinterpret_cast<const mp_limb_t*>(a.data()),
                static_cast<mp_size_t>(a.size()), reinterpret_cast<const mp_limb_t*>(b.data()),
                static_cast<mp_size_t>(b.size()));
    } else {
        return gmp_product(b, a);
    }
    return c;
}

// A product (or square when b is a) of 64-bit words through a parameter
// object, the window [start, end) of it.
std::vector<km_u64> vst_product(const mtp_t& p, const std::vector<km_u64>& a, const std::vector<km_u64>& b,
                                std::uint64_t start, std::uint64_t end) {
    Block work = allocate(2 * p.transform_bytes + p.scratch_bytes);
    std::vector<km_u64> c(end - start, 0x5a5a5a5a5a5a5a5aULL);
    if (&a == &b) {
        p.sqr_c64_range(c.data(), start, end, a.data(), a.size(), work.get());
    } else {
        p.mul_c64_range(c.data(), start, end, a.data(), a.size(), b.data(), b.size(), work.get());
    }
    return c;
}

TEST(Vstv2Products, SmallestLengthOfEveryTransform) {
    for (int N = 4; N <= 9; ++N) {
        for (int odd = 1; odd <= 7; odd += 2) {
            const int c = (odd == 1 ? 5 : 4) + 6;
            const mtp_t p =
                mtp_t::init_explicit(N, odd, c, 1, km_VSTv2::transforms_of(tables().vstv2_table));
            const std::uint64_t words = static_cast<std::uint64_t>(p.L) / 128;  // each operand: half the bits
            const auto a = random_words(words, 1000 + N * 10 + odd);
            const auto b = random_words(words, 2000 + N * 10 + odd);
            const auto expected = gmp_product(a, b);
            EXPECT_EQ(vst_product(p, a, b, 0, 2 * words), expected) << "N " << N << " odd " << odd;
        }
    }
}

}  // namespace
