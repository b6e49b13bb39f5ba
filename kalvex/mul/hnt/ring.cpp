#include "kalvex/mul/hnt/ring.h"

#include <x86intrin.h>

#include <cstdint>
#include <cstring>

namespace km_HNT {
namespace {

using i64 = std::int64_t;
using i128 = __int128;

// Two adjacent words as one 64-bit chunk: the carry chains of the loops
// below step two words at a time, which halves their length.
inline km_u64 load2(const km_u32* p) {
    km_u64 v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
inline void store2(km_u32* p, km_u64 v) { std::memcpy(p, &v, sizeof v); }

// The chunk of words i and i + 1 shifted by r bits, with the bits of word
// i - 1 (prev) below.
template <bool Bits>
inline km_u64 joined2(km_u64 now, km_u32 prev, unsigned r) {
    if constexpr (Bits) {
        return (now << r) | (km_u64{prev} >> (32 - r));
    } else {
        (void)prev;
        (void)r;
        return now;
    }
}

// A copy of an element shifted by 32 q + r bits (q < n, r < 32), possibly
// negated. Read word by word it has three parts: the words below q, which
// wrapped past 2^N and so enter negated; the meeting word q, where the first
// word, the bits that spilled past word n - 1 and the top word (worth 2^N)
// meet; and the direct words above q.
struct Term {
    km_u64 q;
    unsigned r;
    bool negate;
};

// A multiplication by 2^s, 0 <= s < 2N, as a term below N (2^N = -1).
Term term_for(km_u64 n, km_u64 s, bool negate = false) {
    const km_u64 bits = 32 * n;
    if (s >= bits) {
        s -= bits;
        negate = !negate;
    }
    return {s / 32, static_cast<unsigned>(s % 32), negate};
}

// A multiplication by 2^(-s), 0 <= s < 2N.
Term inverse_term_for(km_u64 n, km_u64 s) { return term_for(n, s == 0 ? 0 : 64 * n - s); }

// Word i (1 <= i < n) of the low part shifted by r bits within the element.
template <bool Bits>
inline i64 joined(const km_u32* x, km_u64 i, unsigned r) {
    if constexpr (Bits) {
        return static_cast<km_u32>((x[i] << r) | (x[i - 1] >> (32 - r)));
    } else {
        (void)r;
        return x[i];
    }
}

// The joined word for an r known only at run time (meeting words only).
inline i64 joined_any(const km_u32* x, km_u64 i, unsigned r) {
    return r == 0 ? joined<false>(x, i, 0) : joined<true>(x, i, r);
}

// The meeting word of a shift by r bits (before any negation of the term).
inline i64 meeting(const km_u32* x, km_u64 n, unsigned r) {
    if (r == 0) {
        return i64{x[0]} - i64{x[n]};
    }
    return i64{static_cast<km_u32>(x[0] << r)} - i64{x[n - 1] >> (32 - r)} - (i64{x[n]} << r);
}

// Output word j of a term, for the few words where the loops below do not
// run (the meeting words).
i64 term_word(const km_u32* x, km_u64 n, const Term& t, km_u64 j) {
    i64 v;
    if (j == t.q) {
        v = meeting(x, n, t.r);
    } else if (j > t.q) {
        v = joined_any(x, j - t.q, t.r);
    } else {
        v = -joined_any(x, j + n - t.q, t.r);
    }
    return t.negate ? -v : v;
}

// d (low words written) plus carry 2^N, with 2^N = -1: the small signed
// carry is subtracted at word 0, and what still leaves the top word (one at
// most) is folded once more; leaves d canonical with its top word.
void fold(km_u32* d, km_u64 n, i64 carry) {
    i64 acc = -carry;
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

// d plus carry at word q (a chain that was cut where it wrapped past word
// n - 1 and restarted at word 0), then canonical.
void settle(km_u32* d, km_u64 n, km_u64 q, i64 carry) {
    for (km_u64 j = q; carry != 0 && j < n; ++j) {
        carry += d[j];
        d[j] = static_cast<km_u32>(carry);
        carry >>= 32;
    }
    fold(d, n, carry);
}

// ---------------------------------------------------------------------------
// Two carry chains over the same run of chunks, for the butterflies whose
// terms are not shifted by bits: each output chunk is a sum or difference of
// the chunks of two inputs, so the chain is one add or subtract with carry a
// chunk instead of a signed 128-bit accumulator and its shift. The
// accumulator between runs (and into the words a run leaves to the callers)
// stays a small signed carry: a run takes what its first carry flag can
// stand for and adds the rest at its first chunk afterwards.

// How one output combines chunk a of its first input and chunk b of its
// second: a + b, a - b, b - a or -a - b. The last is ~a - b + 1 - 2^64 a
// chunk, telescoping over the run to a borrow chain on ~a whose flag and
// final carry stand one lower.
enum class Combine { sum, difference, reverse_difference, negated_sum };

// A chunk that may overlap words of any type: every other access to the
// words here goes through memcpy, so no access is reordered across the
// chains' stores.
using AnyChunk = unsigned long long __attribute__((may_alias));

template <Combine C>
struct Chain {
    // The flag that stands for as much of the incoming carry as it can.
    static unsigned char flag_for(i64 carry) {
        if constexpr (C == Combine::sum) {
            return carry >= 1 ? 1 : 0;
        } else if constexpr (C == Combine::negated_sum) {
            return carry <= -2 ? 1 : 0;
        } else {
            return carry <= -1 ? 1 : 0;
        }
    }
    // The carry a flag stands for, going in (flag, not yet stepped) or
    // coming out (the flag after the run's last chunk).
    static i64 worth(unsigned char flag) {
        if constexpr (C == Combine::sum) {
            return flag;
        } else if constexpr (C == Combine::negated_sum) {
            return -1 - i64{flag};
        } else {
            return -i64{flag};
        }
    }
    // The chunk's result goes straight to its place: through a local, the
    // compiler kept a dead store of it to the stack, one store in three.
    static unsigned char step(unsigned char flag, km_u64 a, km_u64 b, km_u32* out) {
        auto* r = reinterpret_cast<unsigned long long*>(reinterpret_cast<AnyChunk*>(out));
        if constexpr (C == Combine::sum) {
            return _addcarry_u64(flag, a, b, r);
        } else if constexpr (C == Combine::difference) {
            return _subborrow_u64(flag, a, b, r);
        } else if constexpr (C == Combine::reverse_difference) {
            return _subborrow_u64(flag, b, a, r);
        } else {
            return _subborrow_u64(flag, ~a, b, r);
        }
    }
};

// o[0, 2 count) += rest (a small signed number); returns the signed carry
// out of the top. Random words stop the carry at the first chunk.
i64 add_rest(km_u32* o, km_u64 count, i64 rest) {
    for (km_u64 j = 0; rest != 0 && j < count; ++j) {
        const i128 t = i128{load2(o + 2 * j)} + rest;
        store2(o + 2 * j, static_cast<km_u64>(t));
        rest = static_cast<i64>(t >> 64);
    }
    return rest;
}

// o1 := carry1 + C1(a, b) and o2 := carry2 + C2(a, b) over count chunks,
// carries updated. o1 may be a and o2 may be b at the same places (never the
// other way round): a round keeps its chunks of a in registers and reads
// each chunk of b just before the second output writes over it. Not inlined:
// a run is hundreds of words, and inside the callers' loops the chains ran
// out of registers.
template <Combine C1, Combine C2>
__attribute__((noinline)) void two_chains(const km_u32* a, const km_u32* b, km_u32* o1, km_u32* o2, km_u64 count,
                                          i64& carry1, i64& carry2) {
    using K1 = Chain<C1>;
    using K2 = Chain<C2>;
    unsigned char f1 = K1::flag_for(carry1);
    unsigned char f2 = K2::flag_for(carry2);
    const i64 rest1 = carry1 - K1::worth(f1);
    const i64 rest2 = carry2 - K2::worth(f2);
    // Four chunks a round: each flag is saved and restored once a round
    // rather than once a chunk.
    constexpr km_u64 round = 4;
    km_u64 j = 0;
    for (; j + round <= count; j += round) {
        km_u64 av[round];
        for (km_u64 t = 0; t < round; ++t) av[t] = load2(a + 2 * (j + t));
        for (km_u64 t = 0; t < round; ++t) f1 = K1::step(f1, av[t], load2(b + 2 * (j + t)), o1 + 2 * (j + t));
        for (km_u64 t = 0; t < round; ++t) f2 = K2::step(f2, av[t], load2(b + 2 * (j + t)), o2 + 2 * (j + t));
    }
    for (; j < count; ++j) {
        const km_u64 av = load2(a + 2 * j);
        f1 = K1::step(f1, av, load2(b + 2 * j), o1 + 2 * j);
        f2 = K2::step(f2, av, load2(b + 2 * j), o2 + 2 * j);
    }
    carry1 = K1::worth(f1) + add_rest(o1, count, rest1);
    carry2 = K2::worth(f2) + add_rest(o2, count, rest2);
}

// ---------------------------------------------------------------------------
// Output order: o1 := A + B, o2 := A - B (o2 optional), A a term of x and B
// (optional) a term of y. The words run from 0 to n - 1 in segments that
// hold no meeting word; in a segment each term is wholly wrapped or wholly
// direct, so its loop body is fixed: no test per word. o1 may be x when A is
// not shifted (each word reads only its own word of x).

template <bool BitsA, bool BitsB, bool HasB, bool Two, bool NegA, bool NegB>
void output_run(km_u32* o1, km_u32* o2, km_u64 from, km_u64 to, const km_u32* a, km_u64 a_from, unsigned ra,
                const km_u32* b, km_u64 b_from, unsigned rb, i64& acc1_io, i64& acc2_io) {
    km_u64 ia = a_from;
    km_u64 ib = b_from;
    km_u64 j = from;
    if constexpr (!BitsA && !BitsB && HasB && Two) {
        // o1 := A + B, o2 := A - B with A = (-)a and B = (-)b.
        constexpr Combine c1 = NegA ? (NegB ? Combine::negated_sum : Combine::reverse_difference)
                                    : (NegB ? Combine::difference : Combine::sum);
        constexpr Combine c2 = NegA ? (NegB ? Combine::reverse_difference : Combine::negated_sum)
                                    : (NegB ? Combine::sum : Combine::difference);
        const km_u64 chunks = (to - from) / 2;
        two_chains<c1, c2>(a + ia, b + ib, o1 + j, o2 + j, chunks, acc1_io, acc2_io);
        j += 2 * chunks;
        ia += 2 * chunks;
        ib += 2 * chunks;
    }
    i128 acc1 = acc1_io;
    i128 acc2 = acc2_io;
    for (; j + 2 <= to; j += 2, ia += 2, ib += 2) {
        i128 va = joined2<BitsA>(load2(a + ia), BitsA ? a[ia - 1] : 0u, ra);
        if constexpr (NegA) va = -va;
        i128 vb = 0;
        if constexpr (HasB) {
            vb = joined2<BitsB>(load2(b + ib), BitsB ? b[ib - 1] : 0u, rb);
            if constexpr (NegB) vb = -vb;
        }
        acc1 += va + vb;
        store2(o1 + j, static_cast<km_u64>(acc1));
        acc1 >>= 64;
        if constexpr (Two) {
            acc2 += va - vb;
            store2(o2 + j, static_cast<km_u64>(acc2));
            acc2 >>= 64;
        }
    }
    if (j < to) {
        i64 va = joined<BitsA>(a, ia, ra);
        if constexpr (NegA) va = -va;
        i64 vb = 0;
        if constexpr (HasB) {
            vb = joined<BitsB>(b, ib, rb);
            if constexpr (NegB) vb = -vb;
        }
        acc1 += va + vb;
        o1[j] = static_cast<km_u32>(acc1);
        acc1 >>= 32;
        if constexpr (Two) {
            acc2 += va - vb;
            o2[j] = static_cast<km_u32>(acc2);
            acc2 >>= 32;
        }
    }
    acc1_io = static_cast<i64>(acc1);
    acc2_io = static_cast<i64>(acc2);
}

template <bool BitsA, bool BitsB, bool HasB, bool Two>
void output_order_fixed(km_u32* o1, km_u32* o2, km_u64 n, const km_u32* x, const Term& A, const km_u32* y,
                        const Term& B) {
    km_u64 cuts[6];
    int count = 0;
    auto add_cut = [&](km_u64 at) {
        if (at > n) return;
        int i = count++;
        while (i > 0 && cuts[i - 1] > at) {
            cuts[i] = cuts[i - 1];
            --i;
        }
        cuts[i] = at;
    };
    add_cut(0);
    add_cut(n);
    add_cut(A.q);
    add_cut(A.q + 1);
    if constexpr (HasB) {
        add_cut(B.q);
        add_cut(B.q + 1);
    }
    i64 acc1 = 0;
    i64 acc2 = 0;
    for (int c = 0; c + 1 < count; ++c) {
        const km_u64 from = cuts[c];
        const km_u64 to = cuts[c + 1];
        if (from >= to) {
            continue;
        }
        if (from == A.q || (HasB && from == B.q)) {
            // A segment of its own: the one meeting word.
            const i64 va = term_word(x, n, A, from);
            const i64 vb = HasB ? term_word(y, n, B, from) : 0;
            acc1 += va + vb;
            o1[from] = static_cast<km_u32>(acc1);
            acc1 >>= 32;
            if constexpr (Two) {
                acc2 += va - vb;
                o2[from] = static_cast<km_u32>(acc2);
                acc2 >>= 32;
            }
            continue;
        }
        const bool wrap_a = from < A.q;
        const bool neg_a = A.negate != wrap_a;
        const km_u64 a_from = wrap_a ? from + n - A.q : from - A.q;
        bool neg_b = false;
        km_u64 b_from = 0;
        if constexpr (HasB) {
            const bool wrap_b = from < B.q;
            neg_b = B.negate != wrap_b;
            b_from = wrap_b ? from + n - B.q : from - B.q;
        }
        const int pattern = (neg_a ? 2 : 0) + (neg_b ? 1 : 0);
        switch (pattern) {
            case 0:
                output_run<BitsA, BitsB, HasB, Two, false, false>(o1, o2, from, to, x, a_from, A.r, y, b_from, B.r,
                                                                   acc1, acc2);
                break;
            case 1:
                output_run<BitsA, BitsB, HasB, Two, false, true>(o1, o2, from, to, x, a_from, A.r, y, b_from, B.r,
                                                                  acc1, acc2);
                break;
            case 2:
                output_run<BitsA, BitsB, HasB, Two, true, false>(o1, o2, from, to, x, a_from, A.r, y, b_from, B.r,
                                                                  acc1, acc2);
                break;
            default:
                output_run<BitsA, BitsB, HasB, Two, true, true>(o1, o2, from, to, x, a_from, A.r, y, b_from, B.r,
                                                                 acc1, acc2);
                break;
        }
    }
    fold(o1, n, acc1);
    if constexpr (Two) {
        fold(o2, n, acc2);
    }
}

template <bool HasB, bool Two>
void output_order(km_u32* o1, km_u32* o2, km_u64 n, const km_u32* x, const Term& A, const km_u32* y,
                  const Term& B) {
    const bool bits_a = A.r != 0;
    const bool bits_b = HasB && B.r != 0;
    if (bits_a) {
        if (bits_b) {
            output_order_fixed<true, true, HasB, Two>(o1, o2, n, x, A, y, B);
        } else {
            output_order_fixed<true, false, HasB, Two>(o1, o2, n, x, A, y, B);
        }
    } else if (bits_b) {
        output_order_fixed<false, true, HasB, Two>(o1, o2, n, x, A, y, B);
    } else {
        output_order_fixed<false, false, HasB, Two>(o1, o2, n, x, A, y, B);
    }
}

// ---------------------------------------------------------------------------
// Input order, for the forward butterflies: o1 := (x + y) 2^s1 and
// o2 := (x - y) 2^s2 (each possibly negated, q1 <= q2). Input word i goes to
// output words i + q1 and i + q2; each output's carry chain is cut where it
// wraps past word n - 1 (the carry, worth 2^N = -1, restarts at word 0
// negated) and the carry out of its word q - 1 is settled at the end. Both
// outputs read the same input words, so o1 may be x when s1 is 0: the words
// a bit shift joins from below are kept from before they are overwritten.

struct InputState {
    i64 acc1 = 0;
    i64 acc2 = 0;
    km_u32 x_prev = 0;
    km_u32 y_prev = 0;
};

template <bool Bits>
inline i64 joined_pair(km_u32 now, km_u32 prev, unsigned r) {
    if constexpr (Bits) {
        return static_cast<km_u32>((now << r) | (prev >> (32 - r)));
    } else {
        (void)prev;
        (void)r;
        return now;
    }
}

template <bool Bits1, bool Bits2, bool Neg1, bool Neg2>
void input_run(const km_u32* x, const km_u32* y, km_u64 from, km_u64 to, km_u32* o1, km_u64 w1, unsigned r1,
               km_u32* o2, km_u64 w2, unsigned r2, InputState& s) {
    km_u64 i = from;
    if constexpr (!Bits1 && !Bits2) {
        constexpr Combine c1 = Neg1 ? Combine::negated_sum : Combine::sum;
        constexpr Combine c2 = Neg2 ? Combine::reverse_difference : Combine::difference;
        const km_u64 chunks = (to - from) / 2;
        two_chains<c1, c2>(x + i, y + i, o1 + w1, o2 + w2, chunks, s.acc1, s.acc2);
        i += 2 * chunks;
        w1 += 2 * chunks;
        w2 += 2 * chunks;
    }
    i128 acc1 = s.acc1;
    i128 acc2 = s.acc2;
    km_u32 xp = s.x_prev;
    km_u32 yp = s.y_prev;
    for (; i + 2 <= to; i += 2, w1 += 2, w2 += 2) {
        const km_u64 xi = load2(x + i);
        const km_u64 yi = load2(y + i);
        i128 v1 = i128{joined2<Bits1>(xi, xp, r1)} + joined2<Bits1>(yi, yp, r1);
        i128 v2 = i128{joined2<Bits2>(xi, xp, r2)} - joined2<Bits2>(yi, yp, r2);
        if constexpr (Neg1) v1 = -v1;
        if constexpr (Neg2) v2 = -v2;
        acc1 += v1;
        store2(o1 + w1, static_cast<km_u64>(acc1));
        acc1 >>= 64;
        acc2 += v2;
        store2(o2 + w2, static_cast<km_u64>(acc2));
        acc2 >>= 64;
        xp = static_cast<km_u32>(xi >> 32);
        yp = static_cast<km_u32>(yi >> 32);
    }
    if (i < to) {
        const km_u32 xi = x[i];
        const km_u32 yi = y[i];
        i64 v1 = joined_pair<Bits1>(xi, xp, r1) + joined_pair<Bits1>(yi, yp, r1);
        i64 v2 = joined_pair<Bits2>(xi, xp, r2) - joined_pair<Bits2>(yi, yp, r2);
        if constexpr (Neg1) v1 = -v1;
        if constexpr (Neg2) v2 = -v2;
        acc1 += v1;
        o1[w1] = static_cast<km_u32>(acc1);
        acc1 >>= 32;
        acc2 += v2;
        o2[w2] = static_cast<km_u32>(acc2);
        acc2 >>= 32;
        xp = xi;
        yp = yi;
    }
    s.acc1 = static_cast<i64>(acc1);
    s.acc2 = static_cast<i64>(acc2);
    s.x_prev = xp;
    s.y_prev = yp;
}

template <bool Bits1, bool Bits2>
void input_run_any(bool neg1, bool neg2, const km_u32* x, const km_u32* y, km_u64 from, km_u64 to, km_u32* o1,
                   km_u64 w1, unsigned r1, km_u32* o2, km_u64 w2, unsigned r2, InputState& s) {
    if (from >= to) {
        return;
    }
    if (neg1) {
        if (neg2) {
            input_run<Bits1, Bits2, true, true>(x, y, from, to, o1, w1, r1, o2, w2, r2, s);
        } else {
            input_run<Bits1, Bits2, true, false>(x, y, from, to, o1, w1, r1, o2, w2, r2, s);
        }
    } else if (neg2) {
        input_run<Bits1, Bits2, false, true>(x, y, from, to, o1, w1, r1, o2, w2, r2, s);
    } else {
        input_run<Bits1, Bits2, false, false>(x, y, from, to, o1, w1, r1, o2, w2, r2, s);
    }
}

template <bool Bits1, bool Bits2>
void input_order_fixed(const km_u32* x, const km_u32* y, km_u64 n, const Term& T1, const Term& T2, km_u32* o1,
                       km_u32* o2) {
    InputState s;
    // Input word 0 makes the meeting words: read x[n - 1] and the top words
    // before anything is written (o1 may be x).
    {
        const i64 m1 = meeting(x, n, T1.r) + meeting(y, n, T1.r);
        const i64 m2 = meeting(x, n, T2.r) - meeting(y, n, T2.r);
        s.x_prev = x[0];
        s.y_prev = y[0];
        s.acc1 = T1.negate ? -m1 : m1;
        o1[T1.q] = static_cast<km_u32>(s.acc1);
        s.acc1 >>= 32;
        s.acc2 = T2.negate ? -m2 : m2;
        o2[T2.q] = static_cast<km_u32>(s.acc2);
        s.acc2 >>= 32;
    }
    // Input word n - q is the first whose output word wrapped past n - 1.
    const km_u64 wrap1 = n - T1.q;
    const km_u64 wrap2 = n - T2.q;
    bool neg1 = T1.negate;
    bool neg2 = T2.negate;
    km_u64 w1 = T1.q + 1;
    km_u64 w2 = T2.q + 1;
    km_u64 i = 1;
    while (i < n) {
        if (i == wrap1) {
            s.acc1 = -s.acc1;
            neg1 = !neg1;
            w1 = 0;
        }
        if (i == wrap2) {
            s.acc2 = -s.acc2;
            neg2 = !neg2;
            w2 = 0;
        }
        km_u64 next = n;
        if (wrap1 > i && wrap1 < next) next = wrap1;
        if (wrap2 > i && wrap2 < next) next = wrap2;
        input_run_any<Bits1, Bits2>(neg1, neg2, x, y, i, next, o1, w1, T1.r, o2, w2, T2.r, s);
        w1 += next - i;
        w2 += next - i;
        i = next;
    }
    if (T1.q == 0) {
        fold(o1, n, s.acc1);
    } else {
        settle(o1, n, T1.q, s.acc1);
    }
    if (T2.q == 0) {
        fold(o2, n, s.acc2);
    } else {
        settle(o2, n, T2.q, s.acc2);
    }
}

void input_order(const km_u32* x, const km_u32* y, km_u64 n, const Term& T1, const Term& T2, km_u32* o1,
                 km_u32* o2) {
    if (T1.r != 0) {
        if (T2.r != 0) {
            input_order_fixed<true, true>(x, y, n, T1, T2, o1, o2);
        } else {
            input_order_fixed<true, false>(x, y, n, T1, T2, o1, o2);
        }
    } else if (T2.r != 0) {
        input_order_fixed<false, true>(x, y, n, T1, T2, o1, o2);
    } else {
        input_order_fixed<false, false>(x, y, n, T1, T2, o1, o2);
    }
}

constexpr Term unshifted{0, 0, false};

}  // namespace

namespace {

// x + y into s_out and x - y into d_out, word by word (s_out may be x and
// d_out may be y: word j reads only word j); the top words are read first.
void sum_and_difference(const km_u32* x, const km_u32* y, km_u64 n, km_u32* s_out, km_u32* d_out) {
    const i64 x_top = x[n];
    const i64 y_top = y[n];
    i64 sum = 0;
    i64 dif = 0;
    // n is a multiple of 4: whole chunks of two words.
    two_chains<Combine::sum, Combine::difference>(x, y, s_out, d_out, n / 2, sum, dif);
    fold(s_out, n, sum + x_top + y_top);
    fold(d_out, n, dif + x_top - y_top);
}

}  // namespace

void add_sub(km_u32* x, km_u32* y, km_u64 n) { sum_and_difference(x, y, n, x, y); }

void add_sub_out(km_u32* x, const km_u32* y, km_u64 n, km_u32* o) { sum_and_difference(x, y, n, x, o); }

void dif_shift_words(km_u32* x, const km_u32* y, km_u64 n, km_u64 k, km_u32* o) {
    input_order_fixed<false, false>(x, y, n, unshifted, Term{k, 0, false}, x, o);
}

void dif_shift_words_out(const km_u32* x, const km_u32* y, km_u64 n, km_u64 k, km_u32* o1, km_u32* o2) {
    input_order_fixed<false, false>(x, y, n, unshifted, Term{k, 0, false}, o1, o2);
}

void dif_shift_bits(km_u32* x, const km_u32* y, km_u64 n, km_u64 s, km_u32* o) {
    input_order(x, y, n, unshifted, term_for(n, s), x, o);
}

void dif_pair_words(const km_u32* x, const km_u32* y, km_u64 n, km_u64 k1, km_u64 k2, km_u32* o1, km_u32* o2) {
    input_order_fixed<false, false>(x, y, n, Term{k1, 0, false}, Term{k2, 0, false}, o1, o2);
}

void dif_pair_words_wrap(const km_u32* x, const km_u32* y, km_u64 n, km_u64 k1, km_u64 k2, km_u32* o1,
                         km_u32* o2) {
    // 2^(N + s) = -2^s.
    input_order_fixed<false, false>(x, y, n, Term{k1, 0, false}, Term{k2 - n, 0, true}, o1, o2);
}

void dif_pair_bits(const km_u32* x, const km_u32* y, km_u64 n, km_u64 s1, km_u64 s2, km_u32* o1, km_u32* o2) {
    input_order(x, y, n, term_for(n, s1), term_for(n, s2), o1, o2);
}

void dif_pair_bits_wrap(const km_u32* x, const km_u32* y, km_u64 n, km_u64 s1, km_u64 s2, km_u32* o1,
                        km_u32* o2) {
    input_order(x, y, n, term_for(n, s1), term_for(n, s2), o1, o2);
}

void dit_shift_words(km_u32* x, const km_u32* y, km_u64 n, km_u64 k, km_u32* o) {
    const Term t = inverse_term_for(n, 32 * k);
    output_order_fixed<false, false, true, true>(x, o, n, x, unshifted, y, t);
}

void dit_shift_words_out(const km_u32* x, const km_u32* y, km_u64 n, km_u64 k, km_u32* o1, km_u32* o2) {
    const Term t = inverse_term_for(n, 32 * k);
    output_order_fixed<false, false, true, true>(o1, o2, n, x, unshifted, y, t);
}

void dit_shift_bits(km_u32* x, const km_u32* y, km_u64 n, km_u64 s, km_u32* o) {
    const Term t = inverse_term_for(n, s);
    output_order<true, true>(x, o, n, x, unshifted, y, t);
}

void dit_pair_words(const km_u32* x, const km_u32* y, km_u64 n, km_u64 k1, km_u64 k2, km_u32* o1, km_u32* o2) {
    output_order_fixed<false, false, true, true>(o1, o2, n, x, inverse_term_for(n, 32 * k1), y,
                                                 inverse_term_for(n, 32 * k2));
}

void dit_pair_words_wrap(const km_u32* x, const km_u32* y, km_u64 n, km_u64 k1, km_u64 k2, km_u32* o1,
                         km_u32* o2) {
    output_order_fixed<false, false, true, true>(o1, o2, n, x, inverse_term_for(n, 32 * k1), y,
                                                 inverse_term_for(n, 32 * k2));
}

void dit_pair_bits(const km_u32* x, const km_u32* y, km_u64 n, km_u64 s1, km_u64 s2, km_u32* o1, km_u32* o2) {
    output_order<true, true>(o1, o2, n, x, inverse_term_for(n, s1), y, inverse_term_for(n, s2));
}

void dit_pair_bits_wrap(const km_u32* x, const km_u32* y, km_u64 n, km_u64 s1, km_u64 s2, km_u32* o1,
                        km_u32* o2) {
    output_order<true, true>(o1, o2, n, x, inverse_term_for(n, s1), y, inverse_term_for(n, s2));
}

void shift_words(const km_u32* src, km_u64 n, km_u64 k, km_u32* dst) {
    output_order_fixed<false, false, false, false>(dst, nullptr, n, src, Term{k, 0, false}, nullptr, unshifted);
}

void shift_words_negate(const km_u32* src, km_u64 n, km_u64 k, km_u32* dst) {
    output_order_fixed<false, false, false, false>(dst, nullptr, n, src, Term{k, 0, true}, nullptr, unshifted);
}

void shift_bits(const km_u32* src, km_u64 n, km_u64 s, km_u32* dst) {
    output_order<false, false>(dst, nullptr, n, src, term_for(n, s), nullptr, unshifted);
}

void shift_bits_negate(const km_u32* src, km_u64 n, km_u64 s, km_u32* dst) {
    output_order<false, false>(dst, nullptr, n, src, term_for(n, s, true), nullptr, unshifted);
}

// The sqrt2 quarters: src 2^(E + N/2) - src 2^E with E = quarter start + r is
// the sum of two copies of src at shifts r and r + N/2; the quarter fixes
// which copies wrapped past 2^N and so their signs:
//   q0: -lo + hi;  q1: -lo - hi;  q2: +lo - hi;  q3: +lo + hi.
namespace {

template <bool Bits>
void sqrt2_copies(const km_u32* src, km_u64 n, km_u64 r, bool neg_lo, bool neg_hi, km_u32* dst) {
    const km_u64 half = 16 * n;  // N/2 bits
    const km_u64 lo = Bits ? r : 32 * r;
    const Term low{lo / 32, static_cast<unsigned>(lo % 32), neg_lo};
    const Term high{(lo + half) / 32, static_cast<unsigned>(lo % 32), neg_hi};
    output_order<true, false>(dst, nullptr, n, src, low, src, high);
}

}  // namespace

void sqrt2_words_q0(const km_u32* src, km_u64 n, km_u64 r, km_u32* dst) {
    sqrt2_copies<false>(src, n, r, true, false, dst);
}
void sqrt2_words_q1(const km_u32* src, km_u64 n, km_u64 r, km_u32* dst) {
    sqrt2_copies<false>(src, n, r, true, true, dst);
}
void sqrt2_words_q2(const km_u32* src, km_u64 n, km_u64 r, km_u32* dst) {
    sqrt2_copies<false>(src, n, r, false, true, dst);
}
void sqrt2_words_q3(const km_u32* src, km_u64 n, km_u64 r, km_u32* dst) {
    sqrt2_copies<false>(src, n, r, false, false, dst);
}
void sqrt2_bits_q0(const km_u32* src, km_u64 n, km_u64 r, km_u32* dst) {
    sqrt2_copies<true>(src, n, r, true, false, dst);
}
void sqrt2_bits_q1(const km_u32* src, km_u64 n, km_u64 r, km_u32* dst) {
    sqrt2_copies<true>(src, n, r, true, true, dst);
}
void sqrt2_bits_q2(const km_u32* src, km_u64 n, km_u64 r, km_u32* dst) {
    sqrt2_copies<true>(src, n, r, false, true, dst);
}
void sqrt2_bits_q3(const km_u32* src, km_u64 n, km_u64 r, km_u32* dst) {
    sqrt2_copies<true>(src, n, r, false, false, dst);
}

void twiddle(const km_u32* src, km_u64 n, km_u64 b, km_u32* dst) {
    const km_u64 bits = 32 * n;
    if (b % 2 == 0) {
        const km_u64 h = b / 2;
        if (h % 32 != 0) {
            if (h < bits) {
                shift_bits(src, n, h, dst);
            } else {
                shift_bits_negate(src, n, h - bits, dst);
            }
        } else if (h / 32 < n) {
            shift_words(src, n, h / 32, dst);
        } else {
            shift_words_negate(src, n, h / 32 - n, dst);
        }
        return;
    }
    // sqrt2^b = 2^h sqrt2 = 2^(h + N/4) (2^(N/2) - 1), h = (b - 1)/2.
    const km_u64 h = (b - 1) / 2;
    using Quarter = void (*)(const km_u32*, km_u64, km_u64, km_u32*);
    if (h % 32 != 0) {
        static constexpr Quarter kernels[4] = {sqrt2_bits_q0, sqrt2_bits_q1, sqrt2_bits_q2, sqrt2_bits_q3};
        km_u64 e = h + bits / 4;
        if (e >= 2 * bits) {
            e -= 2 * bits;
        }
        kernels[e / (bits / 2)](src, n, e % (bits / 2), dst);
    } else {
        static constexpr Quarter kernels[4] = {sqrt2_words_q0, sqrt2_words_q1, sqrt2_words_q2, sqrt2_words_q3};
        km_u64 e = h / 32 + n / 4;
        if (e >= 2 * n) {
            e -= 2 * n;
        }
        kernels[e / (n / 2)](src, n, e % (n / 2), dst);
    }
}

void untwiddle(const km_u32* src, km_u64 n, km_u64 b, km_u32* dst) {
    if (b == 0) {
        shift_words(src, n, 0, dst);
        return;
    }
    twiddle(src, n, 128 * n - b, dst);
}

}  // namespace km_HNT
