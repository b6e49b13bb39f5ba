// The Euler-Mascheroni constant in RAM by Brent-McMillan with n = 2^k: the
// series A and B summed together, plain or refined by the series C, less
// log n as three ArcCoth terms.
#include "kalvex/constants/runs/ram_drivers.h"

#include "kalvex/constants/runs/ram_stages.h"

using namespace kxr_ram_stages;

namespace {

// The precision the Euler-Mascheroni runs merge at: Q^2 and Q (B + Q^2) are
// products of up to 2w + 4 words.
km_pL euler_product_length(km_pL w) {
    return 2 * w + product_plan_extra;
}

// The Brent-McMillan sums A, B and Q of the first series; the scratch is at
// least what the products of the finishing step need.
struct EulerSums {
    kob_cdi_GFP Q;
    kob_cdi_GFP B;
    kob_cdi_GFP A;
    kob_cdi_GFP chunks[3];
    void* scratch;
    km_u64 scratch_bytes;
};

EulerSums sum_series_ab(kxr_Computation& computation, std::int32_t k) {
    const km_pL w = computation.p;
    StatusLabels labels(computation.status);
    begin_phase(computation, labels, "Summing Series A and B...  ", "Summing: ");
    const Series_EulerGamma_BM_AB series = kxr_series_euler_ab(k);
    kx_BSS_Table table;
    table.build(series, w, 1.0);
    print_terms(table.terms);
    const kx_BSS_Memory m = series.get_memory(table, 0, computation.threads);
    const km_u64 a = m.accumulator_words;
    const km_u64 c2 = 2 * m.chunk_words;
    // The finishing products reuse the walk's scratch; it must hold them.
    const km_u64 scratch_bytes =
        std::max(m.scratch_bytes, km_MULv3::memory_c64(euler_product_length(w), computation.threads));
    EulerSums sums{kob_cdi_GFP(take_words(computation, a), a),
                   kob_cdi_GFP(take_words(computation, a), a),
                   kob_cdi_GFP(take_words(computation, a), a),
                   {kob_cdi_GFP(take_words(computation, c2), c2), kob_cdi_GFP(take_words(computation, c2), c2),
                    kob_cdi_GFP(take_words(computation, c2), c2)},
                   take_bytes(computation, scratch_bytes),
                   scratch_bytes};
    check(series.B_PSR(&computation.event_log, computation.tables, sums.scratch, sums.scratch_bytes, table, 0, sums.Q,
                       sums.B, sums.A, sums.chunks[0], sums.chunks[1], sums.chunks[2], computation.threads,
                       computation.status));
    return sums;
}

// square = Q^2 and product = Q (B + Q^2), both at w words, with sum holding
// B + Q^2 on the way; product may be Q itself.
void finish_series_ab(kxr_Computation& computation, EulerSums& sums, kob_cdi_GFP& square, kob_cdi_GFP& sum,
                      kob_cdi_GFP& product) {
    const km_pL w = computation.p;
    const ProductPlan plan(computation, euler_product_length(w), sums.scratch);
    kob_Transform tq{};
    kob_cdi_GFP::make_transform(tq, sums.Q, plan.scratch, plan.params(), plan.first, w);
    square.set_inverse_fsqr_p(plan.scratch, tq, w);
    sum.set_add(sums.B, square, w);
    // The square consumed Q's transform: make it again.
    kob_cdi_GFP::make_transform(tq, sums.Q, plan.scratch, plan.params(), plan.first, w);
    kob_Transform ts{};
    kob_cdi_GFP::make_transform(ts, sum, plan.scratch, plan.params(), plan.second, w);
    product.set_inverse_fmul_p(plan.scratch, tq, ts, w);
}

// result -= k ln 2 with the primary formula of Log(2),
// ln 2 = 18 ArcCoth(26) - 2 ArcCoth(4801) + 8 ArcCoth(8749).
void subtract_log_n(kxr_Computation& computation, kob_cdi_GFP& result, std::int32_t k) {
    const std::int64_t k64 = k;
    kxf_ArcCoth_B(computation, result, 26, -18 * k64, computation.status);
    kxf_ArcCoth_B(computation, result, 4801, 2 * k64, computation.status);
    kxf_ArcCoth_B(computation, result, 8749, -8 * k64, computation.status);
}

}  // namespace

void kxf_EulerGamma_BM_B(kxr_Computation& computation, std::int32_t k) {
    const kmb_TIM_Stamp start = kmb_TIM_now();
    const km_pL w = computation.p;
    EulerSums sums = sum_series_ab(computation, k);
    {
        // X = Q (B + Q^2) into Q's number: the sum V of the formula times Q^3.
        finish_series_ab(computation, sums, sums.chunks[0], sums.chunks[1], sums.Q);
        release(sums.scratch);
        for (kob_cdi_GFP& chunk : sums.chunks) {
            release(chunk.B);
        }
        end_phase(computation);
    }
    // U/V into B's number.
    kxm_division_run_timed(computation, sums.B, sums.A, sums.Q, w, computation.status);
    release(sums.A.B);
    release(sums.Q.B);
    subtract_log_n(computation, sums.B, k);
    finish_run(computation, "Euler's Constant", start, sums.B);
}

void kxf_EulerGamma_BMR_B(kxr_Computation& computation, std::int32_t k) {
    const kmb_TIM_Stamp start = kmb_TIM_now();
    const km_pL w = computation.p;
    EulerSums sums = sum_series_ab(computation, k);
    const km_u64 a = sums.Q.AL;
    for (kob_cdi_GFP& chunk : sums.chunks) {
        release(chunk.B);
    }
    kob_cdi_GFP Y1(take_words(computation, a), a);
    kob_cdi_GFP Y2(take_words(computation, a), a);
    // Y1 = Q^2, Y2 = B + Q^2, Q = Q Y2.
    finish_series_ab(computation, sums, Y1, Y2, sums.Q);
    release(sums.scratch);
    end_phase(computation);
    kxm_division_run_timed(computation, sums.B, sums.A, sums.Q, w, computation.status);
    // Subtracts the refinement from U/V into Q's number; consumes B's, A's,
    // Y1's and Y2's buffers.
    kxf_EulerGamma_BMR_series_C_B(computation, k, sums.Q, sums.B, sums.A, Y1, Y2, computation.status);
    subtract_log_n(computation, sums.Q, k);
    finish_run(computation, "Euler's Constant", start, sums.Q);
}

void kxr_Constant_BrentMcMillan::run_B(std::int32_t algorithm, kxr_Computation& computation) {
    if (!offers(algorithm)) {
        unknown_algorithm();
    }
    kx_BM_warn_precision(k, computation.p);
    if (algorithm == 0) {
        kxf_EulerGamma_BMR_B(computation, k - 1);
    } else {
        kxf_EulerGamma_BM_B(computation, k);
    }
}
