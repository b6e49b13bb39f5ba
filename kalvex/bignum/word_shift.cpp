/*
 * Shifts word arrays by less than one word, joining the bits of two neighbouring words in each
 * output word. Two templates serve both widths; the exported functions select one through their
 * pointer types.
 */
#include "kalvex/bignum/word_shift.h"

#include <algorithm>

namespace {

template <class W>
constexpr unsigned width = 8 * sizeof(W);

// Top word first, so that out == x (or out above x) reads each word before it is
// overwritten.
template <class W>
W shift_left(W* out, const W* x, km_pL n, unsigned s) {
    if (n == 0) {
        return 0;
    }
    // Handled apart because a shift by the full word width, as width - s would be, is undefined.
    if (s == 0) {
        std::copy_backward(x, x + n, out + n);
        return 0;
    }
    // Taken before the loop, which may overwrite this word. For one 32-bit word 0x80000001 and s =
    // 4, it is 8 and the stored word 0x10.
    const W pushed_out = x[n - 1] >> (width<W> - s);
    for (km_pL i = n - 1; i > 0; --i) {
        out[i] = static_cast<W>(x[i] << s) | (x[i - 1] >> (width<W> - s));
    }
    out[0] = static_cast<W>(x[0] << s);
    return pushed_out;
}

// Bottom word first, for out == x (or out below x).
template <class W>
W shift_right(W* out, const W* x, km_pL n, unsigned s) {
    if (n == 0) {
        return 0;
    }
    if (s == 0) {
        std::copy(x, x + n, out);
        return 0;
    }
    const W pushed_out = static_cast<W>(x[0] << (width<W> - s));
    // The top word has no upper neighbour and is finished after the loop, with zeros shifted in.
    for (km_pL i = 0; i + 1 < n; ++i) {
        out[i] = (x[i] >> s) | static_cast<W>(x[i + 1] << (width<W> - s));
    }
    out[n - 1] = x[n - 1] >> s;
    return pushed_out;
}

}  // namespace

km_u32 kmi_MULB_c32_shift_left(km_u32* out, const km_u32* x, km_pL n, unsigned s) { return shift_left(out, x, n, s); }
km_u32 kmi_MULB_c32_shift_right(km_u32* out, const km_u32* x, km_pL n, unsigned s) { return shift_right(out, x, n, s); }
km_u64 kmi_MULB_c64_shift_left(km_u64* out, const km_u64* x, km_pL n, unsigned s) { return shift_left(out, x, n, s); }
km_u64 kmi_MULB_c64_shift_right(km_u64* out, const km_u64* x, km_pL n, unsigned s) { return shift_right(out, x, n, s); }
