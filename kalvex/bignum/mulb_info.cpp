/*
 * Prints the multiplication code paths as a fixed list of labels and values, in which only the
 * kmi_MULB_c64i_umul value depends on the running build.
 */
#include "kalvex/bignum/mulb_info.h"

#include "kalvex/bignum/mulb_switch_points.h"
#include "kalvex/runtime/base/build_level.h"
#include "kalvex/runtime/base/console.h"

void kmi_MULB_print_info() {
    // Only avx2 selects the MULX text. An executable name found in no table entry maps to sse3 and
    // so prints plain inline assembly, as the xop build does.
    const bool widening_multiply_is_mulx = kmi_MULB_build_of(kxr_build_level().executable_name) == kmi_MULB_Build::avx2;
    kmb_CON_print_setting("MULB_ci:\t", "x64 Native", 'G');
    kmb_CON_print_setting("    kmi_MULB_c32i_umul:\t", "Default", 'w');
    kmb_CON_print_setting("    kmi_MULB_c64i_umul:\t",
                          widening_multiply_is_mulx ? "BMI2/MULX + GCC Inline Assembly" : "GCC Inline Assembly", 'G');
    kmb_CON_print_setting("    kmb_MULB_c64i_sqrB:\t", "kmh_MULB_c64i_v0_sqrB_Default_mul64_u0", 'G');
    kmb_CON_print_setting("    kmb_MULB_c64i_elmB:\t", "kmh_MULB_c64i_v0_elmB_Default_mul64_u0", 'G');
    kmb_CON_print_setting("    kmb_MULB_c64i_mulB:\t", "kmh_MULB_c64i_v0_mulB_Default_mul64_u0", 'G');
    kmb_CON_print_setting("    kmb_MULB_c64i_sqr:\t", "kmh_MULB_c64i_v0_sqrK_Default_u0", 'G');
    kmb_CON_print_setting("    kmb_MULB_c64i_elm:\t", "kmh_MULB_c64i_v0_elmK_Default_u0", 'G');
    kmb_CON_print_setting("    kmb_MULB_c64i_mul:\t", "kmh_MULB_c64i_v0_mulK_Default_u0", 'G');
    kmb_CON_print("\n");
}
