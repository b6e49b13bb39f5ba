// The load and store passes: the strided leaves of the transform, where
// blocks cross between the packed form and the working buffer together with
// the first forward or last inverse radix-4 or radix-8 step. All arithmetic
// is point by point, so unpacking every block before the step, or packing
// every block after it, gives the same doubles as any order that keeps each
// butterfly after the two that produce its blocks.
#include <cstdint>

#include "kalvex/mul/vst/v2/passes/pass_context.h"
#include "kalvex/mul/vst/v2/passes/transform.h"

namespace km_VSTv2 {
namespace {

// Ties the R working blocks of one butterfly to their R packed counterparts. Every pass below
// builds one on the stack: a load calls unpack and then the forward step on x, a store runs the
// inverse step on x and then calls pack. It owns no storage; x points to the working blocks, and
// level and pass are references that must outlive it.
template <int R>
struct Blocks {
    double* x[R];
    const Transform& level;
    const Pass& pass;
    // The stride t counts packed rows, not doubles. With t = 3 and 40 doubles to a packed row, row
    // is 120, and an R = 4 pass uses P, P + 120, P + 240 and P + 360.
    uint64_t row;  // doubles between the packed blocks of the pass

    // The strides are independent: s spaces the blocks in X, t those in the packed buffer, so the
    // two sides may have different layouts.
    Blocks(const Transform& level_, const Pass& pass_, double* X, uint64_t s, uint64_t t)
        : level(level_), pass(pass_), row(t * simd::packed_row_doubles(level_)) {
        // Must run before unpack, pack or a butterfly, since all of them reach the working blocks
        // through x alone.
        simd::gather_blocks(level, X, s, R, x);
    }
    // Overwrites all R working blocks, so their earlier contents don't matter; P is only read.
    void unpack(const double* P) {
        for (int k = 0; k < R; ++k) pass.load_words48(x[k], P + k * row);
    }
    // Rounds to 48-bit words, so it has to follow the last butterfly of the pass: packing earlier
    // would store the step's inputs instead of its results.
    void pack(double* P) const {
        for (int k = 0; k < R; ++k) pass.round_to_words48(x[k], P + k * row);
    }
};

}  // namespace

void Transform::load_columns_r4(const Pass& pass, double* X, uint64_t s, const double* P, uint64_t t, int r,
                                uint64_t j) const {
    Blocks<4> blocks(*this, pass, X, s, t);
    blocks.unpack(P);
    pass.forward_radix4_columns(blocks.x[0], blocks.x[1], blocks.x[2], blocks.x[3], r, j);
}

// The inverse step works in place, so afterwards the blocks in X hold its unrounded results, not
// the inputs they came with.
void Transform::store_columns_r4(const Pass& pass, double* X, uint64_t s, double* P, uint64_t t, int r,
                                 uint64_t j) const {
    Blocks<4> blocks(*this, pass, X, s, t);
    pass.inverse_radix4_columns(blocks.x[0], blocks.x[1], blocks.x[2], blocks.x[3], r, j);
    blocks.pack(P);
}

// Takes no position j, unlike load_level_r4, because the first-step butterfly needs only r.
void Transform::load_level_r4_first(const Pass& pass, double* X, uint64_t s, const double* P, uint64_t t,
                                    int r) const {
    Blocks<4> blocks(*this, pass, X, s, t);
    blocks.unpack(P);
    pass.forward_radix4_first(blocks.x[0], blocks.x[1], blocks.x[2], blocks.x[3], r);
}

void Transform::store_level_r4_first(const Pass& pass, double* X, uint64_t s, double* P, uint64_t t,
                                     int r) const {
    Blocks<4> blocks(*this, pass, X, s, t);
    pass.inverse_radix4_first(blocks.x[0], blocks.x[1], blocks.x[2], blocks.x[3], r);
    blocks.pack(P);
}

void Transform::load_level_r4(const Pass& pass, double* X, uint64_t s, const double* P, uint64_t t, int r,
                              uint64_t j) const {
    Blocks<4> blocks(*this, pass, X, s, t);
    blocks.unpack(P);
    pass.forward_radix4(blocks.x[0], blocks.x[1], blocks.x[2], blocks.x[3], r, j);
}

void Transform::store_level_r4(const Pass& pass, double* X, uint64_t s, double* P, uint64_t t, int r,
                               uint64_t j) const {
    Blocks<4> blocks(*this, pass, X, s, t);
    pass.inverse_radix4(blocks.x[0], blocks.x[1], blocks.x[2], blocks.x[3], r, j);
    blocks.pack(P);
}

// Radix-8 steps take the whole pointer array, so the order set by gather_blocks is the butterfly's
// input order, and unpack must pair packed block k with x[k].
void Transform::load_columns_r8(const Pass& pass, double* X, uint64_t s, const double* P, uint64_t t, int r,
                                uint64_t j) const {
    Blocks<8> blocks(*this, pass, X, s, t);
    blocks.unpack(P);
    pass.forward_radix8_columns(blocks.x, r, j);
}

void Transform::store_columns_r8(const Pass& pass, double* X, uint64_t s, double* P, uint64_t t, int r,
                                 uint64_t j) const {
    Blocks<8> blocks(*this, pass, X, s, t);
    pass.inverse_radix8_columns(blocks.x, r, j);
    blocks.pack(P);
}

void Transform::load_level_r8_first(const Pass& pass, double* X, uint64_t s, const double* P, uint64_t t,
                                    int r) const {
    Blocks<8> blocks(*this, pass, X, s, t);
    blocks.unpack(P);
    pass.forward_radix8_first(blocks.x, r);
}

// Touches eight packed blocks, the last starting at P + 7 * row, so the packed buffer must reach
// past that by one block.
void Transform::store_level_r8_first(const Pass& pass, double* X, uint64_t s, double* P, uint64_t t,
                                     int r) const {
    Blocks<8> blocks(*this, pass, X, s, t);
    pass.inverse_radix8_first(blocks.x, r);
    blocks.pack(P);
}

void Transform::load_level_r8(const Pass& pass, double* X, uint64_t s, const double* P, uint64_t t, int r,
                              uint64_t j) const {
    Blocks<8> blocks(*this, pass, X, s, t);
    blocks.unpack(P);
    pass.forward_radix8(blocks.x, r, j);
}

// Mirrors load_level_r8: the same s, t, r and j address the same blocks, with the step and the
// format conversion in reverse order.
void Transform::store_level_r8(const Pass& pass, double* X, uint64_t s, double* P, uint64_t t, int r,
                               uint64_t j) const {
    Blocks<8> blocks(*this, pass, X, s, t);
    pass.inverse_radix8(blocks.x, r, j);
    blocks.pack(P);
}

}  // namespace km_VSTv2
