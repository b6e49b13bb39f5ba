/*
 * Prints the two label lines of the HNT module, taken from a fixed table by the build the running
 * executable's name maps to.
 */
#include "kalvex/mul/hnt/code_path.h"

#include "kalvex/bignum/mulb_switch_points.h"
#include "kalvex/runtime/base/build_level.h"
#include "kalvex/runtime/base/console.h"

namespace {

struct HntCodePath {
    const char* code_path;
    const char* macros;
};

// Rows in the order of kmi_MULB_Build.
constexpr HntCodePath hnt_code_paths[] = {
    {"v1_SSE3", "f64v1_SSE3"},   // sse3
    {"v1_SSE3", "f64v1_SSE41"},  // sse41
    {"v2_AVX", "f64v2_AVX"},     // avx
    {"v2_AVX", "f64v2_AVX2"},    // avx2
    {"v1_AVX", "f64v1_FMA4"},    // xop
};

}  // namespace

void km_HNT_print_info() {
    // The build's enum value is the row index, so it must stay below the five rows: value 2 prints
    // v2_AVX and f64v2_AVX.
    const HntCodePath& labels =
        hnt_code_paths[static_cast<unsigned>(kmi_MULB_build_of(kxr_build_level().executable_name))];
    kmb_CON_print_setting("HNT Code Path:\t", labels.code_path, 'Y');
    kmb_CON_print_setting("HNT Macros:   \t", labels.macros, 'Y');
    kmb_CON_print("\n");
}
