// The chunked recombination: coefficients carried group by group into
// product blocks, the group seams added into a file-resident product (the
// in-memory stand-in file), against the sum of the coefficients by GMP.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "kalvex/mul/hnt/recombine.h"
#include "kalvex/mul/hnt/tests/ring_oracle.h"

namespace recombine_test {

namespace {

using hnt_test::Mpz;

// Coefficients are n - 1 = 7 words long but start only c = 3 words apart, so coefficient j reaches
// into blocks j, j + 1 and j + 2. That overlap is what has to be carried between steps.
constexpr km_u64 n = 8;
constexpr km_u64 c = 3;
constexpr unsigned depth = 4;  // 16 coefficients
constexpr km_u64 count = km_u64{1} << depth;
// In bytes, and not zero, so that a file position computed without it would miss the product.
constexpr km_u64 file_offset = 40;

// Holds each coefficient twice: its plain value for the expected sum, and 2^depth times it as a
// ring element, the scaling an undivided inverse transform leaves. Seven words times 2^4 stay
// below 2^256, so nothing wraps in the ring.
struct Coefficients {
    explicit Coefficients(unsigned seed, bool all_ones) : ring(n) {
        std::mt19937_64 rng(seed);
        for (km_u64 j = 0; j < count; ++j) {
            std::vector<km_u32> z(n - 1);
            for (km_u32& w : z) w = all_ones ? 0xFFFFFFFFu : static_cast<km_u32>(rng());
            values.push_back(hnt_test::from_words(z.data(), z.size()));
            elements.push_back(ring.element(ring.shifted(values.back(), depth)));
        }
    }
    // Adds coefficient j at word c j and keeps the low words. The last one starts at word 45 and
    // ends before word 52, so the sum can pass the 48 product words; the n + 1 extra words hold
    // that excess until the resize drops it.
    std::vector<km_u32> product_words(km_u64 words) const {
        Mpz sum;
        for (km_u64 j = 0; j < count; ++j) {
            Mpz t;
            mpz_mul_2exp(t.value, values[j].value, 32 * c * j);
            mpz_add(sum.value, sum.value, t.value);
        }
        std::vector<km_u32> all = hnt_test::to_words(sum, words + n + 1);
        all.resize(words);
        return all;
    }

    hnt_test::Ring ring;
    std::vector<Mpz> values;
    std::vector<std::vector<km_u32>> elements;
};

TEST(HntRecombine, GroupsAndSeamsGiveTheWholeProduct) {
    // One, two and four groups. A single group has no seam inside the product, while four groups
    // of 4 coefficients have three.
    for (const unsigned groups_log : {0u, 1u, 2u}) {
        for (const bool all_ones : {false, true}) {
            const std::string label = "2^" + std::to_string(groups_log) + " groups" + (all_ones ? " all ones" : "");
            const Coefficients coefficients(73 + groups_log, all_ones);
            const km_u64 words = count * c;
            km_SFP_memory_runs file(file_offset + 4 * words);
            const km_HNT::Recombine recombine{&file, file_offset, 0, words, c, depth, n};
            const km_u64 groups = km_u64{1} << groups_log;
            const km_u64 per_group = count / groups;
            // Each group has its own slot, zero at the start because nothing has been carried into
            // its first coefficient. What is left after its last one belongs to the following
            // blocks and waits here for finish.
            std::vector<km_u32> pendings(groups * (n + 1), 0);
            std::vector<km_u32> scratch(n + 1);
            km_u32 flags = 0;
            for (km_u64 g = 0; g < groups; ++g) {
                std::vector<km_u32> blocks(per_group * c);
                for (km_u64 k = 0; k < per_group; ++k) {
                    // The step takes the index within the whole product, while the output block is
                    // counted from the start of the group.
                    const km_u64 j = g * per_group + k;
                    flags |= recombine.step(blocks.data() + k * c, coefficients.elements[j].data(),
                                            pendings.data() + g * (n + 1), j, scratch.data());
                }
                // The chunk's product words reach the file as they are.
                file.write(file_offset + 4 * g * per_group * c, 4 * blocks.size(), blocks.data());
            }
            std::vector<km_u32> buffer(64);
            // Must come after all groups are written, because it adds the left-over words to
            // product words already in the file.
            recombine.finish(pendings.data(), groups_log, buffer.data(), buffer.size());
            EXPECT_EQ(flags, 0u) << label;
            std::vector<km_u32> got(words);
            std::memcpy(got.data(), file.data.data() + file_offset, 4 * words);
            EXPECT_EQ(got, coefficients.product_words(words)) << label;
        }
    }
}

TEST(HntRecombine, StepsOutsideTheWindow) {
    const Coefficients coefficients(79, false);
    // The window is words 20 to 40. There is no file, as only step is called here.
    const km_HNT::Recombine recombine{nullptr, 0, 20, 40, c, depth, n};
    // Nonzero fillers, so that both clearing and leaving alone can be seen.
    std::vector<km_u32> out(c, 0x12345678u), pending(n - c, 0xABCDEFu), scratch(n + 1);
    // Just before the window: 3c + n = 17 < start = 20 <= 3c + n + c = 20.
    EXPECT_EQ(recombine.step(out.data(), coefficients.elements[3].data(), pending.data(), 3, scratch.data()), 0u);
    // The carry is cleared for coefficient 4, while the output block stays as it was.
    EXPECT_EQ(pending, std::vector<km_u32>(n - c, 0));
    EXPECT_EQ(out, std::vector<km_u32>(c, 0x12345678u));
    // Entirely before it: nothing done at all.
    std::vector<km_u32> untouched(n - c, 7);
    // Coefficient 0 ends its reach at 0 + n + c = 11, below 20, so even the carry is left alone.
    EXPECT_EQ(recombine.step(out.data(), coefficients.elements[0].data(), untouched.data(), 0, scratch.data()), 0u);
    EXPECT_EQ(untouched, std::vector<km_u32>(n - c, 7));
    // From the end on: nothing done.
    EXPECT_EQ(recombine.step(out.data(), coefficients.elements[14].data(), untouched.data(), 14, scratch.data()), 0u);
    EXPECT_EQ(untouched, std::vector<km_u32>(n - c, 7));
    // A coefficient too large for n - 1 words.
    std::vector<km_u32> large(n + 1, 0);
    // Bit 4 of word 7 is 2^228; divided by 2^depth it is 2^224, the smallest value that no longer
    // fits in 7 words. The step reports it by returning 1.
    large[n - 1] = 1u << depth;
    EXPECT_EQ(recombine.step(out.data(), large.data(), pending.data(), 8, scratch.data()), 1u);
}

}  // namespace

}  // namespace recombine_test
