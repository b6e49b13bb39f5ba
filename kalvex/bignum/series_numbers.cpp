/*
 * Does exact arithmetic on unsigned numbers whose words lie in caller memory. The integer class
 * works with schoolbook and ripple kernels; the floating class first lines its operands up by
 * exponent and, for products, takes the schoolbook kernel, the algorithm table or the inverse of
 * transforms made earlier. The arithmetic derives the result's residue from the operands'
 * residues, not from the words written, so check_hash compares two independent computations;
 * shift_bits is the exception and needs set_hash after it. The plan at the end divides one memory
 * block into the two transform areas and the scratch that such inverse products use.
 */
#include "kalvex/bignum/series_numbers.h"

#include <algorithm>
#include <cstring>

#include "kalvex/bignum/basecase.h"
#include "kalvex/bignum/carry.h"
#include "kalvex/bignum/word_multiply.h"
#include "kalvex/runtime/base/console.h"
#include "kalvex/runtime/base/exceptions.h"
#include "kalvex/runtime/base/hash.h"
#include "kalvex/runtime/base/number_format.h"

namespace {

[[noreturn]] void invalid_parameters() { kmb_ERR_assert_fail(kmb_ERR_kind_invalid_parameters, L"", L""); }

// An ordinary function rather than an assert macro, so the preconditions are tested in every
// build.
void require(bool condition) {
    if (!condition) invalid_parameters();
}

// The carry kernels count 32-bit words, which is why their callers pass twice the 64-bit length.
// Carries run the right way only because a little-endian machine stores the low half of each word
// first.
km_u32* as_c32(km_u64* words) { return reinterpret_cast<km_u32*>(words); }

// A product's length less a zero top word.
km_u64 trimmed_length(const km_u64* words, km_u64 length) {
    // One word is enough to test: with nonzero top words, a product of 2 and 3 words is at least
    // 2^64 * 2^128 = 2^192 and so fills 4 or 5 words. An operand with a zero top word can leave
    // further zeros, and these stay.
    return length > 0 && words[length - 1] == 0 ? length - 1 : length;
}

// Prints the needed length, then the allocated one. Callers write to the buffer straight after
// their check, so they rely on this not returning.
void report_insufficient_space(km_u64 needed, km_u64 allocated, const char* text) {
    kmb_CON_red();
    kmb_CON_print_u64_commas(needed, 0);
    kmb_CON_print("  ");
    kmb_CON_print_u64_commas(allocated, 0);
    kmb_CON_print("\n");
    kmb_CON_print(text);
    kmb_ERR_fatal("Insufficient Allocated Space");
}

// Words shown by the debugging dump of a series float: all below this many,
// else only the top ones.
constexpr km_u64 dump_all_below = 200;
// Must not exceed dump_all_below: print subtracts it from an L that is at least that large, and a
// larger value could wrap the unsigned difference.
constexpr km_u64 dump_top_words = 10;

// Rounds towards minus infinity, where plain C++ division rounds towards zero: -1 and -64 give -1,
// -65 gives -2. The remainder shift_bits forms from it therefore lies in 0..63 for negative shifts
// too.
std::int64_t floor_div_64(std::int64_t bits) { return bits >= 0 ? bits / 64 : -((-bits + 63) / 64); }

}  // namespace

// ---- kob_cdi_Int -------------------------------------------------------------

kob_cdi_Int::kob_cdi_Int(km_u64* buffer, km_pL length) : T(buffer), AL(length) {}

kob_cdi_Int::kob_cdi_Int(km_u64* first, km_u64* end) : T(first), AL(static_cast<km_u64>(end - first)) {}

// The capacity is not tested, so the buffer must hold at least one word. The residue is reduced
// because w itself can exceed the modulus.
void kob_cdi_Int::set_word(km_u64 w) {
    L = 1;
    T[0] = w;
    hash = kmb_HSH_reduce(w);
}

void kob_cdi_Int::add(const kob_cdi_Int& x) {
    require(x.L <= L && L < AL);
    // The zero word above the top stops the ripple.
    T[L] = 0;
    kmi_ADD_c32_add_ripple(as_c32(T), as_c32(x.T), 2 * x.L);
    if (T[L] != 0) ++L;
    hash = kmb_HSH_addmod(hash, x.hash);
}

void kob_cdi_Int::sub(const kob_cdi_Int& x) {
    // The sentinel needs the word above the top, as the addition does.
    require(x.L <= L && L < AL);
    // A borrow out of the top turns this 1 into 0: for 5 - 7 in one word, T[0] wraps and T[1]
    // drops to 0. The words are already overwritten when the check below stops. On success the 1
    // stays above the number, so words beyond L cannot be assumed to be zero.
    T[L] = 1;
    kmi_ADD_c32_sub_ripple(as_c32(T), as_c32(x.T), 2 * x.L);
    // A borrow that reached the sentinel means the difference was negative.
    require(T[L] == 1);
    while (L > 0 && T[L - 1] == 0) --L;
    require(L > 0);
    hash = kmb_HSH_submod(hash, x.hash);
}

void kob_cdi_Int::set_sqr(const kob_cdi_Int& x) {
    // The kernel writes all 2 * x.L words before the top is trimmed, so the full length must fit
    // even if the result turns out one word shorter.
    require(2 * x.L <= AL);
    kmb_MULB_c64i_sqrB(T, x.T, x.L);
    L = trimmed_length(T, 2 * x.L);
    hash = kmb_HSH_mulmod(x.hash, x.hash);
}

void kob_cdi_Int::set_mul(const kob_cdi_Int& x, const kob_cdi_Int& y) {
    require(x.L + y.L <= AL);
    kmb_MULB_c64i_mulB(T, x.T, x.L, y.T, y.L);
    L = trimmed_length(T, x.L + y.L);
    hash = kmb_HSH_mulmod(x.hash, y.hash);
}

void kob_cdi_Int::set_hash() { hash = kmb_HSH_hash_c64(T, L); }

// The unsigned difference wraps when the fresh residue is the larger, so only zero or nonzero
// carries meaning.
km_u64 kob_cdi_Int::check_hash() const { return hash - kmb_HSH_hash_c64(T, L); }

void kob_cdi_Int::check_length(km_u64 needed, const char* text) const {
    if (AL < needed) report_insufficient_space(needed, AL, text);
}

void kob_cdi_Int::print() const {
    kmb_CON_print("L =    ");
    kmb_CON_print_u64(L);
    kmb_CON_print("\nAL =   ");
    kmb_CON_print_u64(AL);
    kmb_CON_print("\nhash = ");
    kmb_CON_print_u64(hash);
    kmb_CON_print("\n");
    kmb_CON_print_u64_list(T, L);
    kmb_CON_print("\n");
}

// ---- kob_cdi_EFPh ------------------------------------------------------------

kob_cdi_EFPh::kob_cdi_EFPh(km_u64* buffer, km_pL length) : T(buffer), AL(length), B(buffer) {}

kob_cdi_EFPh::kob_cdi_EFPh(km_u64* first, km_u64* end) : T(first), AL(static_cast<km_u64>(end - first)), B(first) {}

// Shares the integer's words instead of copying them. Writing through the view changes those words
// while the integer's own L and hash stay as they were.
kob_cdi_EFPh::kob_cdi_EFPh(const kob_cdi_Int& x) : T(x.T), exp(0), L(x.L), AL(x.AL), B(x.T), stored_hash(x.hash) {}

void kob_cdi_EFPh::set_word(km_u64 w) {
    T = B;
    exp = 0;
    L = 1;
    T[0] = w;
    stored_hash = kmb_HSH_reduce(w);
}

void kob_cdi_EFPh::set(const kob_cdi_EFPh& x) {
    require(x.L <= AL);
    // memmove allows x to lie in this same buffer, for instance after strip_low_zeros has moved T
    // above B.
    std::memmove(B, x.T, x.L * sizeof(km_u64));
    T = B;
    exp = x.exp;
    L = x.L;
    stored_hash = x.stored_hash;
}

km_u64 kob_cdi_EFPh::hash() const {
    km_u64 h = kmb_HSH_hash_c64(T, L);
    // Each step of the exponent multiplies by 2^64, which is 8 modulo 2^61 - 1: a single word 5
    // has residue 5 at exponent 0 and 40 at exponent 1.
    if (exp != 0) h = kmb_HSH_mulmod(h, kmb_HSH_pow2_64(exp));
    return h;
}

void kob_cdi_EFPh::set_hash() { stored_hash = hash(); }

km_u64 kob_cdi_EFPh::check_hash() const { return stored_hash - hash(); }

void kob_cdi_EFPh::strip_low_zeros() {
    km_u64 zeros = 0;
    while (zeros < L && T[zeros] == 0) ++zeros;
    if (zeros == L) return;  // zero: left as it is
    // Only an even count is dropped, 4 out of 5 zeros, so T moves in steps of 16 bytes and keeps
    // its alignment to that size. T and exp advance together, which leaves the value, its top and
    // the stored hash unchanged.
    const km_u64 dropped = zeros - zeros % 2;
    T += dropped;
    exp += static_cast<std::int64_t>(dropped);
    L -= dropped;
}

void kob_cdi_EFPh::shift_bits(std::int64_t bits) {
    require(L < AL);
    // Whole words go into the exponent and the rest is always a left shift, so no bits are lost.
    // For bits = -3, words is -1 and remainder 61: the words are multiplied by 2^61 and the
    // exponent drops by one, which gives 2^-3.
    const std::int64_t words = floor_div_64(bits);
    const std::int64_t remainder = bits - 64 * words;
    if (remainder != 0) {
        // The carry word needs room above the top inside the buffer.
        if (T + L >= B + AL) {
            // Reclaims the room strip_low_zeros left below T. Since L < AL, one word is free above
            // the top after the move.
            std::memmove(B, T, L * sizeof(km_u64));
            T = B;
        }
        const km_u64 carry = kmi_MUL_c64_mul_word_add(T, L, km_u64{1} << remainder, 0);
        T[L] = carry;
        if (carry != 0) ++L;
    }
    exp += words;
}

void kob_cdi_EFPh::add_int(const kob_cdi_EFPh& x) {
    // Room is measured from T, not by L < AL, because T may stand above B. The exponent and mag
    // conditions keep x inside the words held here, so the offset below cannot be negative.
    require(x.L <= L && T + L < B + AL && x.exp >= exp && x.mag() <= mag());
    T[L] = 0;
    // With this at exp 2 and L = 5 and x at exp 4 and L = 2, x is added from T + 2 and a carry can
    // travel up to the zero at T[5].
    kmi_ADD_c32_add_ripple(as_c32(T + (x.exp - exp)), as_c32(x.T), 2 * x.L);
    if (T[L] != 0) ++L;
    stored_hash = kmb_HSH_addmod(stored_hash, x.stored_hash);
}

void kob_cdi_EFPh::sub_int(const kob_cdi_EFPh& x) {
    require(x.L <= L && T + L < B + AL && x.exp >= exp && x.mag() <= mag());
    // The same sentinel as in kob_cdi_Int::sub. Only the top is trimmed afterwards; low zero words
    // and the exponent stay.
    T[L] = 1;
    kmi_ADD_c32_sub_ripple(as_c32(T + (x.exp - exp)), as_c32(x.T), 2 * x.L);
    require(T[L] == 1);
    while (L > 0 && T[L - 1] == 0) --L;
    require(L > 0);
    stored_hash = kmb_HSH_submod(stored_hash, x.stored_hash);
}

void kob_cdi_EFPh::set_add(const kob_cdi_EFPh& first, const kob_cdi_EFPh& second) {
    // x is the operand with the higher top.
    const bool swap = first.mag() < second.mag();
    const kob_cdi_EFPh& x = swap ? second : first;
    const kob_cdi_EFPh& y = swap ? first : second;
    const km_u64 hash_sum = kmb_HSH_addmod(x.stored_hash, y.stored_hash);
    T = B;
    // True when y ends at or below the lowest word of x. With y at exp 0 and L = 2 and x at exp 5
    // and L = 3, the result is 2 words, a gap of 3 and 3 more, 8 in all.
    if (x.exp > y.exp && y.mag() <= x.exp) {
        // Disjoint: y's words, zeros, x's words; no carry.
        const km_u64 length = static_cast<km_u64>(x.mag() - y.exp);
        check_length(length + 1, "kob_cdi_EFPh::set_add()");
        const km_u64 gap = static_cast<km_u64>(x.exp - y.mag());
        std::copy(y.T, y.T + y.L, T);
        std::fill(T + y.L, T + y.L + gap, km_u64{0});
        std::copy(x.T, x.T + x.L, T + y.L + gap);
        exp = y.exp;
        L = length;
        stored_hash = hash_sum;
        return;
    }
    // Overlapping: the lower operand's words below the overlap, the sum over the
    // overlap [max(exp), y's top), x's words above y's top, then the carry.
    const kob_cdi_EFPh& lower = x.exp <= y.exp ? x : y;
    // With x at exp 2 and L = 4 and y at exp 0 and L = 3, the overlap starts at 2, so below is 2,
    // overlap 1, above 3 and length 6.
    const std::int64_t overlap_start = std::max(x.exp, y.exp);
    const km_u64 length = static_cast<km_u64>(x.mag() - lower.exp);
    check_length(length + 1, "kob_cdi_EFPh::set_add()");
    const km_u64 below = static_cast<km_u64>(overlap_start - lower.exp);
    const km_u64 overlap = static_cast<km_u64>(y.mag() - overlap_start);
    std::copy(lower.T, lower.T + below, T);
    // At least one of the two operand offsets is zero, since the overlap starts at the higher of
    // the two bottoms.
    const km_u32 carry = kmi_ADD_c32_add3_ci(as_c32(T + below), as_c32(x.T + (overlap_start - x.exp)),
                                             as_c32(y.T + (overlap_start - y.exp)), 2 * overlap, 0);
    const km_u64 above = static_cast<km_u64>(x.mag() - y.mag());
    std::copy(x.T + (x.L - above), x.T + x.L, T + below + overlap);
    // Must come before the carry is added: it stops the ripple, and when x has no words above y's
    // top it is the very word that receives the carry.
    T[length] = 0;
    if (carry != 0) kmi_ADD_c32_add_word(as_c32(T + below + overlap), carry);
    exp = lower.exp;
    L = T[length] != 0 ? length + 1 : length;
    stored_hash = hash_sum;
}

void kob_cdi_EFPh::product_into(const km_MULv3::TwiddleTables* tables, void* W, km_u64* out, const kob_cdi_EFPh& x,
                                const kob_cdi_EFPh& y, km_u64 threads) const {
    const km_u64 length = x.L + y.L;
    // Equal words and length are enough to choose the cheaper square; exponents play no part, as
    // only words are multiplied here. set_mul_ext has already returned for empty operands.
    if (&x == &y || (x.T == y.T && x.L == y.L)) {
        if (x.L < bypass_to_basecase) {
            kmb_MULB_c64i_sqrB(out, x.T, x.L);
        } else {
            km_MULv3::select_c64(length).sqr(tables, out, x.T, x.L, W, threads);
        }
        return;
    }
    // The same limit as for squares, in output words: 3 by 16 words gives 19 and stays schoolbook,
    // 4 by 16 gives 20 and goes to the table. The schoolbook paths do not touch W.
    if (length < 2 * bypass_to_basecase) {
        kmb_MULB_c64i_mulB(out, x.T, x.L, y.T, y.L);
    } else {
        km_MULv3::select_c64(length).mul(tables, out, x.T, x.L, y.T, y.L, W, threads);
    }
}

void kob_cdi_EFPh::set_sqr(const km_MULv3::TwiddleTables* tables, void* W, const kob_cdi_EFPh& x, km_u64 threads) {
    set_mul_ext(tables, W, x, x, 2 * x.exp, threads);
}

void kob_cdi_EFPh::set_mul(const km_MULv3::TwiddleTables* tables, void* W, const kob_cdi_EFPh& x, const kob_cdi_EFPh& y,
                           km_u64 threads) {
    set_mul_ext(tables, W, x, y, x.exp + y.exp, threads);
}

void kob_cdi_EFPh::set_mul_ext(const km_MULv3::TwiddleTables* tables, void* W, const kob_cdi_EFPh& x,
                               const kob_cdi_EFPh& y, std::int64_t e, km_u64 threads) {
    const std::int64_t product_exp = x.exp + y.exp;
    // With exponents 3 and 4 and e = 5, two zero words go below the product and its exponent
    // becomes 5. An e at or above 7 changes nothing. The value is the same either way, so the
    // residue needs no correction.
    const km_u64 zeros = product_exp > e ? static_cast<km_u64>(product_exp - e) : 0;
    const km_u64 length = x.L + y.L;
    require(length + zeros <= AL);
    T = B;
    const km_u64 hash_product = kmb_HSH_mulmod(x.stored_hash, y.stored_hash);
    if (x.L == 0 || y.L == 0) {
        exp = product_exp;
        L = 0;
        stored_hash = 0;
        return;
    }
    std::fill(T, T + zeros, km_u64{0});
    product_into(tables, W, T + zeros, x, y, threads);
    exp = product_exp - static_cast<std::int64_t>(zeros);
    L = trimmed_length(T, length + zeros);
    stored_hash = hash_product;
}

void kob_cdi_EFPh::inverse_product(void* S, const Transform& t1, const Transform& t2, std::int64_t e,
                                   const char* mismatch_text, const char* truncated_text, const char* length_text) {
    // Decided by the address of the record, not by its data: two records of the same transform
    // take the product path.
    const bool square = &t1 == &t2;
    if (!square && !km_MULv3::ftp_equal(*t1.params, *t2.params)) {
        t1.params->print();
        t2.params->print();
        kmb_ERR_fatal(mismatch_text);
    }
    const km_u64 length = t1.L + t2.L;
    const km_u64 cyclic_length = t1.params->bits / 64;
    // A cyclic product longer than the transform would fold its high words onto the low ones. With
    // bits = 6400 there is room for 100 words, so operands of 60 and 41 words stop here.
    if (cyclic_length < length) kmb_ERR_fatal(truncated_text);
    const std::int64_t product_exp = t1.exp + t2.exp;
    const km_u64 zeros = product_exp > e ? static_cast<km_u64>(product_exp - e) : 0;
    check_length(length + zeros, length_text);
    T = B;
    std::fill(T, T + zeros, km_u64{0});
    if (square) {
        t1.params->inverse_sqr_c64(t1.data, T + zeros, 0, length, S);
    } else {
        // The const references protect the records, not the data they point to. The inverse may
        // overwrite the first transform, so one that is needed again belongs in second place or
        // must be copied beforehand.
        t1.params->inverse_mul_c64(t1.data, t2.data, T + zeros, 0, length, S);
    }
    exp = product_exp - static_cast<std::int64_t>(zeros);
    L = trimmed_length(T, length + zeros);
    stored_hash = kmb_HSH_mulmod(t1.hash, t2.hash);
}

void kob_cdi_EFPh::set_inverse_fsqr(void* S, const Transform& t) {
    // Passing t twice selects the square path, which skips the comparison of parameters.
    inverse_product(S, t, t, 2 * t.exp, "", "kob_cdi_EFPh::set_inverse_fsqr(): Truncated Range\n\n",
                    "kob_cdi_EFPh::set_inverse_fsqr()");
}

void kob_cdi_EFPh::set_inverse_fmul(void* S, const Transform& t1, const Transform& t2) {
    inverse_product(S, t1, t2, t1.exp + t2.exp, "kob_cdi_EFPh::set_inverse_fmul(): Mismatching Transform Parameters",
                    "kob_cdi_EFPh::set_inverse_fmul(): Truncated Range\n\n", "kob_cdi_EFPh::set_inverse_fmul()");
}

void kob_cdi_EFPh::set_inverse_fmul_ext(void* S, const Transform& t1, const Transform& t2, std::int64_t e) {
    inverse_product(S, t1, t2, e, "kob_cdi_EFPh::set_inverse_fmul_ext(): Mismatching Transform Parameters",
                    "kob_cdi_EFPh::set_inverse_fmul_ext(): Truncated Range\n\n",
                    "kob_cdi_EFPh::set_inverse_fmul_ext()");
}

void kob_cdi_EFPh::check_length(km_u64 needed, const char* text) const {
    if (AL < needed) report_insufficient_space(needed, AL, text);
}

void kob_cdi_EFPh::print() const {
    kmb_CON_print("exp =  ");
    kmb_CON_print_s64(exp);
    kmb_CON_print("\nL =    ");
    kmb_CON_print_u64(L);
    kmb_CON_print("\nAL =   ");
    kmb_CON_print_u64(AL);
    kmb_CON_print("\nhash = ");
    kmb_CON_print_u64(stored_hash);
    kmb_CON_print("\n");
    if (L < dump_all_below) {
        kmb_CON_print_u64_list(T, L);
    } else {
        kmb_CON_print_u64_list(T + (L - dump_top_words), dump_top_words);
    }
    kmb_CON_print("\n");
}

// ---- km_MULv3::Plan ------------------------------------------------------------

namespace km_MULv3 {

namespace {

// Needs the parameters already built, since transform_bytes sets the offsets: at 1000 bytes, D2
// starts at 1000 and S at 2000. The pointers are valid only as long as the caller's memory.
void lay_out(Plan& plan, void* memory) {
    auto* bytes = static_cast<unsigned char*>(memory);
    const km_u64 transform_bytes = plan.parameters.params->transform_bytes;
    plan.D1 = bytes;
    plan.D2 = bytes + transform_bytes;
    plan.S = bytes + 2 * transform_bytes;
}

// Products of the merges are sized for their precision plus this many words.
constexpr km_pL precision_margin = 6;

}  // namespace

void Plan::setup(Plan& plan, const TwiddleTables* tables, void* memory, km_u64 bytes, km_pL length, km_u64 threads) {
    make_tp_c64(plan.parameters, length, threads, tables);
    const abstract_btp& params = *plan.parameters.params;
    // Can only be tested now, because the sizes are known once make_tp_c64 has chosen the
    // parameters.
    require(bytes >= 2 * params.transform_bytes + params.scratch_bytes);
    lay_out(plan, memory);
}

// Differs from the overload above by one argument: a call that leaves out bytes still compiles,
// but lands here, where a length of 100 is built as 106 words and the memory is not checked.
void Plan::setup(Plan& plan, const TwiddleTables* tables, void* memory, km_pL precision, km_u64 threads) {
    make_tp_c64(plan.parameters, precision + precision_margin, threads, tables);
    lay_out(plan, memory);
}

}  // namespace km_MULv3
