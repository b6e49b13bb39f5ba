/*
 * Carries coefficients, c words apart but n words long, into the product window [start, end).
 * Within a group, step() passes each coefficient's upper words to the next call through pending,
 * so calls must go in rising j; finish() then adds what is left at the group seams.
 */
#include "kalvex/mul/hnt/recombine.h"

#include <algorithm>

#include "kalvex/mul/hnt/ring.h"

namespace km_HNT {

km_u32 Recombine::step(km_u32* out, const km_u32* x, km_u32* pending, km_u64 j, km_u32* scratch) const {
    const km_u64 c = block_words;
    const km_u64 n = ring_words;
    const km_u64 p = j * c;
    if (p >= end || start > p + n + c) {
        return 0;
    }
    // With c = 4, n = 10, start = 25, j = 3 clears pending and j = 4 is the first computed.
    if (start > p + n) {
        // Ends just before the window: nothing of it, nor its carry, is wanted.
        std::fill(pending, pending + (n - c), 0u);
        return 0;
    }
    // The exponent counts powers of sqrt2, so 2 * depth divides by 2^depth.
    untwiddle(x, n, 2 * depth, scratch);
    if (scratch[n - 1] != 0 || scratch[n] != 0) {
        return 1;
    }
    // One carry chain: the low c words go out, the rest becomes the overlap.
    km_u64 carry = 0;
    for (km_u64 i = 0; i < c; ++i) {
        const km_u64 sum = km_u64{scratch[i]} + pending[i] + carry;
        out[i] = static_cast<km_u32>(sum);
        carry = sum >> 32;
    }
    // Reading pending[i] before writing pending[i - c] lets the overlap shift down in place. No
    // carry is lost at the end, as scratch[n - 1] is zero.
    for (km_u64 i = c; i < n; ++i) {
        const km_u64 sum = km_u64{scratch[i]} + (i < n - c ? pending[i] : 0u) + carry;
        pending[i - c] = static_cast<km_u32>(sum);
        carry = sum >> 32;
    }
    return 0;
}

void Recombine::finish(const km_u32* pendings, unsigned e, km_u32* buffer, km_u64 buffer_words) const {
    const km_u64 c = block_words;
    const km_u64 n = ring_words;
    const km_u64 overlap = n - c;
    const km_u64 group_words = c << (depth - e);
    for (km_u64 i = 1; i < (km_u64{1} << e); ++i) {
        const km_u64 p = i * group_words;
        if (p >= end) {
            return;
        }
        if (p + overlap <= start) {
            continue;
        }
        const km_u64 length = std::min(overlap, end - p);
        const km_u32* pending = pendings + (i - 1) * (n + 1);
        if (p >= start) {
            km_SFP_add_carry_c32(*file, file_offset + 4 * (p - start), end - p, pending, length, buffer,
                                 buffer_words, 0);
        } else {
            // The seam straddles start: with p = 16, start = 18 and length 6, the last 4 words go
            // to the window's first word.
            km_SFP_add_carry_c32(*file, file_offset, end - start, pending + (start - p), p + length - start, buffer,
                                 buffer_words, 0);
        }
    }
}

}  // namespace km_HNT
