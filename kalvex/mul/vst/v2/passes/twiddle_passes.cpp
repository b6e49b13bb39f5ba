// The twiddle levels of the out-of-cache stage: the last forward radix-4 or
// radix-8 step of a group of working blocks with its running twiddles and
// packing, and the mirror images.
#include <cstdint>

#include "kalvex/mul/vst/v2/passes/pass_context.h"
#include "kalvex/mul/vst/v2/passes/transform.h"

namespace km_VSTv2 {

using simd::PassContext;

// Works through the group in two steps: blocks two apart are combined first, then
// pass.forward_twiddle takes the neighbours (0,1) and (2,3). A pair can be packed right after that
// call because no later step here touches it.
void Transform::forward_twiddle_r4(const Pass& pass, double* X, uint64_t s, double* P, uint64_t t,
                                   TwiddleSlot* slot) const {
    const PassContext c(pass);
    double* x[4];
    simd::gather_blocks(*this, X, s, 4, x);
    // Block k of the group is packed at P + k * row, so t sets the spacing of the rows. With t =
    // 3, block 2 starts 6 * packed_row_doubles doubles after P.
    const uint64_t row = t * simd::packed_row_doubles(*this);
    c.sweep.plain(x[0], x[2]);
    c.sweep.fmul(x[1], x[3], c.sweep.level(pass.forward_level_rows[2][1]));
    for (int k = 0; k < 4; k += 2) {
        pass.forward_twiddle(x[k], x[k + 1], slot + k);
        pass.round_to_words48(x[k], P + k * row);
        pass.round_to_words48(x[k + 1], P + (k + 1) * row);
    }
}

// Same scheme as the radix-4 version with one more level in front: the pair distances are 4, then
// 2, then 1, the last inside pass.forward_twiddle.
void Transform::forward_twiddle_r8(const Pass& pass, double* X, uint64_t s, double* P, uint64_t t,
                                   TwiddleSlot* slot) const {
    const PassContext c(pass);
    double* x[8];
    simd::gather_blocks(*this, X, s, 8, x);
    const uint64_t row = t * simd::packed_row_doubles(*this);
    const double* w3 = pass.forward_level_rows[3];
    c.sweep.plain(x[0], x[4]);
    for (int k = 1; k < 4; ++k) c.sweep.fmul(x[k], x[k + 4], c.sweep.level(w3[k]));
    // One entry serves twice: as the factor of pair (2,6) in the first level and of the odd pair
    // in both halves of the second.
    const auto quarter = c.sweep.level(w3[2]);
    // After the first level no pair crosses between blocks 0..3 and 4..7, so each half is finished
    // and packed on its own. For h = 4 the pairs are (4,6) and (5,7), then (4,5) and (6,7) with
    // slot + 4 and slot + 6.
    for (int h = 0; h < 8; h += 4) {
        c.sweep.plain(x[h], x[h + 2]);
        c.sweep.fmul(x[h + 1], x[h + 3], quarter);
        for (int k = h; k < h + 4; k += 2) {
            pass.forward_twiddle(x[k], x[k + 1], slot + k);
            pass.round_to_words48(x[k], P + k * row);
            pass.round_to_words48(x[k + 1], P + (k + 1) * row);
        }
    }
}

// Undoes the forward order: neighbours first, then blocks two apart. P has to be laid out with the
// same t that the forward step used, or the wrong rows are loaded.
void Transform::inverse_twiddle_r4(const Pass& pass, double* X, uint64_t s, const double* P, uint64_t t,
                                   TwiddleSlot* slot) const {
    const PassContext c(pass);
    double* x[4];
    simd::gather_blocks(*this, X, s, 4, x);
    const uint64_t row = t * simd::packed_row_doubles(*this);
    for (int k = 0; k < 4; k += 2) {
        // Both blocks of a pair must be loaded before inverse_twiddle, which works on them in
        // place of whatever X held.
        pass.load_words48(x[k], P + k * row);
        pass.load_words48(x[k + 1], P + (k + 1) * row);
        pass.inverse_twiddle(x[k], x[k + 1], slot + k);
    }
    c.sweep.plain(x[0], x[2]);
    c.sweep.imul(x[1], x[3], c.sweep.level(pass.inverse_level_rows[2][1]));
}

void Transform::inverse_twiddle_r8(const Pass& pass, double* X, uint64_t s, const double* P, uint64_t t,
                                   TwiddleSlot* slot) const {
    const PassContext c(pass);
    double* x[8];
    simd::gather_blocks(*this, X, s, 8, x);
    const uint64_t row = t * simd::packed_row_doubles(*this);
    const double* u3 = pass.inverse_level_rows[3];
    const auto quarter = c.sweep.level(u3[2]);
    for (int h = 0; h < 8; h += 4) {
        for (int k = h; k < h + 4; k += 2) {
            pass.load_words48(x[k], P + k * row);
            pass.load_words48(x[k + 1], P + (k + 1) * row);
            pass.inverse_twiddle(x[k], x[k + 1], slot + k);
        }
        // Needs all four blocks of this half, so it waits until the inner loop has loaded and
        // twiddled both neighbour pairs.
        c.sweep.plain(x[h], x[h + 2]);
        c.sweep.imul(x[h + 1], x[h + 3], quarter);
    }
    // The distance-4 level joins the two halves and therefore comes last.
    c.sweep.plain(x[0], x[4]);
    for (int k = 1; k < 4; ++k) c.sweep.imul(x[k], x[k + 4], c.sweep.level(u3[k]));
}

}  // namespace km_VSTv2
