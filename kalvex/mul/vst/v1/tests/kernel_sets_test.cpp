// Every kernel set, on both lanes of both slots, against the slow cyclic
// convolution: forward then square gives block length times the
// self-convolution, forward of two blocks then multiply the convolution; the
// second block is never written.
#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <random>

#include "kalvex/mul/vst/v1/tests/test_context.h"

namespace {

using namespace vst_v1_test;

// The block length is the prime set's odd factor times 2^kernel_depth: 64 is 1 << 6, 96 is 3 << 5
// and 112 is 7 << 4.
struct SetRow {
    const char* name;
    int prime_set;
    int kernel_depth;
    KernelSet kernels;
};

const SetRow set_rows[] = {
    {"64", 0, 6, {km_VST::Kernel64::forward, km_VST::Kernel64::square_inverse, km_VST::Kernel64::multiply_inverse}},
    {"96", 1, 5, {km_VST::Kernel96::forward, km_VST::Kernel96::square_inverse, km_VST::Kernel96::multiply_inverse}},
    {"80", 2, 4, {km_VST::Kernel80::forward, km_VST::Kernel80::square_inverse, km_VST::Kernel80::multiply_inverse}},
    {"112", 3, 4, {km_VST::Kernel112::forward, km_VST::Kernel112::square_inverse, km_VST::Kernel112::multiply_inverse}},
    // Not installed in any context: reached only here.
    {"32", 0, 5, {km_VST::Kernel32::forward, km_VST::Kernel32::square_inverse, km_VST::Kernel32::multiply_inverse}},
    {"48", 1, 4, {km_VST::Kernel48::forward, km_VST::Kernel48::square_inverse, km_VST::Kernel48::multiply_inverse}},
};

enum class Fill { random, largest, alternating, unit_at_0, unit_at_1 };

// Balanced residues (|R| <= (p - 1) / 2), as the converters and the packed
// form give them.
std::vector<i64> fill(Fill kind, u64 length, u64 p, std::mt19937_64& random) {
    std::vector<i64> v(length, 0);
    // For p = 7 half is 3, and the random values below run from -3 to 3.
    const i64 half = static_cast<i64>((p - 1) / 2);
    for (u64 k = 0; k < length; ++k) {
        switch (kind) {
            case Fill::random: v[k] = static_cast<i64>(random() % p) - half; break;
            case Fill::largest: v[k] = half; break;
            // The signs repeat with period 3, not 2: minus, plus, plus.
            case Fill::alternating: v[k] = (k % 3 == 0) ? -half : half; break;
            case Fill::unit_at_0: v[k] = k == 0; break;
            case Fill::unit_at_1: v[k] = k == 1; break;
        }
    }
    return v;
}

// Checks the multiply and the square of one kernel set on the same data. Each slot has its own
// kernel data and each lane its own prime, so the four convolutions are independent and are
// checked separately.
void check_convolution(const SetRow& row, Fill kind_a, Fill kind_b, const char* what) {
    const PrimeSet& set = prime_sets[row.prime_set];
    const auto t = make_context(set, 2, row.kernel_depth, row.kernels);
    const u64 length = t->context.block_stride;
    std::mt19937_64 random(length * 31 + static_cast<u64>(kind_a));
    for (int s = 0; s < 2; ++s) {
        const km_VST::KernelData& data = t->slots[s]->data;
        std::vector<i64> a[2], b[2];
        AlignedVectors x(length), y(length), z(length);
        for (int l = 0; l < 2; ++l) {
            a[l] = fill(kind_a, length, t->prime(s, l), random);
            b[l] = fill(kind_b, length, t->prime(s, l), random);
        }
        for (u64 k = 0; k < length; ++k) {
            x[k] = pair(a[0][k], a[1][k]);
            y[k] = pair(b[0][k], b[1][k]);
        }
        z = x;
        row.kernels.forward(data, x.data());
        row.kernels.forward(data, y.data());
        // Both kernels work in place on transformed blocks, so the square needs a copy taken after
        // the forward pass. Taking it before the multiply keeps the square's input independent of
        // what the multiply does to y.
        AlignedVectors y_copy = y;
        row.kernels.multiply(data, x.data(), y.data());
        row.kernels.square(data, y_copy.data());
                for (int l = 0; l < 2; ++l) {
            const u64 p = t->prime(s, l);
            std::vector<u64> ra(length), rb(length);
            for (u64 k = 0; k < length; ++k) {
                ra[k] = residue(a[l][k], p);
                rb[k] = residue(b[l][k], p);
            }
            // The slow convolution works on residues in [0, p), while the kernels took the
            // balanced ones. The kernels do not divide by the length, hence the factor in the
            // expected value: two units at position 1 give the block length at position 2 and 0
            // elsewhere.
            const std::vector<u64> product = cyclic_convolution_mod(ra, rb, p);
            const std::vector<u64> square = cyclic_convolution_mod(rb, rb, p);
            for (u64 k = 0; k < length; ++k) {
                ASSERT_EQ(residue(point_residue(lane(x[k], l)), p), mul_mod(product[k], length, p))
                    << row.name << " " << what << " multiply slot " << s << " lane " << l << " position " << k;
                ASSERT_EQ(residue(point_residue(lane(y_copy[k], l)), p), mul_mod(square[k], length, p))
                    << row.name << " " << what << " square slot " << s << " lane " << l << " position " << k;
            }
        }
    }
}

TEST(VstKernelSets, GiveBlockLengthTimesTheCyclicConvolution) {
    // The second call pairs values that all have the largest magnitude, the hardest input for the
    // size of intermediate sums. A failed assertion leaves check_convolution only, so the other
    // fills and sets are still tried.
    for (const SetRow& row : set_rows) {
        check_convolution(row, Fill::random, Fill::random, "random");
        check_convolution(row, Fill::largest, Fill::alternating, "largest magnitudes");
        check_convolution(row, Fill::unit_at_1, Fill::unit_at_1, "units");
    }
}

TEST(VstKernelSets, MultiplyLeavesTheSecondBlockUnchanged) {
    for (const SetRow& row : set_rows) {
        const auto t = make_context(prime_sets[row.prime_set], 2, row.kernel_depth, row.kernels);
        const u64 length = t->context.block_stride;
        AlignedVectors x(length), y(length);
        std::mt19937_64 random(3);
        // Only y is put through the forward kernel below. The values of x do not matter, because
        // the product itself is not checked.
        for (u64 k = 0; k < length; ++k) {
            x[k] = pair(static_cast<i64>(random() % 1000000), -7);
            y[k] = pair(static_cast<i64>(random() % 1000000), 5);
        }
        row.kernels.forward(t->slots[0]->data, y.data());
        const AlignedVectors before = y;
        row.kernels.multiply(t->slots[0]->data, x.data(), y.data());
        // A comparison of bytes, so even rewriting a value as another representative of the same
        // residue, or 0 as -0, would fail.
        EXPECT_EQ(std::memcmp(y.data(), before.cells.data(), length * sizeof(f64x2)), 0) << row.name;
    }
}

TEST(VstKernelSets, UnitAtPositionZeroTransformsToOneEverywhere) {
    for (const SetRow& row : set_rows) {
        const auto t = make_context(prime_sets[row.prime_set], 2, row.kernel_depth, row.kernels);
        const u64 length = t->context.block_stride;
        AlignedVectors x(length);
        // The unit contributes w^0 = 1 to every frequency, so the set's output order plays no part
        // here. The other positions must be zero, which relies on a new AlignedVectors being
        // zeroed.
        x[0] = pair(1, 1);
        row.kernels.forward(t->slots[0]->data, x.data());
        for (u64 k = 0; k < length; ++k)
            for (int l = 0; l < 2; ++l)
                EXPECT_EQ(residue(point_residue(lane(x[k], l)), t->prime(0, l)), 1u) << row.name << " " << k;
    }
}

// Kernel 1 leaves frequency F(q) at position q, the set's own order: a unit
// at position 1 becomes w^F(q) there (w the block's root).
int frequency(const SetRow& row, int q) {
    // The first-pass frequencies are written with signs, -1 standing for length - 1; the last line
    // brings them into range.
    const int e8[8] = {0, 4, 2, -2, 1, -3, 3, -1};
    const int e4[4] = {0, 2, 1, -1};
    const int rev3[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    const int n = prime_sets[row.prime_set].odd_factor;
    const int length = n << row.kernel_depth;
    int f;
    // Eight groups of eight: the group gives the low part and the bit-reversed place in the group
    // the multiple of 8. For q = 9 that is 4 + 8 * 4 = 36.
    if (length == 64) f = e8[q / 8] + 8 * rev3[q % 8];
    else if (length == 96) {
        // Groups of 12 split as 2 * 2 * 3. For q = 31 the group is 2 and c = 7, so f = 2 + 8 * (1
        // + 0 + 4) = 42.
        const int c = q % 12;
        f = e8[q / 12] + 8 * (c / 6 + 2 * (c % 6 / 3) + 4 * (c % 3));
    } else if (length == 32) f = e4[q / 8] + 4 * rev3[q % 8];
    else {
        // Lengths 48, 80 and 112: four groups of 4n, each split as 2 * 2 * n. For n = 5 and q = 33
        // the group is 1 and c = 13, so f = 2 + 4 * (1 + 0 + 12) = 54.
        const int c = q % (4 * n);
        f = e4[q / (4 * n)] + 4 * (c / (2 * n) + 2 * (c % (2 * n) / n) + 4 * (c % n));
    }
    // One added length is enough, as f is never below -3: for length 64, q = 40 gives -3 and so
    // 61. The exponent passed to pow_mod is therefore never negative.
    return (f + length) % length;
}

TEST(VstKernelSets, ForwardLeavesTheSetsFrequencyOrder) {
    for (const SetRow& row : set_rows) {
        const auto t = make_context(prime_sets[row.prime_set], 2, row.kernel_depth, row.kernels);
        const u64 length = t->context.block_stride;
        AlignedVectors x(length);
        // With the unit at position 1 the value at each place is w to the power of its frequency,
        // so it shows which frequency landed there; a unit at position 0 would give 1 everywhere.
        x[1] = pair(1, 1);
        row.kernels.forward(t->slots[0]->data, x.data());
        for (u64 q = 0; q < length; ++q)
            for (int l = 0; l < 2; ++l) {
                const u64 p = t->prime(0, l);
                EXPECT_EQ(residue(point_residue(lane(x[q], l)), p),
                          pow_mod(t->slots[0]->roots[l][row.kernel_depth], frequency(row, static_cast<int>(q)), p))
                    << row.name << " position " << q;
            }
    }
}

}  // namespace
