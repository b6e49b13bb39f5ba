#include "kalvex/bignum/products.h"

#include <algorithm>
#include <cstring>
#include <exception>

#include "kalvex/bignum/algorithm_tables.h"
#include "kalvex/bignum/basecase.h"
#include "kalvex/runtime/base/console.h"
#include "kalvex/runtime/base/exceptions.h"
#include "kalvex/runtime/base/heap.h"
#include "kalvex/runtime/base/shared_parts.h"
#include "kalvex/runtime/base/threads.h"

namespace {

// Whole squares of at most this many words, and whole products of at most
// this many output words, go straight to the schoolbook kernel: the "Bypass to
// Basecase" length of 10 words of the series forms.
constexpr km_pL bypass_square_words = 9;
constexpr km_pL bypass_product_words = 19;

[[noreturn]] void capacity_stop() {
    kmb_ERR_assert_fail(kmb_ERR_kind_invalid_parameters, L"", L"");
}

// The allocated and the needed length, then the capacity stop.
void check_capacity(const kob_cdi_GFP& z, km_u64 needed) {
    if (z.AL < needed) {
        kmb_CON_print_u64(z.AL);
        kmb_CON_print("  ");
        kmb_CON_print_u64(needed);
        capacity_stop();
    }
}

// Length of the result: the kept words, one less when the top one is zero.
km_u64 kept_length(const km_u64* T, km_pL keep) {
    return T[keep - 1] == 0 ? keep - 1 : keep;
}

struct CleanRange {
    std::int64_t start;  // of the product, in positions
    std::int64_t clean_start;
    std::int64_t clean_end;
    km_pL wrapped;  // words folded by the wrap-around
};

// The positions of a product of m words from start whose transform has the
// given cyclic length: when m reaches it, the top wrapped words fold onto the
// bottom ones and only the words between them are clean.
CleanRange clean_range(std::int64_t start, km_pL m, km_pL cyclic_length) {
    const km_pL wrapped = m < cyclic_length ? 0 : m - cyclic_length;
    const std::int64_t end = start + static_cast<std::int64_t>(m);
    return {start, start + static_cast<std::int64_t>(wrapped), end - static_cast<std::int64_t>(wrapped), wrapped};
}

[[noreturn]] void truncated_range(std::int64_t clean_end, std::int64_t te, const char* message) {
    kmb_CON_print("ie = ");
    kmb_CON_print_s64(clean_end);
    kmb_CON_print("\n");
    kmb_CON_print("te = ");
    kmb_CON_print_s64(te);
    kmb_CON_print("\n");
    kmb_ERR_fatal(message);
}

// The operand words a transform of precision p takes, and its record.
const km_u64* transform_words(kob_Transform& out, const kob_cdi_GFP& x, const km_MULv3::abstract_btp& P, void* D,
                              km_pL p, km_pL& keep) {
    keep = std::min(p + 2, x.L);
    if (P.bits / 64 < keep) {
        capacity_stop();
    }
    const km_pL dropped = x.L - keep;
    out = {D, &P, x.exp + static_cast<std::int64_t>(dropped), keep, x.sign, x.mag()};
    return x.T + dropped;
}

// The parameters of a product laid out for a part of its threads each, for
// two forward transforms side by side: usable when both make the same
// transforms as the whole product's parameters and their scratch areas,
// one behind the other, fit in its scratch. A product whose scratch does not
// grow with its threads (one thread's work whatever it is handed) is not
// split.
struct SplitParameters {
    km_MULv3::ParameterHolder first;
    km_MULv3::ParameterHolder second;
    bool usable = false;

    SplitParameters(const km_MULv3::abstract_btp& P, km_pL length, km_u64 threads) {
        if (threads < 2) return;
        km_MULv3::make_tp_c64(first, length, threads - threads / 2, P.tables);
        km_MULv3::make_tp_c64(second, length, threads / 2, P.tables);
        const km_MULv3::abstract_btp& a = *first.params;
        const km_MULv3::abstract_btp& b = *second.params;
        usable = km_MULv3::ftp_equal(a, P) && km_MULv3::ftp_equal(b, P) && a.transform_bytes == P.transform_bytes &&
                 b.transform_bytes == P.transform_bytes && a.scratch_bytes < P.scratch_bytes &&
                 kmb_round16(a.scratch_bytes) + kmb_round16(b.scratch_bytes) <= P.scratch_bytes;
    }
    // The second transform's scratch, behind the first's.
    void* second_scratch(void* S) const { return static_cast<unsigned char*>(S) + kmb_round16(first.params->scratch_bytes); }
};

// One forward transform of a pair, on a forked thread.
struct ForwardJob {
    const km_MULv3::abstract_btp* params;
    void* T;
    const km_u64* A;
    km_pL AL;
    void* S;
    std::exception_ptr failure;
};

void forward_job(kmb_Thread& thread) {
    auto& job = *static_cast<ForwardJob*>(thread.data);
    try {
        job.params->forward_c64(job.T, job.A, job.AL, job.S);
    } catch (...) {
        job.failure = std::current_exception();
    }
}

// T1 and T2 receive the transforms of A and B, as P makes them; side by side
// when the split parameters are usable.
void forward_pair(const SplitParameters& split, const km_MULv3::abstract_btp& P, void* T1, const km_u64* A,
                  km_pL AL, void* T2, const km_u64* B, km_pL BL, void* S) {
    if (!split.usable) {
        P.forward_c64(T1, A, AL, S);
        P.forward_c64(T2, B, BL, S);
        return;
    }
    ForwardJob job{split.second.params, T2, B, BL, split.second_scratch(S), nullptr};
    kmb_Thread thread{};
    kmb_THR_fork(thread, forward_job, &job);
    std::exception_ptr failure;
    try {
        split.first.params->forward_c64(T1, A, AL, S);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!thread.ran_inline) kmb_THR_join(thread);
    if (failure) std::rethrow_exception(failure);
    if (job.failure) std::rethrow_exception(job.failure);
}

// The window [start, end) of the product of X and Y as the algorithm's
// mul_range forms it, with the forward transforms side by side; false, with
// nothing done, when the product's parameters do not split.
bool mul_range_side_by_side(const km_MULv3::TwiddleTables* tables, km_u64* C, km_pL start, km_pL end,
                            const km_u64* X, km_pL nX, const km_u64* Y, km_pL nY, void* W, km_u64 threads) {
    if (threads < 2) return false;
    km_MULv3::ParameterHolder P;
    km_MULv3::make_tp_c64(P, nX + nY, threads, tables);
    const SplitParameters split(*P.params, nX + nY, threads);
    if (!split.usable) return false;
    // The working memory of a product: both transforms, then the scratch.
    void* T2 = static_cast<unsigned char*>(W) + P.params->transform_bytes;
    void* S = static_cast<unsigned char*>(W) + 2 * P.params->transform_bytes;
    forward_pair(split, *P.params, W, X, nX, T2, Y, nY, S);
    P.params->inverse_mul_c64(W, T2, C, start, end, S);
    return true;
}

}  // namespace

kob_Transform kob_Transform::copy_to(void* new_data, km_u64 threads) const {
    kmb_THR_copy(new_data, data, params->transform_bytes, static_cast<unsigned>(threads));
    kob_Transform copy = *this;
    copy.data = new_data;
    return copy;
}

void kob_cdi_GFP::set_sqr(const km_MULv3::TwiddleTables* tables, void* W, const kob_cdi_GFP& x, km_pL p,
                          km_u64 threads) {
    const km_pL n = x.L;
    if (n == 0) {
        set_zero();
        return;
    }
    const km_pL keep = std::min(p + 2, 2 * n);
    check_capacity(*this, keep);
    sign = 1;
    T = B;
    const km_pL skip = 2 * n - keep;

    if (skip == 0 && n <= bypass_square_words) {
        kmb_MULB_c64i_sqrB(T, x.T, n);
    } else {
        // Operand words whose products all end below the window only carry
        // into it: leave them out and look the square up at the shorter length.
        const km_u64* operand = x.T;
        km_pL length = n;
        km_pL start = skip;
        if (skip > n) {
            const km_pL dropped = skip - n;
            operand += dropped;
            length -= dropped;
            start = length;
        }
        const km_pL end = 2 * length;
        km_MULv3::select_c64(end).sqr_range(tables, T, start, end, operand, length, W, threads);
    }
    exp = 2 * x.exp + static_cast<std::int64_t>(skip);
    L = kept_length(T, keep);
}

void kob_cdi_GFP::set_mul(const km_MULv3::TwiddleTables* tables, void* W, const kob_cdi_GFP& x,
                          const kob_cdi_GFP& y, km_pL p, km_u64 threads) {
    multiply(tables, W, x, y, p, threads, false);
}

void kob_cdi_GFP::set_mul_side_by_side(const km_MULv3::TwiddleTables* tables, void* W, const kob_cdi_GFP& x,
                                       const kob_cdi_GFP& y, km_pL p, km_u64 threads) {
    multiply(tables, W, x, y, p, threads, true);
}

void kob_cdi_GFP::multiply(const km_MULv3::TwiddleTables* tables, void* W, const kob_cdi_GFP& x,
                           const kob_cdi_GFP& y, km_pL p, km_u64 threads, bool side_by_side) {
    if (x.L == 0 || y.L == 0) {
        set_zero();
        return;
    }
    const km_pL total = x.L + y.L;
    const km_pL keep = std::min(p + 2, total);
    check_capacity(*this, keep);
    const std::int32_t product_sign = x.sign == y.sign ? 1 : 0;
    T = B;
    const km_pL skip = total - keep;

    if (skip == 0 && total <= bypass_product_words) {
        kmb_MULB_c64i_mulB(T, x.T, x.L, y.T, y.L);
    } else {
        const bool x_longer = x.L >= y.L;
        const kob_cdi_GFP& longer = x_longer ? x : y;
        const kob_cdi_GFP& shorter = x_longer ? y : x;
        const km_u64* X = longer.T;
        const km_u64* Y = shorter.T;
        km_pL nX = longer.L;
        km_pL nY = shorter.L;
        km_pL dropped = 0;
        // Words of one operand that meet only words of the other below the
        // window contribute nothing but a carry.
        if (skip > shorter.L) {
            const km_pL d = skip - shorter.L;
            X += d;
            nX -= d;
            dropped += d;
        }
        if (skip > longer.L) {
            const km_pL d = skip - longer.L;
            Y += d;
            nY -= d;
            dropped += d;
        }
        const km_pL start = skip - dropped;
        const km_pL end = total - dropped;
        if (!side_by_side || !mul_range_side_by_side(tables, T, start, end, X, nX, Y, nY, W, threads)) {
            km_MULv3::select_c64(nX + nY).mul_range(tables, T, start, end, X, nX, Y, nY, W, threads);
        }
    }
    exp = static_cast<std::int64_t>(skip) + x.exp + y.exp;
    L = kept_length(T, keep);
    sign = product_sign;
}

void kob_cdi_GFP::make_transform(kob_Transform& out, const kob_cdi_GFP& x, void* S,
                                 const km_MULv3::abstract_btp& P, void* D, km_pL p) {
    km_pL keep = 0;
    const km_u64* words = transform_words(out, x, P, D, p, keep);
    P.forward_c64(D, words, keep, S);
}

void kob_cdi_GFP::make_transforms(kob_Transform& out1, const kob_cdi_GFP& x1, void* D1, km_pL p1,
                                  kob_Transform& out2, const kob_cdi_GFP& x2, void* D2, km_pL p2, void* S,
                                  const km_MULv3::abstract_btp& P, km_pL length, km_u64 threads) {
    km_pL keep1 = 0;
    km_pL keep2 = 0;
    const km_u64* A = transform_words(out1, x1, P, D1, p1, keep1);
    const km_u64* B = transform_words(out2, x2, P, D2, p2, keep2);
    forward_pair(SplitParameters(P, length, threads), P, D1, A, keep1, D2, B, keep2, S);
}

void kob_cdi_GFP::set_inverse_fsqr(void* S, const kob_Transform& t, std::int64_t te, km_pL p) {
    const CleanRange range = clean_range(2 * t.exp, 2 * t.L, t.cyclic_length());
    if (te > range.clean_end) {
        truncated_range(range.clean_end, te, "kob_cdi_GFP::set_inverse_fsqr(): Truncated Range\n\n");
    }
    if (te <= range.clean_start) {
        set_zero();
        return;
    }
    const std::int64_t start = std::max(range.clean_start, te - static_cast<std::int64_t>(p) - 2);
    const std::int64_t end = std::min(te, range.clean_end);
    const auto length = static_cast<km_pL>(end - start);
    check_capacity(*this, length);
    T = B;
    t.params->inverse_sqr_c64(t.data, T, static_cast<km_pL>(start - range.start),
                              static_cast<km_pL>(end - range.start), S);
    exp = start;
    L = length;
    sign = 1;
    normalize();
}

void kob_cdi_GFP::set_inverse_fsqr_p(void* S, const kob_Transform& t, km_pL p) {
    set_inverse_fsqr(S, t, 2 * t.mag, p);
}

void kob_cdi_GFP::set_inverse_fmul(void* S, const kob_Transform& t1, const kob_Transform& t2, std::int64_t te,
                                   km_pL p) {
    if (!km_MULv3::ftp_equal(*t1.params, *t2.params)) {
        t1.params->print();
        t2.params->print();
        kmb_ERR_fatal("kob_cdi_GFP::set_inverse_fmul(): Mismatching Transform Parameters");
    }
    const CleanRange range = clean_range(t1.exp + t2.exp, t1.L + t2.L, t1.cyclic_length());
    // Without a wrap-around a window above the product simply ends at its top.
    if (range.wrapped > 0 && te > range.clean_end) {
        truncated_range(range.clean_end, te, "kob_cdi_GFP::set_inverse_fmul(): Truncated Range\n\n");
    }
    if (te <= range.clean_start) {
        set_zero();
        return;
    }
    const std::int64_t start = std::max(range.clean_start, te - static_cast<std::int64_t>(p) - 2);
    const std::int64_t end = std::min(te, range.clean_end);
    if (start >= end) {
        // te lies more than p + 2 words above the product's top: every word
        // of the window is zero (the window would otherwise have a negative
        // length).
        set_zero();
        return;
    }
    const auto length = static_cast<km_pL>(end - start);
    check_capacity(*this, length);
    T = B;
    t1.params->inverse_mul_c64(t1.data, t2.data, T, static_cast<km_pL>(start - range.start),
                               static_cast<km_pL>(end - range.start), S);
    exp = start;
    L = length;
    sign = t1.sign == t2.sign ? 1 : 0;
    normalize();
}

void kob_cdi_GFP::set_inverse_fmul_p(void* S, const kob_Transform& t1, const kob_Transform& t2, km_pL p) {
    set_inverse_fmul(S, t1, t2, t1.mag + t2.mag, p);
}
