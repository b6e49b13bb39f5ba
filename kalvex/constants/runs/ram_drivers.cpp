// The RAM runs of the square roots; each series family's runs live in
// ram_series_<family>.cpp, over the stages of ram_stages.h.
#include "kalvex/constants/runs/ram_drivers.h"

#include "kalvex/constants/runs/ram_stages.h"

using namespace kxr_ram_stages;

void kxf_Sqrt_B(kxr_Computation& computation) {
    const kmb_TIM_Stamp start = kmb_TIM_now();
    kob_cdi_GFP result = invsqrt_step(computation, computation.param);
    result.mul_word(computation.param);
    finish_run(computation, "Square Root", start, result);
}

void kxf_GoldenRatio_B(kxr_Computation& computation) {
    const kmb_TIM_Stamp start = kmb_TIM_now();
    constexpr km_u64 five = 5;
    constexpr km_u64 one_half = km_u64{1} << 63;
    kob_cdi_GFP result = invsqrt_step(computation, five);
    result.mul_word(five);
    kxr_EventLog::log(&computation.event_log, "Shifting");
    if (result.L != 0) {
        result.mul_pow2(-1);
    }
    // sqrt(5)/2 = 1.118... has its first fractional word below 2^63, so the
    // half goes in without a carry.
    result.T[result.L - 2] += one_half;
    finish_run(computation, "Golden Ratio", start, result);
}

void kxr_Constant_Sqrt::run_B(std::int32_t algorithm, kxr_Computation& computation) {
    if (algorithm != 0) {
        unknown_algorithm();
    }
    kxf_Sqrt_B(computation);
}

void kxr_Constant_GoldenRatio::run_B(std::int32_t algorithm, kxr_Computation& computation) {
    if (algorithm != 0) {
        unknown_algorithm();
    }
    kxf_GoldenRatio_B(computation);
}
