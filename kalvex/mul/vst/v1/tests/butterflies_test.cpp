// The butterflies over whole elements and the weight tables, against exact
// integer residues: every forward step followed by its inverse gives 4 or 8
// times its inputs in every lane and slot, and every weight is the power of
// the level's root that the split needs.
#include <gtest/gtest.h>

#include <bit>
#include <functional>
#include <random>

#include "kalvex/mul/vst/v1/tests/test_context.h"

namespace {

using namespace vst_v1_test;

// Runs the butterflies on random residues and checks the results modulo each prime, since outputs
// need not be fully reduced. A forward step followed by its inverse must multiply its inputs by
// the radix, so inputs are copied beforehand and compared afterwards. Elements lays transform
// elements end to end, with two slots of block_stride vectors in each, while the work-area test
// builds the padded layout itself. Weighted steps also read and advance weight tables, which
// therefore have to be built anew for each run. The later tests compare those tables directly with
// powers computed in integers.
struct Elements {
    AlignedVectors cells;
    u64 size;
    Elements(const km_VST::Context& c, int count) : cells(c.element_size * count), size(c.element_size) {}
    f64x2* operator()(int k) { return cells.data() + k * size; }
};

// Fills the first count elements and leaves the others as constructed. The loops assume two slots,
// which holds for the sets of four primes used in these tests.
void fill_balanced(const TestContext& t, Elements& e, int count, std::mt19937_64& random) {
    const u64 bs = t.context.block_stride;
    for (int k = 0; k < count; ++k)
        for (u64 s = 0; s < 2; ++s)
            for (u64 j = 0; j < bs; ++j) {
                i64 r[2];
                for (int l = 0; l < 2; ++l) {
                    const u64 p = t.prime(s, l);
                    // Gives a centred residue: for p = 13 the remainder runs from 0 to 12 and p /
                    // 2 is 6, so the value runs from -6 to 6.
                    r[l] = static_cast<i64>(random() % p) - static_cast<i64>(p / 2);
                }
                e(k)[s * bs + j] = pair(r[0], r[1]);
            }
}

// Compares after with factor times before as residues, so differing representatives of one class
// are accepted. A failed assertion returns from this helper alone, and the calling test goes on
// with its next row.
void expect_scaled(const TestContext& t, Elements& before, Elements& after, int count, u64 factor, const char* name) {
    const u64 bs = t.context.block_stride;
    for (int k = 0; k < count; ++k)
        for (u64 s = 0; s < 2; ++s)
            for (u64 j = 0; j < bs; ++j)
                for (int l = 0; l < 2; ++l) {
                    const u64 p = t.prime(s, l);
                    ASSERT_EQ(residue(point_residue(lane(after(k)[s * bs + j], l)), p),
                              mul_mod(residue(point_residue(lane(before(k)[s * bs + j], l)), p), factor, p))
                        << name << " element " << k << " slot " << s << " position " << j << " lane " << l;
                }
}

using Step = void (*)(const km_VST::Context&, f64x2** x, f64x2* states, f64x2* steps, bool inverse);

// The radix serves twice: as the number of elements a step works on and as the factor that forward
// plus inverse must leave behind.
struct StepRow {
    const char* name;
    int radix;
    Step step;
};

// A forward and an inverse weight table of one split: the inverse one holds
// the inverse of every weight of the forward one.
struct WeightTables {
    // Each buffer holds one step vector per row and slot, followed by four state vectors per row
    // and slot. The raw pointers refer to the state part of this object's own buffers, so they are
    // valid only as long as those buffers live.
    AlignedVectors forward, inverse;
    f64x2 *forward_states, *inverse_states;
    WeightTables(const km_VST::Context& c, int D, int m, u64 c0)
        : forward(c.weight_table_size(m)), inverse(c.weight_table_size(m)) {
        // The step part takes slot_count 2^m vectors. With two slots and m = 3 that is 16, and the
        // 64 state vectors after it bring the table to 80.
        forward_states = forward.data() + (c.slot_count << m);
        inverse_states = inverse.data() + (c.slot_count << m);
        c.init_weights_forward(forward_states, forward.data(), D, m, c0);
        c.init_weights_inverse(inverse_states, inverse.data(), D, m, c0);
    }
};

TEST(VstButterflies, ForwardThenInverseScalesByTheRadix) {
    const StepRow rows[] = {
        {"radix 4, position, depth 2", 4, [](const km_VST::Context& c, f64x2** x, f64x2*, f64x2*, bool inv) {
             if (inv) c.radix4_inverse(x[0], x[1], x[2], x[3]);
             else c.radix4_forward(x[0], x[1], x[2], x[3]);
         }},
        {"radix 4, position, depth 5 index 3", 4, [](const km_VST::Context& c, f64x2** x, f64x2*, f64x2*, bool inv) {
             if (inv) c.radix4_inverse_position(x[0], x[1], x[2], x[3], 5, 3);
             else c.radix4_forward_position(x[0], x[1], x[2], x[3], 5, 3);
         }},
        {"radix 4, element, unreduced", 4, [](const km_VST::Context& c, f64x2** x, f64x2*, f64x2*, bool inv) {
             if (inv) c.radix4_inverse_element(x[0], x[1], x[2], x[3], 4, 2);
             else c.radix4_forward_element(x[0], x[1], x[2], x[3], 4, 2);
         }},
        {"radix 4, element, reduced", 4, [](const km_VST::Context& c, f64x2** x, f64x2*, f64x2*, bool inv) {
             if (inv) c.radix4_inverse_element_reduced(x[0], x[1], x[2], x[3], 6, 11);
             else c.radix4_forward_element_reduced(x[0], x[1], x[2], x[3], 6, 11);
         }},
        {"radix 4, weighted rows 2 to 5", 4, [](const km_VST::Context& c, f64x2** x, f64x2* states, f64x2* steps, bool inv) {
             if (inv) c.radix4_inverse_weighted(x[0], x[1], x[2], x[3], states, steps, 2);
             else c.radix4_forward_weighted(x[0], x[1], x[2], x[3], states, steps, 2);
         }},
        {"radix 8, position, depth 3", 8, [](const km_VST::Context& c, f64x2** x, f64x2*, f64x2*, bool inv) {
             if (inv) c.radix8_inverse(x);
             else c.radix8_forward(x);
         }},
        {"radix 8, position, depth 6 index 5", 8, [](const km_VST::Context& c, f64x2** x, f64x2*, f64x2*, bool inv) {
             if (inv) c.radix8_inverse_position(x, 6, 5);
             else c.radix8_forward_position(x, 6, 5);
         }},
        {"radix 8, element, depth 5 index 2", 8, [](const km_VST::Context& c, f64x2** x, f64x2*, f64x2*, bool inv) {
             // The step receives a copy of the pointer array, so the caller's pointers still mark
             // the element starts when the inverse runs, whatever the step does to its own.
             f64x2* walk[8];
             std::copy(x, x + 8, walk);
             if (inv) c.radix8_inverse_element_reduced(walk, 5, 2);
             else c.radix8_forward_element_reduced(walk, 5, 2);
         }},
        {"radix 8, weighted rows 0 to 7", 8, [](const km_VST::Context& c, f64x2** x, f64x2* states, f64x2* steps, bool inv) {
             if (inv) c.radix8_inverse_weighted(x, states, steps, 0);
             else c.radix8_forward_weighted(x, states, steps, 0);
         }},
    };
    std::mt19937_64 random(11);
    // These sets have four primes, so two slots, as the fill and compare helpers require.
    for (int set : {0, 1, 2, 3}) {
        const auto t = make_installed_context(prime_sets[set], 11);
        for (const StepRow& row : rows) {
            Elements before(t->context, 8), x(t->context, 8);
            fill_balanced(*t, before, row.radix, random);
            // The copy keeps the inputs intact for the final comparison, as the steps work in
            // place.
            x.cells = before.cells;
            f64x2* e[8];
            for (int k = 0; k < 8; ++k) e[k] = x(k);
            // Built inside the loop because weighted steps advance the states they use. Forward
            // and inverse tables start at the same column 5, so the weights cancel and just the
            // radix remains. With m = 3 there are eight rows, enough for the radix 8 step over
            // rows 0 to 7 and the radix 4 step over rows 2 to 5.
            WeightTables tables(t->context, 6, 3, 5);
            row.step(t->context, e, tables.forward_states, tables.forward.data(), false);
            row.step(t->context, e, tables.inverse_states, tables.inverse.data(), true);
            expect_scaled(*t, before, x, row.radix, static_cast<u64>(row.radix), row.name);
        }
    }
}

// The elements are used as constructed, so the test depends on new storage being zero. The second
// step runs on the first one's output, and the check asks for a plain 0, not merely a multiple of
// the prime.
TEST(VstButterflies, ZeroInputsGiveZeros) {
    const auto t = make_installed_context(prime_sets[2], 11);
    Elements x(t->context, 8);
    f64x2* e[8];
    for (int k = 0; k < 8; ++k) e[k] = x(k);
    t->context.radix8_forward_position(e, 4, 1);
    t->context.radix4_forward_element_reduced(e[0], e[1], e[2], e[3], 3, 1);
    for (u64 v = 0; v < x.cells.size(); ++v)
        for (int l = 0; l < 2; ++l) EXPECT_EQ(point_residue(lane(x.cells[v], l)), 0);
}

// The butterflies over (first, spacing) of a work area find their elements in
// the padded layout: one spare vector after every four elements, never
// touched.
TEST(VstButterflies, WorkElementsFollowThePaddedLayout) {
    const auto t = make_installed_context(prime_sets[0], 11);
    const km_VST::Context& c = t->context;
    const u64 stride = c.element_stride;
    // One spare vector precedes element 4 and a second precedes element 8, so element 5 starts at
    // 5 stride + 1.
    auto offset = [&](u64 i) { return i * stride + (i >> 2); };
    struct Call {
        const char* name;
        u64 first, spacing, count, factor;
        void (*run)(const km_VST::Context&, f64x2*, u64, u64);
    };
    // The starts and spacings are chosen to cross the spare vectors: elements 1 to 4 cross one, 1,
    // 3, 5 and 7 cross one, and 1 to 8 cross two. Each entry runs a step and its inverse with
    // equal arguments, so the factor equals the count.
    const Call calls[] = {
        {"radix 4 position from element 1", 1, 1, 4, 4,
         [](const km_VST::Context& c, f64x2* W, u64 f, u64 s) {
             c.radix4_forward_position_at(W, f, s, 2, 0);
             c.radix4_inverse_position_at(W, f, s, 2, 0);
         }},
        {"radix 4 element, unreduced, every other element", 1, 2, 4, 4,
         [](const km_VST::Context& c, f64x2* W, u64 f, u64 s) {
             c.radix4_forward_element_at(W, f, s, 4, 1);
             c.radix4_inverse_element_at(W, f, s, 4, 1);
         }},
        {"radix 8 element", 0, 1, 8, 8,
         [](const km_VST::Context& c, f64x2* W, u64 f, u64 s) {
             c.radix8_forward_element_reduced_at(W, f, s, 5, 3);
             c.radix8_inverse_element_reduced_at(W, f, s, 5, 3);
         }},
        {"radix 8 position from element 1", 1, 1, 8, 8,
         [](const km_VST::Context& c, f64x2* W, u64 f, u64 s) {
             c.radix8_forward_position_at(W, f, s, 3, 0);
             c.radix8_inverse_position_at(W, f, s, 3, 0);
         }},
    };
    std::mt19937_64 random(17);
    const f64x2 sentinel = pair(777, -777);
    for (const Call& call : calls) {
        // Room for elements 0 to 11 and three spare vectors, more than any call reaches, so that
        // writes beyond the last element used can be noticed.
        AlignedVectors W(offset(12));
        // The whole area gets the pattern first and the touched elements are filled over it, so
        // the spare vectors and the untouched elements keep a known nonzero value.
        for (u64 v = 0; v < W.size(); ++v) W[v] = sentinel;
        std::vector<u64> touched;
        for (u64 j = 0; j < call.count; ++j) touched.push_back(call.first + j * call.spacing);
        AlignedVectors before(offset(12));
        for (u64 i : touched)
            for (u64 v = 0; v < c.element_size; ++v) {
                const u64 p0 = t->prime(v / c.block_stride, 0), p1 = t->prime(v / c.block_stride, 1);
                // The remainder is taken first and then halved, giving 0 to (p - 1) / 2. Lane 1 is
                // negated, so the two lanes carry opposite signs.
                W[offset(i) + v] = pair(static_cast<i64>(random() % p0 / 2), -static_cast<i64>(random() % p1 / 2));
            }
        // Taken after both fills, so this copy serves as the reference for the touched elements
        // and for the pattern around them.
        before.cells = W.cells;
        call.run(c, W.data(), call.first, call.spacing);
        for (u64 v = 0; v < W.size(); ++v) {
            bool inside = false;
            u64 owner = 0;
            // Finds the element that contains vector v. Elements do not overlap, so there is at
            // most one owner, and the spare vectors have none.
            for (u64 i : touched)
                if (v >= offset(i) && v < offset(i) + c.element_size) inside = true, owner = i;
            if (!inside) {
                // Compares bits, not residues: even rewriting a spare vector with another
                // representative of the same residue counts as a change.
                ASSERT_EQ(std::bit_cast<__int128>(W[v]), std::bit_cast<__int128>(before[v]))
                    << call.name << " vector " << v << " is outside the elements but changed";
                continue;
            }
            // The slot comes from the position inside the owning element, not from v itself,
            // because the spare vectors shift later elements.
            const u64 s = (v - offset(owner)) / c.block_stride;
            for (int l = 0; l < 2; ++l) {
                const u64 p = t->prime(s, l);
                ASSERT_EQ(residue(point_residue(lane(W[v], l)), p),
                          mul_mod(residue(point_residue(lane(before[v], l)), p), call.factor, p))
                    << call.name << " vector " << v;
            }
        }
    }
}

// ---- Weight tables ---------------------------------------------------------

u64 bit_reversed(u64 r, int m) {
    // Reverses the low m bits of r: for m = 3, 1 becomes 4 and 6 (110) becomes 3 (011).
    u64 k = 0;
    for (int b = 0; b < m; ++b) k |= ((r >> b) & 1) << (m - 1 - b);
    return k;
}

TEST(VstWeightTables, HoldThePowersOfTheLevelRoot) {
    struct Split {
        const char* name;
        int D, m;
        u64 c0;
    };
    const Split splits[] = {{"two levels from column 0", 5, 2, 0}, {"three levels from column 5", 7, 3, 5},
                            {"five levels from column 9", 9, 5, 9}};
    for (int set : {0, 3}) {
        const auto t = make_installed_context(prime_sets[set], 2);
        const km_VST::Context& c = t->context;
        for (const Split& split : splits) {
            WeightTables tables(c, split.D, split.m, split.c0);
            // A split at depth D works with the root of level D plus the kernel depth, because the
            // leaves below it still hold block_stride points each.
            const int L = split.D + c.kernel_depth;
            // Column c0 begins at this position of the transform. With a block stride of 64,
            // column 5 starts at 320.
            const u64 start = split.c0 * c.block_stride;
            for (u64 r = 0; r < (u64{1} << split.m); ++r) {
                // Rows are stored in bit-reversed order, so row r carries the weights of frequency
                // k and not of r.
                const u64 k = bit_reversed(r, split.m);
                for (u64 s = 0; s < 2; ++s)
                    for (int l = 0; l < 2; ++l) {
                        const u64 p = t->prime(s, l);
                        const u64 W = t->slots[s]->roots[l][L];
                        // Four states cover four neighbouring positions, so moving on to the next
                        // four multiplies each of them by W^(4k).
                        const u64 step = pow_mod(W, 4 * k, p);
                        const u64 inverse_W = inverse_mod(W, p);
                        EXPECT_EQ(residue(point_residue(lane(tables.forward[r * 2 + s], l)), p), step) << split.name;
                        EXPECT_EQ(residue(point_residue(lane(tables.inverse[r * 2 + s], l)), p), inverse_mod(step, p))
                            << split.name;
                        for (u64 j = 0; j < 4; ++j) {
                            // State j starts as W^(k (start + j)). For m = 3, row 1 has k = 4, and
                            // with start = 320 state 2 holds W^(4 times 322) = W^1288. The inverse
                            // table has the same exponents on the inverse root.
                            const u64 e = k * (start + j);
                            EXPECT_EQ(residue(point_residue(lane(tables.forward_states[4 * (r * 2 + s) + j], l)), p),
                                      pow_mod(W, e, p))
                                << split.name << " row " << r << " state " << j;
                            EXPECT_EQ(residue(point_residue(lane(tables.inverse_states[4 * (r * 2 + s) + j], l)), p),
                                      pow_mod(inverse_W, e, p))
                                << split.name << " row " << r << " state " << j;
                        }
                    }
            }
        }
    }
}

TEST(VstWeightTables, ColumnZeroRowsComeFromTheRootsUnchanged) {
    const auto t = make_installed_context(prime_sets[1], 3);
    const km_VST::Context& c = t->context;
    WeightTables tables(c, 6, 4, 0);
    const int L = 6 + c.kernel_depth;
    // Row 8 of 16 is the bit reversal of 1, so its k is 1. From column 0 its step is then W^4,
    // which is the root two levels down, and its states are W^0 to W^3. The comparisons are
    // bitwise, so these entries must match the stored constants exactly and not just modulo the
    // prime.
    const u64 half = 8;
    for (u64 s = 0; s < 2; ++s) {
        const km_VST::KernelData& d = t->slots[s]->data;
        EXPECT_EQ(std::bit_cast<__int128>(tables.forward[half * 2 + s]), std::bit_cast<__int128>(d.roots[L - 2]));
        for (int j = 0; j < 4; ++j)
            EXPECT_EQ(std::bit_cast<__int128>(tables.forward_states[4 * (half * 2 + s) + j]),
                      std::bit_cast<__int128>(d.root_powers[L][j]));
    }
}

// A table advanced by the butterflies over columns c0 .. c0 + 1 holds the
// weights of a fresh table made for c0 + 2; only rows used move.
TEST(VstWeightTables, AdvancedTablesEqualFreshOnes) {
    const auto t = make_installed_context(prime_sets[0], 2);
    const km_VST::Context& c = t->context;
    // Two columns of butterflies take the first table from column 3 to column 5, where the second
    // one starts. The step vectors do not depend on the column, so just the states are compared.
    WeightTables used(c, 6, 2, 3), fresh(c, 6, 2, 5);
    // The element values play no part here; the butterflies are run for their effect on the table.
    Elements x(c, 4);
    for (int column = 0; column < 2; ++column)
        c.radix4_forward_weighted(x(0), x(1), x(2), x(3), used.forward_states, used.forward.data(), 0);
    // Four rows of two slots with four states each make 32 vectors. Vector 13 is state 1 of row 1,
    // slot 1: 13 / 4 = 3, and 3 % 2 = 1. Residues are compared because an advanced state may be
    // another representative than a fresh one.
    for (u64 v = 0; v < 4 * 2 * 4; ++v)
        for (int l = 0; l < 2; ++l) {
            const u64 p = t->prime((v / 4) % 2, l);
            EXPECT_EQ(residue(point_residue(lane(used.forward_states[v], l)), p),
                      residue(point_residue(lane(fresh.forward_states[v], l)), p))
                << "state vector " << v;
        }
}

TEST(VstWeightTables, SizeCoversTheRowsUpToTheTwiddleDepth) {
    const auto t = make_installed_context(prime_sets[0], 2);  // kernel depth 6: cap at 8 levels
    const struct {
        // Each row takes five vectors per slot, one step and four states. Two levels give 5 times
        // 2 times 4 = 40 vectors, and beyond 8 levels the size stops growing, so 12 levels need
        // the same 2,560 as 8.
        int m;
        u64 vectors;
    } sizes[] = {{2, 5 * 2 * 4}, {5, 5 * 2 * 32}, {8, 5 * 2 * 256}, {12, 5 * 2 * 256}};
    for (const auto& size : sizes) EXPECT_EQ(t->context.weight_table_size(size.m), size.vectors) << size.m;
}

}  // namespace
