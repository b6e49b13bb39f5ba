#include "kalvex/mul/fft/code_path.h"

#include "kalvex/bignum/mulb_switch_points.h"
#include "kalvex/runtime/base/build_level.h"
#include "kalvex/runtime/base/console.h"

namespace {

struct FftCodePath {
    km_FFT_Module module;
    const char* label;
};

// Rows in the order of kmi_MULB_Build. The SSE4.1 build runs the same
// two-wide kernel set as the SSE3 build (only the AVX build replaces it).
constexpr FftCodePath fft_code_paths[] = {
    {km_FFT_Module::v2, "f64v1_SSE3"},  // sse3
    {km_FFT_Module::v2, "f64v1_SSE3"},  // sse41
    {km_FFT_Module::v2, "f64v2_AVX"},   // avx
    {km_FFT_Module::v3, "f64v2_AVX2"},  // avx2
    {km_FFT_Module::v3, "f64v1_FMA4"},  // xop
};

const FftCodePath& this_build() {
    return fft_code_paths[static_cast<unsigned>(kmi_MULB_build_of(kxr_build_level().executable_name))];
}

}  // namespace

km_FFT_Module km_FFT_module() {
    return this_build().module;
}

void km_FFTv2_print_info() {
    kmb_CON_print_setting("FFT: \t", this_build().label, 'Y');
    kmb_CON_print("\n");
}

void km_FFTv3_print_info() {
    kmb_CON_print_setting("FFT: \t", this_build().label, 'P');
    kmb_CON_print("\n");
}
