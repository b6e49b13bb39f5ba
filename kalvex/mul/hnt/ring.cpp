#include "kalvex/mul/hnt/ring.h"

#include <algorithm>
#include <cstdint>

namespace km_HNT {
namespace {

// One operand read as x 2^s (0 <= s < 2N) word by word, without a copy: the
// words shifted past word n - 1 come back at the bottom negated (2^N = -1),
// and so does the top word, which is worth 2^N. Below word q (the whole
// words of the shift) only wrapped words land, at word q the first word and
// the last wrapped bits meet with the top word, above it the direct words:
// each range has its own loop body, so no word tests where it falls.
struct Term {
    Term(const km_u32* x, km_u64 n, km_u64 s, bool negate) : x(x), n(n) {
        const km_u64 bits = 32 * n;
        if (s >= bits) {
            s -= bits;
            negate = !negate;
        }
        sign = negate ? -1 : 1;
        q = s / 32;
        r = static_cast<unsigned>(s % 32);
        top = static_cast<std::int64_t>(x[n]) << r;
    }

    // The bits of w that a shift by r moves into the next word (0 for r = 0).
    km_u32 carried(km_u32 w) const { return static_cast<km_u32>((km_u64{w} << r) >> 32); }
    // Word i of the low part shifted by r bits, with the bits of word i - 1.
    std::int64_t joined(km_u64 i) const {
        return static_cast<km_u32>(x[i] << r) | carried(x[i - 1]);
    }

    std::int64_t wrapped(km_u64 j) const { return -sign * joined(j + n - q); }
    std::int64_t meeting() const {
        return sign * (static_cast<std::int64_t>(static_cast<km_u32>(x[0] << r)) - carried(x[n - 1]) - top);
    }
    std::int64_t direct(km_u64 j) const { return sign * joined(j - q); }

    const km_u32* x;
    km_u64 n;
    km_u64 q = 0;
    unsigned r = 0;
    std::int64_t top = 0;
    std::int64_t sign = 1;
};

// Output word j of a term: below q a wrapped word (negated), at q the
// meeting word, above q a direct word.
std::int64_t term_at(const Term& t, km_u64 j) {
    return j < t.q ? t.wrapped(j) : j == t.q ? t.meeting() : t.direct(j);
}

// Between the meeting words every term reads sign * joined(j + offset), with
// offset and sign fixed: the loop body has no tests at all.
struct Stream {
    const km_u32* x;
    std::int64_t offset;
    std::int64_t sign;
    unsigned r;

    std::int64_t at(km_u64 j) const {
        const km_u64 i = j + static_cast<km_u64>(offset);
        const km_u32 low = static_cast<km_u32>(x[i] << r);
        const km_u32 high = static_cast<km_u32>((km_u64{x[i - 1]} << r) >> 32);
        return sign * static_cast<std::int64_t>(low | high);
    }
};

Stream stream_of(const Term& t, km_u64 from) {
    if (from < t.q) {
        return {t.x, static_cast<std::int64_t>(t.n - t.q), -t.sign, t.r};
    }
    return {t.x, -static_cast<std::int64_t>(t.q), t.sign, t.r};
}

// Outputs outs[o] (o < Outputs) := the sum of terms[o * PerOutput ...]
// (low words and carry out of word n - 1 in carries[o]), in one pass.
template <int Outputs, int PerOutput>
void sum_terms(km_u32* const* outs, km_u64 n, const Term* terms, std::int64_t* carries) {
    constexpr int count = Outputs * PerOutput;
    km_u64 cuts[2 * count + 2];
    int cut_count = 0;
    cuts[cut_count++] = 0;
    cuts[cut_count++] = n;
    for (int t = 0; t < count; ++t) {
        cuts[cut_count++] = terms[t].q;
        cuts[cut_count++] = terms[t].q + 1;
    }
    std::sort(cuts, cuts + cut_count);
    std::int64_t acc[Outputs] = {};
    for (int c = 0; c + 1 < cut_count; ++c) {
        const km_u64 from = cuts[c];
        const km_u64 to = std::min(cuts[c + 1], n);
        if (from >= to) {
            continue;
        }
        bool meeting = false;
        for (int t = 0; t < count; ++t) {
            meeting = meeting || terms[t].q == from;
        }
        if (meeting) {
            // [from, from + 1) is a cut of its own: one word, read term by term.
            for (int o = 0; o < Outputs; ++o) {
                for (int t = 0; t < PerOutput; ++t) {
                    acc[o] += term_at(terms[o * PerOutput + t], from);
                }
                outs[o][from] = static_cast<km_u32>(acc[o]);
                acc[o] >>= 32;
            }
            continue;
        }
        Stream streams[count];
        for (int t = 0; t < count; ++t) {
            streams[t] = stream_of(terms[t], from);
        }
        for (km_u64 j = from; j < to; ++j) {
            for (int o = 0; o < Outputs; ++o) {
                for (int t = 0; t < PerOutput; ++t) {
                    acc[o] += streams[o * PerOutput + t].at(j);
                }
                outs[o][j] = static_cast<km_u32>(acc[o]);
                acc[o] >>= 32;
            }
        }
    }
    for (int o = 0; o < Outputs; ++o) {
        carries[o] = acc[o];
    }
}

// d (n words) + carry 2^N, with 2^N = -1: folds the small signed carry back in
// at word 0 and leaves d canonical with its top word.
void fold(km_u32* d, km_u64 n, std::int64_t carry) {
    std::int64_t acc = -carry;
    for (km_u64 j = 0; acc != 0 && j < n; ++j) {
        acc += d[j];
        d[j] = static_cast<km_u32>(acc);
        acc >>= 32;
    }
    d[n] = 0;
    if (acc < 0) {
        // d - 2^N = d + 1: all ones plus one is 2^N itself.
        for (km_u64 j = 0; j < n; ++j) {
            if (++d[j] != 0) {
                return;
            }
        }
        d[n] = 1;
    } else if (acc > 0) {
        // d + 2^N = d - 1: zero minus one is -1 = 2^N.
        km_u64 j = 0;
        while (j < n && d[j] == 0) {
            ++j;
        }
        if (j == n) {
            d[n] = 1;
            return;
        }
        for (km_u64 i = 0; i <= j; ++i) {
            --d[i];
        }
    }
}

// The lowest bit shift that means multiplication by 2^(-s).
km_u64 inverse_shift(km_u64 n, km_u64 s) { return s == 0 ? 0 : 64 * n - s; }

}  // namespace

void combine(km_u32* out, km_u64 n, const km_u32* x, km_u64 a, bool negate_x, const km_u32* y, km_u64 b,
             bool negate_y) {
    std::int64_t carry = 0;
    if (y == nullptr) {
        const Term terms[1] = {Term(x, n, a, negate_x)};
        sum_terms<1, 1>(&out, n, terms, &carry);
    } else {
        const Term terms[2] = {Term(x, n, a, negate_x), Term(y, n, b, negate_y)};
        sum_terms<1, 2>(&out, n, terms, &carry);
    }
    fold(out, n, carry);
}

void combine_pair(km_u32* o1, km_u32* o2, km_u64 n, const km_u32* x, km_u64 a1, km_u64 a2, const km_u32* y,
                  km_u64 b1, km_u64 b2) {
    const Term terms[4] = {Term(x, n, a1, false), Term(y, n, b1, false), Term(x, n, a2, false),
                           Term(y, n, b2, true)};
    km_u32* const outs[2] = {o1, o2};
    std::int64_t carries[2];
    sum_terms<2, 2>(outs, n, terms, carries);
    fold(o1, n, carries[0]);
    fold(o2, n, carries[1]);
}

void add_sub(km_u32* x, km_u32* y, km_u64 n) {
    // Both results in one pass: word j of each needs only word j of the inputs,
    // and the top words are read before either is written.
    const std::int64_t x_top = x[n];
    const std::int64_t y_top = y[n];
    std::int64_t sum = 0;
    std::int64_t dif = 0;
    for (km_u64 j = 0; j < n; ++j) {
        const std::int64_t xj = x[j];
        const std::int64_t yj = y[j];
        sum += xj + yj;
        dif += xj - yj;
        x[j] = static_cast<km_u32>(sum);
        y[j] = static_cast<km_u32>(dif);
        sum >>= 32;
        dif >>= 32;
    }
    fold(x, n, sum + x_top + y_top);
    fold(y, n, dif + x_top - y_top);
}

void add_sub_out(km_u32* x, const km_u32* y, km_u64 n, km_u32* o) {
    combine(o, n, x, 0, false, y, 0, true);
    combine(x, n, x, 0, false, y, 0, false);
}

void dif_shift_words(km_u32* x, const km_u32* y, km_u64 n, km_u64 k, km_u32* o) {
    combine(o, n, x, 32 * k, false, y, 32 * k, true);
    combine(x, n, x, 0, false, y, 0, false);
}

void dif_shift_words_out(const km_u32* x, const km_u32* y, km_u64 n, km_u64 k, km_u32* o1, km_u32* o2) {
    combine_pair(o1, o2, n, x, 0, 32 * k, y, 0, 32 * k);
}

void dif_shift_bits(km_u32* x, const km_u32* y, km_u64 n, km_u64 s, km_u32* o) {
    combine(o, n, x, s, false, y, s, true);
    combine(x, n, x, 0, false, y, 0, false);
}

void dif_pair_words(const km_u32* x, const km_u32* y, km_u64 n, km_u64 k1, km_u64 k2, km_u32* o1, km_u32* o2) {
    dif_pair_bits(x, y, n, 32 * k1, 32 * k2, o1, o2);
}

void dif_pair_words_wrap(const km_u32* x, const km_u32* y, km_u64 n, km_u64 k1, km_u64 k2, km_u32* o1,
                         km_u32* o2) {
    dif_pair_bits(x, y, n, 32 * k1, 32 * k2, o1, o2);
}

void dif_pair_bits(const km_u32* x, const km_u32* y, km_u64 n, km_u64 s1, km_u64 s2, km_u32* o1, km_u32* o2) {
    combine_pair(o1, o2, n, x, s1, s2, y, s1, s2);
}

void dif_pair_bits_wrap(const km_u32* x, const km_u32* y, km_u64 n, km_u64 s1, km_u64 s2, km_u32* o1,
                        km_u32* o2) {
    dif_pair_bits(x, y, n, s1, s2, o1, o2);
}

void dit_shift_words(km_u32* x, const km_u32* y, km_u64 n, km_u64 k, km_u32* o) {
    dit_shift_bits(x, y, n, 32 * k, o);
}

void dit_shift_words_out(const km_u32* x, const km_u32* y, km_u64 n, km_u64 k, km_u32* o1, km_u32* o2) {
    const km_u64 back = inverse_shift(n, 32 * k);
    combine_pair(o1, o2, n, x, 0, 0, y, back, back);
}

void dit_shift_bits(km_u32* x, const km_u32* y, km_u64 n, km_u64 s, km_u32* o) {
    const km_u64 back = inverse_shift(n, s);
    combine(o, n, x, 0, false, y, back, true);
    // In place: word j of the result reads only word j of x.
    combine(x, n, x, 0, false, y, back, false);
}

void dit_pair_words(const km_u32* x, const km_u32* y, km_u64 n, km_u64 k1, km_u64 k2, km_u32* o1, km_u32* o2) {
    dit_pair_bits(x, y, n, 32 * k1, 32 * k2, o1, o2);
}

void dit_pair_words_wrap(const km_u32* x, const km_u32* y, km_u64 n, km_u64 k1, km_u64 k2, km_u32* o1,
                         km_u32* o2) {
    dit_pair_bits(x, y, n, 32 * k1, 32 * k2, o1, o2);
}

void dit_pair_bits(const km_u32* x, const km_u32* y, km_u64 n, km_u64 s1, km_u64 s2, km_u32* o1, km_u32* o2) {
    const km_u64 a = inverse_shift(n, s1);
    const km_u64 b = inverse_shift(n, s2);
    combine_pair(o1, o2, n, x, a, a, y, b, b);
}

void dit_pair_bits_wrap(const km_u32* x, const km_u32* y, km_u64 n, km_u64 s1, km_u64 s2, km_u32* o1,
                        km_u32* o2) {
    dit_pair_bits(x, y, n, s1, s2, o1, o2);
}

void shift_words(const km_u32* src, km_u64 n, km_u64 k, km_u32* dst) {
    combine(dst, n, src, 32 * k, false, nullptr, 0, false);
}

void shift_words_negate(const km_u32* src, km_u64 n, km_u64 k, km_u32* dst) {
    combine(dst, n, src, 32 * k, true, nullptr, 0, false);
}

void shift_bits(const km_u32* src, km_u64 n, km_u64 s, km_u32* dst) {
    combine(dst, n, src, s, false, nullptr, 0, false);
}

void shift_bits_negate(const km_u32* src, km_u64 n, km_u64 s, km_u32* dst) {
    combine(dst, n, src, s, true, nullptr, 0, false);
}

namespace {

// src 2^(E + N/2) - src 2^E, 0 <= E < 2N.
void sqrt2_at(const km_u32* src, km_u64 n, km_u64 e, km_u32* dst) {
    const km_u64 two_n_bits = 64 * n;
    km_u64 upper = e + 16 * n;
    if (upper >= two_n_bits) {
        upper -= two_n_bits;
    }
    combine(dst, n, src, upper, false, src, e, true);
}

}  // namespace

void sqrt2_words_q0(const km_u32* src, km_u64 n, km_u64 r, km_u32* dst) { sqrt2_at(src, n, 32 * r, dst); }
void sqrt2_words_q1(const km_u32* src, km_u64 n, km_u64 r, km_u32* dst) { sqrt2_at(src, n, 16 * n + 32 * r, dst); }
void sqrt2_words_q2(const km_u32* src, km_u64 n, km_u64 r, km_u32* dst) { sqrt2_at(src, n, 32 * n + 32 * r, dst); }
void sqrt2_words_q3(const km_u32* src, km_u64 n, km_u64 r, km_u32* dst) { sqrt2_at(src, n, 48 * n + 32 * r, dst); }
void sqrt2_bits_q0(const km_u32* src, km_u64 n, km_u64 r, km_u32* dst) { sqrt2_at(src, n, r, dst); }
void sqrt2_bits_q1(const km_u32* src, km_u64 n, km_u64 r, km_u32* dst) { sqrt2_at(src, n, 16 * n + r, dst); }
void sqrt2_bits_q2(const km_u32* src, km_u64 n, km_u64 r, km_u32* dst) { sqrt2_at(src, n, 32 * n + r, dst); }
void sqrt2_bits_q3(const km_u32* src, km_u64 n, km_u64 r, km_u32* dst) { sqrt2_at(src, n, 48 * n + r, dst); }

void twiddle(const km_u32* src, km_u64 n, km_u64 b, km_u32* dst) {
    const km_u64 bits = 32 * n;
    if (b % 2 == 0) {
        combine(dst, n, src, b / 2, false, nullptr, 0, false);
        return;
    }
    // sqrt2^b = 2^h sqrt2 = 2^(h + N/4) (2^(N/2) - 1), h = (b - 1)/2.
    km_u64 e = (b - 1) / 2 + bits / 4;
    if (e >= 2 * bits) {
        e -= 2 * bits;
    }
    sqrt2_at(src, n, e, dst);
}

void untwiddle(const km_u32* src, km_u64 n, km_u64 b, km_u32* dst) {
    twiddle(src, n, b == 0 ? 0 : 128 * n - b, dst);
}

}  // namespace km_HNT
