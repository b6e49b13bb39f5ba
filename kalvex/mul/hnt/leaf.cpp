#include "kalvex/mul/hnt/leaf.h"

#include <cstring>

#include "kalvex/mul/hnt/ring.h"

namespace km_HNT {
namespace {

void copy_element(const km_u32* from, km_u64 n, km_u32* to) { std::memcpy(to, from, 4 * (n + 1)); }

// x := x + y; y := (x - y) sqrt2^e. An even power is a shift: both results
// in one pass into the scratch pair, then back (a copy costs far less than a
// pass of shifted additions). An odd power multiplies the difference by the
// two shifted copies of sqrt2 afterwards.
void dif_pair(km_u32* x, km_u32* y, km_u64 n, km_u64 e, km_u32* scratch) {
    if (e == 0) {
        add_sub(x, y, n);
    } else if (e % 2 == 0) {
        km_u32* second = scratch + n + 1;
        combine_pair(scratch, second, n, x, 0, e / 2, y, 0, e / 2);
        copy_element(scratch, n, x);
        copy_element(second, n, y);
    } else {
        add_sub(x, y, n);
        twiddle(y, n, e, scratch);
        copy_element(scratch, n, y);
    }
}

// t := y sqrt2^(-e); x := x + t; y := x - t.
void dit_pair(km_u32* x, km_u32* y, km_u64 n, km_u64 e, km_u32* scratch) {
    if (e == 0) {
        add_sub(x, y, n);
    } else if (e % 2 == 0) {
        const km_u64 back = 64 * n - e / 2;
        km_u32* second = scratch + n + 1;
        combine_pair(scratch, second, n, x, 0, 0, y, back, back);
        copy_element(scratch, n, x);
        copy_element(second, n, y);
    } else {
        untwiddle(y, n, e, scratch);
        copy_element(scratch, n, y);
        add_sub(x, y, n);
    }
}

void forward_level(km_u32* v, km_u64 n, km_u64 stride, unsigned k, km_u64 b, km_u32* scratch) {
    const km_u64 half = km_u64{1} << (k - 1);
    const km_u64 root = (128 * n) >> k;
    for (km_u64 i = 0; i < half; ++i) {
        dif_pair(v + i * stride, v + (i + half) * stride, n, i * root + b, scratch);
    }
}

void inverse_level(km_u32* v, km_u64 n, km_u64 stride, unsigned k, km_u64 b, km_u32* scratch) {
    const km_u64 half = km_u64{1} << (k - 1);
    const km_u64 root = (128 * n) >> k;
    for (km_u64 i = 0; i < half; ++i) {
        dit_pair(v + i * stride, v + (i + half) * stride, n, i * root + b, scratch);
    }
}

// The outputs of odd frequency carry theta once more than the even ones: the
// differences take it with their twiddle, and both halves go on with theta^2.
void forward_any(km_u32* v, km_u64 n, km_u64 stride, unsigned k, km_u64 b, km_u32* scratch) {
    if (k == 0) {
        return;
    }
    forward_level(v, n, stride, k, b, scratch);
    const km_u64 half = km_u64{1} << (k - 1);
    forward_any(v, n, stride, k - 1, 2 * b, scratch);
    forward_any(v + half * stride, n, stride, k - 1, 2 * b, scratch);
}

void inverse_any(km_u32* v, km_u64 n, km_u64 stride, unsigned k, km_u64 b, km_u32* scratch) {
    if (k == 0) {
        return;
    }
    const km_u64 half = km_u64{1} << (k - 1);
    inverse_any(v, n, stride, k - 1, 2 * b, scratch);
    inverse_any(v + half * stride, n, stride, k - 1, 2 * b, scratch);
    inverse_level(v, n, stride, k, b, scratch);
}

}  // namespace

void forward4_twiddle(km_u32* v, km_u64 n, km_u64 stride, km_u64 b, km_u32* scratch) {
    forward_any(v, n, stride, 2, b, scratch);
}
void inverse4_twiddle(km_u32* v, km_u64 n, km_u64 stride, km_u64 b, km_u32* scratch) {
    inverse_any(v, n, stride, 2, b, scratch);
}
void forward8(km_u32* v, km_u64 n, km_u64 stride, km_u32* scratch) { forward_any(v, n, stride, 3, 0, scratch); }
void inverse8(km_u32* v, km_u64 n, km_u64 stride, km_u32* scratch) { inverse_any(v, n, stride, 3, 0, scratch); }
void forward8_twiddle(km_u32* v, km_u64 n, km_u64 stride, km_u64 b, km_u32* scratch) {
    forward_any(v, n, stride, 3, b, scratch);
}
void inverse8_twiddle(km_u32* v, km_u64 n, km_u64 stride, km_u64 b, km_u32* scratch) {
    inverse_any(v, n, stride, 3, b, scratch);
}
void forward16(km_u32* v, km_u64 n, km_u64 stride, km_u32* scratch) { forward_any(v, n, stride, 4, 0, scratch); }
void inverse16(km_u32* v, km_u64 n, km_u64 stride, km_u32* scratch) { inverse_any(v, n, stride, 4, 0, scratch); }
void forward16_twiddle(km_u32* v, km_u64 n, km_u64 stride, km_u64 b, km_u32* scratch) {
    forward_any(v, n, stride, 4, b, scratch);
}
void inverse16_twiddle(km_u32* v, km_u64 n, km_u64 stride, km_u64 b, km_u32* scratch) {
    inverse_any(v, n, stride, 4, b, scratch);
}

void forward_leaf(km_u32* v, km_u64 n, km_u64 stride, unsigned k, km_u32* scratch) {
    forward_any(v, n, stride, k, 0, scratch);
}
void inverse_leaf(km_u32* v, km_u64 n, km_u64 stride, unsigned k, km_u32* scratch) {
    inverse_any(v, n, stride, k, 0, scratch);
}
void forward_leaf_offset(km_u32* v, km_u64 n, km_u64 stride, unsigned k, km_u64 b, km_u32* scratch) {
    forward_any(v, n, stride, k, b, scratch);
}
void inverse_leaf_offset(km_u32* v, km_u64 n, km_u64 stride, unsigned k, km_u64 b, km_u32* scratch) {
    inverse_any(v, n, stride, k, b, scratch);
}

}  // namespace km_HNT
