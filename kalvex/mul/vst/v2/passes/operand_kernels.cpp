// The kernels that begin a forward transform from the operand words (through
// the input converter) and end an inverse one into the result words (through
// the output converter), on 4 or 8 positions of a point buffer, for every
// prime of the level. Their butterflies are the radix steps and twiddle
// passes of the transform; the weighted forms multiply position k by
// psi^(j + k*M) before (forward) or psi^-(j + k*M) after (inverse), psi the
// root of the level row one deeper.
#include <cstdint>

#include "kalvex/mul/vst/v2/passes/kernel.h"
#include "kalvex/mul/vst/v2/passes/pass_context.h"

namespace km_VSTv2 {
namespace {

// The first form is for position j = 0, where several twiddles are one and their products are
// dropped; the indexed form takes the other positions too. A first kernel used at another j would
// give wrong points, while an indexed one at j = 0 gives the same residues with more products.
enum class Form { first, indexed };

// The blocks of prime i at the R positions base + k*s*position_pitch.
template <int R>
void prime_blocks(const Transform& level, double* base, uint64_t s, int i, double* x[R]) {
    // The factor 2 turns vectors into doubles, since the pitches count 16-byte vectors. With s =
    // 4, position_pitch 51 and point_pitch 17, prime 1 at k = 2 starts at 2 * (408 + 17) = 850
    // doubles.
    for (int k = 0; k < R; ++k)
        x[k] = base + 2 * (static_cast<uint64_t>(k) * s * level.position_pitch + static_cast<uint64_t>(i) * level.point_pitch);
}

// Weights of positions k = first_k .. R-1: row d + 1, index j + k*M.
template <int R>
void apply_weights(const Pass& pass, double* x[R], const double* row, int first_k, uint64_t j, uint64_t M) {
    const simd::PassContext c(pass);
    // Row d + 1 holds 2^d points, and with j < M the largest index j + (R - 1)*M stays below R*M =
    // 2^d. For R = 4, d = 5 and j = 3, M is 8 and the entries are 3, 11, 19 and 27 of 32. One
    // weight serves all points of a block.
    for (int k = first_k; k < R; ++k) c.sweep.weight(x[k], c.sweep.level(row[j + k * M]));
}

// Fills the R positions from the operand, then takes each prime through its weights and one radix
// step in place. Callers need d >= log2 R and j < 2^(d - log2 R); the weighted forms also need
// level row d + 1, because an unbuilt row is null.
template <int R, Form F, bool Weighted>
void input(const Transform& level, const roi_t& converter, uint64_t first, uint64_t step, double* base, uint64_t s,
           int d, uint64_t j, void* scratch) {
    // All R positions are filled before any step runs, because the butterflies combine blocks of
    // different positions. With first = 5 and step = 16, a radix-4 call reads operand indices 5,
    // 21, 37 and 53.
    for (int k = 0; k < R; ++k)
        converter.read_words(base + 2 * static_cast<uint64_t>(k) * s * level.position_pitch, first + k * step, scratch);
    const int layers = R == 4 ? 2 : 3;
    // Distance between the R positions inside a sub-transform of 2^d blocks: d = 5 gives 32 / 4 =
    // 8 for radix 4 and 32 / 8 = 4 for radix 8. With d below layers the shift count would be
    // negative, which C++ leaves undefined.
    const uint64_t M = uint64_t{1} << (d - layers);
    for (int i = 0; i < level.count; ++i) {
        const Pass& pass = *level.passes[i];
        double* x[R];
        prime_blocks<R>(level, base, s, i, x);
        // Position 0 carries the weight one, which the first form leaves out.
        if (Weighted) apply_weights<R>(pass, x, pass.forward_level_rows[d + 1], F == Form::first ? 1 : 0, j, M);
        // The weights must already be in the blocks here: once the step has mixed the positions, a
        // factor per position can no longer be applied.
        if constexpr (R == 4) {
            F == Form::first ? pass.forward_radix4_first(x[0], x[1], x[2], x[3], d)
                             : pass.forward_radix4(x[0], x[1], x[2], x[3], d, j);
        } else {
            F == Form::first ? pass.forward_radix8_first(x, d) : pass.forward_radix8(x, d, j);
        }
    }
}

// Runs the path of input backwards: radix step, weights, conversion. No entry of Pass::scale is
// applied here, so the factor R that an inverse step leaves is still in the points handed to the
// converter.
template <int R, Form F, bool Weighted>
uint64_t output(const Transform& level, roo_t& converter, uint64_t first, uint64_t step, double* base, uint64_t s,
                int d, uint64_t j, void* scratch) {
    const int layers = R == 4 ? 2 : 3;
    const uint64_t M = uint64_t{1} << (d - layers);
    // This loop has to finish for all primes before the writes below, as write_words gets the
    // address of a whole position and no prime index.
    for (int i = 0; i < level.count; ++i) {
        const Pass& pass = *level.passes[i];
        double* x[R];
        prime_blocks<R>(level, base, s, i, x);
        if constexpr (R == 4) {
            F == Form::first ? pass.inverse_radix4_first(x[0], x[1], x[2], x[3], d)
                             : pass.inverse_radix4(x[0], x[1], x[2], x[3], d, j);
        } else {
            F == Form::first ? pass.inverse_radix8_first(x, d) : pass.inverse_radix8(x, d, j);
        }
        // The weights follow the step because only its outputs belong to single positions again,
        // each of which can take its own psi^-(j + k*M).
        if (Weighted) apply_weights<R>(pass, x, pass.inverse_level_rows[d + 1], F == Form::first ? 1 : 0, j, M);
    }
    uint64_t check = 0;
    // The results are joined by a plain or, without short circuit, so all R positions are written
    // even if an early one returns nonzero.
    for (int k = 0; k < R; ++k)
        check |= converter.write_words(base + 2 * static_cast<uint64_t>(k) * s * level.position_pitch,
                                       first + k * step, scratch);
    // Zero exactly when each of the R writes returned zero; a set bit does not tell which position
    // it came from.
    return check;
}

// The twiddle-fused stages: R consecutive positions of the point area, the
// twiddle level of every prime with its slots, packed position k at
// packed + k*s*packed_pitch. The weights here are the position part only
// (row log2 R + 1); the point part lives in the weighted slots.
template <int R, bool Weighted>
void input_twiddle(const Transform& level, const roi_t& converter, uint64_t a, uint64_t step, double* points,
                   double* packed, uint64_t s, const TwiddleState& state, void* scratch) {
    // The positions lie side by side in the point area, while their operand indices are still step
    // apart.
    for (int k = 0; k < R; ++k) converter.read_words(points + 2 * k * level.position_pitch, a + k * step, scratch);
    const int layers = R == 4 ? 2 : 3;
    for (int i = 0; i < level.count; ++i) {
        const Pass& pass = *level.passes[i];
        double* x[R];
        prime_blocks<R>(level, points, 1, i, x);
        // With j = 0 and M = 1 the index is k itself: entries 1 to 3 of row 3 for radix 4, entries
        // 1 to 7 of row 4 for radix 8. Position 0 is skipped because its weight is one.
        if (Weighted) apply_weights<R>(pass, x, pass.forward_level_rows[layers + 1], 1, 0, 1);
        double* P = packed + 2 * static_cast<uint64_t>(i) * level.packed_block;
        // Each prime has a run of 2^log2_slots slots: with log2_slots = 3, prime 2 starts at slot
        // 16. The state is const but its slots are not: a pass advances the slots it uses by b
        // positions, so successive calls must follow the order of the points.
        TwiddleSlot* slots = state.slots + (static_cast<uint64_t>(i) << state.log2_slots);
        // The pass itself is handed x[0] and level.count; the remaining entries of x serve the
        // weights alone.
        R == 4 ? level.forward_twiddle_r4(pass, x[0], level.count, P, s, slots)
               : level.forward_twiddle_r8(pass, x[0], level.count, P, s, slots);
    }
}

// Takes packed blocks back into the point area and from there to the result words. The packed side
// is only read; points is work space that the call overwrites.
template <int R, bool Weighted>
uint64_t output_twiddle(const Transform& level, roo_t& converter, uint64_t a, uint64_t step, double* points,
                        const double* packed, uint64_t s, const TwiddleState& state, void* scratch) {
    const int layers = R == 4 ? 2 : 3;
    for (int i = 0; i < level.count; ++i) {
        const Pass& pass = *level.passes[i];
        double* x[R];
        prime_blocks<R>(level, points, 1, i, x);
        const double* P = packed + 2 * static_cast<uint64_t>(i) * level.packed_block;
        // The inverse pass advances its slots too, so repeating a call with the same state would
        // meet different twiddles.
        TwiddleSlot* slots = state.slots + (static_cast<uint64_t>(i) << state.log2_slots);
        R == 4 ? level.inverse_twiddle_r4(pass, x[0], level.count, P, s, slots)
               : level.inverse_twiddle_r8(pass, x[0], level.count, P, s, slots);
        // The pass has to run first, since it is what fills these blocks from the packed data.
        if (Weighted) apply_weights<R>(pass, x, pass.inverse_level_rows[layers + 1], 1, 0, 1);
    }
    uint64_t check = 0;
    for (int k = 0; k < R; ++k)
        check |= converter.write_words(points + 2 * k * level.position_pitch, a + k * step, scratch);
    return check;
}

}  // namespace

// Fixes j at 0, the position the first form is made for; d must be at least 2.
void Kernel::roi_r4(const Transform& level, const roi_t& converter, uint64_t first, uint64_t step, double* base,
                    uint64_t s, int d, void* scratch) {
    input<4, Form::first, false>(level, converter, first, step, base, s, d, 0, scratch);
}
// Here j must stay below 2^(d - 2), so d = 4 allows 0 to 3.
void Kernel::roi_r4_indexed(const Transform& level, const roi_t& converter, uint64_t first, uint64_t step,
                            double* base, uint64_t s, int d, uint64_t j, void* scratch) {
    input<4, Form::indexed, false>(level, converter, first, step, base, s, d, j, scratch);
}
void Kernel::roi_r4_weighted(const Transform& level, const roi_t& converter, uint64_t first, uint64_t step,
                             double* base, uint64_t s, int d, void* scratch) {
    input<4, Form::first, true>(level, converter, first, step, base, s, d, 0, scratch);
}
// Reads forward level rows d - 1 and d for the twiddles and d + 1 for the weights. At d = 4 and j
// = 1 the weights are entries 1, 5, 9 and 13 of row 5.
void Kernel::roi_r4_weighted_indexed(const Transform& level, const roi_t& converter, uint64_t first, uint64_t step,
                                     double* base, uint64_t s, int d, uint64_t j, void* scratch) {
    input<4, Form::indexed, true>(level, converter, first, step, base, s, d, j, scratch);
}
// Three layers are done at once, so d must be at least 3.
void Kernel::roi_r8(const Transform& level, const roi_t& converter, uint64_t first, uint64_t step, double* base,
                    uint64_t s, int d, void* scratch) {
    input<8, Form::first, false>(level, converter, first, step, base, s, d, 0, scratch);
}
// The bound on j is 2^(d - 3), half that of the radix-4 form at the same depth, as eight positions
// lie closer together than four.
void Kernel::roi_r8_indexed(const Transform& level, const roi_t& converter, uint64_t first, uint64_t step,
                            double* base, uint64_t s, int d, uint64_t j, void* scratch) {
    input<8, Form::indexed, false>(level, converter, first, step, base, s, d, j, scratch);
}
void Kernel::roi_r8_weighted(const Transform& level, const roi_t& converter, uint64_t first, uint64_t step,
                             double* base, uint64_t s, int d, void* scratch) {
    input<8, Form::first, true>(level, converter, first, step, base, s, d, 0, scratch);
}
// At d = 4 and j = 1, M is 2 and the eight weights are the odd entries 1 to 15 of row 5.
void Kernel::roi_r8_weighted_indexed(const Transform& level, const roi_t& converter, uint64_t first, uint64_t step,
                                     double* base, uint64_t s, int d, uint64_t j, void* scratch) {
    input<8, Form::indexed, true>(level, converter, first, step, base, s, d, j, scratch);
}

uint64_t Kernel::roo_r4(const Transform& level, roo_t& converter, uint64_t first, uint64_t step, double* base,
                        uint64_t s, int d, void* scratch) {
    return output<4, Form::first, false>(level, converter, first, step, base, s, d, 0, scratch);
}
uint64_t Kernel::roo_r4_indexed(const Transform& level, roo_t& converter, uint64_t first, uint64_t step,
                                double* base, uint64_t s, int d, uint64_t j, void* scratch) {
    return output<4, Form::indexed, false>(level, converter, first, step, base, s, d, j, scratch);
}
// Removes the weights of roi_r4_weighted at the same d. Pairing a weighted form with an unweighted
// one would leave a power of psi on positions 1 to 3.
uint64_t Kernel::roo_r4_weighted(const Transform& level, roo_t& converter, uint64_t first, uint64_t step,
                                 double* base, uint64_t s, int d, void* scratch) {
    return output<4, Form::first, true>(level, converter, first, step, base, s, d, 0, scratch);
}
uint64_t Kernel::roo_r4_weighted_indexed(const Transform& level, roo_t& converter, uint64_t first, uint64_t step,
                                         double* base, uint64_t s, int d, uint64_t j, void* scratch) {
    return output<4, Form::indexed, true>(level, converter, first, step, base, s, d, j, scratch);
}
uint64_t Kernel::roo_r8(const Transform& level, roo_t& converter, uint64_t first, uint64_t step, double* base,
                        uint64_t s, int d, void* scratch) {
    return output<8, Form::first, false>(level, converter, first, step, base, s, d, 0, scratch);
}
uint64_t Kernel::roo_r8_indexed(const Transform& level, roo_t& converter, uint64_t first, uint64_t step,
                                double* base, uint64_t s, int d, uint64_t j, void* scratch) {
    return output<8, Form::indexed, false>(level, converter, first, step, base, s, d, j, scratch);
}
uint64_t Kernel::roo_r8_weighted(const Transform& level, roo_t& converter, uint64_t first, uint64_t step,
                                 double* base, uint64_t s, int d, void* scratch) {
    return output<8, Form::first, true>(level, converter, first, step, base, s, d, 0, scratch);
}
// Needs inverse level rows d - 2 to d for the three layers and d + 1 for the weights.
uint64_t Kernel::roo_r8_weighted_indexed(const Transform& level, roo_t& converter, uint64_t first, uint64_t step,
                                         double* base, uint64_t s, int d, uint64_t j, void* scratch) {
    return output<8, Form::indexed, true>(level, converter, first, step, base, s, d, j, scratch);
}

void Kernel::roi_twiddle_r4(const Transform& level, const roi_t& converter, uint64_t a, uint64_t step,
                            double* points, double* packed, uint64_t s, const TwiddleState& state, void* scratch) {
    input_twiddle<4, false>(level, converter, a, step, points, packed, s, state, scratch);
}
// The state must carry slots built for the weighted transform, or the points would get the
// position part of the weight alone.
void Kernel::roi_twiddle_r4_weighted(const Transform& level, const roi_t& converter, uint64_t a, uint64_t step,
                                     double* points, double* packed, uint64_t s, const TwiddleState& state,
                                     void* scratch) {
    input_twiddle<4, true>(level, converter, a, step, points, packed, s, state, scratch);
}
void Kernel::roi_twiddle_r8(const Transform& level, const roi_t& converter, uint64_t a, uint64_t step,
                            double* points, double* packed, uint64_t s, const TwiddleState& state, void* scratch) {
    input_twiddle<8, false>(level, converter, a, step, points, packed, s, state, scratch);
}
void Kernel::roi_twiddle_r8_weighted(const Transform& level, const roi_t& converter, uint64_t a, uint64_t step,
                                     double* points, double* packed, uint64_t s, const TwiddleState& state,
                                     void* scratch) {
    input_twiddle<8, true>(level, converter, a, step, points, packed, s, state, scratch);
}
uint64_t Kernel::roo_twiddle_r4(const Transform& level, roo_t& converter, uint64_t a, uint64_t step, double* points,
                                const double* packed, uint64_t s, const TwiddleState& state, void* scratch) {
    return output_twiddle<4, false>(level, converter, a, step, points, packed, s, state, scratch);
}
uint64_t Kernel::roo_twiddle_r4_weighted(const Transform& level, roo_t& converter, uint64_t a, uint64_t step,
                                         double* points, const double* packed, uint64_t s,
                                         const TwiddleState& state, void* scratch) {
    return output_twiddle<4, true>(level, converter, a, step, points, packed, s, state, scratch);
}
uint64_t Kernel::roo_twiddle_r8(const Transform& level, roo_t& converter, uint64_t a, uint64_t step, double* points,
                                const double* packed, uint64_t s, const TwiddleState& state, void* scratch) {
    return output_twiddle<8, false>(level, converter, a, step, points, packed, s, state, scratch);
}
// Needs weighted inverse slots in the state, plus inverse level row 4 for the position part.
uint64_t Kernel::roo_twiddle_r8_weighted(const Transform& level, roo_t& converter, uint64_t a, uint64_t step,
                                         double* points, const double* packed, uint64_t s,
                                         const TwiddleState& state, void* scratch) {
    return output_twiddle<8, true>(level, converter, a, step, points, packed, s, state, scratch);
}

}  // namespace km_VSTv2
