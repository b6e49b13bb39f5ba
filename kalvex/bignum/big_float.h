#pragma once

#include <cstdint>

#include "kalvex/bignum/words.h"

class kob_cdi_Int;
class kob_cdi_EFPh;
struct kob_Transform;
namespace km_MULv3 {
struct TwiddleTables;
class abstract_btp;
}  // namespace km_MULv3

// A signed big floating-point number in RAM: base 2^64 words, an exponent in
// whole words, and a buffer that belongs to the caller (usually a block of the
// working heap) and outlives the number. Copies of the record share the buffer;
// nothing frees it.
//
// Value: (sign == 1 ? 1 : -1) * sum of T[i] * 2^(64 (exp + i)), i < L.
// Invariants: B <= T and T + L <= B + AL. Zero is L = 0 with exp 0 and sign 1,
// and every operation that produces zero writes exactly that.
//
// Arithmetic takes a precision p in words and keeps p + 2 words of its result
// below the result's top; lower words are never computed (no carry or borrow
// comes from below the kept window). A result must not share its buffer with
// an operand, except where an operation says it works in place.
class kob_cdi_GFP {
public:
    // Words kept below the top beyond the precision asked for.
    static constexpr km_pL extra_precision = 2;
    // Sums stream their operands through two stack buffers of this many words.
    static constexpr km_pL addition_buffer_words = 128;

    // A buffer and its length in words, or the words [first, end). The value is
    // zero until a set operation runs.
    kob_cdi_GFP(km_u64* buffer, km_pL length);
    kob_cdi_GFP(km_u64* first, km_u64* end);
    // Views of the series forms as positive numbers.
    explicit kob_cdi_GFP(const kob_cdi_Int& x);
    explicit kob_cdi_GFP(const kob_cdi_EFPh& x);

    void set_zero();
    void set_word(km_u64 w);
    // d * 2^(64 k); zero when d is 0.
    void set_double(std::int64_t k, double d);
    // x keeping its top min(L, p + 2) words; x may be this number.
    void set_truncated(const kob_cdi_GFP& x, km_pL p, km_u64 threads = 1);
    void truncate(km_pL p);
    // Drops every word at a position >= q.
    void truncate_above(std::int64_t q);
    void negate();
    void normalize();
    // Drops an even number of zero low words (so T keeps its 16-byte alignment
    // relative to B). Does nothing to zero.
    void strip_low_zeros();

    // With threads > 1 the long passes of mul_word, the sums and the
    // differences run in pieces side by side; the pieces' carries are joined
    // afterwards, so the words are those of one thread.
    void mul_word(km_u64 w, km_u64 threads = 1);
    void mul_pow2(std::int64_t bits, km_u64 threads = 1);
    void mul_pow2_nonzero(std::int64_t bits, km_u64 threads = 1);
    // x * w over all of x's words, without truncation; x may be this number.
    void set_mul_word(const kob_cdi_GFP& x, km_u64 w, km_u64 threads = 1);

    // |x| + |y| and |x| - |y| (|x| >= |y|) within the window of precision p.
    void uadd(const kob_cdi_GFP& x, const kob_cdi_GFP& y, km_pL p, km_u64 threads = 1);
    void usub(const kob_cdi_GFP& x, const kob_cdi_GFP& y, km_pL p, km_u64 threads = 1);
    void set_add(const kob_cdi_GFP& x, const kob_cdi_GFP& y, km_pL p, km_u64 threads = 1);
    void set_sub(const kob_cdi_GFP& x, const kob_cdi_GFP& y, km_pL p, km_u64 threads = 1);
    // The n + 1 words at positions [end - n - 1, end) of x - y, that is
    // (x - y) modulo 2^(64 end) cut below end - n - 1, normalised.
    void set_sub_window(const kob_cdi_GFP& x, const kob_cdi_GFP& y, std::int64_t end, km_pL n,
                        km_u64 threads = 1);

    // Squares, products and reusable forward transforms through the
    // multiplication front end; defined with kob_Transform in products.h.
    void set_sqr(const km_MULv3::TwiddleTables* tables, void* W, const kob_cdi_GFP& x, km_pL p, km_u64 threads);
    void set_mul(const km_MULv3::TwiddleTables* tables, void* W, const kob_cdi_GFP& x, const kob_cdi_GFP& y, km_pL p,
                 km_u64 threads);
    // The same product with its two forward transforms side by side, each on
    // part of the threads in its own part of the scratch, where the product's
    // scratch holds both parts; the words are those of set_mul.
    void set_mul_side_by_side(const km_MULv3::TwiddleTables* tables, void* W, const kob_cdi_GFP& x,
                              const kob_cdi_GFP& y, km_pL p, km_u64 threads);
    static void make_transform(kob_Transform& out, const kob_cdi_GFP& x, void* S, const km_MULv3::abstract_btp& P,
                               void* D, km_pL p);
    // make_transform of x1 into D1 and of x2 into D2 with the parameters P of a
    // product of length words on threads: side by side as in
    // set_mul_side_by_side where S, P's scratch, holds both parts.
    static void make_transforms(kob_Transform& out1, const kob_cdi_GFP& x1, void* D1, km_pL p1, kob_Transform& out2,
                                const kob_cdi_GFP& x2, void* D2, km_pL p2, void* S, const km_MULv3::abstract_btp& P,
                                km_pL length, km_u64 threads);
    void set_inverse_fsqr(void* S, const kob_Transform& t, std::int64_t te, km_pL p);
    void set_inverse_fsqr_p(void* S, const kob_Transform& t, km_pL p);
    void set_inverse_fmul(void* S, const kob_Transform& t1, const kob_Transform& t2, std::int64_t te, km_pL p);
    void set_inverse_fmul_p(void* S, const kob_Transform& t1, const kob_Transform& t2, km_pL p);

    // exp + L: the position one above the top word.
    std::int64_t mag() const { return exp + static_cast<std::int64_t>(L); }
    km_u64 word_at(std::int64_t q) const;
    // The words at positions [q, q + c), zero outside the stored words.
    void read_words(km_u64* destination, std::int64_t q, km_pL c) const;
    // A double d with the value close to d * 2^(64 m), m = mag; 0.0 for zero.
    double to_double(std::int64_t& m) const;

    int compare_magnitude(const kob_cdi_GFP& y) const;
    int compare(const kob_cdi_GFP& y) const;

    // The value's residue modulo 2^61 - 1 with the word weights of the exponent
    // (the sign does not enter); set_hash stores it, check_hash returns the
    // stored one minus a fresh one (0 while the value is unchanged).
    km_u64 hash() const;
    void set_hash();
    km_u64 check_hash() const;

    void print() const;

    km_u64* B = nullptr;
    km_u64* T = nullptr;
    std::int64_t exp = 0;
    km_u64 L = 0;
    km_u64 AL = 0;
    std::int32_t sign = 1;
    // The stored check value; named apart from hash(), which computes it.
    km_u64 stored_hash = 0;

private:
    bool is_zero() const { return L == 0; }
    void multiply(const km_MULv3::TwiddleTables* tables, void* W, const kob_cdi_GFP& x, const kob_cdi_GFP& y, km_pL p,
                  km_u64 threads, bool side_by_side);
    // Chunked sum or difference of the positions [e, e + length) of x and y
    // into T = B; returns the carry (0 or 1) or the borrow (0 or -1).
    std::int64_t combine_window(const kob_cdi_GFP& x, const kob_cdi_GFP& y, std::int64_t e, km_pL length,
                                bool subtract, km_u64 threads);
    // The same for the words [first, first + words) of that window, with an
    // incoming carry or borrow.
    std::int64_t combine_range(const kob_cdi_GFP& x, const kob_cdi_GFP& y, std::int64_t e, km_pL first, km_pL words,
                               bool subtract, std::int64_t carry);
};
