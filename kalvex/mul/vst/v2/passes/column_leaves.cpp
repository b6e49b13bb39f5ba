// The leaves of the in-cache column stage: four or eight consecutive blocks
// finish their forward transform (last column stages, block kernel, packing)
// or start their inverse one (unpacking, square or product with the block
// kernel, first column stages) while they stay in cache. Stage s pairs block
// k with k + 2^(s-1) and uses twiddle block k mod 2^(s-1) of column row
// s + block_shift.
#include <cstdint>

#include "kalvex/mul/vst/v2/passes/pass_context.h"
#include "kalvex/mul/vst/v2/passes/transform.h"

namespace km_VSTv2 {
namespace {

using simd::PassContext;
using Column = PassContext::Sweep::Column;

struct Leaf {
    const Transform& level;
    const Pass& pass;
    PassContext c;
    double* x[9];  // the group's blocks and the block after it

    Leaf(const Transform& level_, const Pass& pass_, double* data) : level(level_), pass(pass_), c(pass_) {
        simd::gather_blocks(level, data, 1, 9, x);
    }
    Column F(int stage, uint64_t block) const {
        return PassContext::Sweep::column(pass.forward_column_rows[stage + pass.block_shift], block,
                                          static_cast<uint64_t>(pass.b));
    }
    Column I(int stage, uint64_t block) const {
        return PassContext::Sweep::column(pass.inverse_column_rows[stage + pass.block_shift], block,
                                          static_cast<uint64_t>(pass.b));
    }
    const double* packed_block(const double* packed, int k) const {
        return packed + k * simd::packed_row_doubles(level);
    }
    double* packed_block(double* packed, int k) const { return packed + k * simd::packed_row_doubles(level); }

    void fmul(int p, int q, const Column& w) const { c.sweep.fmul(x[p], x[q], w); }
    void fredmul(int p, int q, const Column& w) const { c.sweep.fredmul(x[p], x[q], w); }
    void iredmul(int p, int q, const Column& w) const { c.sweep.iredmul(x[p], x[q], w); }
    void imul(int p, int q, const Column& w) const { c.sweep.imul(x[p], x[q], w); }

    void finish(int k, double* packed) const {
        pass.forward_kernel(pass, x[k]);
        pass.round_to_words48(x[k], packed_block(packed, k));
    }
    // Forward: stage 1 on the pair (k, k+1), then both blocks finished.
    void finish_pair(int k, double* packed) const {
        fredmul(k, k + 1, F(1, 0));
        finish(k, packed);
        finish(k + 1, packed);
    }
};

// The start of one block of the square and multiply leaves. The multiply
// start uses the block after the group as the spare block for operand B, so
// blocks start one at a time.
struct SquareStart {
    const double* packed;
    void operator()(const Leaf& leaf, int k) const {
        leaf.pass.load_words48(leaf.x[k], leaf.packed_block(packed, k));
        leaf.pass.square_kernel(leaf.pass, leaf.x[k]);
    }
};
struct MultiplyStart {
    const double* packed_a;
    const double* packed_b;
    int spare;
    void operator()(const Leaf& leaf, int k) const {
        leaf.pass.load_words48(leaf.x[k], leaf.packed_block(packed_a, k));
        leaf.pass.load_words48(leaf.x[spare], leaf.packed_block(packed_b, k));
        leaf.pass.multiply_kernel(leaf.pass, leaf.x[k], leaf.x[spare]);
    }
};

// Inverse: both blocks of a pair started, then stage 1 on them.
template <class Start>
void start_pair(const Leaf& leaf, const Start& start, int k) {
    start(leaf, k);
    start(leaf, k + 1);
    leaf.iredmul(k, k + 1, leaf.I(1, 0));
}

void forward4(const Leaf& leaf, double* packed) {
    leaf.fmul(0, 2, leaf.F(2, 0));
    leaf.fmul(1, 3, leaf.F(2, 1));
    leaf.finish_pair(0, packed);
    leaf.finish_pair(2, packed);
}

template <class Start>
void inverse4(const Leaf& leaf, const Start& start) {
    start_pair(leaf, start, 0);
    start_pair(leaf, start, 2);
    leaf.imul(0, 2, leaf.I(2, 0));
    leaf.imul(1, 3, leaf.I(2, 1));
}

void forward8(const Leaf& leaf, double* packed) {
    leaf.fmul(0, 4, leaf.F(3, 0));
    leaf.fmul(2, 6, leaf.F(3, 2));
    leaf.fmul(0, 2, leaf.F(2, 0));
    leaf.fmul(1, 5, leaf.F(3, 1));
    leaf.fmul(3, 7, leaf.F(3, 3));
    leaf.fmul(1, 3, leaf.F(2, 1));
    leaf.finish_pair(0, packed);
    leaf.finish_pair(2, packed);
    leaf.fmul(4, 6, leaf.F(2, 0));
    leaf.fmul(5, 7, leaf.F(2, 1));
    leaf.finish_pair(4, packed);
    leaf.finish_pair(6, packed);
}

template <class Start>
void inverse8(const Leaf& leaf, const Start& start) {
    start_pair(leaf, start, 0);
    start_pair(leaf, start, 2);
    leaf.imul(0, 2, leaf.I(2, 0));
    leaf.imul(1, 3, leaf.I(2, 1));
    start_pair(leaf, start, 4);
    start_pair(leaf, start, 6);
    leaf.imul(4, 6, leaf.I(2, 0));
    leaf.imul(0, 4, leaf.I(3, 0));
    leaf.imul(2, 6, leaf.I(3, 2));
    leaf.imul(5, 7, leaf.I(2, 1));
    leaf.imul(1, 5, leaf.I(3, 1));
    leaf.imul(3, 7, leaf.I(3, 3));
}

}  // namespace

void Transform::forward_column_r4(const Pass& pass, double* data, double* packed) const {
    forward4(Leaf(*this, pass, data), packed);
}

void Transform::square_column_r4(const Pass& pass, double* data, const double* packed) const {
    inverse4(Leaf(*this, pass, data), SquareStart{packed});
}

void Transform::multiply_column_r4(const Pass& pass, double* data, const double* packed_a,
                                   const double* packed_b) const {
    inverse4(Leaf(*this, pass, data), MultiplyStart{packed_a, packed_b, 4});
}

void Transform::forward_column_r8(const Pass& pass, double* data, double* packed) const {
    forward8(Leaf(*this, pass, data), packed);
}

void Transform::square_column_r8(const Pass& pass, double* data, const double* packed) const {
    inverse8(Leaf(*this, pass, data), SquareStart{packed});
}

void Transform::multiply_column_r8(const Pass& pass, double* data, const double* packed_a,
                                   const double* packed_b) const {
    inverse8(Leaf(*this, pass, data), MultiplyStart{packed_a, packed_b, 8});
}

}  // namespace km_VSTv2
