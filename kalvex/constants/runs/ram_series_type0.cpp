// The three-number series in RAM: ((T + A Q) / (B Q)) that Zeta(3), Catalan's
// constant by Lupas and ArcCoth(n) are made of.
#include "kalvex/constants/runs/ram_drivers.h"

#include "kalvex/constants/runs/ram_stages.h"

using namespace kxr_ram_stages;

// A and B go to kxf_Series_B as the added multiple of Q and the multiplier of the denominator,
// with 1 as the factor after the division. The sign of T is not passed: kxf_Series_B negates T
// itself when the series is alternating.
void kxf_Constant_P2B3_Type0_B(kxr_Computation& computation, const kx_BSS_P2B3_Type0& series, km_u64 A, km_u64 B,
                               const char* label) {
    const kmb_TIM_Stamp start = kmb_TIM_now();
    kob_cdi_GFP result(nullptr, km_pL{0});
    kxf_Series_B(result, series, computation, A, B, 1, computation.status);
    finish_run(computation, label, start, result);
}

void kxf_ArcCoth_constant_B(kxr_Computation& computation) {
    const kmb_TIM_Stamp start = kmb_TIM_now();
    const km_u64 x = computation.param;
    kob_cdi_GFP result(nullptr, km_pL{0});
    // x divides the whole sum, so it goes in as the multiplier of Q: (T + Q) / (x Q). For x = 2
    // that is (1 + 1/12 + 1/80 + ...) / 2, about 0.549.
    kxf_Series_B(result, kxr_series_arccoth(x), computation, 1, x, 1, computation.status);
    finish_run(computation, "ArcCoth", start, result);
}

void kxr_Constant_ArcCoth::run_B(std::int32_t algorithm, kxr_Computation& computation) {
    if (algorithm != 0) {
        unknown_algorithm();
    }
    kxf_ArcCoth_constant_B(computation);
}

void kxr_Constant_Zeta3::run_B(std::int32_t algorithm, kxr_Computation& computation) {
    // AZ2: (12463 Q - T) / (10368 Q); AZ1: (77 Q - T) / (64 Q).
    if (algorithm == 0) {
        kxf_Constant_P2B3_Type0_B(computation, kxr_series_zeta3_az2(), 12463, 10368, "Zeta(3)");
    } else if (algorithm == 1) {
        kxf_Constant_P2B3_Type0_B(computation, kxr_series_zeta3_az1(), 77, 64, "Zeta(3)");
    } else {
        unknown_algorithm();
    }
}

void kxr_Constant_Catalan::run_B(std::int32_t algorithm, kxr_Computation& computation) {
    // Lupas: (19 Q - T) / (18 Q).
    if (algorithm == 0) {
        kxf_Constant_P2B3_Type0_B(computation, kxr_series_catalan_lupas(), 19, 18, "Catalan");
    } else if (algorithm == 1) {
        // The second formula has a driver of its own, which takes only the computation instead of
        // a series and its two constants.
        kxf_Catalan_Huvent_B(computation);
    } else {
        unknown_algorithm();
    }
}
