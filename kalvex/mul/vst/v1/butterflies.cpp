// Radix-4 and radix-8 steps over whole elements: every vector position of
// the blocks is an independent butterfly, every slot uses its own kernel data.
// Forward steps are decimation in frequency (outputs in bit-reversed
// frequency order), inverse steps decimation in time; the multiplier of every
// product is the constant side (root, twiddle entry, weight).
#include <cstdint>
#include <initializer_list>

#include "kalvex/mul/vst/v1/eight_point.h"
#include "kalvex/mul/vst/v1/point.h"
#include "kalvex/mul/vst/v1/transform.h"

namespace km_VST {

namespace {

using Arith = SlotArithmetic;

// The kernel data of slot s with the twiddle table of the direction (same)
// and the opposite one (other: the conjugate twiddles).
struct SlotTables {
    // Must stay declared before ar: members are initialised in the order of declaration, and ar is
    // built from data.
    const KernelData& data;
    Arith ar;
    const f64x2* const* same;
    const f64x2* const* other;

    // For an inverse step the two row sets trade places. A step can then read same for w^e and
    // other for w^-e in either direction, without a test of its own.
    SlotTables(const Context& ctx, std::uint64_t s, bool inverse)
        : data(*ctx.kernel_data[s]),
          ar(data),
          same(inverse ? data.inverse_rows : data.forward_rows),
          other(inverse ? data.forward_rows : data.inverse_rows) {}
};

// ---- Radix 4 ---------------------------------------------------------------

// Position twiddles T2 = w^(2e), T1 = w^e, T3 = w^-e (rows L - 1 and L).
void radix4_position(const Context& ctx, f64x2* const x[4], int depth, std::uint64_t t, bool inverse) {
    // Rows double the order of their root from one to the next, so index e gives w^e in row L and
    // w^(2e) in row L - 1. The kernel's own depth is added because these twiddles change with the
    // position inside the block as well as with the block.
    const int L = ctx.kernel_depth + depth;
    const std::uint64_t bs = ctx.block_stride;
    std::uint64_t s = 0;
    // The body runs once before the count is tested, so a context needs at least one slot.
    do {
        const SlotTables tables(ctx, s, inverse);
        const KernelData& data = tables.data;
        const Arith& ar = tables.ar;
        const f64x2* const* same = tables.same;
        const f64x2* const* other = tables.other;
        const Multiplier mi = ar.multiplier(inverse ? data.root4_inv_powers[1] : data.root4_powers[1]);
        // The exponent counts positions across blocks: with 64 vectors a block, t = 2 and j = 5
        // give e = 133.
        const std::uint64_t e0 = t * bs;
        f64x2* b[4];
        for (int k = 0; k < 4; ++k) b[k] = x[k] + s * bs;
        for (std::uint64_t j = 0; j < bs; ++j) {
            const std::uint64_t e = e0 + j;
            if (!inverse) {
                const f64x2 a0 = b[0][j], a1 = b[1][j], a2 = b[2][j], a3 = b[3][j];
                const f64x2 b0 = add(a0, a2), b2 = sub(a0, a2), b1 = add(a1, a3), b3 = ar.mul(sub(a1, a3), mi);
                // Output 0 is the one output that passes through no product, so the sum of four
                // inputs is reduced here by itself.
                b[0][j] = ar.reduce(add(b0, b1));
                b[1][j] = ar.mul(sub(b0, b1), same[L - 1][e]);
                b[2][j] = ar.mul(add(b2, b3), same[L][e]);
                // Output 3 has frequency 3, which is -1 modulo 4, and takes w^-e in place of
                // w^(3e). The opposite table has that at the same index e; the inverse step must
                // use the same choice, or the two would not cancel.
                b[3][j] = ar.mul(sub(b2, b3), other[L][e]);
            } else {
                // The mirror of the forward output: input 0 has no twiddle and is reduced, the
                // other three are brought down by their products.
                const f64x2 g0 = ar.reduce(b[0][j]);
                const f64x2 g1 = ar.mul(b[1][j], same[L - 1][e]);
                const f64x2 g2 = ar.mul(b[2][j], same[L][e]);
                const f64x2 g3 = ar.mul(b[3][j], other[L][e]);
                const f64x2 c0 = add(g0, g1), c1 = sub(g0, g1), c2 = add(g2, g3), c3 = sub(g2, g3);
                const f64x2 q = ar.mul(c3, mi);
                // The results are sums of up to four terms and are stored unreduced; the next step
                // has to take them so. A forward and an inverse step together give 4 times the
                // input, as nothing here divides.
                b[0][j] = add(c0, c2);
                b[2][j] = sub(c0, c2);
                b[1][j] = add(c1, q);
                b[3][j] = sub(c1, q);
            }
        }
    } while (++s < ctx.slot_count);
}

// Element twiddles u^t, u^t i and u^(2t) of row depth (u = w^n a primitive
// 2^depth-th root), read once per slot.
void radix4_element(const Context& ctx, f64x2* const x[4], int depth, std::uint64_t t, bool inverse, bool reduced) {
    // The twiddles depend on the element alone, not on the position in it, so the rows are indexed
    // by depth without the kernel's depth and three multipliers serve the whole slot.
    const std::uint64_t bs = ctx.block_stride;
    const std::uint64_t n = static_cast<std::uint64_t>(ctx.odd_factor);
    const std::uint64_t e = n * t;
    // A quarter turn in the row: u^(2^(depth - 2)) is i. With odd factor 3, depth 4 and t = 1, e
    // is 3 and the quarter 12, so w1 and w1i come from entries 3 and 15. The shift needs a depth
    // of at least 2.
    const std::uint64_t quarter = n << (depth - 2);
    std::uint64_t s = 0;
    do {
        const KernelData& data = *ctx.kernel_data[s];
        const Arith ar(data);
        const f64x2* const* rows = inverse ? data.inverse_rows : data.forward_rows;
        const Multiplier w1 = ar.multiplier(rows[depth][e]);
        const Multiplier w1i = ar.multiplier(rows[depth][e + quarter]);
        const Multiplier w2 = ar.multiplier(rows[depth - 1][e]);
        f64x2* b[4];
        for (int k = 0; k < 4; ++k) b[k] = x[k] + s * bs;
        for (std::uint64_t j = 0; j < bs; ++j) {
            if (!inverse) {
                const f64x2 a0 = b[0][j], a1 = b[1][j], a2 = b[2][j], a3 = b[3][j];
                // Two radix-2 stages in one. The factor i of the second difference is already
                // inside w1i, so no separate product by i is needed.
                const f64x2 b0 = add(a0, a2), b2 = ar.mul(sub(a0, a2), w1);
                const f64x2 b1 = add(a1, a3), b3 = ar.mul(sub(a1, a3), w1i);
                const f64x2 y0 = add(b0, b1), y2 = add(b2, b3);
                // Outputs 0 and 2 are plain sums, of four inputs and of two products. Without the
                // reduced flag they are stored as they are, and the growth is left to the caller
                // to bound.
                b[0][j] = reduced ? ar.reduce(y0) : y0;
                b[1][j] = ar.mul(sub(b0, b1), w2);
                b[2][j] = reduced ? ar.reduce(y2) : y2;
                b[3][j] = ar.mul(sub(b2, b3), w2);
            } else {
                // Only inputs 0 and 2 meet no product on the way in, so these are the two that the
                // flag reduces.
                const f64x2 y0 = reduced ? ar.reduce(b[0][j]) : b[0][j];
                const f64x2 y2 = reduced ? ar.reduce(b[2][j]) : b[2][j];
                const f64x2 g1 = ar.mul(b[1][j], w2), g3 = ar.mul(b[3][j], w2);
                const f64x2 c0 = add(y0, g1), c1 = sub(y0, g1), c2 = add(y2, g3), c3 = sub(y2, g3);
                const f64x2 h2 = ar.mul(c2, w1), h3 = ar.mul(c3, w1i);
                b[0][j] = add(c0, h2);
                b[2][j] = sub(c0, h2);
                b[1][j] = add(c1, h3);
                b[3][j] = sub(c1, h3);
            }
        }
    } while (++s < ctx.slot_count);
}

// Weight state of row r, slot s: the four vectors at 4 (r slots + s); its
// step at r slots + s. Each group of four positions uses the states as they
// stand, then every state is multiplied by its step.
// The root constants of the step (i, or z, z^2, z^3; inverses for the
// inverse step) have their multipliers formed once per slot.
template <int R, bool inverse, typename Butterfly>
void weighted_rows(const Context& ctx, f64x2* const* x, f64x2* states, const f64x2* steps, std::uint64_t t,
                   Butterfly butterfly) {
    // Blocks are taken four vectors at a time, so the block stride must be a multiple of 4;
    // otherwise the last group would run past the slot.
    const std::uint64_t bs = ctx.block_stride;
    const std::uint64_t slots = ctx.slot_count;
    std::uint64_t s = 0;
    do {
        const KernelData& data = *ctx.kernel_data[s];
        const Arith ar(data);
        const f64x2* powers = R == 4 ? (inverse ? data.root4_inv_powers : data.root4_powers)
                                     : (inverse ? data.root8_inv_powers : data.root8_powers);
        // Entry 0 is left unset. Radix 4 fills only entry 1, the root i or its inverse; radix 8
        // fills 1 to 3.
        Multiplier roots[4];
        for (int k = 1; k < (R == 4 ? 2 : 4); ++k) roots[k] = ar.multiplier(powers[k]);
        f64x2* state[R];
        Multiplier step[R];
        f64x2* b[R];
        for (int k = 0; k < R; ++k) {
            // Rows t to t + R - 1 belong to the R blocks in order. With 3 slots, t = 8, k = 1 and
            // s = 2 the step is entry 9 x 3 + 2 = 29 and the four states start at 116.
            state[k] = states + 4 * ((t + k) * slots + s);
            step[k] = ar.multiplier(steps[(t + k) * slots + s]);
            b[k] = x[k] + s * bs;
        }
        for (std::uint64_t j0 = 0; j0 < bs; j0 += 4) {
            for (int c = 0; c < 4; ++c) {
                f64x2 a[R];
                Multiplier w[R];
                for (int k = 0; k < R; ++k) {
                    a[k] = b[k][j0 + c];
                    // Formed anew for each group because the state changes after it; the roots and
                    // steps stay fixed for the slot.
                    w[k] = ar.multiplier(state[k][c]);
                }
                butterfly(ar, roots, a, w);
                for (int k = 0; k < R; ++k) b[k][j0 + c] = a[k];
            }
            // Position j thus gets state j mod 4 times the step to the power j / 4 rounded down:
            // position 10 uses state 2 after two steps. The advanced states stay in the caller's
            // array, bs / 4 steps on, so a further call with the same rows continues from there
            // and the order of calls matters.
            for (int k = 0; k < R; ++k)
                for (int c = 0; c < 4; ++c) state[k][c] = ar.mul(state[k][c], step[k]);
        }
    } while (++s < ctx.slot_count);
}

// ---- Radix 8 ---------------------------------------------------------------

// Position k's twiddle w^(s[k] e), s = (0, 4, 2, -2, 1, -3, 3, -1).
f64x2 radix8_twiddle(const f64x2* const* same, const f64x2* const* other, int L, int k, std::uint64_t e) {
    // Position k holds the frequency with k's three bits reversed, and 5, 6 and 7 are taken as -3,
    // -2 and -1. That keeps the multiples of e to 3 at most within row L. Position 0 has no
    // twiddle and must not be asked for: it would fall into the default.
    switch (k) {
        case 1: return same[L - 2][e];
        case 2: return same[L - 1][e];
        case 3: return other[L - 1][e];
        case 4: return same[L][e];
        // For e = 5 this is entry 15 of the opposite table, w^-15. Row L must therefore reach
        // three times the largest e in both directions.
        case 5: return other[L][3 * e];
        case 6: return same[L][3 * e];
        default: return other[L][e];
    }
}

// Forward takes the eight-point transform first and the twiddles after it, inverse the reverse, so
// each undoes the other up to a constant factor. Values are gathered in a local array and stored
// back in place.
void radix8_position(const Context& ctx, f64x2* const* x, int depth, std::uint64_t t, bool inverse) {
    const int L = ctx.kernel_depth + depth;
    const std::uint64_t bs = ctx.block_stride;
    std::uint64_t s = 0;
    do {
        const SlotTables tables(ctx, s, inverse);
        const KernelData& data = tables.data;
        const Arith& ar = tables.ar;
        const f64x2* const* same = tables.same;
        const f64x2* const* other = tables.other;
        Multiplier z[4];
        load_multipliers(ar, z, inverse ? data.root8_inv_powers : data.root8_powers);
        for (std::uint64_t j = 0; j < bs; ++j) {
            const std::uint64_t e = t * bs + j;
            f64x2 a[8];
            for (int k = 0; k < 8; ++k) a[k] = x[k][s * bs + j];
            if (!inverse) {
                forward_eight_point(ar, a, z);
                // Position 0 has no twiddle product to bring it down, so it is reduced instead,
                // here and on the way into the inverse.
                a[0] = ar.reduce(a[0]);
                for (int k = 1; k < 8; ++k) a[k] = ar.mul(a[k], radix8_twiddle(same, other, L, k, e));
            } else {
                a[0] = ar.reduce(a[0]);
                for (int k = 1; k < 8; ++k) a[k] = ar.mul(a[k], radix8_twiddle(same, other, L, k, e));
                inverse_eight_point(ar, a, z);
            }
            for (int k = 0; k < 8; ++k) x[k][s * bs + j] = a[k];
        }
    } while (++s < ctx.slot_count);
}

// Element twiddles of the step (c, t): stage multipliers w^(t + j 2^(c-3)),
// (w^2)^(t + j 2^(c-3)), (w^4)^t with w = w_c^n.
void radix8_element(const Context& ctx, f64x2** x, int c, std::uint64_t t, bool inverse) {
    const std::uint64_t n = static_cast<std::uint64_t>(ctx.odd_factor);
    // An eighth of a turn in row c, which needs c of at least 3. With odd factor 1, c = 5 and t =
    // 2, d is 4: the first stage reads row 5 at 2, 6, 10 and 14, the second row 4 at 2 and 6, the
    // third row 3 at 2.
    const std::uint64_t d = n << (c - 3);
    const std::uint64_t bs = ctx.block_stride;
    std::uint64_t s = 0;
    do {
        const KernelData& data = *ctx.kernel_data[s];
        const Arith ar(data);
        const f64x2* const* rows = inverse ? data.inverse_rows : data.forward_rows;
        Multiplier a[4], b[2];
        // The eighth roots are folded into the twiddles this way, so the step is three plain
        // radix-2 stages of four products each.
        for (int j = 0; j < 4; ++j) a[j] = ar.multiplier(rows[c][n * t + j * d]);
        b[0] = ar.multiplier(rows[c - 1][n * t]);
        b[1] = ar.multiplier(rows[c - 1][n * t + d]);
        const Multiplier e = ar.multiplier(rows[c - 2][n * t]);
        for (std::uint64_t v = 0; v < bs; ++v) {
            f64x2 y[8];
            for (int k = 0; k < 8; ++k) y[k] = x[k][v];
            if (!inverse) {
                for (int j = 0; j < 4; ++j) {
                    const f64x2 p = y[j], q = y[j + 4];
                    y[j] = add(p, q);
                    y[j + 4] = ar.mul(sub(p, q), a[j]);
                }
                // These are the upper members of the pairs two apart; the low bit of j picks the
                // twiddle with or without the factor i.
                for (int j : {0, 1, 4, 5}) {
                    const f64x2 p = y[j], q = y[j + 2];
                    y[j] = add(p, q);
                    y[j + 2] = ar.mul(sub(p, q), b[j & 1]);
                }
                for (int j = 0; j < 8; j += 2) {
                    const f64x2 p = y[j], q = y[j + 1];
                    // The first reduction on the path of the plain sums: y[0] has by now gathered
                    // all eight inputs. The odd outputs come from a product and need none.
                    y[j] = ar.reduce(add(p, q));
                    y[j + 1] = ar.mul(sub(p, q), e);
                }
            } else {
                // The forward stages undone in reverse order, distance 1, then 2, then 4, each
                // with its product before the sum and difference.
                for (int j = 0; j < 8; j += 2) {
                    const f64x2 q = ar.mul(y[j + 1], e);
                    // Only the even entries arrive without a product. After this reduction nothing
                    // more is reduced, and each output is a sum of up to four terms.
                    const f64x2 u = ar.reduce(y[j]);
                    y[j] = add(u, q);
                    y[j + 1] = sub(u, q);
                }
                for (int j : {0, 1, 4, 5}) {
                    const f64x2 q = ar.mul(y[j + 2], b[j & 1]);
                    const f64x2 p = y[j];
                    y[j] = add(p, q);
                    y[j + 2] = sub(p, q);
                }
                for (int j = 0; j < 4; ++j) {
                    const f64x2 q = ar.mul(y[j + 4], a[j]);
                    const f64x2 p = y[j];
                    y[j] = add(p, q);
                    y[j + 4] = sub(p, q);
                }
            }
            for (int k = 0; k < 8; ++k) x[k][v] = y[k];
        }
        // Moves the caller's own pointers, which is why the loads above have no slot offset. On
        // return each of the eight stands slot_count blocks further on.
        for (int k = 0; k < 8; ++k) x[k] += bs;
    } while (++s < ctx.slot_count);
}

}  // namespace

// Depth 2 with index 0 makes the exponent the position j alone, read from the two rows above the
// kernel's depth.
void Context::radix4_forward(f64x2* x0, f64x2* x1, f64x2* x2, f64x2* x3) const {
    radix4_forward_position(x0, x1, x2, x3, 2, 0);
}
void Context::radix4_inverse(f64x2* x0, f64x2* x1, f64x2* x2, f64x2* x3) const {
    radix4_inverse_position(x0, x1, x2, x3, 2, 0);
}
// The call argument is pasted into the body and uses x, depth and twiddle_index by name, so those
// names must not change.
#define KM_VST_RADIX4(name, call)                                                                       \
    void Context::name(f64x2* x0, f64x2* x1, f64x2* x2, f64x2* x3, int depth, std::uint64_t twiddle_index) \
        const {                                                                                             \
        f64x2* const x[4] = {x0, x1, x2, x3};                                                               \
        call;                                                                                               \
    }
// The last flag of radix4_position is the direction; radix4_element takes the direction and then
// whether the plain sums are reduced.
KM_VST_RADIX4(radix4_forward_position, radix4_position(*this, x, depth, twiddle_index, false))
KM_VST_RADIX4(radix4_inverse_position, radix4_position(*this, x, depth, twiddle_index, true))
KM_VST_RADIX4(radix4_forward_element, radix4_element(*this, x, depth, twiddle_index, false, false))
KM_VST_RADIX4(radix4_inverse_element, radix4_element(*this, x, depth, twiddle_index, true, false))
KM_VST_RADIX4(radix4_forward_element_reduced, radix4_element(*this, x, depth, twiddle_index, false, true))
KM_VST_RADIX4(radix4_inverse_element_reduced, radix4_element(*this, x, depth, twiddle_index, true, true))
#undef KM_VST_RADIX4

void Context::radix4_forward_weighted(f64x2* x0, f64x2* x1, f64x2* x2, f64x2* x3, f64x2* states,
                                      const f64x2* steps, std::uint64_t t) const {
    f64x2* const x[4] = {x0, x1, x2, x3};
    weighted_rows<4, false>(*this, x, states, steps, t, [](const Arith& ar, const Multiplier* i, f64x2 a[4], const Multiplier w[4]) {
        const f64x2 b0 = add(a[0], a[2]), b2 = sub(a[0], a[2]), b1 = add(a[1], a[3]);
        const f64x2 b3 = ar.mul(sub(a[1], a[3]), i[1]);
        // Each output, the first included, is multiplied by its row's weight, so no separate
        // reduction is needed.
        a[0] = ar.mul(add(b0, b1), w[0]);
        a[1] = ar.mul(sub(b0, b1), w[1]);
        a[2] = ar.mul(add(b2, b3), w[2]);
        a[3] = ar.mul(sub(b2, b3), w[3]);
    });
}
void Context::radix4_inverse_weighted(f64x2* x0, f64x2* x1, f64x2* x2, f64x2* x3, f64x2* states,
                                      const f64x2* steps, std::uint64_t t) const {
    f64x2* const x[4] = {x0, x1, x2, x3};
    weighted_rows<4, true>(*this, x, states, steps, t, [](const Arith& ar, const Multiplier* i, f64x2 a[4], const Multiplier w[4]) {
        f64x2 g[4];
        // Weights come off before the butterfly, the reverse of the forward order; all four inputs
        // pass a product, and the outputs stay unreduced sums.
        for (int k = 0; k < 4; ++k) g[k] = ar.mul(a[k], w[k]);
        const f64x2 c0 = add(g[0], g[1]), c1 = sub(g[0], g[1]), c2 = add(g[2], g[3]), c3 = sub(g[2], g[3]);
        const f64x2 q = ar.mul(c3, i[1]);
        a[0] = add(c0, c2);
        a[2] = sub(c0, c2);
        a[1] = add(c1, q);
        a[3] = sub(c1, q);
    });
}

// Depth 3 and index 0: the exponent is j itself, and the rows used are the three above the
// kernel's depth.
void Context::radix8_forward(f64x2* const* x) const { radix8_position(*this, x, 3, 0, false); }
void Context::radix8_inverse(f64x2* const* x) const { radix8_position(*this, x, 3, 0, true); }
void Context::radix8_forward_position(f64x2* const* x, int depth, std::uint64_t twiddle_index) const {
    radix8_position(*this, x, depth, twiddle_index, false);
}
void Context::radix8_inverse_position(f64x2* const* x, int depth, std::uint64_t twiddle_index) const {
    radix8_position(*this, x, depth, twiddle_index, true);
}

// Uses weight rows d to d + 7 and advances their states in place, as the radix-4 form does for
// four rows.
void Context::radix8_forward_weighted(f64x2* const* x, f64x2* states, const f64x2* steps, std::uint64_t d) const {
    weighted_rows<8, false>(*this, x, states, steps, d, [](const Arith& ar, const Multiplier* z, f64x2 a[8], const Multiplier w[8]) {
        forward_eight_point(ar, a, z);
        for (int k = 0; k < 8; ++k) a[k] = ar.mul(a[k], w[k]);
    });
}
void Context::radix8_inverse_weighted(f64x2* const* x, f64x2* states, const f64x2* steps, std::uint64_t d) const {
    weighted_rows<8, true>(*this, x, states, steps, d, [](const Arith& ar, const Multiplier* u, f64x2 a[8], const Multiplier w[8]) {
        // All eight products come first, so position 0 enters the transform without a reduction of
        // its own.
        for (int k = 0; k < 8; ++k) a[k] = ar.mul(a[k], w[k]);
        inverse_eight_point(ar, a, u);
    });
}

// Unlike the position and weighted forms, this takes pointers it may change: they come back
// advanced past the element's slots, so a caller that needs the old addresses must keep them.
void Context::radix8_forward_element_reduced(f64x2** x, int c, std::uint64_t t) const {
    radix8_element(*this, x, c, t, false);
}
void Context::radix8_inverse_element_reduced(f64x2** x, int c, std::uint64_t t) const {
    radix8_element(*this, x, c, t, true);
}

}  // namespace km_VST
