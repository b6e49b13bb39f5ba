// The recursive drivers by name, through test-only calls: forward then
// inverse in place gives 2^a times the elements; a transform through packed
// storage with a small work area gives, residue for residue, the transform in
// place of the unpacked elements.
#include <gtest/gtest.h>

#include <random>

#include "kalvex/mul/vst/v1/tests/test_context.h"

namespace {

using namespace vst_v1_test;

struct PackedCell {
    km_VST::packed128 x;
};

struct Level {
    const TestContext& t;
    int a;
    u64 elements;
    AlignedVectors work, original;
    std::vector<PackedCell> packed;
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
                        r[l] = static_cast<i64>(random() % p) - static_cast<i64>(p / 2);
                    }
                    element(original, i)[s * c.block_stride + j] = pair(r[0], r[1]);
                }
        work.cells = original.cells;
        for (u64 i = 0; i < elements; ++i) c.store_words48(element(original, i), P() + i * ps);
    }
    u64 padded(u64 n) const { return n * t.context.element_stride + (n >> 2) + 8 * t.context.element_stride; }
    f64x2* element(AlignedVectors& v, u64 i) const {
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
            Level level(*t, a, random);
            if (element_family) {
                c.forward_element_recursive(level.work.data(), a, 0, 1, a, 0);
                c.inverse_element_recursive(level.work.data(), a, 0, 1, a, 0);
            } else {
                c.forward_position_recursive(level.work.data(), a, 0, 1, a, 0);
                c.inverse_position_recursive(level.work.data(), a, 0, 1, a, 0);
            }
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
        AlignedVectors scratch(level.padded(u64{1} << k.w));
        const int c_depth = k.a + 1;  // a sub-transform of a deeper transform: twiddle index 1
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
        for (u64 i = 0; i < level.elements; ++i)
            for (u64 v = 0; v < c.block_stride; v += 5)
                for (u64 s = 0; s < 2; ++s)
                    for (int l = 0; l < 2; ++l)
                        ASSERT_EQ(level.packed_residue(i, v, s, l), level.work_residue(i, v, s, l))
                            << k.name << " element " << i << " position " << v;
    }
}

}  // namespace
