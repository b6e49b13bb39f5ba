#include "kalvex/mul/vst/code_path.h"

#include "kalvex/bignum/mulb_switch_points.h"
#include "kalvex/runtime/base/build_level.h"
#include "kalvex/runtime/base/console.h"

namespace {

// Rows in the order of kmi_MULB_Build.
constexpr const char* vst_kernel_labels[] = {
    "f64v1_SSE3",   // sse3
    "f64v1_SSE41",  // sse41
    "f64v2_AVX",    // avx
    "f64v2_AVX2",   // avx2
    "f64v1_XOP",    // xop
};

}  // namespace

void km_VST_print_info() {
    const char* label = vst_kernel_labels[static_cast<unsigned>(kmi_MULB_build_of(kxr_build_level().executable_name))];
    kmb_CON_print_setting("VST: \t", label, 'Y');
    kmb_CON_print("\n");
}
