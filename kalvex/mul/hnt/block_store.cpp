#include "kalvex/mul/hnt/block_store.h"

#include <algorithm>
#include <cstring>

#include "kalvex/mul/hnt/ring.h"

namespace km_HNT {
namespace {

// The coefficient p 2^(-d) plus the carry words q[0, m) (q may be null),
// when it fits below word n - 1 as a plain right shift: p below 2^N with its
// low d bits zero (else 2^(-d) p = (p >> d) - (p mod 2^d) 2^(N - d) reaches
// word n - 1, as does p = 2^N) and p >> d below 2^(32(n - 1)). Words below c
// go to low, word i from c on (the carry words of the next position) to word
// i - c of high, which may be p itself: that word lies below the words i to
// i + 2 which it and every later word read. One pass instead of a ring
// shift, an addition and two copies; returns false, touching nothing, when
// the coefficient does not fit that way.
bool store_shifted(const km_u32* p, km_u64 n, km_u64 c, unsigned d, const km_u32* q, km_u64 m, km_u32* low,
                   km_u32* high) {
    if (p[n] != 0 || (p[0] & ((km_u32{1} << d) - 1)) != 0 || (p[n - 1] >> d) != 0) {
        return false;
    }
    km_u64 carry = 0;
    // Two words a step where the run allows: the carry chain then takes one
    // addition every two words instead of an addition and a shift every word.
    // Words [from, to) into out, word i at out[i - out_first].
    const auto run = [&](km_u64 from, km_u64 to, const km_u32* add, km_u32* out, km_u64 out_first) {
        km_u64 i = from;
        for (; i + 2 <= to; i += 2) {
            km_u64 pair;
            std::memcpy(&pair, p + i, sizeof pair);
            const km_u64 shifted = (pair >> d) | (km_u64{p[i + 2]} << (64 - d));
            km_u64 added = 0;
            if (add != nullptr) std::memcpy(&added, add + i, sizeof added);
            const unsigned __int128 sum = static_cast<unsigned __int128>(shifted) + added + carry;
            const auto low_words = static_cast<km_u64>(sum);
            std::memcpy(out + (i - out_first), &low_words, sizeof low_words);
            carry = static_cast<km_u64>(sum >> 64);
        }
        if (i < to) {
            const km_u64 sum = km_u64{(p[i] >> d) | (p[i + 1] << (32 - d))} + (add != nullptr ? add[i] : 0u) + carry;
            out[i - out_first] = static_cast<km_u32>(sum);
            carry = sum >> 32;
        }
    };
    // Word n - 1 of the shift is zero: m and c lie below it.
    const km_u64 first_cut = std::min(m, c);
    const km_u64 second_cut = std::max(m, c);
    run(0, first_cut, q, low, 0);
    if (m < c) {
        run(first_cut, second_cut, nullptr, low, 0);
    } else {
        run(first_cut, second_cut, q, high, c);
    }
    run(second_cut, n - 1, nullptr, high, c);
    // The carry into word n - 1 goes no further.
    high[n - 1 - c] = static_cast<km_u32>(carry);
    return true;
}

}  // namespace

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
    const km_u32* q = back != 0 ? p - back : nullptr;
    if (depth > 0 && depth < 32 && start <= idx && idx + c <= end &&
        store_shifted(p, n, c, depth, q, m, product + (idx - start), p)) {
        return 0;
    }
    untwiddle(p, n, 2 * depth, S);
    if (S[n - 1] != 0 || S[n] != 0) {
        return 1;
    }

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
