// Point reconstruction of the version-1 Vector Transform: residues scaled by
// the inverse transform length, then turned into integers by the explicit
// Chinese remainder theorem, in place.
//
// A point with residues R_j (j < d) becomes X = S + q P, S = sum of R_j E_j
// over the basis elements E_j, q = round(-S / P + c) estimated from the top
// limbs only; X lies in [c - 1/2, c + 1/2) P. Every limb sum below is a sum of
// integers under 2^53, exact in a double; only the estimate of q rounds.
#include "kalvex/mul/vst/v1/point.h"
#include "kalvex/mul/vst/v1/context.h"
#include "kalvex/mul/vst/v1/context.h"

namespace km_VST {

namespace {

constexpr vec2 k_window_quarter = point_constants::both(0.25);
constexpr vec2 k_window_half = point_constants::both(0.5);
constexpr double two24 = 0x1p24;

vec2 round_pd(vec2 x) {
    return (x + k_round) - k_round;
}

vec2 splat(double x) {
    return vec2{x, x};
}

// Two neighbouring points k and k + 1 of an element at once, lane = point.
template <int D>
void reconstruct(const Context& context, vec2* element, bool whole_window) {
    const CrtConstants& crt = *context.reconstruction;
    const std::uint64_t L = context.block_stride;
    const vec2 c = whole_window ? k_window_half : k_window_quarter;
    const vec2 z = splat(crt.scalar);
    for (std::uint64_t k = 0; k < L; k += 2) {
        vec2 A[D];
        vec2 B[D];
        vec2 R[D];
        for (int m = 0; m < D / 2; ++m) {
            const vec2 first = element[m * L + k];
            const vec2 second = element[m * L + k + 1];
            R[2 * m] = _mm_unpacklo_pd(first, second);
            R[2 * m + 1] = _mm_unpackhi_pd(first, second);
        }
        for (int j = 0; j < D; ++j) {
            const vec2 y = R[j] + R[j];
            A[j] = round_pd(y);
            B[j] = (y - A[j]) * splat(two24);
        }
        // The estimate at weight 2^-72 of the top limb's sum.
        vec2 t = splat(0.0);
        for (int j = 0; j < D; ++j) {
            const vec2 hi = splat(crt.matrix_hi[j * D + D - 1]);
            const vec2 lo = splat(crt.matrix_lo[j * D + D - 1]);
            const vec2 below = splat(crt.matrix_hi[j * D + D - 2]);
            t = t + A[j] * hi * splat(0x1p-24);
            t = t + (A[j] * lo + B[j] * hi) * splat(0x1p-48);
            t = t + (B[j] * lo + A[j] * below) * splat(0x1p-72);
        }
        const vec2 q = round_pd(t * z + c);
        const vec2 qh = round_pd(q * splat(0x1p-24));
        const vec2 ql = q - qh * splat(two24);
        vec2 carry = splat(0.0);
        vec2 high_below = splat(0.0);
        vec2 limb[D];
        for (int i = 0; i < D; ++i) {
            const vec2 phi = splat(crt.vector_hi[i]);
            const vec2 plo = splat(crt.vector_lo[i]);
            vec2 low = splat(0.0);
            vec2 mid = splat(0.0);
            vec2 high = splat(0.0);
            for (int j = 0; j < D; ++j) {
                const vec2 ehi = splat(crt.matrix_hi[j * D + i]);
                const vec2 elo = splat(crt.matrix_lo[j * D + i]);
                low = low + B[j] * elo;
                mid = mid + (B[j] * ehi + A[j] * elo);
                high = high + A[j] * ehi;
            }
            low = low + ql * plo;
            mid = mid + (qh * plo + ql * phi);
            high = high + qh * phi;
            if (i < D - 1) {
                const vec2 next_carry = round_pd(mid * splat(0x1p-24));
                limb[i] = carry + high_below + low + (mid - next_carry * splat(two24)) * splat(two24);
                carry = next_carry;
            } else {
                // mid and high 2^24 nearly cancel (the top limb is small):
                // joined first, every partial sum stays an exact integer.
                limb[i] = carry + high_below + low + (mid + high * splat(two24)) * splat(two24);
            }
            high_below = high;
        }
        for (int m = 0; m < D / 2; ++m) {
            element[m * L + k] = limb[2 * m] * splat(0x1p-24);
            element[m * L + k + 1] = limb[2 * m + 1] * splat(0x1p-24);
        }
    }
}

}  // namespace

void Context::scale_block(f64x2* element, std::int32_t j) const {
    for (std::uint64_t m = 0; m < slot_count; ++m) {
        const KernelData& pair = *kernel_data[m];
        const vec2 factor = pair.length_inverses[j];
        vec2* run = element + m * block_stride;
        for (std::uint64_t k = 0; k < block_stride; ++k) run[k] = residue_mul(pair, run[k], factor);
    }
}

void Context::reconstruct_p4(f64x2* element, bool whole_window) const {
    reconstruct<4>(*this, element, whole_window);
}

void Context::reconstruct_p8(f64x2* element, bool whole_window) const {
    reconstruct<8>(*this, element, whole_window);
}

}  // namespace km_VST
