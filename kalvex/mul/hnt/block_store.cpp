#include "kalvex/mul/hnt/block_store.h"

#include <algorithm>

#include "kalvex/mul/hnt/ring.h"

namespace km_HNT {

km_u32 OutputBlocks::store_block(km_u32* p, km_u64 j, km_u64 back, km_u32* S) const {
    const km_u64 c = block_words;
    const km_u64 n = ring_words;
    const km_u64 m = n - c;
    const km_u64 idx = j * c;
    if (idx >= end || start > idx + n + c) {
        return 0;
    }
    if (start > idx + n) {
        // Nothing of this coefficient reaches the window; neither may its carry.
        std::fill(p, p + m, 0u);
        return 0;
    }
    untwiddle(p, n, 2 * depth, S);
    if (S[n - 1] != 0 || S[n] != 0) {
        return 1;
    }
    const km_u32* q = back != 0 ? p - back : nullptr;

    if (q != nullptr) {
        // One carry chain over the coefficient: the previous carry words reach
        // only its first m words, and no carry leaves word n - 1, which is zero.
        km_u64 carry = 0;
        for (km_u64 i = 0; i < n; ++i) {
            const km_u64 sum = km_u64{S[i]} + (i < m ? q[i] : 0u) + carry;
            S[i] = static_cast<km_u32>(sum);
            carry = sum >> 32;
        }
    }
    if (start <= idx) {
        const km_u64 count = std::min(c, end - idx);
        std::copy(S, S + count, product + (idx - start));
        if (idx + c <= end) {
            std::copy(S + c, S + n, p);
        }
        return 0;
    }
    for (km_u64 w = start; w < idx + c && w < end; ++w) {
        product[w - start] = S[w - idx];
    }
    std::copy(S + c, S + n, p);
    return 0;
}

}  // namespace km_HNT
