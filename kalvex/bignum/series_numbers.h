#pragma once

#include <cstdint>

#include "kalvex/bignum/algorithm_tables.h"
#include "kalvex/bignum/mul_interface.h"
#include "kalvex/bignum/words.h"

// The exact number forms of the binary-splitting series. Both are unsigned views
// on caller buffers and both carry their value modulo 2^61 - 1, which every
// operation keeps up to date, so that a merge can be checked by comparing the
// carried residue with a fresh one. Results must not share their buffer with an
// operand.

// A positive integer of 64-bit words: the products and sums of the series leaves.
class kob_cdi_Int {
public:
    kob_cdi_Int(km_u64* buffer, km_pL length);
    kob_cdi_Int(km_u64* first, km_u64* end);

    // L = 1 and T[0] = w, also for w = 0.
    void set_word(km_u64 w);
    // this += x (x.L <= L < AL); the word above the top takes the carry.
    void add(const kob_cdi_Int& x);
    // this -= x (x.L <= L < AL); a difference that would be negative or zero stops.
    void sub(const kob_cdi_Int& x);
    // Schoolbook products: the leaves are short.
    void set_sqr(const kob_cdi_Int& x);
    void set_mul(const kob_cdi_Int& x, const kob_cdi_Int& y);

    void set_hash();
    // The stored hash minus a fresh one: 0 while the words are intact.
    km_u64 check_hash() const;
    // Stops with "Insufficient Allocated Space" when AL is below needed.
    void check_length(km_u64 needed, const char* text) const;
    void print() const;

    km_u64* T = nullptr;
    km_u64 L = 0;
    km_u64 AL = 0;
    km_u64 hash = 0;  // the value modulo 2^61 - 1
};

// A non-negative exact floating number: words, an exponent in words and the
// residue of the value with the word weights of the exponent included. The
// powers of two of the merges live in the exponent.
class kob_cdi_EFPh {
public:
    // Squares of fewer words than this, and products of fewer than twice as many
    // output words, skip the algorithm table and go to the schoolbook kernel.
    static constexpr km_pL bypass_to_basecase = 10;
    // Words allocated beyond the largest value a caller sizes a number for.
    static constexpr km_pL malloc_extra = 2;

    // A forward transform of one number, made by the series merges with the
    // parameter object's forward_c64 slot.
    struct Transform {
        void* data;
        const km_MULv3::abstract_btp* params;
        std::int64_t exp;
        km_u64 L;  // words transformed
        km_u64 hash;
    };

    kob_cdi_EFPh(km_u64* buffer, km_pL length);
    kob_cdi_EFPh(km_u64* first, km_u64* end);
    // A view of an integer: exponent 0, its words, lengths and hash.
    explicit kob_cdi_EFPh(const kob_cdi_Int& x);

    void set_word(km_u64 w);
    // A copy of x into this buffer.
    void set(const kob_cdi_EFPh& x);

    km_u64 hash() const;
    void set_hash();
    km_u64 check_hash() const;
    void strip_low_zeros();
    // value * 2^bits; the stored hash is left as it was until set_hash.
    void shift_bits(std::int64_t bits);
    // this += x and this -= x in place, x lying within this number's positions.
    void add_int(const kob_cdi_EFPh& x);
    void sub_int(const kob_cdi_EFPh& x);
    // this = x + y exactly.
    void set_add(const kob_cdi_EFPh& x, const kob_cdi_EFPh& y);

    // Exact squares and products through the algorithm table; W is the working
    // memory of the product.
    void set_sqr(const km_MULv3::TwiddleTables* tables, void* W, const kob_cdi_EFPh& x, km_u64 threads);
    void set_mul(const km_MULv3::TwiddleTables* tables, void* W, const kob_cdi_EFPh& x, const kob_cdi_EFPh& y,
                 km_u64 threads);
    // x * y with its exponent lowered to e by zero words when x.exp + y.exp > e.
    void set_mul_ext(const km_MULv3::TwiddleTables* tables, void* W, const kob_cdi_EFPh& x, const kob_cdi_EFPh& y,
                     std::int64_t e, km_u64 threads);
    // The whole square or product of transformed numbers; S is the scratch.
    void set_inverse_fsqr(void* S, const Transform& t);
    void set_inverse_fmul(void* S, const Transform& t1, const Transform& t2);
    void set_inverse_fmul_ext(void* S, const Transform& t1, const Transform& t2, std::int64_t e);

    void check_length(km_u64 needed, const char* text) const;
    void print() const;

    std::int64_t mag() const { return exp + static_cast<std::int64_t>(L); }

    km_u64* T = nullptr;
    std::int64_t exp = 0;
    km_u64 L = 0;
    km_u64 AL = 0;
    km_u64* B = nullptr;
    // The carried residue; named apart from hash(), which computes it afresh.
    km_u64 stored_hash = 0;

private:
    void product_into(const km_MULv3::TwiddleTables* tables, void* W, km_u64* out, const kob_cdi_EFPh& x,
                      const kob_cdi_EFPh& y, km_u64 threads) const;
    void inverse_product(void* S, const Transform& t1, const Transform& t2, std::int64_t e, const char* mismatch_text,
                         const char* truncated_text, const char* length_text);
};

namespace km_MULv3 {

// One transform multiplication of a given product length prepared in caller
// memory: the parameter object, the places of two operand transforms and of the
// scratch. The series merges transform an operand once and use it twice.
struct Plan {
    ParameterHolder parameters;
    void* D1 = nullptr;
    void* D2 = nullptr;
    void* S = nullptr;

    // For a product of length words; memory must hold two transforms and the
    // scratch (bytes), else the assertion stop.
    static void setup(Plan& plan, const TwiddleTables* tables, void* memory, km_u64 bytes, km_pL length,
                      km_u64 threads);
    // For a precision: the object is built for precision + 6 words and the memory
    // is not checked; memory_c64(precision + 6, threads) is what it needs.
    static void setup(Plan& plan, const TwiddleTables* tables, void* memory, km_pL precision, km_u64 threads);
};

}  // namespace km_MULv3
