// The 8-point stages shared by the radix-8 butterflies and the kernel sets of
// 64 and 96 vectors, on one vector per point.
#pragma once

#include "kalvex/mul/vst/v1/point.h"

namespace km_VST {

// Decimation in frequency with z, z^2, z^3 (multipliers[1..3]): a[k] ends
// holding frequency bitrev3(k); no twiddles, no reduction.
inline void forward_eight_point(const SlotArithmetic& ar, f64x2 a[8], const Multiplier z[4]) {
    f64x2 b[8];
    for (int k = 0; k < 4; ++k) {
        b[k] = add(a[k], a[k + 4]);
        const f64x2 d = sub(a[k], a[k + 4]);
        b[k + 4] = k == 0 ? d : ar.mul(d, z[k]);
    }
    f64x2 c[8];
    for (int base = 0; base < 8; base += 4) {
        c[base] = add(b[base], b[base + 2]);
        c[base + 2] = sub(b[base], b[base + 2]);
        c[base + 1] = add(b[base + 1], b[base + 3]);
        c[base + 3] = ar.mul(sub(b[base + 1], b[base + 3]), z[2]);
    }
    for (int u = 0; u < 8; u += 2) {
        a[u] = add(c[u], c[u + 1]);
        a[u + 1] = sub(c[u], c[u + 1]);
    }
}

// Decimation in time from bit-reversed input with z^-1, z^-2, z^-3: pairs at
// distance 1, then 2 (z^-2 on the second operand of (1, 3) and (5, 7)), then
// 4 (z^-k on the value at k + 4); no reduction.
inline void inverse_eight_point(const SlotArithmetic& ar, f64x2 a[8], const Multiplier u[4]) {
    for (int k = 0; k < 8; k += 2) {
        const f64x2 s = add(a[k], a[k + 1]);
        a[k + 1] = sub(a[k], a[k + 1]);
        a[k] = s;
    }
    for (int base = 0; base < 8; base += 4) {
        for (int k = 0; k < 2; ++k) {
            const f64x2 t = k == 0 ? a[base + 2] : ar.mul(a[base + 3], u[2]);
            const f64x2 s = a[base + k];
            a[base + k] = add(s, t);
            a[base + k + 2] = sub(s, t);
        }
    }
    for (int k = 0; k < 4; ++k) {
        const f64x2 t = k == 0 ? a[4] : ar.mul(a[k + 4], u[k]);
        const f64x2 s = a[k];
        a[k] = add(s, t);
        a[k + 4] = sub(s, t);
    }
}

inline void load_multipliers(const SlotArithmetic& ar, Multiplier m[4], const f64x2* powers) {
    for (int k = 1; k < 4; ++k) m[k] = ar.multiplier(powers[k]);
}

}  // namespace km_VST
