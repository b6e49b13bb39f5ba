// Swap-mode runs (slot 12). Every driver is a sequence of checkpointed steps:
// a run killed at any point resumes after the last step whose numbers were
// saved, and a resumed step takes its numbers back instead of computing them.
#include "kalvex/bignum/swap_newton.h"
#include "kalvex/checkpoint/checkpoint.h"
#include "kalvex/constants/computation.h"
#include "kalvex/constants/constant.h"
#include "kalvex/constants/runs/swap_stages.h"
#include "kalvex/runtime/base/console.h"
#include "kalvex/runtime/base/status_line.h"
#include "kalvex/runtime/base/stopwatch.h"

namespace {

constexpr const wchar_t* invsqrt_file = L"kxr_invsqrt.sf";
constexpr const wchar_t* result_name = L"Sqrt";
constexpr auto label_mode = kmb_StatusLine::draw_now;

// 1/sqrt(c) to the computation's precision, then times c: sqrt(c).
kof_cdi_GFP sqrt_of_word(kxr_Computation& computation, km_u64 c) {
    const kxr_SwapContext& context = computation.swap;
    kmb_StatusLine::restart(computation.status);
    kmb_CON_print("InvSqrt...\n");
    kxr_EventLog::log(&computation.event_log, "InvSqrt");
    kof_cdi_GFP r;
    {
        StatusLabels labels(computation.status);
        labels.push("Iterating: ", 'W', label_mode);
        r = kxm_invsqrt_udw_S(context, invsqrt_file, c, static_cast<km_pL>(computation.p));
    }
    kxr_EventLog::log(&computation.event_log, "Multiplying");
    {
        StatusLabels labels(computation.status);
        labels.push("Multiplying: ", 'W', label_mode);
        r.mul_word(context, c);
    }
    return r;
}

// Step 1 holds the finished number; the output runs after it, so a resumed
// run at step 1 only writes the digits.
template <class Compute>
void square_root_driver(kxr_Computation& computation, const wchar_t* frame_name, const char* lap,
                        Compute&& compute) {
    const kmb_TIM_Stamp start = kmb_TIM_now();
    kxr_DriverFrame frame(*computation.saved, frame_name);
    kof_cdi_GFP r;
    if (frame.runs(1)) {
        r = compute();
        kmb_StatusLine::print_time(computation.status, 'T');
        computation.stopwatch.stop();
        kmb_TIM_print_lap(lap, start);
        kmb_CON_print("\n");
    }
    kxr_finish_swap_run(computation, frame, 1, result_name, r);
}

}  // namespace

void kxr_Constant_Sqrt::run_S(std::int32_t, kxr_Computation& computation) {
    square_root_driver(computation, L"kxf_Sqrt_S()", "Square Root",
                       [&] { return sqrt_of_word(computation, computation.param); });
}

void kxr_Constant_GoldenRatio::run_S(std::int32_t, kxr_Computation& computation) {
    square_root_driver(computation, L"kxf_GoldenRatio_S()", "Golden Ratio", [&] {
        constexpr km_u64 five = 5;
        constexpr km_u64 one_half = km_u64{1} << 63;
        kof_cdi_GFP r = sqrt_of_word(computation, five);
        kxr_EventLog::log(&computation.event_log, "Shifting");
        StatusLabels labels(computation.status);
        labels.push("Shifting: ", 'W', label_mode);
        if (!r.is_zero()) r.mul_pow2(computation.swap, -1);
        // sqrt(5)/2 = 1.118... has its first fractional word below 2^63, so
        // the half goes in without a carry; the top word is the units word.
        const km_u64 half = r.word_at(-1) + one_half;
        kof_write_bytes(r.file, r.T + 8 * (r.L - 2), 8, &half);
        return r;
    });
}
