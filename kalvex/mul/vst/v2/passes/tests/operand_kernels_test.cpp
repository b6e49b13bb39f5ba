// The operand kernels through test converters that hand out and collect
// residues: the forward kernels give the direct length-R transform (with the
// running twiddles, or the position's level twiddles, and the weights of the
// negacyclic forms) of the operand blocks, and the matching output kernel
// hands R times the operand back to the converter, for 4 to 9 primes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include "kalvex/mul/vst/v2/passes/tests/test_level.h"

namespace {

using namespace vstv2_test;
using Residues = std::vector<std::vector<std::vector<i64>>>;  // [block][prime][point]

class TestInput final : public km_VSTv2::roi_t {
public:
    // Takes over the operand but keeps only a reference to the level, which must outlive the
    // converter.
    TestInput(const TestLevel& level, Residues operand) : t(level), blocks(std::move(operand)) {}
    void read_words(double* position, uint64_t block, void*) const override {
        // Recorded before the range check, so reads past the operand are counted too.
        calls.push_back(block);
        const u64 pitch = 2 * t.level.point_pitch;
        if (block >= blocks.size()) {
            // Clears the whole position, including the room between a block's b points and the
            // pitch.
            for (u64 d = 0; d < t.level.count * pitch; ++d) position[d] = 0.0;
            return;
        }
        // The operand is kept as residues in [0, p); balanced moves them to the range around zero
        // before they become points. Only the first b doubles of each prime's pitch are written.
        for (int i = 0; i < t.level.count; ++i)
            for (u64 x = 0; x < t.b(); ++x) position[i * pitch + x] = to_point(balanced(blocks[block][i][x], t.passes[i]->p));
    }
    const TestLevel& t;
    Residues blocks;
    // Mutable because read_words is const in the interface, while the tests need the order of the
    // calls.
    mutable std::vector<uint64_t> calls;
};

class TestOutput final : public km_VSTv2::roo_t {
public:
    TestOutput(const TestLevel& level, u64 blocks) : t(level), received(blocks), end(blocks) {}
    uint64_t write_words(double* position, uint64_t block, void*) override {
        calls.push_back(block);
        // A block past the end is logged but neither stored nor counted in the check value. The
        // test sees that the kernel made the call and that the zero left the result unchanged.
        if (block >= end) return 0;
        const u64 pitch = 2 * t.level.point_pitch;
        // Storage for a block is made when it arrives, so a block that was not delivered stays
        // empty.
        received[block].assign(t.level.count, std::vector<i64>(t.b()));
        for (int i = 0; i < t.level.count; ++i)
            for (u64 x = 0; x < t.b(); ++x) received[block][i][x] = residue_of(position[i * pitch + x], t.passes[i]->p);
        // One bit for each block, so values combined with OR show which blocks arrived. This holds
        // for block numbers below 64; the cases here stay at 15 or less.
        return uint64_t{1} << block;
    }
    const TestLevel& t;
    Residues received;
    u64 end;
    std::vector<uint64_t> calls;
};

Residues random_operand(const TestLevel& t, u64 blocks, unsigned seed) {
    std::mt19937_64 random(seed);
    Residues operand(blocks, std::vector<std::vector<i64>>(t.level.count, std::vector<i64>(t.b())));
    for (auto& block : operand)
        for (int i = 0; i < t.level.count; ++i)
            for (i64& v : block[i]) v = static_cast<i64>(random() % static_cast<u64>(t.passes[i]->p));
    return operand;
}

// Prime i's points of position k of a point area (positions `stride` apart).
std::vector<i64> position_residues(const TestLevel& t, const std::vector<double>& area, u64 k, int i) {
    std::vector<i64> out(t.b());
    // Both pitches count vectors of two doubles: primes lie point_pitch apart inside a position,
    // positions lie position_pitch apart. The caller multiplies k by its stride first.
    const double* block = area.data() + 2 * (k * t.level.position_pitch + i * t.level.point_pitch);
    for (u64 x = 0; x < t.b(); ++x) out[x] = residue_of(block[x], t.passes[i]->p);
    return out;
}

struct TwiddleCase {
    int count;
    int log2_radix;
    bool weighted;
    u64 groups;
};

class Vstv2TwiddleKernels : public ::testing::TestWithParam<TwiddleCase> {};

TEST_P(Vstv2TwiddleKernels, ForwardThenInverseReturnsRTimesTheOperand) {
    const auto [count, r, weighted, groups] = GetParam();
    const u64 R = u64{1} << r;
    // Roots are needed up to level r + 1: the weights use psi of order 2R, one level deeper than
    // the transform's own root.
    TestLevel t(count, 1, 8, 0, r + 1);
    const u64 b = t.b(), blocks = R * groups;
    TestInput input(t, random_operand(t, blocks, 40 + count));
    // The point area holds the R positions of a single group and is used again by each group; the
    // packed rows hold the results of all groups side by side.
    std::vector<double> points(R * 2 * t.level.position_pitch), packed(blocks * t.packed_row_doubles());
    std::mt19937_64 random(count);
    std::vector<km_VSTv2::TwiddleSlot> forward_slots(count << r), inverse_slots(count << r);
    std::vector<std::vector<i64>> taus(count, std::vector<i64>(R));
    // Prepares a slot to run through the powers of tau: the powers 0 to 7 are stored and tau^8 is
    // the step. The step is split into its nearest integer and the remainder, and its product with
    // the quotient factor is kept beside them.
    auto fill = [&](km_VSTv2::TwiddleSlot& slot, const TestPass& prime, i64 tau) {
        for (int x = 0; x < 8; ++x) slot.twiddles[x / 2][x % 2] = to_point(balanced(powmod(tau, x, prime.p), prime.p));
        const double step = to_point(balanced(powmod(tau, 8, prime.p), prime.p));
        const double hi = (step + 6755399441055744.0) - 6755399441055744.0;
        for (int lane = 0; lane < 2; ++lane) {
            slot.step_q[lane] = step * prime.pass.quotient_factor[0];
            slot.step_hi[lane] = hi;
            slot.step_lo[lane] = step - hi;
        }
    };
    for (int i = 0; i < count; ++i)
        for (u64 k = 0; k < R; ++k) {
            // Each prime and position gets its own nonzero factor, so a kernel that took the slot
            // of another position would give wrong residues.
            taus[i][k] = 1 + random() % static_cast<u64>(t.passes[i]->p - 1);
            fill(forward_slots[(i << r) + k], *t.passes[i], taus[i][k]);
            fill(inverse_slots[(i << r) + k], *t.passes[i], t.passes[i]->inverse(taus[i][k]));
        }
    const km_VSTv2::TwiddleState forward_state{forward_slots.data(), r, count};
    const km_VSTv2::TwiddleState inverse_state{inverse_slots.data(), r, count};
    // The tables start at radix 4, hence r - 2: entry 0 is radix 4 and entry 1 is radix 8. The
    // flag picks the plain or the weighted form.
    const auto forward = km_VSTv2::input_twiddle_kernels[weighted][r - 2];
    const auto inverse = km_VSTv2::output_twiddle_kernels[weighted][r - 2];
    // Groups a = 0, 1, ... in increasing order, step = stride = the number
    // of groups: packed position k of group a is row a + k * groups.
    for (u64 a = 0; a < groups; ++a)
        forward(t.level, input, a, groups, points.data(), packed.data() + a * t.packed_row_doubles(), groups,
                forward_state, nullptr);
    for (int i = 0; i < count; ++i) {
        const TestPass& prime = *t.passes[i];
        const i64 p = prime.p, w = prime.level_root(r), psi = prime.level_root(r + 1);
        for (u64 a = 0; a < groups; ++a)
            for (u64 k = 0; k < R; ++k) {
                std::vector<double> block(2 * t.level.point_pitch);
                prime.pass.load_words48(block.data(),
                                        packed.data() + (a + k * groups) * t.packed_row_doubles() + 2 * i * t.level.packed_block);
                for (u64 x = 0; x < b; ++x) {
                    i64 sum = 0;
                    for (u64 n = 0; n < R; ++n) {
                        // In the weighted form block n is first multiplied by psi^n. Since psi has
                        // order 2R, psi^R is -1, which makes the wrap-around negative.
                        const i64 weight = weighted ? powmod(psi, n, p) : 1;
                        const i64 term = mulmod(input.blocks[a + n * groups][i][x], weight, p);
                        // Position k holds the frequency with its r bits reversed: for R = 8,
                        // position 1 holds frequency 4 and position 3 holds frequency 6.
                        sum = mod(sum + static_cast<i128>(term) * powmod(w, n * bitrev(k, r), p), p);
                    }
                    // The exponent runs on from group to group: with b = 32, group 1 begins at
                    // tau^32. This is why the forward calls must take the groups in order.
                    const i64 expected = mulmod(sum, powmod(taus[i][k], a * b + x, p), p);
                    ASSERT_EQ(residue_of(block[x], p), expected) << "prime " << i << " group " << a << " k " << k;
                    ASSERT_LE(std::llabs(integer_of(block[x])), (p + 1) / 2) << "packed points are balanced";
                }
            }
    }
    TestOutput output(t, blocks);
    uint64_t check = 0;
    // The output kernels go through the groups in the same order, because the inverse slots
    // advance just as the forward ones did.
    for (u64 a = 0; a < groups; ++a)
        check |= inverse(t.level, output, a, groups, points.data(), packed.data() + a * t.packed_row_doubles(), groups,
                         inverse_state, nullptr);
    // Every block must have been delivered: with 16 blocks the value is 0xffff.
    EXPECT_EQ(check, (uint64_t{1} << blocks) - 1);
    for (u64 block = 0; block < blocks; ++block)
        for (int i = 0; i < count; ++i)
            for (u64 x = 0; x < b; ++x)
                ASSERT_EQ(output.received[block][i][x], mulmod(input.blocks[block][i][x], static_cast<i64>(R), t.passes[i]->p))
                    << "block " << block << " prime " << i << " x " << x;
}

INSTANTIATE_TEST_SUITE_P(Primes, Vstv2TwiddleKernels,
                         ::testing::Values(TwiddleCase{4, 2, false, 1}, TwiddleCase{5, 3, false, 2},
                                           TwiddleCase{6, 2, true, 2}, TwiddleCase{7, 3, true, 1},
                                           TwiddleCase{8, 2, false, 1}, TwiddleCase{9, 3, false, 1},
                                           TwiddleCase{9, 2, true, 1}),
                         [](const auto& info) {
                             const TwiddleCase& c = info.param;
                             return test_name("N%dR%d%sGroups%d", c.count, 1 << c.log2_radix, c.weighted ? "Weighted" : "",
                                              static_cast<int>(c.groups));
                         });

struct LeafCase {
    int log2_radix;
    // Depth of the whole transform; the kernel does r of its d levels. With M = 2^(d - r), the R
    // inputs are the points j, j + M, j + 2M and so on, so j has to be below M.
    int d;
    u64 j;
    bool weighted;
};

class Vstv2OperandKernels : public ::testing::TestWithParam<LeafCase> {};

TEST_P(Vstv2OperandKernels, InputIsTheTransformAtItsPositionAndOutputUndoesIt) {
    const auto [r, d, j, weighted] = GetParam();
    // A stride of 2 leaves a gap after each position, so a kernel that ignored the stride would
    // put its results where the checks do not look.
    const u64 R = u64{1} << r, M = u64{1} << (d - r), stride = 2;
    TestLevel t(4, 3, 8, 0, d + 1);
    const u64 b = t.b();
    // The kernel reads blocks 1, 3, ..., 2R - 1, which all lie inside the 3R blocks of the
    // operand.
    TestInput input(t, random_operand(t, 3 * R, 50 + d));
    std::vector<double> points(R * stride * 2 * t.level.position_pitch);
    const u64 first = 1, step = 2;
    // At j = 0 the level twiddles are all one, and a separate table without the index serves that
    // case.
    if (j == 0) {
        km_VSTv2::input_kernels[weighted][r - 2](t.level, input, first, step, points.data(), stride, d, nullptr);
    } else {
        km_VSTv2::input_kernels_indexed[weighted][r - 2](t.level, input, first, step, points.data(), stride, d, j, nullptr);
    }
    ASSERT_EQ(input.calls.size(), R);
    // Each position is asked for once and in increasing order.
    for (u64 k = 0; k < R; ++k) EXPECT_EQ(input.calls[k], first + k * step);
    for (int i = 0; i < t.level.count; ++i) {
        const TestPass& prime = *t.passes[i];
        const i64 p = prime.p, w = prime.level_root(r), wd = prime.level_root(d), psi = prime.level_root(d + 1);
        for (u64 k = 0; k < R; ++k) {
            const std::vector<i64> got = position_residues(t, points, k * stride, i);
            const u64 q = bitrev(k, r);
            for (u64 x = 0; x < b; ++x) {
                i64 sum = 0;
                for (u64 n = 0; n < R; ++n) {
                    // The weight follows the point's place in the whole transform. For r = 2, d =
                    // 5 and j = 5, M is 8 and the exponents are 5, 13, 21 and 29.
                    const i64 weight = weighted ? powmod(psi, j + n * M, p) : 1;
                    const i64 term = mulmod(input.blocks[first + n * step][i][x], weight, p);
                    sum = mod(sum + static_cast<i128>(term) * powmod(w, n * q, p), p);
                }
                // The level twiddle is the same for every point x of a block, unlike the running
                // twiddles above. With j = 5, position 1 of radix 4 has q = 2 and gets wd^10.
                ASSERT_EQ(got[x], mulmod(sum, powmod(wd, j * q, p), p)) << "prime " << i << " k " << k << " x " << x;
            }
        }
    }
    // The output converter ends at the third block: the streams past it are
    // transformed but contribute nothing to the check value.
    TestOutput output(t, first + 2 * step + 1);
    const uint64_t check =
        j == 0 ? km_VSTv2::output_kernels[weighted][r - 2](t.level, output, first, step, points.data(), stride, d, nullptr)
               : km_VSTv2::output_kernels_indexed[weighted][r - 2](t.level, output, first, step, points.data(), stride, d, j,
                                                                   nullptr);
    ASSERT_EQ(output.calls.size(), R);
    uint64_t expected_check = 0;
    for (u64 k = 0; k < R; ++k) {
        EXPECT_EQ(output.calls[k], first + k * step);
        // The end is 6, so blocks 1, 3 and 5 count and the value is 2 + 8 + 32 = 42 for both
        // radices.
        if (first + k * step < output.end) expected_check |= uint64_t{1} << (first + k * step);
    }
    EXPECT_EQ(check, expected_check);
    // Limited to the three streams before the end; received has no entries for the later ones.
    for (u64 k = 0; k < 3; ++k)
        for (int i = 0; i < t.level.count; ++i)
            for (u64 x = 0; x < b; ++x)
                ASSERT_EQ(output.received[first + k * step][i][x],
                          mulmod(input.blocks[first + k * step][i][x], static_cast<i64>(R), t.passes[i]->p))
                    << "stream " << k << " prime " << i;
}

INSTANTIATE_TEST_SUITE_P(Forms, Vstv2OperandKernels,
                         ::testing::Values(LeafCase{2, 2, 0, false}, LeafCase{3, 3, 0, false}, LeafCase{2, 4, 0, true},
                                           LeafCase{3, 5, 0, true}, LeafCase{2, 4, 3, false}, LeafCase{3, 5, 2, false},
                                           LeafCase{2, 5, 5, true}, LeafCase{3, 4, 1, true}),
                         [](const auto& info) {
                             const LeafCase& c = info.param;
                             return test_name("R%dd%dj%d%s", 1 << c.log2_radix, c.d, static_cast<int>(c.j),
                                              c.weighted ? "Weighted" : "");
                         });

// Positions past the operand read as zero in every prime and stay zero; with
// no primes the converters are still called for every position.
TEST(Vstv2OperandKernels, PastTheOperandAndNoPrimes) {
    TestLevel t(4, 1, 8, 0, 4);
    TestInput input(t, {});
    // The points start at one, so any that the kernel failed to overwrite would show in the packed
    // result.
    std::vector<double> points(4 * 2 * t.level.position_pitch, 1.0), packed(4 * t.packed_row_doubles());
    std::vector<km_VSTv2::TwiddleSlot> slots(4 << 2);
    for (auto& slot : slots) {
        // All twiddles and the step are one, with the step held entirely in its low part.
        for (auto& v : slot.twiddles) v[0] = v[1] = point_unit;
        for (int lane = 0; lane < 2; ++lane) {
            slot.step_q[lane] = point_unit * t.passes[0]->pass.quotient_factor[0];
            slot.step_lo[lane] = point_unit;
            slot.step_hi[lane] = 0.0;
        }
    }
    const km_VSTv2::TwiddleState state{slots.data(), 2, 4};
    // Starts at block 5 of an empty operand, so every read is past the end.
    km_VSTv2::Kernel::roi_twiddle_r4(t.level, input, 5, 1, points.data(), packed.data(), 1, state, nullptr);
    for (u64 k = 0; k < 4; ++k)
        for (int i = 0; i < 4; ++i) {
            const unsigned char* fields = reinterpret_cast<const unsigned char*>(
                packed.data() + k * t.packed_row_doubles() + 2 * i * t.level.packed_block);
            for (u64 x = 0; x < t.b(); ++x) {
                uint64_t field = 0;
                // Each packed point takes six bytes. They are copied into the low bytes of a
                // cleared 64-bit value, which relies on little-endian order.
                std::memcpy(&field, fields + 6 * x, 6);
                // A zero point is stored as 2^47, the middle of the 48-bit range. The packed area
                // began as zeros, so this also shows that each field was written.
                ASSERT_EQ(field, uint64_t{1} << 47) << "position " << k << " prime " << i;
            }
        }
    TestLevel empty(0, 1, 8, 0, 4);
    TestInput no_primes_in(empty, {});
    TestOutput no_primes_out(empty, 8);
    std::vector<double> area(8 * 2 * empty.level.point_pitch);
    km_VSTv2::Kernel::roi_r8(empty.level, no_primes_in, 0, 1, area.data(), 1, 3, nullptr);
    EXPECT_EQ(no_primes_in.calls.size(), 8u);
    // Bits 0 to 7 are set, one for each of the eight positions, though no prime carries any data.
    EXPECT_EQ(km_VSTv2::Kernel::roo_r8(empty.level, no_primes_out, 0, 1, area.data(), 1, 3, nullptr), 0xffu);
    EXPECT_EQ(no_primes_out.calls, (std::vector<uint64_t>{0, 1, 2, 3, 4, 5, 6, 7}));
}

}  // namespace
