// Pi in swap mode: the series summed tail first over swap files, then a
// division, an inverse square root and a final product checked modulo
// 2^61 - 1.
#include <string>

#include "kalvex/bignum/series_numbers.h"
#include "kalvex/bignum/swap_kernels.h"
#include "kalvex/bignum/swap_merge.h"
#include "kalvex/bignum/swap_newton.h"
#include "kalvex/checkpoint/checkpoint.h"
#include "kalvex/constants/computation.h"
#include "kalvex/constants/constant.h"
#include "kalvex/constants/runs/swap_stages.h"
#include "kalvex/constants/series/constant_series.h"
#include "kalvex/constants/series/modular_checks.h"
#include "kalvex/constants/series/series_recursion.h"
#include "kalvex/runtime/base/console.h"
#include "kalvex/runtime/base/exceptions.h"
#include "kalvex/runtime/base/hash.h"
#include "kalvex/runtime/base/number_format.h"
#include "kalvex/runtime/base/stopwatch.h"

namespace {

constexpr km_u64 word_bytes = 8;

// Residue of a number's magnitude: the hash of its words times the weight of its exponent, counted
// in 64-bit words. As 2^64 leaves 8 modulo 2^61 - 1, an exponent of 2 multiplies by 64. Without
// that weight the residues of two factors would not multiply to that of their product. The sign
// takes no part.
km_u64 hash_of(const kof_cdi_GFP& x, const kxr_SwapContext& context) {
    // The words are read through the shared swap buffer, so nothing still needed may be held
    // there. Its size is passed in words, not bytes: 1 GiB is 134217728 words.
    const km_u64 words = kof_hash_c64(x.reader, x.T, x.L, 0, context.buffer, context.bytes / word_bytes,
                                      context.status);
    return kmb_HSH_mulmod(words, kmb_HSH_pow2_64(x.exp));
}

// Computes Qd_factor Q / (Qn_factor Q ± P) / sqrt(root) in four stages: sum, divide, inverse
// square root, product. Each later stage first saves what the earlier ones produced, so a resumed
// run can skip them, and the locals of skipped stages stay empty or null.
void kxf_Pi_S(kxr_Computation& computation, const kx_BSS_P2B3_Type0& series, bool subtract, km_u64 Qn_factor,
              km_u64 Qd_factor, km_u64 root) {
    const kmb_TIM_Stamp start = kmb_TIM_now();
    const kxr_SwapContext& context = computation.swap;
    const auto p = static_cast<km_pL>(computation.p);
    kxr_DriverFrame frame(*computation.saved, L"kxf_Pi_S()");
    kof_cdi_GFP QP;
    kof_cdi_GFP Qd;
    if (frame.runs(1)) {
        kof_cdi_GFP P;
        kof_cdi_GFP Q;
        kxr_P2B3_sum_S(series, computation, P, Q);
        StatusLabels labels(computation.status);
        kxr_swap_step_label(labels, "Finalizing: Q * Qn: ");
        // Both multiples are taken from the same unscaled Q, so each goes to a file of its own.
        kof_cdi_GFP Qn = kof_cdi_GFP::set_mul_word(Q, context, L"kxr_Qn.sf", Qn_factor);
        kxr_swap_step_label(labels, "Finalizing: Q * Qd: ");
        Qd = kof_cdi_GFP::set_mul_word(Q, context, L"kxr_Qd.sf", Qd_factor);
        kxr_swap_step_label(labels, subtract ? "Finalizing: Q - P: " : "Finalizing: Q + P: ");
        // The sum P counts term 1 as positive, so an alternating series has to subtract it here.
        // The caller decides this through subtract; the series' own flag is not consulted.
        QP = subtract ? kof_cdi_GFP::sub(Qn, context, L"kxr_QP.sf", P, p)
                      : kof_cdi_GFP::add(Qn, context, L"kxr_QP.sf", P, p);
        labels.release();
        kmb_StatusLine::print_time(computation.status, 'T');
    }
    kof_cdi_GFP quotient;
    kof_cdi_GFP* saved_quotient = nullptr;
    if (frame.runs(2)) {
        StatusLabels labels(computation.status);
        // QP is passed first and Qd second, and second_over_first makes the quotient Qd / QP, the
        // reverse of the order used by kxr_P2B3_evaluate_S.
        quotient = kxr_divide_series_S(computation, frame, labels, L"SeriesP", QP, L"SeriesQ", Qd,
                                       kxr_SeriesQuotient::second_over_first, L"kxr_Series.sf", p);
        kmb_StatusLine::print_time(computation.status, 'T');
    }
    kof_cdi_GFP invsqrt;
    if (frame.runs(3)) {
        frame->set_step(2);
        // The root does not use the quotient, but saving it first means that a stop during the
        // iteration does not cost the division again.
        saved_quotient = kxr_keep_number(computation, frame, 2, L"Series", 0, quotient);
        computation.commit_step(*frame.frame);
        StatusLabels labels(computation.status);
        kxr_swap_stage(computation, labels, "InvSqrt...\n", "InvSqrt", "Iterating: ");
        invsqrt = kxm_invsqrt_udw_S(context, L"kxr_invsqrt.sf", root, p);
        kmb_StatusLine::print_time(computation.status, 'T');
    }
    kof_cdi_GFP pi;
    if (frame.runs(4)) {
        frame->set_step(3);
        // Step 3 holds the quotient and then the root, and must be read back in that order. A run
        // resumed at this step skipped stage 3, so saved_quotient is still null and is loaded;
        // otherwise the entry of step 2 is carried over.
        saved_quotient = frame.replays(3) ? frame->process_GFP_loading(*context.files)
                                          : frame->process_GFP_running(saved_quotient);
        kof_cdi_GFP* saved_root = kxr_keep_number(computation, frame, 3, L"InvSqrt", 0, invsqrt);
        computation.commit_step(*frame.frame);
        {
            StatusLabels labels(computation.status);
            kxr_swap_stage(computation, labels, "Final Multiply...\n", "Final Multiply", "Mutiplying: ");
            // Whole, so that its residue is the product of the operands'.
            pi = kof_cdi_GFP::set_mul(*saved_quotient, *saved_root, context, L"kxr_Pi.sf", 0);
            kmb_StatusLine::print_time(computation.status, 'T');
        }
        // Stopped before the verification, so the reported time leaves the hashing out.
        computation.stopwatch.stop();
        kmb_TIM_print_lap(computation.name_short.c_str(), start);
        StatusLabels labels(computation.status);
        kxr_begin_swap_stage(computation, "\nVerifying Final Multiply...\n", "Verify Final Multiply");
        kxr_swap_step_label(labels, "Hashing A: ");
        // The operands are hashed from the same saved numbers that were multiplied, not from
        // quotient and invsqrt, which may be empty after a resume.
        const km_u64 a = hash_of(*saved_quotient, context);
        kxr_swap_step_label(labels, "Hashing B: ");
        const km_u64 b = hash_of(*saved_root, context);
        kxr_swap_step_label(labels, "Hashing C: ");
        const km_u64 c = hash_of(pi, context);
        labels.release();
        // Residues of 5 and 7, for example, require 35 for the product. The comparison comes
        // before kxr_finish_swap_run, so a product that fails it is not handed on as the result.
        if (c != kmb_HSH_mulmod(a, b)) kmb_ERR_fatal("Checksum Mismatch. Multiplication Failed.");
        kmb_StatusLine::print_time(computation.status, 'T');
        kmb_CON_print("\n");
    }
    kxr_finish_swap_run(computation, frame, 4, L"Pi", pi);
}

}  // namespace

void kxr_Constant_Pi::run_S(std::int32_t algorithm, kxr_Computation& computation) {
    computation.param = 0;
    if (algorithm == 0) {
        // 4270934400 is 426880 * 10005, so dividing by sqrt(10005) gives the usual factor 426880
        // sqrt(10005). The leading term alone, 4270934400 / 13591409 / sqrt(10005), is already
        // about 3.14159.
        kxf_Pi_S(computation, kxr_series_pi_chudnovsky(), true, 13591409, 4270934400, 10005);
    } else if (algorithm == 1) {
        // Here P is added. The leading term is 9801 / (1103 sqrt(8)), again about 3.14159.
        kxf_Pi_S(computation, kxr_series_pi_ramanujan(), false, 1103, 9801, 8);
    }
}
