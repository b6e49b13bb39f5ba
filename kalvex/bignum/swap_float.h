// Big floating-point numbers whose words live in a swap file: the swap-mode
// counterpart of kob_cdi_GFP, with the same exponent, length and sign rules
// and the same value, every word reached through the file in byte runs.
//
// Ownership: a number made here owns its file (owns = true) and discards it
// when cleared, assigned over or destroyed. A view (share) reads the same file
// without owning it. Moves hand the file over.
//
// All word traffic of an operation goes through the context's one I/O buffer;
// only one swap-number operation uses it at a time.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "kalvex/bignum/algorithm_tables.h"
#include "kalvex/bignum/step_file.h"
#include "kalvex/bignum/words.h"

class km_SFP_sf;
class km_SFP_sfd;
class kmb_StatusLine;
class kob_cdi_GFP;
class kob_cdi_EFPh;

// What a computation hands to every swap-number operation.
struct kxr_SwapContext {
    km_SFP_sfd* files;  // creates the swap files
    const km_MULv3::TwiddleTables* tables;
    km_u64* buffer;     // 16-byte aligned
    km_u64 bytes;       // of the buffer
    km_u64 threads;
    kmb_StatusLine* status;  // null: no labels
};

class kof_cdi_GFP {
public:
    // Words every product result's file holds above its length.
    static constexpr km_pL malloc_extra = 10;

    kof_cdi_GFP() = default;
    ~kof_cdi_GFP();
    kof_cdi_GFP(kof_cdi_GFP&& other) noexcept;
    // Move assignment: discards this number's file when it owns one.
    kof_cdi_GFP& operator=(kof_cdi_GFP&& other) noexcept;
    // A record copy would share the file without anyone seeing that it does:
    // share() says so.
    kof_cdi_GFP(const kof_cdi_GFP&) = delete;
    kof_cdi_GFP& operator=(const kof_cdi_GFP&) = delete;

    // A view of the same words that does not own the file.
    kof_cdi_GFP share() const;

    // Zero with a new empty file; one word (L 0 for w = 0); a copy of a RAM
    // number (its AL words of room); a copy of a series number (positive).
    static kof_cdi_GFP make_zero(km_SFP_sfd& files, const wchar_t* name);
    static kof_cdi_GFP make_word(km_SFP_sfd& files, const wchar_t* name, km_u64 w);
    static kof_cdi_GFP make_from_ram(km_SFP_sfd& files, const wchar_t* name, const kob_cdi_GFP& x);
    static kof_cdi_GFP make_from_efph(km_SFP_sfd& files, const wchar_t* name, const kob_cdi_EFPh& e);

    void clear();
    void assign(kof_cdi_GFP&& other) { *this = std::move(other); }
    // Renames the file; keep makes it outlive the number's discard.
    void rename(const wchar_t* name, bool keep);

    std::int64_t mag() const { return exp + static_cast<std::int64_t>(L); }
    bool is_zero() const { return L == 0; }
    km_u64 word_at(std::int64_t q) const;
    // Words at positions [q, q + c), zero outside the stored words.
    void read_words(km_u64* destination, std::int64_t q, km_pL c) const;
    // Writes c words at index i of the stored words (not of positions).
    void write_words(const km_u64* source, km_u64 i, km_pL c);
    void negate();
    // b digit values (one byte each) of the number as a fraction whose first
    // fractional word is at position -1, digit a first: hexadecimal (16 a
    // word), or decimal of a number held in base 10^19 words (19 a word).
    // words must hold the words that cover the digits.
    void read_hex_digits(km_u64 a, km_u64 b, unsigned char* output, km_u64* words) const;
    void read_digits(km_u64 a, km_u64 b, unsigned char* output, km_u64* words) const;
    // Strip zero (all-ones) top words, scanning from the top in blocks of
    // 512 words and doubling; none left gives canonical zero (L = 1 for the
    // all-ones scan).
    void normalize(km_u64* buffer, km_u64 bytes);
    void strip_top_ones(km_u64* buffer, km_u64 bytes);
    // Keeps the top p + 2 words.
    void truncate(km_pL p);
    // Debugging dump: the record, then the words (only the top five of a
    // number of more than 99).
    void print() const;
    // Drops the words at positions >= q, then normalizes.
    void truncate_above(std::int64_t q, km_u64* buffer, km_u64 bytes);

    km_SFP_sf* file = nullptr;
    km_u64 B = 0;
    km_SFP_sf* reader = nullptr;
    km_u64 T = 0;  // byte offset of the lowest stored word
    std::int64_t exp = 0;
    km_u64 L = 0;
    km_u64 AL = 0;
    std::int32_t sign = 1;
    bool owns = true;
    std::wstring name;

    // A forward transform of a number, held in a transform file of its own.
    class Transform {
    public:
        struct Params {
            Params() = default;
            // The holder points into its own storage: never copied.
            Params(const Params&) = delete;
            Params& operator=(const Params&) = delete;
            // Parameters for products of n words. The object is built for the
            // cyclic length it records (n + 6), so a product of up to clen
            // words never wraps.
            void setup(const kxr_SwapContext& context, km_pL n);
            const km_MULv3::abstract_ftp& ftp() const { return *holder.params; }

            kxr_SwapContext context{};
            km_MULv3::TransformHolder holder{};
            km_pL clen = 0;
        };

        // The transform of x's top min(L, p + 2) words (all for p = 0).
        static Transform make(const kof_cdi_GFP& x, const Params& params, const wchar_t* name, km_pL p);
        void discard() { file.discard(); }

        kmf_StepFile file;
        const Params* params = nullptr;
        std::int64_t exp = 0;
        km_u64 L = 0;
        std::int32_t sign = 1;
        std::int64_t mag = 0;
    };

    // The words of t^2 (t1 t2) below te, p + 2 of them at most. The square
    // keeps t's file when asked; the product consumes t1's and keeps t2's.
    static kof_cdi_GFP inverse_fsqr(Transform& t, const wchar_t* name, bool keep, std::int64_t te, km_pL p);
    static kof_cdi_GFP inverse_fsqr_full(Transform& t, const wchar_t* name, bool keep);
    static kof_cdi_GFP inverse_fsqr_p(Transform& t, const wchar_t* name, bool keep, km_pL p);
    static kof_cdi_GFP inverse_fmul(Transform& t1, Transform& t2, const wchar_t* name, std::int64_t te, km_pL p);
    static kof_cdi_GFP inverse_fmul_full(Transform& t1, Transform& t2, const wchar_t* name);
    static kof_cdi_GFP inverse_fmul_p(Transform& t1, Transform& t2, const wchar_t* name, km_pL p);

    // x^2 and x y keeping the top min(p + 2, full) words (all for p = 0).
    static kof_cdi_GFP set_sqr(const kof_cdi_GFP& x, const kxr_SwapContext& context, const wchar_t* name,
                               km_pL p);
    static kof_cdi_GFP set_mul(const kof_cdi_GFP& x, const kof_cdi_GFP& y, const kxr_SwapContext& context,
                               const wchar_t* name, km_pL p);

    // Sums and differences streamed through the context's buffer in two
    // halves (swap_add.cpp). p truncates to the top p + 1 positions (0: none).
    // A buffer below the size they are made for is warned about once per
    // computation: start_computation_warnings lets the next one say it again.
    static kof_cdi_GFP add(const kof_cdi_GFP& x, const kxr_SwapContext& context, const wchar_t* name,
                           const kof_cdi_GFP& y, km_pL p);
    static kof_cdi_GFP sub(const kof_cdi_GFP& x, const kxr_SwapContext& context, const wchar_t* name,
                           const kof_cdi_GFP& y, km_pL p);
    static kof_cdi_GFP uadd(const kof_cdi_GFP& x, const kxr_SwapContext& context, const wchar_t* name,
                            const kof_cdi_GFP& y, km_pL p);
    // out := |x| - |y|; true (out left empty) when |x| < |y|.
    static bool usub(const kof_cdi_GFP& x, const kxr_SwapContext& context, kof_cdi_GFP& out, const wchar_t* name,
                     const kof_cdi_GFP& y, km_pL p);
    // (x - y) at positions [top - n - 1, top) modulo 2^(64 (n + 1)), positive.
    static kof_cdi_GFP rsub(const kof_cdi_GFP& x, const kxr_SwapContext& context, const wchar_t* name,
                            const kof_cdi_GFP& y, std::int64_t top, km_pL n);
    static void start_computation_warnings();

    // Word kernels on the number's file (swap_kernels.cpp).
    void mul_word(const kxr_SwapContext& context, km_u64 w);
    void mul_sword(std::int64_t w, const kxr_SwapContext& context);
    void mul_pow2(const kxr_SwapContext& context, std::int64_t bits);
    void mul_pow2_nonzero(const kxr_SwapContext& context, std::int64_t bits);
    static kof_cdi_GFP set_mul_word(const kof_cdi_GFP& x, const kxr_SwapContext& context, const wchar_t* name,
                                    km_u64 w);
    // The L words become 2^(64 L) minus their value; exp and sign stay.
    void negate_words(km_u64* buffer, km_u64 bytes, kmb_StatusLine* status);

    // A new owned number with a file of words words.
    static kof_cdi_GFP with_file(km_SFP_sfd& files, const wchar_t* name, km_u64 words);
};

// The RAM number x gets the top min(x.L, p + 2) words of s (an assertion stop
// when they exceed its AL); the series number all of s's words, and its hash.
void kob_set_from_file(kob_cdi_GFP& x, const kof_cdi_GFP& s, km_pL p);
void kob_set_from_file(kob_cdi_EFPh& e, const kof_cdi_GFP& s);

// Byte runs of a swap file (nothing for 0 bytes).
void kof_read_bytes(km_SFP_sf* file, km_u64 position, km_u64 bytes, void* buffer);
void kof_write_bytes(km_SFP_sf* file, km_u64 position, km_u64 bytes, const void* buffer);
