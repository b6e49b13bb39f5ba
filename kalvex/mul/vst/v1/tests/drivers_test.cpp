// The recursive drivers by name, through test-only calls: forward then
// inverse in place gives 2^a times the elements; a transform through packed
// storage with a small work area gives, residue for residue, the transform in
// place of the unpacked elements.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>

#include "kalvex/mul/vst/v1/tests/test_context.h"

namespace {

using namespace vst_v1_test;

struct PackedCell {
    km_VST::packed128 x;
};

// One set of random elements in three places: work, which the in-place drivers overwrite;
// original, which keeps the input; and packed, the 48-bit form. The residue readers bring all
// three to plain residues, since equal residues may be stored as different doubles.
struct Level {
    // Held by reference: the context has to outlive the Level and its copies.
    const TestContext& t;
    int a;
    // Members are initialised in this order, and it matters: padded() reads t, and the buffers
    // below are sized from elements.
    u64 elements;
    AlignedVectors work, original;
    std::vector<PackedCell> packed;
    // Packed cells per element. Four vectors hold eight values, and at 48 bits each these fill
    // three 128-bit cells, hence the factor 3 / 4.
    u64 ps;

    Level(const TestContext& t, int a, std::mt19937_64& random)
        : t(t),
          a(a),
          elements(u64{1} << a),
          work(padded(elements)),
          original(padded(elements)),
          packed(elements * t.context.element_size * 3 / 4),
          ps(t.context.element_size * 3 / 4) {
        const km_VST::Context& c = t.context;
        for (u64 i = 0; i < elements; ++i)
            for (u64 s = 0; s < 2; ++s)
                for (u64 j = 0; j < c.block_stride; ++j) {
                    i64 r[2];
                    for (int l = 0; l < 2; ++l) {
                        const u64 p = t.prime(s, l);
                        // Centres the residue: for an odd p such as 7, p / 2 is 3 and the values
                        // run from -3 to 3.
                        r[l] = static_cast<i64>(random() % p) - static_cast<i64>(p / 2);
                    }
                    element(original, i)[s * c.block_stride + j] = pair(r[0], r[1]);
                }
        // Work starts as an exact copy, gaps included. The packed elements are made from original
        // as well, and follow each other at distance ps with no gaps.
        work.cells = original.cells;
        for (u64 i = 0; i < elements; ++i) c.store_words48(element(original, i), P() + i * ps);
    }
    // Size in vectors for n elements in the layout of element(). The terms beyond n strides are
    // slack, which has to cover the gaps that element() inserts.
    u64 padded(u64 n) const { return n * t.context.element_stride + (n >> 2) + 8 * t.context.element_stride; }
    f64x2* element(AlignedVectors& v, u64 i) const {
        // After each run of 2^gap_shift elements the addresses move on by a further gap vectors,
        // so an element's place is not simply i strides. The in-place drivers work on this same
        // layout.
        return v.data() + i * t.context.element_stride + (i >> t.context.gap_shift) * t.context.gap;
    }
    km_VST::packed128* P() { return &packed[0].x; }

    // Residue of point v of element i, slot s, lane l, in the work area or
    // (unpacked) in packed storage.
    u64 work_residue(u64 i, u64 v, u64 s, int l) {
        return residue(point_residue(lane(element(work, i)[s * t.context.block_stride + v], l)), t.prime(s, l));
    }
    u64 original_residue(u64 i, u64 v, u64 s, int l) {
        return residue(point_residue(lane(element(original, i)[s * t.context.block_stride + v], l)), t.prime(s, l));
    }
    u64 packed_residue(u64 i, u64 v, u64 s, int l) {
        // Unpacks the whole element into a fresh buffer for a single residue. That is slow, but it
        // leaves the packed storage as the driver left it.
        AlignedVectors unpacked(t.context.element_size);
        t.context.load_words48(unpacked.data(), P() + i * ps);
        return residue(point_residue(lane(unpacked[s * t.context.block_stride + v], l)), t.prime(s, l));
    }
};

TEST(VstDrivers, ForwardThenInverseInPlaceScalesByTheLength) {
    const auto t = make_installed_context(prime_sets[1], 11);
    const km_VST::Context& c = t->context;
    std::mt19937_64 random(5);
    for (int a : {4, 5, 6}) {
        for (bool element_family : {false, true}) {
            // A fresh Level for each run, because the drivers overwrite work; original then still
            // holds the input for the comparison.
            Level level(*t, a, random);
            if (element_family) {
                c.forward_element_recursive(level.work.data(), a, 0, 1, a, 0);
                c.inverse_element_recursive(level.work.data(), a, 0, 1, a, 0);
            } else {
                c.forward_position_recursive(level.work.data(), a, 0, 1, a, 0);
                c.inverse_position_recursive(level.work.data(), a, 0, 1, a, 0);
            }
            // Neither direction divides by the length, so at depth 4 each residue comes back 16
            // times as large, modulo its prime. Elements are compared at their own index: the
            // inverse must also undo the order that the forward transform leaves. Every seventh
            // point is sampled, in both lanes of both slots.
            for (u64 i = 0; i < level.elements; ++i)
                for (u64 v = 0; v < c.block_stride; v += 7)
                    for (u64 s = 0; s < 2; ++s)
                        for (int l = 0; l < 2; ++l)
                            ASSERT_EQ(level.work_residue(i, v, s, l),
                                      mul_mod(level.original_residue(i, v, s, l), level.elements, t->prime(s, l)))
                                << (element_family ? "element" : "position") << " depth " << a << " element " << i;
        }
    }
}

TEST(VstDrivers, PackedTransformsEqualTheTransformInPlace) {
    const auto t = make_installed_context(prime_sets[0], 11);
    const km_VST::Context& c = t->context;
    std::mt19937_64 random(9);
    struct Case {
        const char* name;
        int a, w;
        bool element_family, inverse;
    };
    // Position twiddles are of conjugate-pair form, so the order of a
    // position transform depends on its split: the position cases keep the
    // in-place split (a >> 1 strided levels); element transforms leave the
    // bit-reversed order whatever the split.
    const Case cases[] = {{"position, work depth 2", 5, 2, false, false}, {"element, work depth 2", 7, 2, true, false},
                          {"inverse position, work depth 2", 5, 2, false, true},
                          {"inverse element, work depth 2", 6, 2, true, true},
                          {"position, work depth 3", 7, 3, false, false},
                          {"element, fits", 4, 4, true, false}};
    for (const Case& k : cases) {
        Level level(*t, k.a, random);
        // Room for 2^w elements, gaps included. With w = 2 and a = 7 that is 4 of 128 elements, so
        // the transform has to go through the work area piece by piece.
        AlignedVectors scratch(level.padded(u64{1} << k.w));
        const int c_depth = k.a + 1;  // a sub-transform of a deeper transform: twiddle index 1
        // Both drivers get the same c_depth and index, and so the same twiddles. They run on
        // separate copies of the same elements, one in packed and one in work.
        if (k.element_family) {
            if (k.inverse) {
                c.inverse_element_packed(level.ps, k.a, level.P(), scratch.data(), k.w, c_depth, 1);
                c.inverse_element_recursive(level.work.data(), k.a, 0, 1, c_depth, 1);
            } else {
                c.forward_element_packed(level.ps, k.a, level.P(), scratch.data(), k.w, c_depth, 1);
                c.forward_element_recursive(level.work.data(), k.a, 0, 1, c_depth, 1);
            }
        } else {
            if (k.inverse) {
                c.inverse_position_packed(level.ps, k.a, level.P(), scratch.data(), k.w, c_depth, 1);
                c.inverse_position_recursive(level.work.data(), k.a, 0, 1, c_depth, 1);
            } else {
                c.forward_position_packed(level.ps, k.a, level.P(), scratch.data(), k.w, c_depth, 1);
                c.forward_position_recursive(level.work.data(), k.a, 0, 1, c_depth, 1);
            }
        }
        // Compared index by index, so the order of the results must agree as well as their values.
        for (u64 i = 0; i < level.elements; ++i)
            for (u64 v = 0; v < c.block_stride; v += 5)
                for (u64 s = 0; s < 2; ++s)
                    for (int l = 0; l < 2; ++l)
                        ASSERT_EQ(level.packed_residue(i, v, s, l), level.work_residue(i, v, s, l))
                            << k.name << " element " << i << " position " << v;
    }
}

// The weighted kernel passes (no caller in the system) against their
// definition: the weighted transform of the elements, then kernel 1 on every
// element; kernel 2 or 3 on every element, then the inverse weighted
// transform.
TEST(VstDrivers, WeightedKernelPassesEqualTheirSteps) {
    const auto t = make_installed_context(prime_sets[3], 11);
    const km_VST::Context& c = t->context;
    std::mt19937_64 random(13);
    struct Case {
        const char* name;
        int d, L;
    };
    const Case cases[] = {{"fits the work area", 4, 4}, {"beyond the work area", 5, 3}, {"work depth 2", 6, 2}};
    for (const Case& k : cases) {
        Level level(*t, k.d, random), second(*t, k.d, random);
        // Taken before any pass runs. From here on level.packed goes through the combined passes
        // and reference through the separate steps; each block below starts from the results of
        // the one before.
        std::vector<PackedCell> reference = level.packed;
        // The work area never has fewer than 2^3 + 1 = 9 elements, even for L = 2; L = 4 gives 17.
        AlignedVectors work(level.padded((u64{1} << std::max(k.L, 3)) + 1)), element(c.element_size);
        // One allocation holds both parts: the weight table from the start, and the states
        // slot_count << d vectors in. With two slots and d = 4 the states begin at vector 32.
        auto tables = [&](bool inverse) {
            auto table = std::make_unique<AlignedVectors>(c.weight_table_size(k.d));
            f64x2* states = table->data() + (c.slot_count << k.d);
            if (inverse) c.init_weights_inverse(states, table->data(), k.d + 3, k.d, 2);
            else c.init_weights_forward(states, table->data(), k.d + 3, k.d, 2);
            return table;
        };
        // Must use the same offset as tables(), since only the start of the allocation is
        // returned.
        auto states_of = [&](AlignedVectors& table) { return table.data() + (c.slot_count << k.d); };
        // Unpacks each element into the shared buffer element, lets body change it there and packs
        // it again, so body has to work on that buffer.
        auto each_element = [&](std::vector<PackedCell>& packed, auto&& body) {
            for (u64 i = 0; i < level.elements; ++i) {
                c.load_words48(element.data(), &packed[0].x + i * level.ps);
                body(i);
                c.store_words48(element.data(), &packed[0].x + i * level.ps);
            }
        };
        // The copy of level lends its packed_residue to the reference cells. The assertion returns
        // from this lambda only, so after a mismatch the later blocks still run.
        auto expect_same = [&](const char* what) {
            Level copy = level;
            copy.packed = reference;
            for (u64 i = 0; i < level.elements; ++i)
                for (u64 v = 0; v < c.block_stride; v += 3)
                    for (u64 s = 0; s < 2; ++s)
                        for (int l = 0; l < 2; ++l)
                            ASSERT_EQ(level.packed_residue(i, v, s, l), copy.packed_residue(i, v, s, l))
                                << k.name << " " << what << " element " << i << " position " << v;
        };
        {
            // Each of the two runs gets newly initialised tables of its own, so nothing one run
            // writes into them can reach the other.
            auto a = tables(false), b = tables(false);
            c.forward_kernel_weighted_packed(level.ps, k.d, level.P(), work.data(), k.L, states_of(*a), a->data(), 0);
            c.forward_weighted_packed(level.ps, k.d, &reference[0].x, work.data(), k.L, states_of(*b), b->data(), 0);
            each_element(reference, [&](u64) { c.apply_kernel1(element.data()); });
            expect_same("forward");
        }
        {
            // The weights are those of the inverse, as kernel 2 comes before the inverse
            // transform; in the forward block kernel 1 came after the forward one.
            auto a = tables(true), b = tables(true);
            c.square_kernel_weighted_packed(level.ps, k.d, level.P(), work.data(), k.L, states_of(*a), a->data(), 0);
            each_element(reference, [&](u64) { c.apply_kernel2(element.data()); });
            c.inverse_weighted_packed(level.ps, k.d, &reference[0].x, work.data(), k.L, states_of(*b), b->data(), 0);
            expect_same("square");
        }
        {
            auto a = tables(true), b = tables(true);
            AlignedVectors other(c.element_size);
            // The second operand is plain random data, not a transform, which is enough here
            // because both sides feed the same cells to kernel 3. The reference reads them after
            // this call, so the comparison also needs the pass to leave them unchanged.
            c.multiply_kernel_weighted_packed(level.ps, k.d, level.P(), second.P(), work.data(), k.L, states_of(*a),
                                              a->data(), 0);
            each_element(reference, [&](u64 i) {
                c.load_words48(other.data(), second.P() + i * second.ps);
                c.apply_kernel3(element.data(), other.data());
            });
            c.inverse_weighted_packed(level.ps, k.d, &reference[0].x, work.data(), k.L, states_of(*b), b->data(), 0);
            expect_same("multiply");
        }
    }
}

}  // namespace
